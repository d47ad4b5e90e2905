// The player among monsters: jumps over creatures and swaps with peaceful ones.
#include <string>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "sundrelin/monsters/monster.h"
#include "sundrelin/perception/los.h"
#include "sundrelin/rules/game.h"
#include "sundrelin/rules/player.h"
#include "sundrelin/testing/testgame.h"
#include "tessera/paths/distance.h"

namespace sundrelin {
namespace {

using tessera::Point;
using tessera::paths::DistanceManhattan;
using testing::Contains;

// Puts every monster in the same resting state, with fixed direction and no search target on the
// map, so the outcome depends on the layout alone. The log is cleared last, leaving only what the
// tested action writes.
game jumpLevel(const std::vector<std::string_view>& rows) {
  game g = levelOf(rows);
  g.Player.HP = DefaultHealth;
  for (monster& m : g.Monsters) {
    m.State = Resting;
    m.Dir = {-1, 0};
    m.Search = {-1, -1};
  }
  ComputeLOS(g);
  g.Log.clear();
  return g;
}

// Cells 1 and 2 are occupied, so the search along the line stops at 3. The second bump meets a
// guard from the other side and fails on exhaustion alone.
TEST(JumpTest, OverALineOfMonstersBehindTheLast) {
  game g = jumpLevel({"@gg..", "....."});
  const bumpResult r = PlayerBump(g, {1, 0});
  EXPECT_FALSE(r.err);
  EXPECT_FALSE(r.again);
  EXPECT_EQ(g.Player.P, (Point{3, 0}));
  EXPECT_EQ(g.Stats.Jumps, 1);
  EXPECT_GT(g.Player.Statuses[StatusExhaustion], 0);
  EXPECT_THAT(logTexts(g), Contains("You jump over the guard"));
  EXPECT_EQ(g.Monsters[0].P, (Point{1, 0}));

  const bumpResult tired = PlayerBump(g, {2, 0});
  EXPECT_EQ(tired.err.Text(), "You cannot jump while exhausted.");
  EXPECT_EQ(g.Player.P, (Point{3, 0}));
}

TEST(JumpTest, AWallBehindSendsThePlayerToTheNearestFreeCell) {
  game g = jumpLevel({"@g#", "..."});
  EXPECT_FALSE(PlayerBump(g, {1, 0}).err);
  // The cell straight behind is a wall, so the landing comes from FindJumpTarget: a free neighbour
  // of the guard, not the player's own cell.
  EXPECT_EQ(DistanceManhattan(g.Player.P, g.Monsters[0].P), 1);
  EXPECT_NE(g.Player.P, (Point{0, 0}));
}

TEST(JumpTest, OverAnEarthDragonConfuses) {
  game g = jumpLevel({"@g.."});
  // The kind is replaced after parsing, as the row places a guard.
  g.Monsters[0].Kind = MonsEarthDragon;
  EXPECT_FALSE(PlayerBump(g, {1, 0}).err);
  EXPECT_EQ(g.Player.P, (Point{2, 0}));
  EXPECT_GT(g.Player.Statuses[StatusConfusion], 0);
}

TEST(JumpTest, APeacefulCreatureChangesPlaces) {
  game g = jumpLevel({"@b.."});
  EXPECT_FALSE(PlayerBump(g, {1, 0}).err);
  EXPECT_EQ(g.Player.P, (Point{1, 0}));
  EXPECT_EQ(g.Monsters[0].P, (Point{0, 0}));
  EXPECT_TRUE(g.Monsters[0].Swapped);
  // The cache stores the index plus one, so monster 0 reads as 1 and an empty cell as 0.
  EXPECT_EQ(g.MonstersPosCache[static_cast<size_t>(idx({0, 0}))], 1);
  EXPECT_EQ(g.MonstersPosCache[static_cast<size_t>(idx({1, 0}))], 0);
}

TEST(JumpTest, ACreatureThatCannotTakeThePlayersCellMakesWay) {
  game g = jumpLevel({".#.#", "+b..", ".#.#"});
  g.Player.P = {0, 1};  // in the doorway, which a kerejat cannot pass
  ComputeLOS(g);
  EXPECT_FALSE(PlayerBump(g, {1, 1}).err);
  EXPECT_EQ(g.Player.P, (Point{1, 1}));
  const monster& m = g.Monsters[0];
  // The creature steps aside before the player moves in, so it ends on neither of the two cells.
  EXPECT_NE(m.P, (Point{0, 1}));
  EXPECT_NE(m.P, (Point{1, 1}));
  EXPECT_TRUE(CanPass(g, m, m.P));
  EXPECT_TRUE(m.Swapped);
}

TEST(JumpTest, ASwapOntoAChasmKillsTheCreatureThatCannotFly) {
  game g = jumpLevel({"◊g."});
  g.Player.Statuses[StatusLevitation] = 5;
  g.Player.P = {0, 0};
  ComputeLOS(g);
  g.Log.clear();
  // Called directly, without a bump: the guard is swapped onto the player's old cell, which is the
  // chasm.
  PlacePlayerAt(g, {1, 0});
  EXPECT_TRUE(g.Monsters[0].Dead);
  EXPECT_EQ(g.Stats.Killed, 1);
  EXPECT_THAT(logTexts(g), Contains("The guard falls into the abyss."));
}

}  // namespace
}  // namespace sundrelin
