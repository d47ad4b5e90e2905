// Both endings in a real terminal: in wizard mode the game descends to Rudurad's prison and, one
// level further, frees her on the way down; a prison saved with the player beside Rudurad plays
// the rescue, and its portal wins the game; the bottom level's artifact, once taken, opens the
// portal that wins it too.

#include <algorithm>
#include <array>
#include <deque>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "sundrelin/perception/los.h"
#include "sundrelin/persist/io.h"
#include "sundrelin/rules/game.h"
#include "sundrelin/rules/settings.h"
#include "sundrelin/testing/testhome.h"
#include "sundrelin/testing/testlevel.h"
#include "tessera/log.h"
#include "tessera/rl/events.h"
#include "tests/e2e/gamesession.h"
#include "tests/e2e/screen.h"
#include "tests/e2e/tmux.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;
using tessera::Point;

constexpr uint64_t storySeed = 2026;

// The story level at depth, made as the game makes it, without its creatures and its pending
// events, so that nothing but the story happens while the test plays it.
void quietStoryLevel(sundrelin::game& g, int32_t depth) {
  using namespace sundrelin;
  ProcessRand().Seed(storySeed);
  InitLevel(g, storySeed);
  g.Depth = depth;
  InitLevel(g, storySeed);
  for (monster& m : g.Monsters) m.Dead = true;
  std::fill(g.MonstersPosCache.begin(), g.MonstersPosCache.end(), 0);
  g.Events = tessera::rl::NewEventQueue<event>();
}

bool walkable(const sundrelin::game& g, Point p) {
  using namespace sundrelin;
  if (!valid(p)) return false;
  const cell c = g.Dungeon.Cell(p);
  return IsPassable(c) || terrain(c) == StoryCell || terrain(c) == DoorCell;
}

// The movement keys of a shortest walk from `from` to `to`; empty when there is none.
std::vector<std::string> walkKeys(const sundrelin::game& g, Point from, Point to) {
  struct step {
    Point d;
    const char* key;
  };
  constexpr std::array<step, 4> steps = {
      {{{-1, 0}, "h"}, {{1, 0}, "l"}, {{0, -1}, "k"}, {{0, 1}, "j"}}};
  std::vector<int> cameBy(sundrelin::DungeonWidth * sundrelin::DungeonHeight, -1);
  const auto at = [](Point p) { return static_cast<size_t>(sundrelin::idx(p)); };
  std::deque<Point> queue = {from};
  cameBy[at(from)] = 4;
  while (!queue.empty() && cameBy[at(to)] < 0) {
    const Point p = queue.front();
    queue.pop_front();
    for (int i = 0; i < 4; ++i) {
      const Point q = p.Add(steps[static_cast<size_t>(i)].d);
      if (!walkable(g, q) || cameBy[at(q)] >= 0) continue;
      cameBy[at(q)] = i;
      queue.push_back(q);
    }
  }
  std::vector<std::string> keys;
  if (cameBy[at(to)] < 0) return keys;
  for (Point p = to; p != from;) {
    const step& s = steps[static_cast<size_t>(cameBy[at(p)])];
    keys.insert(keys.begin(), s.key);
    p = p.Sub(s.d);
  }
  return keys;
}

// Rudurad's prison with the player where the rescue starts: on or beside one of the prison's story
// places (not on Zurezod's nor on the portal's), in sight of Rudurad; false when there is none.
bool playerBesideRudurad(sundrelin::game& g) {
  using namespace sundrelin;
  quietStoryLevel(g, WinDepth);
  const places& pl = g.Places;
  for (Point place : {pl.Rudurad, pl.Zurezod, pl.Monolith}) {
    for (Point d : {Point{0, 0}, Point{-1, 0}, Point{1, 0}, Point{0, -1}, Point{0, 1}}) {
      const Point q = place.Add(d);
      if (!walkable(g, q)) continue;
      g.Player.P = q;
      ComputeLOS(g);
      if (g.LiberatedRudurad) return true;
    }
  }
  return false;
}

class StoryE2ETest : public testing::Test {
 protected:
  void SetUp() override { tessera::LogDiscard(); }

  fs::path dataDir() const { return home.DataDir(); }

  // Starts the game, on g's save when there is one, and leaves the welcome screen.
  void play(const sundrelin::game* g, std::unique_ptr<TmuxSession>& s) {
    if (g != nullptr) {
      ASSERT_TRUE(WriteSavedGame(*g, dataDir()));
    }
    ASSERT_TRUE(StartPastWelcome(s, root, {"-s", std::to_string(storySeed)}));
  }

