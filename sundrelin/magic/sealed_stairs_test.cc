// A whole descent by stairs alone: from depth 1 to the prison at depth 8, every sealed staircase
// is opened by the seal stone of its level, walked to and activated as a player would.
#include <algorithm>
#include <vector>

#include "gtest/gtest.h"
#include "sundrelin/dungeon/cells.h"
#include "sundrelin/magic/stones.h"
#include "sundrelin/perception/los.h"
#include "sundrelin/perception/path.h"
#include "sundrelin/rules/events.h"
#include "sundrelin/rules/game.h"
#include "sundrelin/rules/player.h"
#include "sundrelin/rules/settings.h"
#include "tessera/log.h"
#include "tessera/rl/events.h"

namespace sundrelin {
namespace {

// The level as a player knows it after exploring it, without creatures or pending events, so
// that only the way matters.
void knownQuietLevel(game& g) {
  for (monster& m : g.Monsters) m.Dead = true;
  std::fill(g.MonstersPosCache.begin(), g.MonstersPosCache.end(), 0);
  g.Events = tessera::rl::NewEventQueue<event>();
  for (int32_t y = 0; y < DungeonHeight; ++y) {
    for (int32_t x = 0; x < DungeonWidth; ++x) g.Dungeon.SetExplored({x, y});
  }
}

// Walks the player to `to` step by step; false when there is no way or a step is refused.
bool walkTo(game& g, tessera::Point to) {
  const std::vector<tessera::Point> path = PlayerPath(g, g.Player.P, to);
  if (path.empty()) return false;
  for (size_t i = 1; i < path.size(); ++i) {
    if (PlayerBump(g, path[i]).err || g.Player.P != path[i]) return false;
  }
  return g.Player.P == to;
}

tessera::Point onlyStairs(const game& g) { return g.Objects.Stairs.begin()->first; }

TEST(SealedStairsTest, EveryGameReachesThePrisonByStairsAlone) {
  tessera::LogDiscard();  // the level builder's notes
  int sealedLevels = 0;
  for (const uint64_t seed : {1, 2, 3, 4, 5, 6}) {
    SCOPED_TRACE(seed);
    ProcessRand().Seed(seed);
    game g;
    InitLevel(g, seed);
    while (g.Depth < WinDepth) {
      SCOPED_TRACE(g.Depth);
      knownQuietLevel(g);
      ASSERT_EQ(g.Objects.Stairs.size(), 1u);
      if (g.Objects.Stairs.begin()->second == BlockedStair) {
        ++sealedLevels;
        const auto stone = std::ranges::find_if(
            g.Objects.Stones, [](const auto& entry) { return entry.second == SealStone; });
        ASSERT_NE(stone, g.Objects.Stones.end());
        ASSERT_TRUE(walkTo(g, stone->first));
        ASSERT_FALSE(ActivateStone(g));
        EXPECT_EQ(g.Objects.Stones.at(g.Player.P), InertStone);
      }
      ASSERT_EQ(g.Objects.Stairs.begin()->second, NormalStair);
      ASSERT_TRUE(walkTo(g, onlyStairs(g)));
      const int32_t depth = g.Depth;
      ASSERT_FALSE(Descend(g, false, seed * 100 + static_cast<uint64_t>(depth)));
      ASSERT_EQ(g.Depth, depth + 1);
    }
  }
  EXPECT_GT(sealedLevels, 0);
}

}  // namespace
}  // namespace sundrelin
