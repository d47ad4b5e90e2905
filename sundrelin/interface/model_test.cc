/*
 * Feeds key, mouse and quit messages to the interface model and checks the mode, log, turn count,
 * drawn screen and files that result. A fixture gives each test its own home, an 80 by 24 grid and
 * a small drawn level, and resets the shared configuration afterwards. Messages go through Update,
 * which hands back an effect; its command does nothing until a helper runs it. Many tests write
 * game fields directly to reach a state and then send one message. The start-up tests build a
 * second model on the same home and call init, so that it finds the files left there.
 */
#include "sundrelin/interface/model.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "fmt/printf.h"
#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "sundrelin/monsters/monster.h"
#include "sundrelin/perception/los.h"
#include "sundrelin/persist/encoding.h"
#include "sundrelin/persist/io.h"
#include "sundrelin/rules/events.h"
#include "sundrelin/testing/testhome.h"
#include "sundrelin/testing/testlevel.h"
#include "sundrelin/testing/testmodel.h"
#include "tessera/rl/events.h"
#include "tessera/utf8.h"

namespace sundrelin {
namespace {

namespace fs = std::filesystem;
using tessera::Effect;
using tessera::Key;
using tessera::Msg;
using tessera::MsgKeyDown;
using tessera::MsgMouse;
using tessera::Point;

// Positions in the tests count from the first wall row, not from the line break that opens the
// literal: the player is at {1, 1}, the barrel at {3, 1}, the stairs at {6, 1} and the campfire at
// {4, 2}.
constexpr std::string_view level = R"(
##########
#@.&..>..#
#...☼....#
#........#
##########)";

// The message an effect's command posts; empty for a null effect.
Msg run(const Effect& eff) {
  const tessera::Cmd* cmd = eff.AsCmd();
  // An empty Msg has the type void, so comparing its type with a message type is simply false and
  // a null effect needs no special case in the helpers below.
  return cmd != nullptr ? (*cmd)() : Msg{};
}

bool ends(const Effect& eff) { return run(eff).type() == typeid(tessera::msgEnd); }

// Whether the effect, run as the App runs it (batches unpacked), asks for the recording's flush.
bool flushesRecording(const Effect& eff) {
  // The command runs once and its message is kept, since running it again would repeat its side
  // effects. A batch is searched recursively, and the search stops at the first flush, leaving the
  // later effects of that batch unrun.
  const Msg msg = run(eff);
  if (const auto* batch = std::any_cast<tessera::msgBatch>(&msg)) {
    return std::ranges::any_of(*batch->Effects, flushesRecording);
  }
  return msg.type() == typeid(tessera::msgFlushRecording);
}

// Members are built in declaration order and destroyed in reverse, so the home is in place before
// the model exists and outlasts it. Tests that need another picture call start again, which puts
// the same model on a new level.
class ModelTest : public testing::Test {
 protected:
  void SetUp() override { start(level); }
  // The configuration and the custom-keys flag outlive the fixture, so a test that changes them
  // would otherwise alter the key bindings or display settings of the next one.
  void TearDown() override {
    GameConfig() = config{};
    SetCustomKeys(false);
  }

  // A game on the picture, in normal mode, as if it had just begun.
  void start(std::string_view picture) { StartOnTestLevel(md, picture); }

  // A guard beside the player, hunting it and due to act in the coming turn.
  void huntingGuardBeside() {
    // The guard stands at {2, 1} with direction {-1, 0}, which points at the player on {1, 1}. It
    // replaces the whole monster list and so has index 0, the number that its turn event carries.
    monster guard;
    guard.Kind = MonsGuard;
    guard.Attack = 1;
    guard.State = Hunting;
    guard.P = {2, 1};
    guard.Target = {1, 1};
    guard.Dir = {-1, 0};
    guard.LastKnownPos = guard.Search = {-1, -1};
    md.g.Monsters = {guard};
    md.g.Bands = {bandInfo{.Path = {guard.P}, .Kind = 0, .Beh = BehGuard}};
    // The cache entry is one more than the monster's index, here 1 for index 0. List, band and
    // cache have to agree on where the guard stands.
    md.g.MonstersPosCache[static_cast<size_t>(idx(guard.P))] = 1;
    // Queued for the next turn, so a single wait by the player is enough to let the guard strike.
    PushEvent(md.g, monsterTurnEvent{0}, md.g.Turn + 1);
  }

  // Returns the effect without running it. A test that drops the result sees only what Update did
  // itself; pass it to run, ends or flushesRecording to execute the command.
  Effect key(Key k, tessera::ModMask mod = {}) { return md.Update(MsgKeyDown{k, mod, {}}); }
  Effect click(tessera::MouseAction a, Point screen) {
    return md.Update(MsgMouse{a, screen, {}, {}});
  }
  std::string lastLog() const { return md.g.Log.empty() ? "" : md.g.Log.back().Text; }
  // The text of screen row y, trailing blanks removed.
  std::string row(int32_t y) {
    // Draws a fresh frame on every call, so the text reflects the model's state at that moment.
    tessera::Grid gd = md.Draw();
    std::string s;
    for (int32_t x = 0; x < 80; ++x) tessera::AppendUTF8(s, gd.At({x, y}).Rune);
    // On a blank row find_last_not_of gives npos, and npos + 1 wraps to 0, so the result is an
    // empty string.
    return s.substr(0, s.find_last_not_of(' ') + 1);
  }
  // Searches row by row, so text that wraps onto a second row is not found as a whole.
  bool screenHas(const std::string& text) {
    for (int32_t y = 0; y < 24; ++y) {
      if (row(y).find(text) != std::string::npos) return true;
    }
    return false;
  }

