/*
 * Checks JPSPath on small character maps where '#' is a wall, with and without diagonal steps.
 * Each test makes one PathRange and one path vector and reuses both from search to search, so
 * anything left over from an earlier call would show up. Expected lengths count positions with
 * both ends included, one more than the number of steps.
 */
#include "tessera/paths/jps.h"

#include <vector>

#include "gtest/gtest.h"
#include "tessera/paths/gridmap_test.h"
#include "tessera/paths/pathrange.h"

namespace tessera::paths {
namespace {

TEST(JPSPathTest, OpenRoomLengths) {
  const asciiMap open(std::vector<std::string>(12, std::string(20, '.')));
  PathRange pr = NewPathRange(open.Rg());
  const auto floor = [&](Point p) { return open.Passable(p); };
  std::vector<Point> path;
  const std::pair<Point, Point> pairs[] = {{{0, 0}, {19, 11}},
                                           {{3, 9}, {17, 2}},
                                           {{5, 5}, {5, 0}},
                                           {{19, 0}, {0, 11}},
                                           {{2, 2}, {3, 3}}};
  for (const auto& [from, to] : pairs) {
    pr.JPSPath(path, from, to, floor, false);
    // Nothing blocks the way, so (0, 0) to (19, 11) takes 19 + 11 = 30 steps and 31 positions;
    // with diagonals it takes max(19, 11) = 19 steps and 20 positions.
    EXPECT_EQ(static_cast<int>(path.size()), DistanceManhattan(from, to) + 1);
    EXPECT_TRUE(walksMap(path, open, from, to, false));
    pr.JPSPath(path, from, to, floor, true);
    EXPECT_EQ(static_cast<int>(path.size()), DistanceChebyshev(from, to) + 1);
    EXPECT_TRUE(walksMap(path, open, from, to, true));
  }
}

TEST(JPSPathTest, PillarWithoutDiagonalsNeverMovesDiagonally) {
  const asciiMap m({
      ".......",
      ".......",
      "...#...",
      ".......",
      ".......",
  });
  PathRange pr = NewPathRange(m.Rg());
  std::vector<Point> path;
  struct {
    Point from, to;
    // The pillar at (3, 2) lies on the straight line of the first two pairs and adds two steps: 6
    // + 2 = 8 steps, 9 positions. The last two pairs can round it within their Manhattan distance
    // of 4.
    size_t length;
  } cases[] = {{{0, 2}, {6, 2}, 9}, {{3, 0}, {3, 4}, 7}, {{2, 1}, {4, 3}, 5}, {{4, 1}, {2, 3}, 5}};
  for (const auto& c : cases) {
    pr.JPSPath(
        path, c.from, c.to, [&](Point p) { return m.Passable(p); }, false);
    EXPECT_TRUE(walksMap(path, m, c.from, c.to, false)) << c.from.String() << c.to.String();
    EXPECT_EQ(path.size(), c.length) << c.from.String() << c.to.String();
  }
}

TEST(JPSPathTest, EndsAndBlockedGoals) {
  const asciiMap m({
      ".#..",
      "#.#.",
      "..#.",
  });
  const auto floor = [&](Point p) { return m.Passable(p); };
  PathRange pr = NewPathRange(m.Rg());
  // Stale positions, which the one-position answer must replace.
  std::vector<Point> path{{9, 9}, {8, 8}};
  EXPECT_EQ(pr.JPSPath(path, {1, 1}, {1, 1}, floor, false).size(), 1u);
  EXPECT_EQ(path, (std::vector<Point>{{1, 1}}));
  EXPECT_TRUE(pr.JPSPath(path, {1, 1}, {4, 0}, floor, false).empty());
  EXPECT_TRUE(path.empty());
  EXPECT_TRUE(pr.JPSPath(path, {0, 0}, {3, 0}, floor, false).empty());
  // Walls at (1, 0) and (0, 1) shut in the start, so it can only be left diagonally: (0, 0), (1,
  // 1), (2, 0), (3, 0).
  EXPECT_EQ(pr.JPSPath(path, {0, 0}, {3, 0}, floor, true).size(), 4u);
  EXPECT_TRUE(pr.JPSPath(path, {1, 1}, {2, 1}, floor, true).empty());
  // A diagonal gap between two walls is a step with diagonals and a wall without them.
  EXPECT_EQ(pr.JPSPath(path, {0, 0}, {1, 1}, floor, true).size(), 2u);
  EXPECT_TRUE(pr.JPSPath(path, {0, 0}, {1, 1}, floor, false).empty());
  EXPECT_EQ(pr.JPSPath(path, {1, 1}, {0, 2}, floor, false).size(), 3u);
  EXPECT_EQ(path, (std::vector<Point>{{1, 1}, {1, 2}, {0, 2}}));
}

}  // namespace
}  // namespace tessera::paths
