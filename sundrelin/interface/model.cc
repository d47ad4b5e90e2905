/*
 * Runs the player's side of the game as a state machine fed by messages. Update deals first with
 * start, quit, the hall of fame and animation frames, then passes the message to the handler of
 * the current mode. In normal play keys and clicks become actions, and afterAction turns each
 * result into a logged refusal, a finished turn or a further step of automatic movement. EndTurn
 * runs the rules, plans the next step, refreshes what is seen and checks for death. Timers return
 * as messages stamped with a turn or an index, by which late ones are dropped. The pager is shared
 * by several screens, so whoever fills it also sets mode and, for modePager, pagerMode.
 */
#include "sundrelin/interface/model.h"

#include <chrono>
#include <cstdlib>
#include <optional>
#include <thread>
#include <utility>

#include "fmt/format.h"
#include "fmt/printf.h"
#include "sundrelin/interface/draw.h"
#include "sundrelin/interface/help.h"
#include "sundrelin/interface/howtoplay.h"
#include "sundrelin/interface/logview.h"
#include "sundrelin/magic/objects.h"
#include "sundrelin/magic/stones.h"
#include "sundrelin/monsters/monster.h"
#include "sundrelin/perception/los.h"
#include "sundrelin/perception/noise.h"
#include "sundrelin/persist/io.h"
#include "sundrelin/rules/achievements.h"
#include "sundrelin/rules/events.h"
#include "sundrelin/rules/log.h"
#include "sundrelin/rules/pos.h"
#include "sundrelin/rules/story.h"
#include "sundrelin/rules/travel.h"
#include "sundrelin/signals.h"
#include "tessera/log.h"
#include "tessera/ui/box.h"

