// The screens that explain the game, in a real terminal: the status screen, the help with the keys
// in use and its page of how to play with the map legend (also in ASCII), what examination tells
// of a monster, ">" on the stairs, and the setting that lets exploration and travel go on past a
// harmless monster far away.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "fmt/printf.h"
#include "gtest/gtest.h"
#include "sundrelin/interface/draw.h"
#include "sundrelin/monsters/monster.h"
#include "sundrelin/perception/los.h"
#include "sundrelin/rules/events.h"
#include "sundrelin/rules/game.h"
#include "sundrelin/testing/testhome.h"
#include "sundrelin/testing/testlevel.h"
#include "tessera/log.h"
#include "tessera/paths/pathrange.h"
#include "tessera/rl/events.h"
#include "tests/e2e/gamesession.h"
#include "tests/e2e/screen.h"
#include "tests/e2e/tmux.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;
using tessera::Point;

// A kerejat asleep beyond a chasm, out of the player's reach; the stairs beside the player; a
// door to a corridor left to explore.
constexpr std::string_view screensPicture = R"(
#################
#@>......◊◊◊....#
#........◊◊◊....#
#........◊◊◊....#
####+############
#...............#
#################)";
constexpr Point kerejatAt{12, 1};

sundrelin::game screensGame() {
  using namespace sundrelin;
  game g;
  tessera::Rand rd(1);
  InitFirstLevel(g, rd);
  EXPECT_FALSE(BuildTestLevel(g, screensPicture));
  g.Events = tessera::rl::NewEventQueue<event>();
  g.PR = tessera::paths::NewPathRange(LevelRange);
  g.Depth = 1;
  monster m;
  m.Kind = MonsKerejat;
  m.State = Resting;
  m.P = kerejatAt;
  m.LastKnownPos = m.Search = {-1, -1};
  g.Monsters = {m};
  g.Bands = {bandInfo{.Path = {m.P}, .Kind = 0, .Beh = BehGuard}};
  g.MonstersPosCache[static_cast<size_t>(idx(m.P))] = 1;
  ComputeLOS(g);
  return g;
}

class ScreensE2ETest : public testing::Test {
 protected:
  void SetUp() override { tessera::LogDiscard(); }

  void start(std::vector<std::string> env = {}) {
    ASSERT_TRUE(WriteSavedGame(screensGame(), home.DataDir()));
    SessionOptions o = GameOptions(root.string());
    o.Env.insert(o.Env.end(), env.begin(), env.end());
    session = std::make_unique<TmuxSession>(o);
    ASSERT_TRUE(LeaveWelcome(*session));
    ASSERT_TRUE(session->WaitUntil([](const std::string& screen) {
      return PlayerAt(screen).has_value();
    })) << session->Capture();
  }

  // Types k and waits until every text is on the screen.
  testing::AssertionResult typeAndSee(const std::string& k, const std::vector<std::string>& texts) {
    session->SendKeys({k});
    if (session->WaitUntil([&](const std::string& screen) { return ShowsAll(screen, texts); })) {
      return testing::AssertionSuccess();
    }
    return testing::AssertionFailure() << "after " << k << ":\n" << session->Capture();
  }

  // Types k and waits until the text is gone. (Escape must be seen alone: a key typed right
  // after it would arrive with Alt.)
  testing::AssertionResult typeAndLose(const std::string& k, const std::string& text) {
    session->SendKeys({k});
    if (session->WaitUntil(
            [&](const std::string& screen) { return screen.find(text) == std::string::npos; })) {
      return testing::AssertionSuccess();
    }
    return testing::AssertionFailure() << text << " stays after " << k << ":\n"
                                       << session->Capture();
  }

  testing::AssertionResult typeAndLog(const std::string& k, const std::string& text) {
    session->SendKeys({k});
    if (WaitForMessage(*session, text)) return testing::AssertionSuccess();
    return testing::AssertionFailure() << "after " << k << ":\n" << session->Capture();
  }

  void quit() {
    session->SendKeys({"Q"});
    session->SendKeys({"y"});
    EXPECT_EQ(session->WaitExit(), 0);
  }

  sundrelin::testHome home;  // also the home of the programs the test starts
  const fs::path root = home.Root();
  std::unique_ptr<TmuxSession> session;
};

