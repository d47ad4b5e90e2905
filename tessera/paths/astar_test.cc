/*
 * Tests A* on a small fixed room and on random weighted maps. The random rounds take the best cost
 * from DijkstraMap, and since several cheapest paths may exist, they compare summed step costs and
 * not the paths themselves.
 */
#include "tessera/paths/astar.h"

#include <vector>

#include "gtest/gtest.h"
#include "tessera/paths/gridmap_test.h"
#include "tessera/paths/pathrange.h"

namespace tessera::paths {
namespace {

// Copies the points, because the span points into a buffer that the next AstarPath call clears.
std::vector<Point> list(std::span<const Point> ps) { return {ps.begin(), ps.end()}; }

const asciiMap room({
    "......",
    ".####.",
    ".#..#.",
    ".####.",
    "......",
});

TEST(AstarPathTest, EndsAndUnreachableGoals) {
  gridPather pather(room);
  PathRange pr = NewPathRange(room.Rg());
  EXPECT_EQ(list(pr.AstarPath(pather, {0, 0}, {0, 0})), (std::vector<Point>{{0, 0}}));
  EXPECT_TRUE(pr.AstarPath(pather, {-1, 0}, {0, 0}).empty());
  // The room is 6 wide and its last cell is {5, 4}, so this goal is one column outside.
  EXPECT_TRUE(pr.AstarPath(pather, {0, 0}, {6, 4}).empty());
  // The enclosed cells cannot be reached from outside the wall ring.
  EXPECT_TRUE(pr.AstarPath(pather, {0, 0}, {2, 2}).empty());
  const auto path = list(pr.AstarPath(pather, {0, 0}, {5, 4}));
  // 5 steps across and 4 down make 9 steps, and the start adds the tenth point.
  EXPECT_EQ(path.size(), 10u);
  EXPECT_TRUE(walksMap(path, room, {0, 0}, {5, 4}, false));
}

// Step costs taken from the map's digits, and an estimate that is admissible but inconsistent:
// exact on some cells and zero on others, so that settled nodes must be reopened.
class weightedPather : public Astar {
 public:
  weightedPather(const asciiMap& m, int seed) : m(m), seed(seed) {}

  std::span<const Point> Neighbors(Point p) override {
    return nb.Cardinal(p, [this](Point q) { return m.Passable(q); });
  }
  int Cost(Point, Point to) override { return m.At(to) - '0'; }
  int Estimation(Point from, Point to) override {
    // With seed 0, {0, 0} gives 0 and gets the full distance, while {1, 0} gives 7 % 3 = 1 and
    // gets zero. The seed changes which cells fall in each group.
    return (from.X * 7 + from.Y * 13 + seed) % 3 == 0 ? DistanceManhattan(from, to) : 0;
  }

 private:
  const asciiMap& m;
  int seed;
  paths::Neighbors nb;
};

TEST(AstarPathTest, CheapestUnderWeightsAndAnInconsistentEstimate) {
  Rand rng(11);
  for (int round = 0; round < 60; ++round) {
    asciiMap m = randomMap(rng, 4 + rng.IntN(14), 3 + rng.IntN(10), 20);
    m.Rg().Iter([&](Point p) {
      // Digits run from 1 to 9. A 0 would make a step free, and the Manhattan estimate could then
      // exceed the true cost.
      if (m.Passable(p)) m.Set(p, static_cast<char>('1' + rng.IntN(9)));
    });
    weightedPather pather(m, round);
    PathRange pr = NewPathRange(m.Rg());
    const Point from = m.RandomFloor(rng);
    const Point to = m.RandomFloor(rng);
    if (from.X < 0) continue;
    const std::vector<Point> sources{from};
    pr.DijkstraMap(pather, sources, 1 << 20);
    const int best = pr.DijkstraMapAt(to);
    const auto path = list(pr.AstarPath(pather, from, to));
    // An unreached cell reads as more than the limit passed to DijkstraMap.
    if (best > 1 << 20) {
      EXPECT_TRUE(path.empty());
      continue;
    }
    ASSERT_TRUE(walksMap(path, m, from, to, false));
    int cost = 0;
    // Starts at 1 because a step costs the digit of the cell it enters, so the start cell is free.
    for (size_t i = 1; i < path.size(); ++i) cost += m.At(path[i]) - '0';
    EXPECT_EQ(cost, best) << "round " << round;
  }
}

}  // namespace
}  // namespace tessera::paths