namespace sundrelin {

namespace {

using tessera::Effect;
using tessera::Error;
using tessera::Msg;
using tessera::MsgKeyDown;
using tessera::MsgMouse;
using tessera::Point;

constexpr int32_t screenWidth = 80;
constexpr int32_t screenHeight = 24;
constexpr int32_t smallPagerWidth = 60;
// The last of the 24 rows, row 23. Full-height menus and pagers are built one row shorter than the
// screen and leave it free.
constexpr int32_t statusRow = screenHeight - 1;
constexpr std::chrono::milliseconds autoStepDelay{25};

// The keys that close pagers and answer "more" prompts.
const std::vector<tessera::Key>& moreKeys() {
  static const std::vector<tessera::Key> keys = {" ", "x", "X", "Escape"};
  return keys;
}

// Looks at key presses only: the cast gives null for another kind of message, so a mouse click
// does not answer a "more" prompt.
bool isMoreKey(const Msg& msg) {
  const auto* key = std::any_cast<MsgKeyDown>(&msg);
  return key != nullptr && key->Key.In(moreKeys());
}

bool isYes(const tessera::Key& key) { return key == "y" || key == "Y"; }

// The key as the player pressed it: a named key with its modifiers ("Shift+ArrowLeft"); a
// character already shows its Shift.
std::string keyName(const MsgKeyDown& key) {
  if (key.Key.IsRune() || key.Mod == tessera::ModNone) return key.Key.String();
  return key.Mod.String() + "+" + key.Key.String();
}

// Whether the message cuts a running animation short.
bool interrupts(const Msg& msg) {
  if (msg.type() == typeid(MsgKeyDown)) return true;
  const auto* mouse = std::any_cast<MsgMouse>(&msg);
  // Clicks and the wheel interrupt; mere pointer motion does not, or an animation would break off
  // whenever the mouse was touched.
  return mouse != nullptr && mouse->Action != tessera::MouseMove;
}

int32_t manhattan(Point a, Point b) { return std::abs(a.X - b.X) + std::abs(a.Y - b.Y); }

// In the order west, south, north, east, because normalModeAction indexes it by the distance from
// ActionW: ActionN is 2 further on and gives {0, -1}. A change to the order of those actions must
// be made here too.
constexpr std::array<Point, 4> moveDirections = {{{-1, 0}, {0, 1}, {0, -1}, {1, 0}}};

// A refusal keeps the turn with the player: again is true and there is no effect.
actionResult failed(Error err) { return {true, nullptr, std::move(err)}; }

// The wait happens when the effect is run, not when it is made. The message is captured now, so it
// carries the state of this moment, and the receiver has to check whether it still applies.
Effect postAfter(std::chrono::nanoseconds delay, Msg msg) {
  return [delay, msg] {
    std::this_thread::sleep_for(delay);
    return msg;
  };
}

tessera::ui::Pager newPager(int32_t width) {
  tessera::ui::PagerKeys keys;
  keys.Quit = moreKeys();
  return tessera::ui::NewPager(tessera::NewGrid(width, screenHeight - 1), tessera::ui::Box{}, {},
                               {}, keys);
}

}  // namespace

// The game points back at its model, so the pointer has to be set again whenever g is replaced, as
// init does.
model::model(tessera::Grid gd) : gd(std::move(gd)) {
  g.md = this;
  keysNormal = DefaultNormalModeKeys();
  keysTarget = DefaultTargetModeKeys();
  buildWidgets();
  initAnimations();
}

// Called by the constructor and again by init, so that a new start keeps no entries, cursor or
// text from earlier widgets.
void model::buildWidgets() {
  menu = tessera::ui::NewMenu(tessera::NewGrid(40, screenHeight - 1), {}, tessera::ui::Box{}, {});
  keysMenu = tessera::ui::NewMenu(tessera::NewGrid(screenWidth, screenHeight - 1), {},
                                  tessera::ui::Box{}, {});
  status = tessera::ui::NewMenu(tessera::NewGrid(screenWidth, 1), {}, std::nullopt,
                                {.Layout = {0, 1}, .Active = {.Fg = ColorFgStatusActive}});
  log = tessera::ui::NewLabel(tessera::ui::Text("").WithMarkups(LogMarkups()));
  description = tessera::ui::Label{.Content = {}, .Box = tessera::ui::Box{}, .AdjustWidth = false};
  equipLabel = tessera::ui::Label{.Content = {}, .Box = tessera::ui::Box{}, .AdjustWidth = false};
  statusDesc = tessera::ui::Label{.Content = {}, .Box = tessera::ui::Box{}, .AdjustWidth = true};
  pager = newPager(screenWidth);
  smallPager = newPager(smallPagerWidth);
  // An empty text that knows the log's markups; other methods make their styled lines from it with
  // WithText.
  pagerMarkup = tessera::ui::Text("").WithMarkups(LogMarkups());
}

// Starts or resumes a game. Key tables go back to the defaults first, and each stored table then
// replaces its own default, so one may be custom while the other is not; either sets the custom
// flag. Examination and animation state is cleared last, after the game is in place.
Effect model::init() {
  mode = modeWelcome;
  keysNormal = DefaultNormalModeKeys();
  keysTarget = DefaultTargetModeKeys();
  SetCustomKeys(false);
  buildWidgets();
  const config& c = GameConfig();
  if (c.NormalModeKeys) {
    keysNormal = *c.NormalModeKeys;
    SetCustomKeys(true);
  }
  if (c.TargetModeKeys) {
    keysTarget = *c.TargetModeKeys;
    SetCustomKeys(true);
  }
  const LoadResult loaded = Load(g);
  resumed = loaded.Loaded;
  if (!loaded.Loaded) {
    // Whatever Load left in g is discarded. The assignment also replaces the back pointer, which
    // is therefore set before the level is built.
    g = game{};
    g.md = this;
    InitLevel(g);
  }
  // Reported only now, since a line logged earlier would have gone with the game replaced above.
  if (loaded.Err) reportLoadFailure(loaded);
  // The game keeps its own copy of this option; toggleHarmless changes both together.
  g.autoAmongHarmless = c.ExploreAmongHarmless;
  if (loaded.Loaded && seedOption) {
    // The resumed game goes on with its own levels: a seed asked for would otherwise seem lost.
    const std::string note = fmt::format(
        "The saved game was resumed: the seed {} applies to a new game only.", *seedOption);
    PrintStyled(g, note, logConfirm);
  }
  updateMapInfo();
  targ = targeting{};
  g.Highlight.reset();
  g.MonsterTargLOS.reset();
  initAnimations();
  return subSig();
}

// Tells the player why the saved game was not loaded. With a file involved, the text is also kept
// in loadFailure, which the welcome screen shows in a pager when it is left; without one, only the
// log tells it.
void model::reportLoadFailure(const LoadResult& loaded) {
  tessera::LogLine("Error: " + loaded.Err.Text());
  if (loaded.File.empty()) {
    // No data directory: there was no saved game, and this game cannot be saved either.
    PrintStyled(g, "Error: " + loaded.Err.Text(), logError);
    return;
  }
  // The new game's saves would replace a game that a player or a later version may still recover.
  const MovedFile kept = KeepBadSave();
  constexpr std::string_view warning = "Warning: could not load old saved game… starting new game.";
  if (kept.Err) {
    tessera::LogLine("Error: " + kept.Err.Text());
    loadFailure = fmt::format("{} It could not be moved aside: {}", warning, kept.Err.Text());
  } else {
    loadFailure = fmt::format("{} The old one is kept as {}.", warning, kept.Path);
  }
  PrintStyled(g, loadFailure, logError);
}

void model::showLoadFailure() {
  logEntry failure;
  // Taking the text empties loadFailure, so the notice is shown once.
  failure.Text = std::exchange(loadFailure, "");
  failure.Style = logError;
  std::vector<tessera::ui::StyledText> lines = WrappedLines(failure, smallPagerWidth - 2);
  logEntry more;
  more.Text = "[(x) to continue]";
  more.Style = logConfirm;
  lines.push_back(pagerMarkup.WithText(""));
  // The prompt has 17 characters and fits in the 58 columns inside the border, so its first
  // wrapped line is all of it.
  lines.push_back(WrappedLines(more, smallPagerWidth - 2).front());
  smallPager.SetBox(tessera::ui::Box{});
  smallPager.SetLines(std::move(lines));
  smallPager.SetCursor(0, 0);
  mode = modeSmallPager;
}

// The single entry point for messages, and its order matters. Start and quit work in every mode,
// the hall of fame takes messages before the mode below it sees them, and frame messages are kept
// from the mode handlers.
Effect model::Update(const Msg& msg) {
  if (msg.type() == typeid(tessera::MsgInit)) return init();
  if (msg.type() == typeid(tessera::MsgQuit)) return quit();
  if (std::optional<Effect> eff = updateHallOfFame(msg)) return std::move(*eff);
  anims.draw = false;
  if (const auto* anim = std::any_cast<msgAnim>(&msg)) return updateAnimation(*anim);
  // Raising the index makes the frame message still on its way stale. The key or click is not used
  // up by this: it goes on to the mode handler below.
  if (!anims.frames.empty() && interrupts(msg)) {
    ++anims.idx;
    anims.frames.clear();
  }
  // Read after the interruption above and before the handler runs. Only an animation that starts
  // during this message needs a first command; one already running has its next frame on the way,
  // and a second command would run it twice.
  const bool animating = !anims.frames.empty();
  Effect eff = update(msg);
  // A save that ends the game ends the recording, which is then closed.
  if (std::exchange(recordingFlushDue, false) && mode != modeQuit) {
    eff = tessera::Batch(std::move(eff), tessera::FlushRecording());
  }
  if (!animating && !anims.frames.empty()) return tessera::Batch(std::move(eff), animCmd());
  return eff;
}

// Ends the program from whatever mode it is in. If the mode is already modeQuit, the save or
// removal has been dealt with, and nothing is saved again.
Effect model::quit() {
  if (mode != modeQuit) {
    // Completed first, so that the save holds the outcome of the sequence and not its middle.
    if (mode == modeStory) finishStory();
    if (mode == modeDeath || mode == modeDump) {
      // The game is over: there is nothing to resume, and the run ends as a finished one.
      finished = true;
    } else {
      // A failed save does not hold up the end; the error is kept in quitSaveError.
      quitSaveError = Save(g);
    }
  }
  mode = modeQuit;
  return tessera::End();
}

Effect model::updateAnimation(const msgAnim& msg) {
  // With index 4, a key press raises it to 5, and the frame message stamped 4 that arrives
  // afterwards stops here.
  if (msg.Idx != anims.idx) return nullptr;
  if (anims.frames.empty()) {
    ++anims.idx;
    return nullptr;
  }
  anims.draw = true;
  return animNext();
}

Effect model::update(const Msg& msg) {
  switch (mode) {
    case modeNormal:
      return updateNormal(msg);
    case modePager:
      // Zero stands for the message log, which has no second page; the help pages use other values
      // and also answer the help key.
      if (pagerMode != 0) return updateHelpPager(msg);
      return updatePager(pager, msg, {0, 0});
    case modeSmallPager:
      // The small pager is centred: (80 - 60) / 2 = 10 columns from the left, two rows down.
      return updatePager(smallPager, msg, {10, 2});
    case modeQuitConfirmation:
    case modeJumpConfirmation:
    case modeWizardConfirmation:
      return updateConfirmation(msg);
    case modeDump:
      pager.Update(msg);
      if (pager.Action() != tessera::ui::PagerQuit) return nullptr;
      mode = modeQuit;
      return tessera::End();
    // The end takes two steps: a "more" key leads from the death or victory prompt to the summary,
    // and closing the summary's pager ends the program.
    case modeDeath:
      if (!isMoreKey(msg)) return nullptr;
      finished = true;
      mode = modeDump;
      showGameSummary();
      return nullptr;
    case modeHPCritical:
      if (!isMoreKey(msg)) return nullptr;
      // A story sequence that the hit interrupted goes on.
      mode = story != 0 ? modeStory : modeNormal;
      Print(g, "Ok. Be careful, then.");
      return nullptr;
    case modeWelcome:
      if (const auto* mouse = std::any_cast<MsgMouse>(&msg);
          msg.type() == typeid(MsgKeyDown) ||
          (mouse != nullptr && mouse->Action != tessera::MouseMove)) {
        // The mode is set before the notice, because showLoadFailure changes it to the small
        // pager; the other way round the notice would be lost.
        mode = modeNormal;
        if (!loadFailure.empty()) showLoadFailure();
      }
      return nullptr;
    case modeStory:
      if (isMoreKey(msg)) Story();
      return nullptr;
    case modeMenu:
      if (menuMode == menuKeyBindings) return updateKeysMenu(msg);
      if (menuMode == menuNewKey) return updateKeysChange(msg);
      return updateMenu(msg);
    case modeQuit:
      return nullptr;
  }
  return nullptr;
}

// Passes the message to a pager drawn at the given place. The pager counts from its own corner, so
// a click at (15, 5) on the small pager at (10, 2) reaches it as (5, 3).
Effect model::updatePager(tessera::ui::Pager& p, const Msg& msg, Point at) {
  if (const auto* mouse = std::any_cast<MsgMouse>(&msg)) {
    MsgMouse local = *mouse;
    local.P = local.P.Sub(at);
    p.Update(local);
  } else {
    p.Update(msg);
  }
  if (p.Action() == tessera::ui::PagerQuit) mode = modeNormal;
  return nullptr;
}

// The help key switches between the two texts: from how to play to the command list, and from a
// key list to how to play. Other messages go to the pager as usual.
Effect model::updateHelpPager(const Msg& msg) {
  const auto* key = std::any_cast<MsgKeyDown>(&msg);
  if (key == nullptr || ActionOf(keysNormal, key->Key) != ActionHelp) {
    return updatePager(pager, msg, {0, 0});
  }
  if (pagerMode == pagerHowToPlay) {
    help(false);
  } else {
    howToPlay();
  }
  return nullptr;
}

Effect model::updateConfirmation(const Msg& msg) {
  const auto* key = std::any_cast<MsgKeyDown>(&msg);
  // Other messages leave the question open; any key answers it, and all but y and Y mean no.
  if (key == nullptr) return nullptr;
  const bool yes = isYes(key->Key);
  const sundrelin::mode asked = mode;
  // Reset before the answer is carried out, so that a mode set while doing so, such as modeQuit,
  // remains.
  mode = modeNormal;
  switch (asked) {
    case modeQuitConfirmation:
      if (!yes) return nullptr;
      mode = modeQuit;
      abandoned = true;
      // A save file that cannot be removed is only noted in the program's log; the player still
      // leaves.
      if (Error err = RemoveDataFile(SaveFileName)) {
        tessera::LogLine("Error removing save file: " + err.Text());
      }
      RemoveDataFile(ReplayPartFileName);
      return tessera::End();
    case modeJumpConfirmation:
      if (yes) {
        FallAbyss(g, FallJumped);
      } else {
        Print(g, "No jump, then.");
      }
      return nullptr;
    case modeWizardConfirmation:
      if (yes) {
        EnterWizardMode(g);
      } else {
        Print(g, "Continuing normally, then.");
      }
      return nullptr;
    default:
      return nullptr;
  }
}

Effect model::updateNormal(const Msg& msg) {
  if (const auto* key = std::any_cast<MsgKeyDown>(&msg)) return updateKey(*key);
  if (const auto* mouse = std::any_cast<MsgMouse>(&msg)) return updateMouse(*mouse);
  if (const auto* step = std::any_cast<msgAutoStep>(&msg)) {
    // A step counts only while automatic movement is on and the turn is the one it was planned in.
    // One planned in turn 40 is dropped if the player has acted and it is now 41. A free step goes
    // on within the turn, any other ends it.
    if (automatic && step->Turn == g.Turn) return step->Free ? freeAutoStep() : EndTurn();
  }
  return nullptr;
}

Effect model::updateKey(const MsgKeyDown& key) {
  statusFocus = false;
  // An examination begun with the mouse ends at the next key; one led by the keyboard goes on and
  // is steered by it.
  if (!targ.kbTargeting && valid(targ.ex.p)) cancelExamination();
  if (valid(targ.ex.p)) {
    if (key.Key == "PageUp") {
      targ.ex.scroll = false;
      return nullptr;
    }
    if (key.Key == "PageDown") {
      targ.ex.scroll = true;
      return nullptr;
    }
  }
  actionResult res = normalModeAction(keyAction(key));
  // The empty error marks an action that is unknown or not allowed here. Only this method knows
  // the key, so the wording is filled in here.
  if (res.err == actionError()) {
    res.err = Error(fmt::sprintf("Key '%s' does nothing. Type ? for help.", keyName(key)));
  }
  return afterAction(res);
}

// Shift with a named key turns a step into a run. ActionW + (ActionRunW - ActionW) is ActionRunW,
// and the other three follow by the same distance, so the runs must be declared in the order of
// the steps. Characters are left out because a shifted one is a key of its own.
action model::keyAction(const MsgKeyDown& key) const {
  const action a = ActionOf(targ.kbTargeting ? keysTarget : keysNormal, key.Key);
  if (key.Mod.Has(tessera::ModShift) && !key.Key.IsRune() && a >= ActionW && a <= ActionE) {
    return static_cast<action>(a + (ActionRunW - ActionW));
  }
  return a;
}

Effect model::updateMouse(const MsgMouse& mouse) {
  if (mouse.P.Y == statusRow) return updateStatusMouse(mouse);
  statusFocus = false;
  // The map starts on screen row 2, so a click at (5, 6) means map cell (5, 4).
  const Point p{mouse.P.X, mouse.P.Y - 2};
  switch (mouse.Action) {
    case tessera::MouseMain: {
      if (!valid(p)) return nullptr;
      // A click on the player waits a turn, one on a neighbouring cell acts like a step there, and
      // one farther away chooses the cell as target.
      if (p == g.Player.P) return afterAction(normalModeAction(ActionWait));
      if (manhattan(p, g.Player.P) == 1) {
        bumpResult bump = PlayerBump(g, p);
        return afterAction({bump.again, nullptr, std::move(bump.err)});
      }
      // Terminals that report no pointer motion leave the clicked cell unexamined.
      if (p != targ.ex.p) examine(p);
      return afterAction(normalModeAction(ActionTarget));
    }
    case tessera::MouseWheelUp:
      if (valid(targ.ex.p)) targ.ex.scroll = true;
      return nullptr;
    case tessera::MouseWheelDown:
      if (valid(targ.ex.p)) targ.ex.scroll = false;
      return nullptr;
    case tessera::MouseMove:
      // Leaving the map ends an examination made with the mouse, but not one led by the keyboard.
      if (!valid(p) && !targ.kbTargeting && valid(targ.ex.p)) cancelExamination();
      if (valid(p) && p != targ.ex.p) examine(p);
      return nullptr;
    default:
      return nullptr;
  }
}

Effect model::afterAction(const actionResult& res) {
  // A refused action is only reported: whatever it says about time, the turn stays the player's.
  if (res.err) {
    Print(g, res.err.Text());
    return res.effect;
  }
  if (!res.again) return EndTurn();
  // A first step of travel, a run or exploration that cost no turn goes on within the turn.
  if (!automatic && AutoUnderWay(g)) {
    Effect next = scheduleAuto(AutoFree);
    return res.effect ? tessera::Batch(res.effect, std::move(next)) : next;
  }
  return res.effect;
}

// Records whether and how automatic movement goes on, and plans the step. The message is stamped
// with the current turn, so call this after the turn has advanced; stamped earlier, the step would
// be dropped on arrival.
Effect model::scheduleAuto(autoMove step) {
  automatic = step != AutoStopped;
  automaticFree = step == AutoFree;
  if (!automatic) return nullptr;
  return postAfter(autoStepDelay, msgAutoStep{g.Turn, automaticFree});
}

// Takes a step that costs no turn: the player is moved and the view refreshed as in EndTurn, but
// the rules do not run for the monsters. The examination is checked last, because it depends on
// whether another step was planned.
Effect model::freeAutoStep() {
  Effect next = scheduleAuto(AutoPlayer(g));
  updateMapInfo();
  if (g.Highlight || g.MonsterTargLOS) examine(targ.ex.p);
  endExaminedTravel();
  return next;
}

void model::endExaminedTravel() {
  if (!examinedTravel || automatic) return;
  examinedTravel = false;
  if (targ.kbTargeting) cancelExamination();
}

actionResult model::normalModeAction(action a) {
  // Travel gets the first say; only an action it does not claim reaches the switch. There an empty
  // result keeps the turn with the player, as opening a menu must: ending the turn would set the
  // mode back to normal.
  if (std::optional<actionResult> res = travelAction(a)) return std::move(*res);
  switch (a) {
    case ActionW:
    case ActionS:
    case ActionN:
    case ActionE: {
      bumpResult bump =
          PlayerBump(g, g.Player.P.Add(moveDirections[static_cast<size_t>(a - ActionW)]));
      return {bump.again, nullptr, std::move(bump.err)};
    }
    case ActionWait:
      ++g.Stats.Waits;
      return {false, nullptr, {}};
    case ActionEvoke:
      evokeMagaraMenu();
      return {};
    case ActionInteract:
      return interactAction();
    case ActionInventory:
      openIventory();
      return {};
    case ActionLogs:
      return previousMessages();
    case ActionDump:
      return dumpAction();
    case ActionHelp:
    case ActionHelpKeyboard:
      help(targ.kbTargeting);
      return {};
    case ActionHelpExamine:
      help(true);
      return {};
    case ActionSave:
      return saveAndQuit();
    case ActionQuit:
      PrintStyled(g, "Do you really want to quit without saving? [y/N]", logConfirm);
      mode = modeQuitConfirmation;
      return {};
    case ActionWizard:
      if (!g.Wizard) {
        PrintStyled(g, "Do you really want to enter wizard mode (irreversible)? [y/N]", logConfirm);
        mode = modeWizardConfirmation;
      }
      return {};
    case ActionWizardInfo:
      if (!g.Wizard) return failed(actionError());
      openWizardMenu();
      return {};
    case ActionWizardDescend:
      return wizardDescend();
    case ActionDescend:
      return descendKey();
    case ActionStatusScreen:
      openStatusScreen();
      return {};
    case ActionHowToPlay:
      howToPlay();
      return {};
    case ActionToggleHarmless:
      return toggleHarmless();
    case ActionEscape:
      cancelExamination();
      return {};
    case ActionSettings:
      openSettings();
      return {};
    case ActionMenu:
      openMenu();
      return {};
    case ActionKeyBindings:
      openKeyBindings();
      return {};
    case ActionToggleDarkLOS:
      GameConfig().DarkLOS = !GameConfig().DarkLOS;
      return saveConfigChange(true);
    case ActionToggleTiles:
      return saveConfigChange(true);
    case ActionToggleNumbers: {
      GameConfig().ShowNumbers = !GameConfig().ShowNumbers;
      actionResult res = saveConfigChange(false);
      // The numbers appear in the status line alone, so refreshing it is enough and no full redraw
      // is asked for.
      updateStatusInfo();
      return res;
    }
    case ActionInfo:
      wizardInfo();
      return {};
    case ActionWizardToggleMode:
      // The remainder brings the last wizard mode round to the first.
      g.WizardMode = static_cast<wizardMode>((g.WizardMode + 1) % WizardModeCount);
      mode = modeNormal;
      return {false, nullptr, {}};
    case ActionZoomIncr:
    case ActionZoomDecr:
      return {true, redraw(), {}};
    default:
      return failed(actionError());
  }
}

// Stores the configuration after a change already made in memory. A failed save is logged but the
// change stays in force, and no error is returned, or afterAction would report it a second time.
actionResult model::saveConfigChange(bool redrawAll) {
  if (Error err = SaveConfig()) PrintStyled(g, err.Text(), logCritic);
  mode = modeNormal;
  return {true, redrawAll ? redraw() : nullptr, {}};
}

// Asks for a full redraw by posting a screen message with the grid's present size, as if the
// terminal had just reported it.
Effect model::redraw() const {
  const Point size = gd.Size();
  return [size] {
    return Msg(tessera::MsgScreen{size.X, size.Y, std::chrono::system_clock::now()});
  };
}

// Does what the cell underfoot offers. interact() names the same offers for display, so a new kind
// of cell needs an entry in both.
actionResult model::interactAction() {
  const Point p = g.Player.P;
  switch (terrain(g.Dungeon.Cell(p))) {
    case BarrelCell: {
      Error err = Rest(g);
      // An error means refused, so it also becomes again: with one the turn stays the player's,
      // without one it ends. The braces are evaluated from left to right, so err is tested before
      // it is moved from.
      return {static_cast<bool>(err), nullptr, std::move(err)};
    }
    case StairCell:
      return descend();
    case CampfireCell: {
      Error err = ExtinguishFire(g);
      return {static_cast<bool>(err), nullptr, std::move(err)};
    }
    case StoryCell: {
      const auto it = g.Objects.Story.find(p);
      const sundrelin::story s = it == g.Objects.Story.end() ? NoStory : it->second;
      if (s == StoryArtifact && !g.LiberatedArtifact) {
        PushEventFirst(g, playerEvent{StorySequence}, g.Turn);
        // Set at once, so that from now on this cell is refused like an ordinary one and
        // interact() stops offering the artifact.
        g.LiberatedArtifact = true;
        return {false, nullptr, {}};
      }
      if (s == StoryArtifactSealed) {
        return failed(Error("The artifact is protected by a magical stone barrier."));
      }
      return failed(Error("You cannot interact with anything here."));
    }
    case StoneCell: {
      Error err = ActivateStone(g);
      return {static_cast<bool>(err), nullptr, std::move(err)};
    }
    case MagaraCell:
      equipMagaraMenu();
      return {};
    case ScrollCell:
      readScroll();
      return {};
    case ItemCell: {
      Error err = EquipItem(g);
      return {static_cast<bool>(err), nullptr, std::move(err)};
    }
    case PotionCell:
      if (std::string left = PotionLeftForLater(g, p); !left.empty()) {
        return failed(Error(std::move(left)));
      }
      return failed(Error("You cannot interact with anything here."));
    default:
      return failed(Error("You cannot interact with anything here."));
  }
}

actionResult model::descend() {
  const auto it = g.Objects.Stairs.find(g.Player.P);
  // Stairs without an entry in the table count as normal ones.
  const stair s = it == g.Objects.Stairs.end() ? NormalStair : it->second;
  if (s == BlockedStair) {
    return failed(Error("The stairs are blocked by a magical stone barrier energies."));
  }
  if (Error err = checkRudurad(s)) return failed(std::move(err));
  // A true result from Descend means that the player has left the last level and the game is won.
  if (Descend(g, false)) victory();
  return {};
}

actionResult model::descendKey() {
  if (terrain(g.Dungeon.Cell(g.Player.P)) == StairCell) return descend();
  // Away from stairs the key acts as the wizard's command, which for other players ends in the
  // message for a key that does nothing.
  return wizardDescend();
}

actionResult model::toggleHarmless() {
  config& c = GameConfig();
  c.ExploreAmongHarmless = !c.ExploreAmongHarmless;
  g.autoAmongHarmless = c.ExploreAmongHarmless;
  Print(g, c.ExploreAmongHarmless
               ? "Harmless monsters out of reach no longer stop exploring, runs and travel."
               : "Every monster in view stops exploring, runs and travel again.");
  return saveConfigChange(false);
}

actionResult model::wizardDescend() {
  // Levels from 1 to MaxDepth - 1 can be left this way; the last one cannot.
  if (!g.Wizard || g.Depth < 1 || g.Depth >= MaxDepth) return failed(actionError());
  // Skipping the level would leave Rudurad imprisoned behind the player, so the story is completed
  // before the descent.
  if (RuduradImprisoned(g)) {
    g.LiberatedRudurad = true;
    finishStory();
  }
  StoryPrint(g, "Descended wizardly");
  if (Descend(g, false)) victory();
  return {};
}

actionResult model::previousMessages() {
  // The log drops its oldest entries when it grows too long; the cache then starts over.
  if (!logs.empty() && (g.Log.empty() || g.Log.front().Index != logsFirst)) logs.clear();
  // The newest cached entry is wrapped again each time, so a change to it since the last call is
  // shown. With 10 entries cached and 12 in the log, 9 are kept and entries 9, 10 and 11 are
  // wrapped.
  if (!logs.empty()) logs.pop_back();
  if (!g.Log.empty()) logsFirst = g.Log.front().Index;
  for (size_t i = logs.size(); i < g.Log.size(); ++i) {
    logs.push_back(WrappedLines(g.Log[i], screenWidth - 2));
  }
  std::vector<tessera::ui::StyledText> lines;
  for (const auto& entry : logs) lines.insert(lines.end(), entry.begin(), entry.end());
  const auto count = static_cast<int32_t>(lines.size());
  pager.SetBox(tessera::ui::Box{});
  pager.SetLines(std::move(lines));
  // The cursor is set to the end, so that the latest messages are the ones in view.
  pager.SetCursor(0, count);
  pagerMode = 0;
  mode = modePager;
  return {};
}

void model::help(bool examine) {
  const std::string_view name = examine ? ExamineHelp().Title : CommandsHelp().Title;
  // The pages list the keys in use; with changed bindings the title says so.
  const std::string title = fmt::sprintf(CustomKeys() ? " %s (your keys) " : " %s ", name);
  tessera::ui::Box box;
  box.Title = tessera::ui::NewStyledText(title, {.Fg = 4});
  pager.SetBox(box);
  pager.SetLines(examine ? ExamineHelpLines(keysTarget) : CommandsHelpLines(keysNormal));
  pager.SetCursor(0, 0);
  // Not zero, so that updateHelpPager handles the keys while this page is open.
  pagerMode = 1;
  mode = modePager;
}

void model::howToPlay() {
  tessera::ui::Box box;
  box.Title = tessera::ui::NewStyledText(fmt::sprintf(" %s ", HowToPlayTitle), {.Fg = 4});
  pager.SetBox(box);
  pager.SetLines(HowToPlayLines());
  pager.SetCursor(0, 0);
  pagerMode = pagerHowToPlay;
  mode = modePager;
}

actionResult model::saveAndQuit() {
  // Saved without Save's own report of a failure, which is told here once, as an error.
  const EncodedBytes enc = GameSave(g);
  // If encoding failed, its error is taken and SaveFile is not called, so an earlier save is not
  // overwritten by a broken one.
  if (const Error err = enc.Err ? enc.Err : SaveFile(SaveFileName, enc.Bytes)) {
    PrintStyled(g, "Error: " + err.Text(), logError);
    PrintStyled(g, "Could not save state.", logError);
    // The game goes on after a failed save, so that the player can try again. The result carries
    // no error because both lines are already logged.
    mode = modeNormal;
    return {};
  }
  mode = modeQuit;
  return {true, tessera::End(), {}};
}

// Ends an examination by mouse or keyboard. Both highlights must go, since EndTurn and
// freeAutoStep examine the cell again as long as either is set.
void model::cancelExamination() {
  g.Highlight.reset();
  g.MonsterTargLOS.reset();
  HideCursor();
  targ.ex.scroll = false;
  targ.kbTargeting = false;
}

Effect model::EndTurn() {
  // Set before the rules run, since they may choose another mode, such as the critical health
  // warning, which has to last.
  mode = modeNormal;
  // The qualified name calls the rules' function; without it the method would call itself.
  sundrelin::EndTurn(g);
  Effect next = scheduleAuto(AutoPlayer(g));
  TurnStats(g);
  updateMapInfo();
  if (g.Highlight || g.MonsterTargLOS) examine(targ.ex.p);
  endExaminedTravel();
  // Death is checked before the warning, so a dead player gets no advice about low health.
  // Returning null drops the step planned above.
  if (g.Player.HP < 1) {
    death();
    return nullptr;
  }
  if (critical) {
    PrintStyled(g, "*** CRITICAL HP WARNING ***", logCritic);
    critical = false;
    confirm = true;
  }
  if (confirm) {
    PrintStyled(g, "[(x) to continue]", logConfirm);
    confirm = false;
  }
  // Moved on only after the warning and the prompt, so that they still belong to the turn just
  // ended.
  g.LogNextTick = g.LogIndex;
  return next;
}

void model::death() {
  automatic = false;
  // The level's statistics were closed by the rules that found the player dead.
  if (g.Stats.Achievements.empty()) Get(g, PitifulDeath);
  PrintStyled(g, "You die...", logSpecial);
  PrintStyled(g, "[(x) to continue]", logConfirm);
  mode = modeDeath;
}

// A win uses the mode of a death, so both pass through the same prompt and summary before the
// program ends.
void model::victory() {
  automatic = false;
  PrintStyled(
      g,
      g.Wizard ? "You escape by the magic portal! **WIZARD**" : "You escape by the magic portal!",
      logSpecial);
  PrintStyled(g, "[(x) to continue]", logConfirm);
  mode = modeDeath;
}

std::string model::keysForAction(action a) const {
  return sundrelin::keysForAction(keysNormal, keysTarget, a);
}

interaction model::interact() const {
  const Point p = g.Player.P;
  switch (terrain(g.Dungeon.Cell(p))) {
    case BarrelCell:
      return {"rest", true};
    case StairCell:
      return {"descend", true};
    case StoneCell:
      return {"activate stone", true};
    case MagaraCell:
      return {"equip magara", true};
    case CampfireCell:
      return {"extinguish light", true};
    case ScrollCell:
      return {"read scroll", true};
    case StoryCell: {
      const auto it = g.Objects.Story.find(p);
      const sundrelin::story s = it == g.Objects.Story.end() ? NoStory : it->second;
      // A sealed artifact is offered as well; trying to take it gives the message about the
      // barrier.
      if ((s == StoryArtifact && !g.LiberatedArtifact) || s == StoryArtifactSealed) {
        return {"take artifact", true};
      }
      return {};
    }
    case ItemCell:
      return {"equip item", true};
    default:
      return {};
  }
}

void model::JumpConfirmation() { mode = modeJumpConfirmation; }

void model::UpdateMapInfo() { updateMapInfo(); }

// Brings noise, the player's view and the monsters' view up to date after anything has moved; the
// status line comes last, when all three are fresh.
void model::updateMapInfo() {
  ComputeNoise(g);
  ComputeLOS(g);
  ComputeMonsterLOS(g);
  updateStatusInfo();
}

// Stops play until a "more" key is pressed. The flag makes EndTurn log the warning after the
// turn's other messages and clears itself there.
void model::CriticalHPWarning() {
  mode = modeHPCritical;
  critical = true;
}

}  // namespace sundrelin
