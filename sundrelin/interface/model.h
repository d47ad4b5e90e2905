// The game's model of the application loop: it owns the game record, the screen grid and the
// widgets, and turns keys, mouse and timer messages into the player's actions, the interface's
// modes and their confirmations, and the end of each turn.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "sundrelin/interface/actions.h"
#include "sundrelin/interface/halloffame.h"
#include "sundrelin/interface/statusline.h"
#include "sundrelin/persist/morgue.h"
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

// What the big pager shows besides the previous messages (0) and a key page of the help (1).
inline constexpr int32_t pagerHowToPlay = 2;

// What the menu mode shows.
enum menuModes : int32_t {
  menuInventory = 0,
  menuSettings = 1,
  menuKeyBindings = 2,
  menuNewKey = 3,  // waiting for the key to bind to the chosen action
  menuActions = 4,
  menuEvoke = 5,
  menuEquip = 6,
  menuWizard = 7,
};

// What the player knows of an examined position.
struct posInfo {
  tessera::Point P{-1, -1};
  bool Unknown = false;  // not explored
  bool Noise = false;    // a noise, or a harmonic illusion of one, is heard there
  bool Unreachable = false;
  bool Sees = false;  // in the player's sight
  bool Player = false;
  int32_t Monster = -1;  // the index of the live monster seen or remembered there; -1 for none
  cell Cell = WallCell;  // the terrain as the player remembers it
  std::string Cloud;     // the name of a cloud seen there
  bool Lighted = false;
};

// A monster that examination can cycle to, where it is or where the player last saw it.
struct monsterTarget {
  int32_t Index = 0;
  tessera::Point P;
  bool InSight = false;
};

// What the examination of a map position shows and where it stands.
struct examination {
  tessera::Point p{-1, -1};  // (-1, -1): nothing examined
  int32_t nmonster = 0;
  std::optional<std::vector<tessera::Point>> objects;  // built on first use, nearest first
  int32_t nobject = 0;
  std::optional<std::vector<tessera::Point>> sortedStairs;  // built on first use, nearest first
  int32_t stairIndex = 0;
  posInfo info;
  bool scroll = false;  // the information box shows its second page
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

// The frames of the running animation, played between two ordinary redraws, and the pictures
// from which the rules record them.
struct Animations {
  std::vector<AnimFrame> frames;  // not yet shown, oldest first
  tessera::Grid grid;             // the picture being composed, the size of the map area
  tessera::Grid pgrid;            // the picture as of the last recorded frame
  int32_t idx = 0;                // increased whenever an animation ends or is cut
  bool draw = false;              // the next redraw shows the first frame

  // Sets the cell at p, keeping its attributes; DrawReverse adds reverse video.
  void Draw(tessera::Point p, int32_t rune, tessera::Color fg, tessera::Color bg);
  void DrawReverse(tessera::Point p, int32_t rune, tessera::Color fg, tessera::Color bg);
  // Records every cell that changed since the last frame, to be shown for duration.
  void Frame(std::chrono::nanoseconds duration);
};

// Posted by an animation's timer; stale when Idx is not the current animation's number.
struct msgAnim {
  int32_t Idx = 0;
};

// Posted 25 ms after an ended turn while an automatic activity goes on, or after an automatic
// step that cost no turn (Free: the next step comes within the same turn).
struct msgAutoStep {
  int32_t Turn = 0;
  bool Free = false;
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
  // Refuses ordinary stairs while Rudurad is still imprisoned on the level.
  tessera::Error checkRudurad(stair s) const;

  // The menus and the small pages.
  void openIventory();
  void evokeMagaraMenu();
  void equipMagaraMenu();
  void openMenu();
  void openSettings();
  void openKeyBindings();
  void openWizardMenu();
  void readScroll();
  void wizardInfo();
  void openHallOfFame();
  // Records the game that ended (in the record of runs and the morgue), once.
  void recordRun();
  // Health, magic, equipment and statuses in the small pager.
  void openStatusScreen();
  // The rules and the map's symbols in the big pager.
  void howToPlay();

  // Examination and targeting.
  void examine(tessera::Point p);
  void KeyboardExamine();
  std::vector<monsterTarget> targetMonsters() const;
  // direction is "+" or "-".
  void nextMonster(std::string_view direction);
  void nextStair();
  void nextObject();
  tessera::Error target();
  void excludeZone(tessera::Point p);
  void clearExcludeZone(tessera::Point p);
  void HideCursor();
  void updatePosInfo();
  void drawPosInfo();

  // gameUI
  void JumpConfirmation() override;
  void UpdateMapInfo() override;
  void Story() override;
  void CriticalHPWarning() override;
  // gameUI: the animations.
  void SwappingAnimation(tessera::Point a, tessera::Point b) override;
  void TeleportAnimation(tessera::Point from, tessera::Point to, bool both) override;
  void MonsterProjectileAnimation(std::span<const tessera::Point> points, char32_t rune,
                                  int fg) override;
  void MonsterJavelinAnimation(std::span<const tessera::Point> points) override;
  void ExplosionAnimation(int kind, tessera::Point p) override;
  void WallExplosionAnimation(tessera::Point p) override;
  void NoiseAnimation(std::span<const tessera::Point> points) override;
  void LOSWavesAnimation(int radius, int variant, tessera::Point p) override;
  void WaveAnimation(std::span<const tessera::Point> cells, int variant) override;
  void BeamsAnimation(std::span<const tessera::Point> points, int variant) override;
  void WoundedAnimation() override;
  void PlayerGoodEffectAnimation() override;
  void StatusEndAnimation() override;
  void EffectAtPPAnimation() override;
  void FoundFakeStairsAnimation() override;
  void PushAnimation(std::span<const tessera::Point> points) override;
  void MagicMappingAnimation() override;
  void AbyssFallAnimation() override;
  void GameSaved() override { recordingFlushDue = true; }

