#include "tessera/paths/shortestpath.h"

#include <algorithm>
#include <climits>
#include <vector>

#include "gtest/gtest.h"
#include "tessera/paths/gridmap_test.h"
#include "tessera/paths/pathrange.h"

namespace tessera::paths {
namespace {

// Floor steps of four or eight directions costing 1 to maxStep by a hash of the two cells, with
// the matching distance as estimate, or, when patchy, that distance on some cells and 0 on the
// others: still never above the true cost, but not consistent.
class costPather final : public Astar {
 public:
  costPather(const asciiMap& m, bool eight, int maxStep, bool patchy, uint64_t salt)
      : m(m), eight(eight), maxStep(maxStep), patchy(patchy), salt(salt) {}
  std::span<const Point> Neighbors(Point p) override {
    const auto floor = [this](Point q) { return m.Passable(q); };
    return eight ? nb.All(p, floor) : nb.Cardinal(p, floor);
  }
  int Cost(Point from, Point to) override {
    uint64_t h = salt ^ (static_cast<uint64_t>(from.X + 7) * 0x9E3779B97F4A7C15ULL) ^
                 (static_cast<uint64_t>(from.Y + 7) * 0xC2B2AE3D27D4EB4FULL) ^
                 (static_cast<uint64_t>(to.X + 7) * 0x165667B19E3779F9ULL) ^
                 (static_cast<uint64_t>(to.Y + 7) * 0x27D4EB2F165667C5ULL);
    h ^= h >> 29;
    return 1 + static_cast<int>(h % static_cast<uint64_t>(maxStep));
  }
  int Estimation(Point from, Point to) override {
    if (patchy && (from.X + 2 * from.Y) % 3 != 0) return 0;
    return eight ? DistanceChebyshev(from, to) : DistanceManhattan(from, to);
  }

 private:
  const asciiMap& m;
  bool eight;
  int maxStep;
  bool patchy;
  uint64_t salt;
  tessera::paths::Neighbors nb;
};

// Over random maps, step costs and estimates, the path walks the map in single steps from one
// end to the other and costs what the exact-order Dijkstra map gives for its far end; there is a
// path exactly when that map reaches it. One finder serves every search of an area size, so that
// generations of earlier searches must not leak into later ones.
TEST(ShortestPathTest, CostsWhatDijkstraMapsGive) {
  Rand rng(31);
  const int steps[] = {1, 1, 1, 2, 9, 1000};
  ShortestPath finder;
  for (int round = 0; round < 400; ++round) {
    const Point origin{rng.IntN(5) - 2, rng.IntN(5) - 2};
    const asciiMap m = randomMap(rng, 1 + rng.IntN(30), 1 + rng.IntN(20), rng.IntN(45), origin);
    const bool eight = rng.IntN(2) == 0;
    costPather pather(m, eight, steps[rng.IntN(6)], rng.IntN(3) == 0, rng.Uint64());
    if (finder.Range() != m.Rg()) finder = NewShortestPath(m.Rg());
    PathRange pr = NewPathRange(m.Rg());
    for (int query = 0; query < 10; ++query) {
      const Point from = m.RandomFloor(rng);
      const Point to = m.RandomFloor(rng);
      if (from.X < 0) break;
      pr.DijkstraMap(pather, {&from, 1}, INT_MAX);
      const int want = pr.DijkstraMapAt(to);
      const std::span<const Point> path = finder.Find(pather, from, to);
      if (want == INT_MAX) {
        EXPECT_TRUE(path.empty()) << from.String() << " to " << to.String();
        continue;
      }
      ASSERT_TRUE(walksMap(path, m, from, to, eight)) << from.String() << " to " << to.String();
      int cost = 0;
      for (size_t i = 1; i < path.size(); ++i) cost += pather.Cost(path[i - 1], path[i]);
      EXPECT_EQ(cost, want) << from.String() << " to " << to.String();
    }
  }
}

// Ends outside the area give no path; a path from a cell to itself is that cell.
TEST(ShortestPathTest, EndsOutsideAndOneCellPaths) {
  const asciiMap m({"...", ".#.", "..."});
  costPather pather(m, false, 1, false, 0);
  ShortestPath finder = NewShortestPath(m.Rg());
  EXPECT_TRUE(finder.Find(pather, {-1, 0}, {2, 2}).empty());
  EXPECT_TRUE(finder.Find(pather, {0, 0}, {3, 2}).empty());
  EXPECT_TRUE(finder.Find(pather, {0, 0}, {1, 1}).empty());
  const std::vector<Point> one = {{2, 0}};
  EXPECT_TRUE(std::ranges::equal(finder.Find(pather, {2, 0}, {2, 0}), one));
  EXPECT_EQ(finder.Find(pather, {0, 0}, {2, 2}).size(), 5U);
  EXPECT_TRUE(ShortestPath().Find(pather, {0, 0}, {0, 0}).empty());
}

}  // namespace
}  // namespace tessera::paths