  testHome home;
  // The row and screenHas loops rely on this size of 80 columns and 24 rows.
  model md{tessera::NewGrid(80, 24)};
};

TEST_F(ModelTest, KeysMapToTheirActions) {
  struct keyCase {
    Key k;
    tessera::ModMask mod;
    bool examining;
    action want;
  };
  // Shift turns an arrow step into a run, but a letter already carries its case: "H" runs while
  // "h" with Shift still only steps. While examining, another key table applies, where "x" escapes
  // and "i" has no binding.
  const std::vector<keyCase> cases = {
      {"ArrowLeft", {}, false, ActionW},
      {"ArrowLeft", tessera::ModShift, false, ActionRunW},
      {"ArrowDown", tessera::ModShift | tessera::ModCtrl, false, ActionRunS},
      {"H", {}, false, ActionRunW},
      {"h", tessera::ModShift, false, ActionW},
      {"Enter", tessera::ModShift, false, ActionWait},
      {"Z", {}, false, ActionNone},
      {"w", {}, true, ActionN},
      {"x", {}, true, ActionEscape},
      {"i", {}, true, ActionNone},
  };
  for (const keyCase& c : cases) {
    // This flag selects between the normal and the examining bindings, so it is set for every
    // case, including back to false.
    md.targ.kbTargeting = c.examining;
    EXPECT_EQ(md.keyAction(MsgKeyDown{c.k, c.mod, {}}), c.want) << c.k.String();
  }
}

TEST_F(ModelTest, UnboundKeyIsReportedWithoutTakingATurn) {
  const int32_t turn = md.g.Turn;
  key("Z");
  EXPECT_EQ(lastLog(), "Key 'Z' does nothing. Type ? for help.");
  EXPECT_EQ(md.g.Turn, turn);
  // The modifier is named for a function key but not for a letter, whose case already shows it:
  // Shift+F5 against plain Z.
  key("F5", tessera::ModShift);
  EXPECT_EQ(lastLog(), "Key 'Shift+F5' does nothing. Type ? for help.");
  key("Z", tessera::ModShift);
  EXPECT_EQ(lastLog(), "Key 'Z' does nothing. Type ? for help.");
  // '@' also introduces style markup in the game's texts, so this looks at the drawn screen to see
  // that the key name comes out literally.
  key("@");
  EXPECT_TRUE(screenHas("Key '@' does nothing. Type ? for help.")) << row(0) << "\n" << row(1);
}

// Every refusal is logged and nothing else: the turn stays the player's, no event is queued and
// no status counts down.
TEST_F(ModelTest, ARefusedActionCostsNoTurn) {
  struct refusal {
    std::string name;
    std::string_view picture;
    std::function<void(game&)> setup;
    Key k;
    std::string want;
  };
  const auto none = [](game&) {};
  // The '@' in a picture takes the place of the terrain under the player, so that terrain has to
  // be set afterwards. The inner lambda copies c, because it is called after standOn has returned.
  const auto standOn = [](cell c) { return [c](game& g) { g.Dungeon.SetCell(g.Player.P, c); }; };
  // Moving into a wall attempts a jump off it. "#...@#" leaves three free cells behind the player,
  // so exhaustion or the table must be what refuses the jump, while "#.@#" leaves one and fails
  // for lack of room. In the map edge case the player stands at {0, 0}, so "h" points off the map.
  const std::vector<refusal> cases = {
      {"map edge", "@.\n..", none, "h", "You cannot move there."},
      {"window", "#####\n#@Θ..", none, "l", "You cannot pass through the closed window."},
      {"barrier", "#####\n#@Ξ..", none, "l", "You cannot move into a magical barrier."},
      {"barrel while seen", "#####\n#@&..", [](game& g) { g.MonsterLOS[g.Player.P] = true; }, "l",
       "You cannot enter a barrel while seen."},
      {"lignified", "#####\n#@...", [](game& g) { PutStatus(g, StatusLignification, 3); }, "l",
       "You cannot move while lignified."},
      {"deep chasm", "#####\n#@◊..", [](game& g) { g.Depth = WinDepth; }, "l",
       "You cannot jump into deep chasm."},
      {"wall jump while exhausted", "#####\n#...@#",
       [](game& g) { PutStatus(g, StatusExhaustion, 5); }, "l", "You cannot jump while exhausted."},
      {"wall jump without room", "#####\n#.@#", none, "l", "There's not enough room to jump."},
      {"wall jump from a table", "#####\n#...@#", standOn(TableCell), "l",
       "You cannot jump from a table."},
      {"nothing to interact with", "#####\n#@...", none, "e",
       "You cannot interact with anything here."},
      {"rest without a banana", "#####\n#@...",
       [](game& g) {
         // On a barrel the interaction is a rest; with no bananas left it is refused instead of
         // started.
         g.Dungeon.SetCell(g.Player.P, BarrelCell);
         g.Player.Bananas = 0;
       },
       "e", "You cannot sleep without eating for dinner a banana first."},
      {"sealed stairs", "#####\n#@...",
       [](game& g) {
         g.Dungeon.SetCell(g.Player.P, StairCell);
         g.Objects.Stairs[g.Player.P] = BlockedStair;
       },
       "e", "The stairs are blocked by a magical stone barrier energies."},
      {"unbound key", "#####\n#@...", none, "Z", "Key 'Z' does nothing. Type ? for help."},
  };
  for (const refusal& c : cases) {
    start(c.picture);
    PutStatus(md.g, StatusShadows, 4);  // a running status that every passing turn counts down
    // Runs after start, which would otherwise overwrite the changes, and before the snapshots
    // below, so that the statuses and cells it sets are not mistaken for effects of the key.
    c.setup(md.g);
    const int32_t turn = md.g.Turn;
    const Point at = md.g.Player.P;
    // The queue is compared in its encoded form, which also catches an event that was replaced or
    // reordered without changing the number of events.
    const std::vector<uint8_t> queued = md.g.Events.Encode();
    const auto statuses = md.g.Player.Statuses;
    key(c.k);
    EXPECT_EQ(lastLog(), c.want) << c.name;
    EXPECT_EQ(md.g.Turn, turn) << c.name;
    EXPECT_EQ(md.g.Events.Encode(), queued) << c.name;
    EXPECT_EQ(md.g.Player.Statuses, statuses) << c.name;
    EXPECT_EQ(md.g.Player.P, at) << c.name;
    EXPECT_EQ(md.mode, modeNormal) << c.name;
  }
}

TEST_F(ModelTest, MovesAndWaitsEndTheTurn) {
  const int32_t turn = md.g.Turn;
  key("l");
  EXPECT_EQ(md.g.Player.P, (Point{2, 1}));
  EXPECT_EQ(md.g.Turn, turn + 1);
  key(".");
  EXPECT_EQ(md.g.Turn, turn + 2);
  EXPECT_EQ(md.g.Stats.Waits, 1);
  EXPECT_EQ(md.g.LogNextTick, md.g.LogIndex);
}

TEST_F(ModelTest, MouseClickNextToThePlayerMovesAndOnThePlayerWaits) {
  const int32_t turn = md.g.Turn;
  // The map is drawn two rows down the screen, so map cell {1, 1} is at screen {1, 3}. The second
  // click, at {1, 4}, therefore hits map cell {1, 2}, just below the player.
  click(tessera::MouseMain, {1, 1 + 2});
  EXPECT_EQ(md.g.Turn, turn + 1);
  EXPECT_EQ(md.g.Stats.Waits, 1);
  click(tessera::MouseMain, {1, 1 + 2 + 1});
  EXPECT_EQ(md.g.Player.P, (Point{1, 2}));
  EXPECT_EQ(md.g.Turn, turn + 2);
  click(tessera::MouseMain, {1, 23});  // the status line
  EXPECT_EQ(md.g.Player.P, (Point{1, 2}));
}

TEST_F(ModelTest, WelcomeScreenWaitsForAKeyOrAClickWithoutActing) {
  md.mode = modeWelcome;
  click(tessera::MouseMove, {3, 3});
  EXPECT_EQ(md.mode, modeWelcome);
  // The key that closes the welcome screen is used up by it: "l" would otherwise have moved the
  // player to {2, 1}. The click at screen {2, 3} below points at that same cell.
  key("l");
  EXPECT_EQ(md.mode, modeNormal);
  EXPECT_EQ(md.g.Player.P, (Point{1, 1}));
  md.mode = modeWelcome;
  click(tessera::MouseMain, {2, 3});
  EXPECT_EQ(md.mode, modeNormal);
  EXPECT_EQ(md.g.Player.P, (Point{1, 1}));
}

TEST_F(ModelTest, QuitWithoutSavingAsksFirst) {
  fs::create_directories(home.DataDir());
  // The contents do not matter, only that both files exist, so that their removal on a confirmed
  // quit can be observed.
  std::ofstream(home.File("save")) << "x";
  std::ofstream(home.File("replay.part")) << "x";
  key("Q");
  EXPECT_EQ(md.mode, modeQuitConfirmation);
  EXPECT_EQ(lastLog(), "Do you really want to quit without saving? [y/N]");
  // Declining must leave a game that can be played on, which the step that follows confirms.
  EXPECT_FALSE(ends(key("n")));
  EXPECT_EQ(md.mode, modeNormal);
  key("l");
  EXPECT_EQ(md.g.Player.P, (Point{2, 1}));

  key("Q");
  EXPECT_TRUE(ends(key("Y")));
  EXPECT_EQ(md.mode, modeQuit);
  EXPECT_FALSE(fs::exists(home.File("save")));
  EXPECT_FALSE(fs::exists(home.File("replay.part")));
  // Abandoning a game is not the same as finishing it: finished stays false here, unlike after a
  // death.
  EXPECT_FALSE(md.finished);
}

TEST_F(ModelTest, ConfirmationsAnswerYesOrGoBack) {
  key("W");
  EXPECT_EQ(md.mode, modeWizardConfirmation);
  key("n");
  EXPECT_EQ(lastLog(), "Continuing normally, then.");
  EXPECT_FALSE(md.g.Wizard);
  key("W");
  key("y");
  EXPECT_TRUE(md.g.Wizard);
  EXPECT_EQ(md.mode, modeNormal);
  key("W");  // already on
  EXPECT_EQ(md.mode, modeNormal);

  // Called directly, so no chasm is needed on the level. The "x" that follows shows that a key
  // other than "n" also declines.
  md.JumpConfirmation();
  EXPECT_EQ(md.mode, modeJumpConfirmation);
  key("x");
  EXPECT_EQ(lastLog(), "No jump, then.");
  EXPECT_EQ(md.mode, modeNormal);
}

// The save comes with the recording's flush, so that it holds every frame up to the save.
TEST_F(ModelTest, AJumpIntoTheAbyssDescendsAndSaves) {
  md.JumpConfirmation();
  EXPECT_TRUE(flushesRecording(key("Y")));
  EXPECT_EQ(md.g.Depth, 2);
  EXPECT_EQ(md.mode, modeNormal);
  EXPECT_TRUE(fs::exists(home.File("save")));
  // The flush belongs to the save alone; an ordinary turn afterwards must not ask for one.
  EXPECT_FALSE(flushesRecording(key(".")));
}

TEST_F(ModelTest, AutomaticStepsRunOnlyForTheCurrentTurn) {
  md.automatic = true;
  const int32_t turn = md.g.Turn;
  // Each automatic step carries the turn it was scheduled for. One stamped turn - 1 is out of date
  // and is dropped, so a late step cannot play an extra turn.
  md.Update(msgAutoStep{turn - 1});
  EXPECT_EQ(md.g.Turn, turn);
  md.Update(msgAutoStep{turn});
  EXPECT_EQ(md.g.Turn, turn + 1);

  md.g.Resting = true;
  // From 24, the first EndTurn still schedules another step, stamped with the new turn. The second
  // finds the rest complete, returns a null effect and clears both flags.
  md.g.RestingTurns = 24;
  const Effect step = md.EndTurn();
  EXPECT_TRUE(md.automatic);
  EXPECT_EQ(std::any_cast<msgAutoStep>(run(step)).Turn, md.g.Turn);
  EXPECT_FALSE(md.EndTurn());  // the rest is complete
  EXPECT_FALSE(md.automatic);
  EXPECT_FALSE(md.g.Resting);
}

TEST_F(ModelTest, CriticalHitWaitsForAMoreKey) {
  md.critical = true;
  md.EndTurn();
  // The size is unsigned, so size() - 2 would wrap around to a huge index with fewer than two
  // entries; the assertion stops the test before that.
  ASSERT_GE(md.g.Log.size(), 2u);
  EXPECT_EQ(md.g.Log[md.g.Log.size() - 2].Text, "*** CRITICAL HP WARNING ***");
  EXPECT_EQ(md.g.Log.back().Text, "[(x) to continue]");
  EXPECT_FALSE(md.critical);
  // Sets the mode explicitly, so the key checks below do not depend on the mode in which EndTurn
  // left the model. A movement key is swallowed, and "X" is accepted although the prompt shows a
  // small x.
  md.mode = modeHPCritical;
  key("l");
  EXPECT_EQ(md.mode, modeHPCritical);
  EXPECT_EQ(md.g.Player.P, (Point{1, 1}));
  key("X");
  EXPECT_EQ(md.mode, modeNormal);
  EXPECT_EQ(lastLog(), "Ok. Be careful, then.");
}

TEST_F(ModelTest, DeathLeadsToTheEndScreenAndTheEnd) {
  md.g.Player.HP = 0;
  // The effect is null: nothing is scheduled, and the model waits for a key. Death then takes two
  // keys, one that finishes the run and shows the dump, and one that ends the program.
  EXPECT_FALSE(md.EndTurn());
  EXPECT_EQ(md.mode, modeDeath);
  EXPECT_EQ(md.g.Log[md.g.Log.size() - 2].Text, "You die...");
  key("l");
  EXPECT_EQ(md.mode, modeDeath);
  key(" ");
  EXPECT_TRUE(md.finished);
  EXPECT_EQ(md.mode, modeDump);
  EXPECT_TRUE(ends(key("Escape")));
  EXPECT_EQ(md.mode, modeQuit);
}

TEST_F(ModelTest, AGuardNextToTheWaitingPlayerBringsTheWarningThenDeath) {
  huntingGuardBeside();
  // With an attack of 1 the health goes 2, 1, 0: the first wait brings the warning, the wait after
  // the acknowledgement brings death. Unlike the two tests above, the damage here comes through
  // the event queue.
  md.g.Player.HP = 2;

  key(".");
  EXPECT_EQ(md.g.Player.HP, 1);
  EXPECT_EQ(md.mode, modeHPCritical);
  EXPECT_EQ(md.g.Log[md.g.Log.size() - 2].Text, "*** CRITICAL HP WARNING ***");
  EXPECT_EQ(lastLog(), "[(x) to continue]");
  key(".");
  EXPECT_EQ(md.g.Player.HP, 1) << "the warning holds the game until a more key";
  key("x");
  EXPECT_EQ(md.mode, modeNormal);

  // No second event is pushed by the test: the guard comes to act again by itself in this turn.
  key(".");
  EXPECT_EQ(md.g.Player.HP, 0);
  EXPECT_EQ(md.mode, modeDeath);
  EXPECT_EQ(md.g.Log[md.g.Log.size() - 2].Text, "You die...");
  // Only the end of the line is compared, so whatever the story writes before the cause of death
  // is left out of account.
  EXPECT_TRUE(std::any_of(md.g.Stats.Story.begin(), md.g.Stats.Story.end(),
                          [](const std::string& s) { return s.ends_with("Killed by guard"); }));
  key(" ");
  EXPECT_TRUE(md.finished) << "the run ends as a finished game: no save, the replay kept";
}

TEST_F(ModelTest, AKillingHitInWizardModeRevivesThePlayer) {
  huntingGuardBeside();
  md.g.Wizard = true;
  // One hit of 1 takes the health to 0. In wizard mode that restores DefaultHealth instead of
  // switching to the death screen.
  md.g.Player.HP = 1;
  key(".");
  EXPECT_EQ(md.g.Player.HP, DefaultHealth);
  EXPECT_EQ(md.mode, modeNormal);
  // The whole log is searched, since other messages may follow this one in the same turn.
  EXPECT_TRUE(std::any_of(md.g.Log.begin(), md.g.Log.end(),
                          [](const logEntry& e) { return e.Text == "You died."; }));
}

TEST_F(ModelTest, QuitRequestSavesUnlessTheGameIsOver) {
  EXPECT_TRUE(ends(md.Update(tessera::MsgQuit{})));
  EXPECT_EQ(md.mode, modeQuit);
  EXPECT_TRUE(fs::exists(home.File("save")));
  // Removing the file makes a second write visible: once the model is in quit mode, another
  // request ends the program again but must not save again.
  fs::remove(home.File("save"));
  EXPECT_TRUE(ends(md.Update(tessera::MsgQuit{})));
  EXPECT_FALSE(fs::exists(home.File("save")));

  // A request on the death screen counts as the end of the run, so it marks the game finished and
  // leaves no save that would bring the dead player back.
  md.mode = modeDeath;
  EXPECT_TRUE(ends(md.Update(tessera::MsgQuit{})));
  EXPECT_FALSE(fs::exists(home.File("save")));
  EXPECT_TRUE(md.finished);
}

TEST_F(ModelTest, AFailedSaveOnAQuitRequestIsKeptForTheReport) {
  // A file cannot be renamed over a directory. The save goes to a temporary file first, so the
  // failure appears at the rename, and the old path stays as it was.
  fs::create_directories(home.File("save") / "x");  // the save cannot be written
  EXPECT_TRUE(ends(md.Update(tessera::MsgQuit{})));
  const std::string err = md.quitSaveError.Text();
  // The temporary name goes on after "temp-save.", so the message is checked at its start and its
  // end, leaving out that varying part. The program still ends; the error waits in quitSaveError.
  EXPECT_TRUE(err.starts_with("rename " + home.File("temp-save.").string())) << err;
  EXPECT_TRUE(err.ends_with(" " + home.File("save").string() + ": Is a directory")) << err;
}

TEST_F(ModelTest, SaveAndQuit) {
  EXPECT_TRUE(ends(key("S")));
  EXPECT_EQ(md.mode, modeQuit);
  EXPECT_TRUE(fs::exists(home.File("save")));
}

TEST_F(ModelTest, AFailedSaveKeepsPlaying) {
  fs::remove_all(home.Root());
  // With a plain file in place of the home, no directory can be created below it, so the save
  // fails and the game must stay in normal mode.
  std::ofstream(home.Root()) << "a file where the home should be";
  EXPECT_FALSE(ends(key("S")));
  EXPECT_EQ(md.mode, modeNormal);
  EXPECT_EQ(lastLog(), "Could not save state.");
  EXPECT_EQ(md.g.Log.back().Style, logError);
  fs::remove(home.Root());
}

TEST_F(ModelTest, HelpPagesShowInTheBigPager) {
  key("?");
  EXPECT_EQ(md.mode, modePager);
  EXPECT_EQ(md.pagerMode, 1);
  EXPECT_NE(row(0).find(" Commands "), std::string::npos) << row(0);
  // Row 0 holds the frame with the title, row 1 a heading, and the entries start at row 2, where
  // the shading alternates.
  tessera::Grid gd = md.Draw();
  EXPECT_EQ(gd.At({2, 1}).Style, (tessera::Style{.Fg = 7}));  // a heading
  EXPECT_EQ(gd.At({2, 2}).Style.Bg, 1u);                      // every second line shaded
  EXPECT_EQ(gd.At({2, 3}).Style.Bg, 0u);
  // The inner text is 1 + 36 + 1 + 36 = 74 columns, padded to 78, and the two bars make 80. The
  // right bar also keeps row from trimming the padding.
  EXPECT_EQ(row(2), fmt::sprintf("│%-78s│", fmt::sprintf(" %-36s %s", "Move/Jump",
                                                         "arrows or wasd or hjkl or mouse left")));
  key("Escape");
  EXPECT_EQ(md.mode, modeNormal);

  // With custom keys on, the page title says so. The action is called directly, and "x" then
  // closes the pager just as Escape did.
  SetCustomKeys(true);
  md.normalModeAction(ActionHelpExamine);
  EXPECT_TRUE(screenHas(" Examine Commands (your keys) "));
  key("x");
  EXPECT_EQ(md.mode, modeNormal);
}

TEST_F(ModelTest, PreviousMessagesEndWithTheNewest) {
  // The 30 messages exceed the rows inside the frame, so the pager has to open at the end. Numbers
  // stop at 29, so "message 5" cannot match the beginning of a longer number.
  for (int i = 0; i < 30; ++i) Printf(md.g, "message %d", i);
  key("m");
  EXPECT_EQ(md.mode, modePager);
  EXPECT_EQ(md.pagerMode, 0);
  EXPECT_TRUE(screenHas("message 29"));
  EXPECT_FALSE(screenHas("message 5"));
  key(" ");
  // Repeating the newest message raises its count instead of adding an entry, which gives the
  // "(2×)".
  Print(md.g, "message 29");
  key("m");
  EXPECT_TRUE(screenHas("message 29 (2×)"));
  EXPECT_EQ(md.logs.size(), md.g.Log.size());
}

TEST_F(ModelTest, InteractionDependsOnTheCell) {
  EXPECT_EQ(md.interact().verb, "");
  key("e");
  EXPECT_EQ(lastLog(), "You cannot interact with anything here.");

  // Placing the player by hand costs no turn, so the turn counter moves only through the keys.
  md.g.Player.P = {4, 2};  // the campfire
  EXPECT_EQ(md.interact().verb, "extinguish light");
  const int32_t turn = md.g.Turn;
  key("e");
  EXPECT_EQ(terrain(md.g.Dungeon.Cell({4, 2})), ExtinguishedCampfireCell);
  EXPECT_EQ(md.g.Turn, turn + 1);

  // A potion that a full gauge leaves for later is not a thing to interact with, but says so.
  md.g.Dungeon.SetCell({2, 3}, PotionCell);
  md.g.Objects.Potions[{2, 3}] = HealthPotion;
  md.g.Player.P = {2, 3};
  // At full health the potion is refused and no turn passes, hence the count is still the turn + 1
  // left by the campfire.
  md.g.Player.HP = md.g.Player.HPMax();
  key("e");
  EXPECT_EQ(lastLog(), "Your health is full: you leave the health potion for later.");
  EXPECT_EQ(md.g.Turn, turn + 1) << "no game time";

  md.g.Player.P = {3, 1};  // the barrel
  EXPECT_EQ(md.interact().verb, "rest");
  // Below full health the rest starts and continues by itself: automatic is set, and the steps
  // then arrive as msgAutoStep messages.
  md.g.Player.HP = 2;
  key("e");
  EXPECT_TRUE(md.g.Resting);
  EXPECT_TRUE(md.automatic);
}

TEST_F(ModelTest, StairsDescendUnlessSealedOrRuduradWaits) {
  md.g.Player.P = {6, 1};
  EXPECT_EQ(md.interact().verb, "descend");
  md.g.Objects.Stairs[{6, 1}] = BlockedStair;
  key("e");
  EXPECT_EQ(lastLog(), "The stairs are blocked by a magical stone barrier energies.");
  md.g.Objects.Stairs[{6, 1}] = NormalStair;
  // At this depth the unsealed stair is still refused while Rudurad's place holds a story cell.
  // Setting the depth back to 1 lets the same stair lead down and save.
  md.g.Depth = WinDepth;
  md.g.Places.Rudurad = {1, 3};
  md.g.Dungeon.SetCell({1, 3}, StoryCell);
  key("e");
  EXPECT_EQ(lastLog(), "You have to rescue Rudurad first!");
  EXPECT_EQ(md.g.Depth, WinDepth);

  md.g.Depth = 1;
  key("e");
  EXPECT_EQ(md.g.Depth, 2);
  EXPECT_TRUE(fs::exists(home.File("save")));
}

TEST_F(ModelTest, TheArtifactIsTakenOnceAndNotWhileSealed) {
  md.g.Dungeon.SetCell({2, 1}, StoryCell);
  md.g.Objects.Story[{2, 1}] = StoryArtifactSealed;
  md.g.Player.P = {2, 1};
  // The sealed artifact is still offered as an interaction; the refusal comes only when the key is
  // pressed. Once taken, the cell offers nothing, so it cannot be taken twice.
  EXPECT_EQ(md.interact().verb, "take artifact");
  key("e");
  EXPECT_EQ(lastLog(), "The artifact is protected by a magical stone barrier.");
  EXPECT_FALSE(md.g.LiberatedArtifact);
  md.g.Objects.Story[{2, 1}] = StoryArtifact;
  const int32_t turn = md.g.Turn;
  key("e");
  EXPECT_TRUE(md.g.LiberatedArtifact);
  EXPECT_EQ(md.g.Turn, turn + 1);
  EXPECT_EQ(md.interact().verb, "");
  key("e");
  EXPECT_EQ(lastLog(), "You cannot interact with anything here.");
}

TEST_F(ModelTest, WizardDescentNeedsWizardMode) {
  // Outside wizard mode the key is reported just like one without a binding. In wizard mode it
  // descends from where the player stands, with no stair there.
  key(">");
  EXPECT_EQ(lastLog(), "Key '>' does nothing. Type ? for help.");
  md.g.Wizard = true;
  key(">");
  EXPECT_EQ(md.g.Depth, 2);
  const std::vector<std::string>& story = md.g.Stats.Story;
  EXPECT_NE(
      std::find_if(story.begin(), story.end(),
                   [](const std::string& line) { return line.ends_with("| Descended wizardly"); }),
      story.end());
}

TEST_F(ModelTest, DisplayTogglesSaveTheConfiguration) {
  // Called directly because the test needs the returned effect, which for this toggle and for the
  // zoom posts a screen message.
  const actionResult res = md.normalModeAction(ActionToggleDarkLOS);
  EXPECT_FALSE(GameConfig().DarkLOS);
  EXPECT_TRUE(fs::exists(home.File("config.cbor")));
  EXPECT_EQ(run(res.effect).type(), typeid(tessera::MsgScreen));
  md.normalModeAction(ActionToggleNumbers);
  EXPECT_TRUE(GameConfig().ShowNumbers);
  // Toggling the numbers changes only what the next frame shows, so its effect is null.
  EXPECT_FALSE(md.normalModeAction(ActionToggleNumbers).effect);
  EXPECT_EQ(run(md.normalModeAction(ActionZoomIncr).effect).type(), typeid(tessera::MsgScreen));
}

TEST_F(ModelTest, AnimationFramesPlayInOrderAndAKeyCutsThem) {
  // Frame positions are map cells: '*' at {1, 0} shows up at screen {1, 2}, again two rows lower.
  md.anims.frames.push_back({{{{'*', {7, 0, 0}}, {1, 0}}}, std::chrono::milliseconds(5)});
  md.anims.frames.push_back({{{{'+', {7, 0, 0}}, {2, 0}}}, std::chrono::milliseconds(5)});
  EXPECT_TRUE(md.Draw().Bounds().Empty());  // not due yet
  const int32_t idx = md.anims.idx;
  // A message with the current index plays one frame, and the effect it returns asks for the next
  // one under the same index.
  const Effect next = md.Update(msgAnim{idx});
  EXPECT_EQ(std::any_cast<msgAnim>(run(next)).Idx, idx);
  tessera::Grid gd = md.Draw();
  EXPECT_EQ(gd.At({1, 2}).Rune, '*');
  EXPECT_EQ(md.anims.frames.size(), 1u);
  md.Update(msgAnim{idx - 1});  // stale
  EXPECT_EQ(md.anims.frames.size(), 1u);
  // A key drops the remaining frames and raises the index, so an animation message already on its
  // way counts as stale, like the idx - 1 above.
  key("Escape");
  EXPECT_TRUE(md.anims.frames.empty());
  EXPECT_EQ(md.anims.idx, idx + 1);
  EXPECT_FALSE(md.Draw().Bounds().Empty());
}

TEST_F(ModelTest, QuitModeDrawsNothing) {
  md.mode = modeQuit;
  EXPECT_TRUE(md.Draw().Bounds().Empty());
}

TEST_F(ModelTest, StartUpResumesTheSavedGame) {
  // A step first, so that the saved level differs from the start position and a resumed game can
  // be told from a fresh one.
  key("l");
  ASSERT_FALSE(Save(md.g));
  const std::string picture = TestLevelPicture(md.g);
  model resumed(tessera::NewGrid(80, 24));
  const Effect sub = resumed.init();
  EXPECT_NE(sub.AsSub(), nullptr);
  EXPECT_EQ(resumed.mode, modeWelcome);
  EXPECT_EQ(TestLevelPicture(resumed.g), picture);
  // The loaded game must point at the model that resumed it, not at the one that saved it.
  EXPECT_EQ(resumed.g.md, &resumed);
}

TEST_F(ModelTest, ASeedAskedForSaysItWaitsForANewGameWhenASaveIsResumed) {
  auto startMessages = [](std::optional<uint64_t> seed) {
    // Each call builds its own model on the fixture's home, so the outcome depends only on the
    // seed and on whether a save exists by then. That is why the call without a save comes first.
    model started(tessera::NewGrid(80, 24));
    started.seedOption = seed;
    started.init();
    std::vector<std::string> texts;
    for (const logEntry& e : started.g.Log) texts.push_back(e.Text);
    return texts;
  };
  const std::string note = "The saved game was resumed: the seed 42 applies to a new game only.";
  // No save: the seed makes the new game, and nothing is said.
  EXPECT_THAT(startMessages(42), testing::Not(testing::Contains(note)));
  ASSERT_FALSE(Save(md.g));
  EXPECT_THAT(startMessages(42), testing::Contains(note));
  EXPECT_THAT(startMessages(std::nullopt), testing::Not(testing::Contains(note)));
}

// A save that exists but cannot be loaded is moved aside before the new game's saves could replace
// it, and the warning says where it went.
TEST_F(ModelTest, ASaveThatCannotBeLoadedIsKeptAside) {
  struct badSave {
    std::string name;
    std::function<void()> make;
    std::string content;  // what save.bad holds afterwards; empty for a directory
  };
  const badSave cases[] = {
      {"damaged", [&] { std::ofstream(home.File("save")) << "damaged"; }, "damaged"},
      {"replacing an older one",
       [&] {
         std::ofstream(home.File("save.bad")) << "older";
         std::ofstream(home.File("save")) << "newer";
       },
       "newer"},
      {"unreadable", [&] { fs::create_directories(home.File("save") / "x"); }, ""},
  };
  for (const badSave& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts each case with an empty data directory, so that a save.bad from the case before
    // cannot satisfy the checks.
    fs::remove_all(home.DataDir());
    fs::create_directories(home.DataDir());
    c.make();
    model fresh(tessera::NewGrid(80, 24));
    fresh.init();
    EXPECT_EQ(fresh.g.Depth, 1);
    // The new level's first noises may follow the warning.
    const std::string warning =
        "Warning: could not load old saved game… starting new game. The old one is kept as " +
        home.File("save.bad").string() + ".";
    const auto it = std::find_if(fresh.g.Log.begin(), fresh.g.Log.end(),
                                 [&warning](const logEntry& e) { return e.Text == warning; });
    ASSERT_NE(it, fresh.g.Log.end());
    EXPECT_EQ(it->Style, logError);
    EXPECT_FALSE(fs::exists(home.File("save")));
    if (c.content.empty()) {
      // The unreadable save is itself a directory; finding "x" inside the moved one shows that it
      // was kept with its contents.
      EXPECT_TRUE(fs::is_directory(home.File("save.bad") / "x"));
    } else {
      std::ifstream in(home.File("save.bad"));
      EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), c.content);
    }
    // Saving the new game proves that the old save no longer blocks the path, which matters most
    // in the case where it was a directory.
    ASSERT_TRUE(ends(fresh.Update(tessera::MsgQuit{})));
    EXPECT_FALSE(fresh.quitSaveError) << fresh.quitSaveError.Text();
    EXPECT_TRUE(fs::exists(home.File("save")));
  }
}

