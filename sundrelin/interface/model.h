// The game's model of the application loop: it owns the game record, the screen grid and the
// widgets, and turns keys, mouse and timer messages into the player's actions, the interface's
// modes and their confirmations, and the end of each turn.
#pragma once

#include <chrono>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "sundrelin/interface/actions.h"
#include "sundrelin/interface/statusline.h"
#include "sundrelin/rules/game.h"
#include "sundrelin/rules/player.h"
#include "tessera/app.h"
#include "tessera/error.h"
#include "tessera/grid.h"
#include "tessera/messages.h"
#include "tessera/ui/label.h"
#include "tessera/ui/menu.h"
#include "tessera/ui/pager.h"
#include "tessera/ui/styledtext.h"

namespace sundrelin {

struct LoadResult;

enum mode : int32_t {
  modeNormal = 0,
  modePager = 1,
  modeSmallPager = 2,
  modeMenu = 3,
  modeQuit = 4,
  modeQuitConfirmation = 5,
  modeJumpConfirmation = 6,
  modeWizardConfirmation = 7,
  modeDump = 8,
  modeDeath = 9,
  modeHPCritical = 10,
  modeWelcome = 11,
  modeStory = 12,
};

// What the examination of a map position shows and where it stands.
struct examination {
  tessera::Point p{-1, -1};  // (-1, -1): nothing examined
  bool scroll = false;       // the information box shows its second page
};

struct targeting {
  bool kbTargeting = false;  // keyboard examination is on
  examination ex;
};

// One frame of an animation: cells relative to the map area, shown for Duration.
struct AnimFrame {
  std::vector<tessera::FrameCell> Cells;
  std::chrono::nanoseconds Duration{};
};

// The frames of the running animation, played between two ordinary redraws.
struct Animations {
  std::vector<AnimFrame> frames;  // not yet shown, oldest first
  int32_t idx = 0;                // increased whenever an animation ends or is cut
  bool draw = false;              // the next redraw shows the first frame
};

// Posted by an animation's timer; stale when Idx is not the current animation's number.
struct msgAnim {
  int32_t Idx = 0;
};

// Posted 25 ms after an ended turn while an automatic activity goes on.
struct msgAutoStep {
  int32_t Turn = 0;
};

// The outcome of one action: again is true when no game time passed.
struct actionResult {
  bool again = true;
  tessera::Effect effect;
  tessera::Error err;
};

// What Interact would do at the player's cell.
struct interaction {
  std::string verb;
  bool possible = false;
};

class model final : public tessera::Model, public gameUI {
 public:
  // gd is the 80×24 screen the model draws into.
  explicit model(tessera::Grid gd);
  model(const model&) = delete;
  model& operator=(const model&) = delete;

  tessera::Effect Update(const tessera::Msg& msg) override;
  tessera::Grid Draw() override;

  tessera::Effect init();
  actionResult normalModeAction(action a);
  tessera::Effect EndTurn();
  std::string keysForAction(action a) const;
  // The action of a key press: the table of the current mode, with Shift+arrows travelling.
  action keyAction(const tessera::MsgKeyDown& key) const;
  interaction interact() const;

  // gameUI
  void JumpConfirmation() override;
  void PushAnimation(std::span<const tessera::Point> points) override;
  void TeleportAnimation(tessera::Point from, tessera::Point to, bool both) override;
  void FoundFakeStairsAnimation() override;
  void UpdateMapInfo() override;
  void Story() override;
  void CriticalHPWarning() override;
  void updateStatusInfo() override;

  // A mouse message on the status line's row.
  tessera::Effect updateStatusMouse(const tessera::MsgMouse& mouse);

  game g;
  tessera::Grid gd;
  sundrelin::mode mode = modeWelcome;
  int32_t menuMode = 0;
  int32_t pagerMode = 0;
  tessera::ui::Menu menu;
  tessera::ui::Menu keysMenu;
  tessera::ui::Menu status;
  tessera::ui::Label log;
  tessera::ui::Label description;
  tessera::ui::Label equipLabel;
  tessera::ui::Label statusDesc;
  tessera::ui::Pager pager;
  tessera::ui::Pager smallPager;
  tessera::ui::StyledText pagerMarkup;
  targeting targ;
  std::vector<tessera::ui::StyledText> logs;
  keyTable keysNormal;
  keyTable keysTarget;
  bool finished = false;
  bool statusFocus = false;
  std::vector<statusItem> statusItems;  // what each entry of the status line stands for
  Animations anims;
  int32_t story = 0;
  bool critical = false;
  bool automatic = false;  // automatic steps (travel, exploration, rest) are under way
  bool confirm = false;
  // Why the save on a quit request failed; the program entry reports it once the terminal is
  // given back.
  tessera::Error quitSaveError;

 private:
  void reportLoadFailure(const LoadResult& loaded);
  void buildWidgets();
  tessera::Effect update(const tessera::Msg& msg);
  tessera::Effect updateNormal(const tessera::Msg& msg);
  tessera::Effect updateKey(const tessera::MsgKeyDown& key);
  tessera::Effect updateMouse(const tessera::MsgMouse& mouse);
  tessera::Effect updatePager(tessera::ui::Pager& p, const tessera::Msg& msg, tessera::Point at);
  tessera::Effect updateConfirmation(const tessera::Msg& msg);
  tessera::Effect updateAnimation(const msgAnim& msg);
  tessera::Effect afterAction(const actionResult& res);
  actionResult interactAction();
  actionResult descend();
  actionResult wizardDescend();
  actionResult previousMessages();
  void help(bool examine);
  actionResult saveAndQuit();
  // Saves the changed configuration; a full redraw shows a new colour variant.
  actionResult saveConfigChange(bool redrawAll);
  void cancelExamination();
  // Noise, sight, the monsters' sight and the status line, after the player acted.
  void updateMapInfo();
  void death();
  void victory();
  tessera::Effect redraw() const;
  tessera::Effect quit();
  // Draw's parts.
  void drawAnimationFrame();
  // The status line's entry under the pointer, described in statusDesc.
  void describeStatusEntry();
  void drawStatusDesc();
  // Writes the statistics file and says where.
  actionResult dumpAction();
  // The end-of-game summary in the big pager, after writing the statistics file.
  void showGameSummary();

  int32_t logsFirst = 0;  // the log index of the entry that logs[0] shows
};

}  // namespace sundrelin