  // Animation recording: both pictures made from, or brought back to, the screen's map area, and
  // the start of a sequence that shows the game's present state.
  void initAnimations();
  void resetAnimations();
  void startAnimSeq();
  // Posts the animation message at once; none when no frame is pending.
  tessera::Effect animCmd() const;
  // Posts the animation message once the first pending frame has been shown for its duration.
  tessera::Effect animNext() const;

  void updateStatusInfo() override;

  // A mouse message on the status line's row.
  tessera::Effect updateStatusMouse(const tessera::MsgMouse& mouse);

  game g;
  tessera::Grid gd;
  sundrelin::mode mode = modeWelcome;
  int32_t menuMode = 0;
  int32_t pagerMode = 0;  // besides 0 and 1, pagerHowToPlay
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
  std::vector<std::vector<tessera::ui::StyledText>> logs;  // the wrapped lines of each entry
  keyTable keysNormal;
  keyTable keysTarget;
  bool finished = false;
  bool abandoned = false;          // quit without saving
  std::optional<recordedRun> run;  // the ended game as recorded
  std::optional<hallOfFame> fame;  // the hall of fame screen, while it is open
  // The game was resumed from a save: the run's recording goes on from the earlier sessions'.
  bool resumed = false;
  bool statusFocus = false;
  std::vector<statusItem> statusItems;  // what each entry of the status line stands for
  Animations anims;
  int32_t story = 0;
  bool critical = false;
  bool automatic = false;      // automatic steps (travel, exploration, rest) are under way
  bool automaticFree = false;  // the next automatic step comes within the turn (msgAutoStep.Free)
  // Travel started from keyboard examination, which ends with it.
  bool examinedTravel = false;
  // The seed given on the command line, if any: it cannot apply to a resumed game.
  std::optional<uint64_t> seedOption;
  bool confirm = false;
  // Why a saved game could not be loaded, for the player to acknowledge past the welcome screen;
  // empty when there is nothing to tell.
  std::string loadFailure;
  // Why the save on a quit request failed; the program entry reports it once the terminal is
  // given back.
  tessera::Error quitSaveError;

 private:
  // A save since the last Update returned: the App is asked to flush the recording.
  bool recordingFlushDue = false;
  void reportLoadFailure(const LoadResult& loaded);
  // The hall of fame takes the message while it is open (and "H" on the end screen opens it);
  // none when the message is not its own.
  std::optional<tessera::Effect> updateHallOfFame(const tessera::Msg& msg);
  // The end summary's lines about the record: the rank and the character file.
  std::string runSummary() const;
  // The load failure in the small pager, which only a "more" key closes.
  void showLoadFailure();
  void buildWidgets();
  tessera::Effect update(const tessera::Msg& msg);
  tessera::Effect updateNormal(const tessera::Msg& msg);
  tessera::Effect updateKey(const tessera::MsgKeyDown& key);
  tessera::Effect updateMouse(const tessera::MsgMouse& mouse);
  tessera::Effect updatePager(tessera::ui::Pager& p, const tessera::Msg& msg, tessera::Point at);
  tessera::Effect updateConfirmation(const tessera::Msg& msg);
  tessera::Effect updateAnimation(const msgAnim& msg);
  tessera::Effect updateMenu(const tessera::Msg& msg);
  tessera::Effect updateKeysMenu(const tessera::Msg& msg);
  tessera::Effect updateKeysChange(const tessera::Msg& msg);
  // The general menu, new and titled, with its first entry active.
  void showMenu(std::string_view title, const std::vector<std::string>& texts, int32_t which);
  // The description of the active inventory slot or magara.
  void describeActive();
  // An entry of the settings, action or wizard menu was chosen.
  tessera::Effect runMenuAction(action a);
  // The key-bindings list again, with the current keys and the same entry active.
  void refreshKeyBindings();
  void resetKeyBindings();
  void bindKey(const tessera::Key& key);
  tessera::Effect afterAction(const actionResult& res);
  // The message of the automatic step that follows one that did step (none when it is AutoStopped).
  tessera::Effect scheduleAuto(autoMove step);
  // The next automatic step after one that cost no turn.
  tessera::Effect freeAutoStep();
  // Back to normal play once a travel started from keyboard examination is over.
  void endExaminedTravel();
  actionResult interactAction();
  actionResult descend();
  actionResult wizardDescend();
  // The steps of the story sequences, by the story counter.
  void FreeingRudurad();
  void TakingArtifact();
  void finishStory();
  actionResult previousMessages();
  void help(bool examine);
  // The help's key pages and the page of how to play lead to each other with the help key.
  tessera::Effect updateHelpPager(const tessera::Msg& msg);
  actionResult descendKey();
  actionResult toggleHarmless();
  actionResult saveAndQuit();
  // Saves the changed configuration; a full redraw shows a new colour variant.
  actionResult saveConfigChange(bool redrawAll);
  void cancelExamination();
  // The actions of travel, exploration and examination; none for the other actions.
  std::optional<actionResult> travelAction(action a);
  actionResult goToStairs();
  actionResult goToTarget();
  void moveCursor(tessera::Point d, int32_t cells);
  // The next explored object of the examination's cycle; (-1, -1) when none.
  tessera::Point findNextObject();
  // Noise, sight, the monsters' sight and the status line, after the player acted.
  void updateMapInfo();
  void death();
  void victory();
  tessera::Effect redraw() const;
  tessera::Effect quit();
  // Draw's parts.
  void drawAnimationFrame();
  void drawMenu();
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