// However long the data directory's path, the player reads the whole warning and acknowledges it
// before playing: only a "more" key leads on.
TEST_F(ModelTest, ASaveThatCannotBeLoadedIsToldBeforePlay) {
  // The two names alone add 120 characters to the path, more than a row of the pager holds, so the
  // warning has to wrap.
  const fs::path deep = home.Root() / std::string(60, 'd') / std::string(60, 'e');
  // Moves the data directory to the "sundrelin" folder below this path, where the damaged save is
  // written.
  scopedEnv local("LOCALAPPDATA", deep.string());
  fs::create_directories(deep / "sundrelin");
  std::ofstream(deep / "sundrelin" / "save") << "damaged";
  model fresh(tessera::NewGrid(80, 24));
  fresh.init();
  EXPECT_EQ(fresh.mode, modeWelcome);
  fresh.Update(MsgKeyDown{"a", {}, {}});
  ASSERT_EQ(fresh.mode, modeSmallPager);
  std::string shown;
  const tessera::Grid gd = fresh.Draw();
  for (int32_t y = 0; y < 24; ++y) {
    // Columns 11 to 68 are the 58 inside the small pager. Reading them row after row joins a path
    // that was broken across rows.
    for (int32_t x = 11; x < 69; ++x) tessera::AppendUTF8(shown, gd.At({x, y}).Rune);
  }
  // Wrapping changes where blanks stand, so they are removed from both texts before comparing;
  // this is why the prompt is looked up as "[(x)tocontinue]".
  std::erase(shown, ' ');
  std::string warning =
      "Warning: could not load old saved game… starting new game. The old one "
      "is kept as " +
      (deep / "sundrelin" / "save.bad").string() + ".";
  std::erase(warning, ' ');
  EXPECT_NE(shown.find(warning), std::string::npos) << shown;
  EXPECT_NE(shown.find("[(x)tocontinue]"), std::string::npos) << shown;
  // Keys that would close the welcome screen, move or wait are ignored here, and the turn counter
  // stays at 0 until "x" is pressed.
  for (const char* k : {"a", "h", "Enter"}) {
    fresh.Update(MsgKeyDown{k, {}, {}});
    EXPECT_EQ(fresh.mode, modeSmallPager) << k;
  }
  EXPECT_EQ(fresh.g.Turn, 0);
  fresh.Update(MsgKeyDown{"x", {}, {}});
  EXPECT_EQ(fresh.mode, modeNormal);
}

