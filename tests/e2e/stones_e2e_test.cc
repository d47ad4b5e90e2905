// A sealed staircase in a real terminal: standing on the level's seal stone, the player activates
// it, goes to the stairs and takes them down.

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>

#include "gtest/gtest.h"
#include "sundrelin/perception/los.h"
#include "sundrelin/rules/events.h"
#include "sundrelin/rules/game.h"
#include "sundrelin/rules/player.h"
#include "sundrelin/rules/settings.h"
#include "sundrelin/testing/testhome.h"
#include "tessera/log.h"
#include "tessera/rl/events.h"
#include "tests/e2e/gamesession.h"
#include "tests/e2e/tmux.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

// The first sealed level of the game of seed, explored, without creatures or pending events, the
// player on its seal stone; false when the game has no sealed level above the prison.
bool onSealStone(sundrelin::game& g, uint64_t seed) {
  using namespace sundrelin;
  ProcessRand().Seed(seed);
  InitLevel(g, seed);
  while (g.Objects.Stairs.empty() || g.Objects.Stairs.begin()->second != BlockedStair) {
    if (g.Depth + 1 >= WinDepth) return false;
    g.Player.P = g.Objects.Stairs.begin()->first;
    Descend(g, false, seed + static_cast<uint64_t>(g.Depth));
  }
  for (monster& m : g.Monsters) m.Dead = true;
  std::fill(g.MonstersPosCache.begin(), g.MonstersPosCache.end(), 0);
  g.Events = tessera::rl::NewEventQueue<event>();
  for (int32_t y = 0; y < DungeonHeight; ++y) {
    for (int32_t x = 0; x < DungeonWidth; ++x) g.Dungeon.SetExplored({x, y});
  }
  for (const auto& [p, kind] : g.Objects.Stones) {
    if (kind == SealStone) {
      g.Player.P = p;
      ComputeLOS(g);
      return true;
    }
  }
  return false;
}

TEST(StonesE2ETest, TheSealStoneOpensTheStairsDown) {
  tessera::LogDiscard();
  const sundrelin::testHome home;
  const fs::path& root = home.Root();
  sundrelin::game g;
  uint64_t seed = 1;
  while (!onSealStone(g, seed)) {
    g = sundrelin::game{};
    ASSERT_LT(++seed, 50u) << "no sealed level in 50 games";
  }
  const int32_t depth = g.Depth;
  ASSERT_TRUE(WriteSavedGame(g, home.DataDir()));
  std::unique_ptr<TmuxSession> s;
  ASSERT_TRUE(StartPastWelcome(s, root, {"-n"}));

  s->SendKeys({"e"});
  EXPECT_TRUE(s->WaitForText("You feel oric energies dissipating.")) << s->Capture();
  s->SendKeys({"G"});
  ASSERT_TRUE(s->WaitForText("You are standing over stairs downwards.")) << s->Capture();
  s->SendKeys({"e"});
  EXPECT_TRUE(s->WaitForText(" D:" + std::to_string(depth + 1) + " ")) << s->Capture();
  s->SendKeys({"S"});
  EXPECT_EQ(s->WaitExit(), 0);
}

}  // namespace
}  // namespace e2e