  static void enterWizardMode(TmuxSession& s) {
    s.SendKeys({"W"});
    ASSERT_TRUE(WaitForMessage(s, "Do you really want to enter wizard mode")) << s.Capture();
    s.SendKeys({"y"});
    ASSERT_TRUE(WaitForMessage(s, "Wizard mode activated")) << s.Capture();
  }

  // The key that starts the sequence, then each step's last line confirmed in turn; the walk to
  // the portal, and its victory.
  static void playsToVictory(TmuxSession& s, const std::string& start,
                             const std::vector<std::string_view>& steps,
                             const std::vector<std::string>& toPortal, std::string_view victory) {
    s.SendKeys({start});
    for (size_t i = 0; i < steps.size(); ++i) {
      if (i > 0) s.SendKeys({"x"});
      ASSERT_TRUE(WaitForMessage(s, steps[i])) << s.Capture();
    }
    s.SendKeys(toPortal);
    s.SendKeys({"e"});
    ASSERT_TRUE(WaitForMessage(s, victory)) << s.Capture();
  }

  // Confirms the victory, leaves the summary and checks that the finished game left no save.
  void endsWon(TmuxSession& s) {
    s.SendKeys({"x"});
    s.SendKeys({"Escape"});
    ASSERT_EQ(s.WaitExit(), 0) << s.Capture();
    EXPECT_FALSE(fs::exists(dataDir() / "save"));
  }

  sundrelin::testHome home;  // also the home of the programs the test starts
  const fs::path root = home.Root();
};

TEST_F(StoryE2ETest, WizardDescentReachesThePrisonAndFreesRuduradOnTheWayDown) {
  std::unique_ptr<TmuxSession> session;
  play(nullptr, session);
  ASSERT_TRUE(session);
  TmuxSession& s = *session;
  enterWizardMode(s);
  for (int depth = 2; depth <= sundrelin::WinDepth; ++depth) s.SendKeys({">"});
  ASSERT_TRUE(WaitForMessage(s, "Finally! Rudurad should be imprisoned somewhere around here."))
      << s.Capture();

  s.SendKeys({">"});
  s.SendKeys({"m"});
  ASSERT_TRUE(s.WaitForText("You equip the new magara in the artifact's old place."))
      << s.Capture();
  EXPECT_TRUE(s.WaitForText("Achievement: Rescued Rudurad.")) << s.Capture();
  EXPECT_TRUE(s.WaitForText("You descend deeper in the dungeon.")) << s.Capture();
  s.SendKeys({"x"});
  s.SendKeys({"Q"});
  s.SendKeys({"y"});
  EXPECT_EQ(s.WaitExit(), 0) << s.Capture();
}

TEST_F(StoryE2ETest, RuduradIsRescuedAndThePortalWinsTheGame) {
  sundrelin::game g;
  ASSERT_TRUE(playerBesideRudurad(g)) << "no free cell beside the prison's story places";
  const std::vector<std::string> toPortal = walkKeys(g, g.Player.P, g.Places.Monolith);
  ASSERT_FALSE(toPortal.empty()) << sundrelin::TestLevelPicture(g);
  std::unique_ptr<TmuxSession> session;
  play(&g, session);
  ASSERT_TRUE(session);
  TmuxSession& s = *session;
  enterWizardMode(s);

  playsToVictory(s, ".",
                 {"Rudurad: “Oh, it's you, Zud!", "Rudurad: “Pff, don't be reckless!”",
                  "You equip the new magara in the artifact's old place."},
                 toPortal, "You escape by the magic portal! **WIZARD**");
  endsWon(s);
}

TEST_F(StoryE2ETest, TheArtifactIsTakenAndThePortalWinsTheGame) {
  sundrelin::game g;
  quietStoryLevel(g, sundrelin::ArtifactDepth);
  // The seal stone's work, done beforehand.
  g.Objects.Story[g.Places.Artifact] = sundrelin::StoryArtifact;
  g.Player.P = g.Places.Artifact;
  const std::vector<std::string> toPortal = walkKeys(g, g.Player.P, g.Places.Monolith);
  ASSERT_FALSE(toPortal.empty());
  std::unique_ptr<TmuxSession> session;
  play(&g, session);
  ASSERT_TRUE(session);
  TmuxSession& s = *session;

  playsToVictory(s, "e",
                 {"You take and use the artifact.", "Zud: “Sorry, but I prefer bananas!”",
                  "Achievement: Recovered Gem Portal Artifact."},
                 toPortal, "You escape by the magic portal!");
  EXPECT_EQ(s.Capture().find("**WIZARD**"), std::string::npos);
  endsWon(s);
}

}  // namespace
}  // namespace e2e