// A message longer than the screen is wide reads whole in the message history, in its style.
TEST_F(ModelTest, TheHistoryWrapsLongMessages) {
  const std::string word = "unbroken";
  std::string text = "Error:";
  // The text is 6 + 10 * 10 + 10 * 11 = 216 characters long, so it needs at least three rows.
  // Since screenHas looks within one row, the checks below also show that the first and last words
  // are not split.
  for (int i = 0; i < 20; ++i) text += " " + word + std::to_string(i);
  PrintStyled(md.g, text, logError);
  key("m");
  ASSERT_EQ(md.mode, modePager);
  EXPECT_TRUE(screenHas(word + "0")) << row(21);
  EXPECT_TRUE(screenHas(word + "19")) << row(21) << "\n" << row(22);
  const tessera::Grid gd = md.Draw();
  for (int32_t y = 1; y < 23; ++y) {
    // The loop only picks out the row with the last word; the check above already fails if there
    // is none. Column 1 is the first inside the frame.
    if (row(y).find(word + "19") == std::string::npos) continue;
    EXPECT_EQ(gd.At({1, y}).Style.Fg, LogMarkups()->at('e').Fg) << "the second line in style";
  }
}

// Without a data directory there was no saved game to lose: one error, no warning.
TEST_F(ModelTest, WithoutADataDirectoryTheStartSaysSoOnce) {
  fs::remove_all(home.Root());
  std::ofstream(home.Root()) << "a file where the home should be";
  model fresh(tessera::NewGrid(80, 24));
  fresh.init();
  std::vector<std::string> errors;
  // Only entries in the error style are collected, so other start messages do not disturb the
  // exact comparison below.
  for (const logEntry& e : fresh.g.Log) {
    if (e.Style == logError) errors.push_back(e.Text);
  }
  const std::string cause =
      "building data directory: mkdir " + home.Root().string() + ": Not a directory";
  EXPECT_EQ(errors, std::vector<std::string>{"Error: " + cause});
  // A failed save names the directory once more, then says that nothing was saved.
  fresh.mode = modeNormal;
  fresh.Update(MsgKeyDown{"S", {}, {}});
  ASSERT_GE(fresh.g.Log.size(), 2u);
  EXPECT_EQ(fresh.g.Log[fresh.g.Log.size() - 2].Text, "Error: " + cause);
  EXPECT_EQ(fresh.g.Log[fresh.g.Log.size() - 2].Style, logError);
  EXPECT_EQ(fresh.g.Log.back().Text, "Could not save state.");
  fs::remove(home.Root());
}

TEST_F(ModelTest, StartUpTakesTheConfiguredKeys) {
  // The configured table replaces the normal bindings as a whole, so "h" is no longer bound. The
  // examining table was not configured and falls back to its defaults.
  GameConfig().NormalModeKeys = keyTable{{"y", ActionW}};
  model md2(tessera::NewGrid(80, 24));
  md2.init();
  EXPECT_TRUE(CustomKeys());
  EXPECT_EQ(md2.keyAction(MsgKeyDown{"y", {}, {}}), ActionW);
  EXPECT_EQ(md2.keyAction(MsgKeyDown{"h", {}, {}}), ActionNone);
  EXPECT_EQ(md2.keysTarget, DefaultTargetModeKeys());
}

}  // namespace
}  // namespace sundrelin
