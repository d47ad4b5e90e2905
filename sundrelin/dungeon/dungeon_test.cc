/*
 * Checks that terrain writes and explored marks leave each other alone, and that the neighbour
 * test sees through the mark and stops at the level's border.
 */
#include "sundrelin/dungeon/dungeon.h"

#include <gtest/gtest.h>

namespace sundrelin {
namespace {

cell cellKind(int k) { return static_cast<cell>(k); }

TEST(DungeonTest, SettersKeepTheExploredMark) {
  dungeon d = NewDungeon();
  EXPECT_EQ(d.Grid.Size(), (tessera::Point{80, 21}));
  EXPECT_EQ(d.Cell({79, 20}), WallCell);
  d.SetExplored({3, 4});
  // WallCell is zero, so the stored value here is the bare mark.
  EXPECT_EQ(d.Cell({3, 4}), cellKind(ExploredBit | WallCell));
  d.SetCell({3, 4}, FoliageCell);
  EXPECT_EQ(d.Cell({3, 4}), cellKind(ExploredBit | FoliageCell));
  d.SetExplored({3, 4});
  EXPECT_EQ(d.Cell({3, 4}), cellKind(ExploredBit | FoliageCell));
  d.SetCell({5, 5}, DoorCell);
  EXPECT_EQ(d.Cell({5, 5}), DoorCell);
}

TEST(DungeonTest, HasFreeNeighbor) {
  dungeon d = NewDungeon();
  tessera::paths::Neighbors nbs;
  d.SetCell({1, 1}, cellKind(ExploredBit | GroundCell));
  d.SetCell({10, 10}, DoorCell);
  struct testCase {
    tessera::Point p;
    bool want;
  };
  // The ground at {1, 1} serves {0, 0} and {2, 2} diagonally but not itself, and {3, 3} is two
  // steps off. {9, 9} touches just the door, which does not count as passable.
  for (const testCase& tc : {testCase{{0, 0}, true},
                             {{2, 2}, true},
                             {{1, 1}, false},
                             {{3, 3}, false},
                             {{9, 9}, false},
                             {{79, 0}, false}}) {
    EXPECT_EQ(d.HasFreeNeighbor(nbs, tc.p), tc.want) << tc.p.String();
  }
  // Only neighbours on the level count, whatever the storage holds beyond it.
  dungeon wide{tessera::rl::NewGrid(81, 21)};
  wide.Grid.Set({80, 5}, GroundCell);
  EXPECT_FALSE(wide.HasFreeNeighbor(nbs, {79, 5}));
}

}  // namespace
}  // namespace sundrelin