TEST_F(ScreensE2ETest, StatusScreenHelpAndHowToPlay) {
  start();
  ASSERT_TRUE(
      typeAndSee("C", {"Status", "Health: 5/5", "Magic:  6/6", "Equipment", "magara 1:", "Statuses",
                       "Hidden (H+): for now; checked every turn", "No monster can see you."}));
  ASSERT_TRUE(typeAndLose("Escape", "Equipment"));
  ASSERT_TRUE(typeAndSee("?", {" Commands ", "Status (health, equipment, statuses) C",
                               "Descend stairs (standing on them)    >",
                               "How to play (rules, map symbols)     ? in this help"}));
  ASSERT_TRUE(typeAndSee("?", {" How to play ", "Walking is quiet", " Being seen and hiding "}));
  ASSERT_TRUE(typeAndSee("G", {"\u2663 banana tree", "b kerejat", "g guard", "? story message"}));
  ASSERT_TRUE(typeAndSee("?", {" Commands "}));
  ASSERT_TRUE(typeAndLose("Escape", " Commands "));
  quit();
}

TEST_F(ScreensE2ETest, TheLegendUsesTheASCIIStandInsWithoutAUTF8Locale) {
  start({"LC_ALL=C"});
  const std::string tree = fmt::sprintf("%c banana tree", sundrelin::AsciiFallback(U'\u2663'));
  ASSERT_TRUE(typeAndSee("?", {" Commands "}));
  ASSERT_TRUE(typeAndSee("?", {" How to play "}));
  ASSERT_TRUE(typeAndSee("G", {tree, "b kerejat"}));
  EXPECT_EQ(session->Capture().find("\u2663"), std::string::npos);
  ASSERT_TRUE(typeAndLose("Escape", " How to play "));
  quit();
}

TEST_F(ScreensE2ETest, AfterARebindingTheHelpShowsTheKeysInUse) {
  start();
  ASSERT_TRUE(typeAndSee("=", {"Settings"}));
  ASSERT_TRUE(typeAndSee("a", {"Key Bindings", "Wait a turn"}));
  for (int i = 0; i < 8; ++i) session->SendKeys({"Down"});
  ASSERT_TRUE(typeAndSee("Enter", {"Press new key..."}));
  ASSERT_TRUE(typeAndSee("i", {"(R) reset (Enter) change"}));
  ASSERT_TRUE(typeAndLose("Escape", "Key Bindings"));
  ASSERT_TRUE(typeAndSee(
      "?", {" Commands (your keys) ",
            fmt::sprintf(" %-36s %s", "Wait a turn", ". or 5 or Enter or i or mouse left on @"),
            fmt::sprintf(" %-36s %s ", "Inventory", "I")}));
  ASSERT_TRUE(typeAndLose("Escape", "your keys"));
  quit();
}

TEST_F(ScreensE2ETest, HarmlessMonstersFarAwayLetExplorationAndTravelGoOnWhenChosen) {
  start();
  ASSERT_TRUE(typeAndSee("x", {"kerejat", "Danger: 2 of 19", "Never attacks"}));
  ASSERT_TRUE(typeAndLose("Escape", "Danger:"));
  ASSERT_TRUE(typeAndLog("o", "You cannot auto-explore while there are monsters in view."));
  ASSERT_TRUE(typeAndSee("=", {"d - Pass by harmless monsters (off)"}));
  ASSERT_TRUE(typeAndLog("d", "Harmless monsters out of reach no longer stop exploring"));
  ASSERT_TRUE(typeAndSee("=", {"d - Pass by harmless monsters (on)"}));
  ASSERT_TRUE(typeAndLose("Escape", "d - Pass by harmless"));
  ASSERT_TRUE(typeAndLog("o", "You finished exploring."));
  EXPECT_EQ(LogText(session->Capture()).find("You stop exploring."), std::string::npos);
  // Travel to the stairs goes on too, and ">" there descends.
  session->SendKeys({"G"});
  ASSERT_TRUE(session->WaitUntil([](const std::string& screen) {
    return PlayerAt(screen) == Point{2, 3};
  })) << session->Capture();
  ASSERT_TRUE(typeAndSee(">", {" D:2 "}));
  session->SendKeys({"S"});
  EXPECT_EQ(session->WaitExit(), 0);
}

}  // namespace
}  // namespace e2e
