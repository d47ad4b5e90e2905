// Properties over many random maps: the searches agree with breadth-first distances.
#include <vector>

#include "gtest/gtest.h"
#include "tessera/paths/gridmap_test.h"
#include "tessera/paths/pathrange.h"

namespace tessera::paths {
namespace {

// A map and two of its floor cells. They are drawn independently, so they may be equal or lie in
// areas that do not connect.
struct randomCase {
  asciiMap m;
  Point from, to;
};

// Draws maps from a single generator until n usable cases are collected.
std::vector<randomCase> randomCases(uint64_t seed, int n) {
  Rand rng(seed);
  std::vector<randomCase> cases;
  const int densities[] = {0, 10, 25, 35, 45, 55};
  while (static_cast<int>(cases.size()) < n) {
    asciiMap m = randomMap(rng, 1 + rng.IntN(40), 1 + rng.IntN(24), densities[rng.IntN(6)],
                           {rng.IntN(5) - 2, rng.IntN(5) - 2});
    const Point from = m.RandomFloor(rng);
    const Point to = m.RandomFloor(rng);
    // A draw with an X of -1 is thrown away, so the loop may build more than n maps.
    if (from.X == -1 || to.X == -1) continue;
    cases.push_back({std::move(m), from, to});
  }
  return cases;
}

TEST(AgreementTest, PathLengthsMatchBreadthFirstDistances) {
  int reached = 0;
  for (const randomCase& c : randomCases(1, 3000)) {
    const auto floor = [&](Point p) { return c.m.Passable(p); };
    const std::vector<Point> sources{c.from};
    std::vector<Point> path;
    for (const bool eight : {false, true}) {
      gridPather pather(c.m, eight);
      PathRange pr = NewPathRange(c.m.Rg());
      // The limit is far above any distance on these maps, which have at most 40 * 24 = 960 cells,
      // so a result above it can only mean unreachable.
      pr.BreadthFirstMap(pather, sources, 1 << 20);
      const int dist = pr.BreadthFirstMapAt(c.to);
      const bool reachable = dist <= 1 << 20;
      const auto jps = pr.JPSPath(path, c.from, c.to, floor, eight);
      const auto astar = pr.AstarPath(pather, c.from, c.to);
      SCOPED_TRACE(testing::Message() << (eight ? "8" : "4") << "-connected " << c.from.String()
                                      << " to " << c.to.String() << " on\n"
                                      << c.m.Rg().String());
      if (!reachable) {
        EXPECT_TRUE(jps.empty());
        EXPECT_TRUE(astar.empty());
        continue;
      }
      // Counts the 4-connected pass alone, so that a case is counted at most once.
      reached += eight ? 0 : 1;
      // A path includes both ends: distance 3 means 4 points, and distance 0 means the single
      // point where from equals to.
      EXPECT_EQ(static_cast<int>(jps.size()), dist + 1);
      EXPECT_TRUE(walksMap(jps, c.m, c.from, c.to, eight));
      EXPECT_EQ(static_cast<int>(astar.size()), dist + 1);
      EXPECT_TRUE(walksMap(astar, c.m, c.from, c.to, eight));
    }
  }
  // Keeps the test from passing on mostly unreachable pairs, for which only empty paths are
  // checked: more than half of the 3000 cases must connect.
  EXPECT_GT(reached, 1500);
}

TEST(AgreementTest, UnitCostDijkstraEqualsBreadthFirst) {
  for (const randomCase& c : randomCases(2, 500)) {
    gridPather pather(c.m);
    PathRange pr = NewPathRange(c.m.Rg());
    const std::vector<Point> sources{c.from, c.to};
    // A tight limit, just 1 when both sources coincide, leaves cells out of reach on many maps, so
    // the handling of the limit is compared too.
    const int maxCost = 1 + DistanceManhattan(c.from, c.to);
    const auto bf = pr.BreadthFirstMap(pather, sources, maxCost);
    const auto dij = pr.DijkstraMap(pather, sources, maxCost);
    EXPECT_EQ(bf.size(), dij.size());
    // Looks costs up by position because cells of equal cost need not be listed in the same order
    // by both searches.
    for (const Node& n : bf) EXPECT_EQ(pr.DijkstraMapAt(n.P), n.Cost);
    // Covers walls and cells beyond the limit as well, where both lookups must give the same
    // unreachable value.
    c.m.Rg().Iter([&](Point p) { EXPECT_EQ(pr.DijkstraMapAt(p), pr.BreadthFirstMapAt(p)); });
  }
}

}  // namespace
}  // namespace tessera::paths
