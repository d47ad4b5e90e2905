#include "tessera/paths/distancemap.h"

#include <algorithm>
#include <climits>
#include <vector>

#include "gtest/gtest.h"
#include "tessera/paths/gridmap_test.h"
#include "tessera/paths/pathrange.h"

namespace tessera::paths {
namespace {

// Floor steps of four or eight directions whose cost is a function of the two cells: from 0 (only
// with zeros allowed) to maxStep, asymmetric unless symmetric is set.
class costPather final : public Dijkstra {
 public:
  costPather(const asciiMap& m, bool eight, int maxStep, bool zeros, bool symmetric, uint64_t salt)
      : m(m), eight(eight), maxStep(maxStep), zeros(zeros), symmetric(symmetric), salt(salt) {}
  std::span<const Point> Neighbors(Point p) override {
    const auto floor = [this](Point q) { return m.Passable(q); };
    return eight ? nb.All(p, floor) : nb.Cardinal(p, floor);
  }
  int Cost(Point from, Point to) override {
    if (symmetric && (to.Y < from.Y || (to.Y == from.Y && to.X < from.X))) std::swap(from, to);
    uint64_t h = salt ^ (static_cast<uint64_t>(from.X + 7) * 0x9E3779B97F4A7C15ULL) ^
                 (static_cast<uint64_t>(from.Y + 7) * 0xC2B2AE3D27D4EB4FULL) ^
                 (static_cast<uint64_t>(to.X + 7) * 0x165667B19E3779F9ULL) ^
                 (static_cast<uint64_t>(to.Y + 7) * 0x27D4EB2F165667C5ULL);
    h ^= h >> 29;
    const int lowest = zeros ? 0 : 1;
    return lowest + static_cast<int>(h % static_cast<uint64_t>(maxStep - lowest + 1));
  }

 private:
  const asciiMap& m;
  bool eight;
  int maxStep;
  bool zeros;
  bool symmetric;
  uint64_t salt;
  tessera::paths::Neighbors nb;
};

// The distances equal the exact-order Dijkstra map's on every cell, over random maps, step
// costs (unit ones, small ones with zeros, ones dearer than the buckets hold), sources (some
// repeated, some outside the area) and limits, also those of ComputeOnFloor where steps cost one
// (which asks each cell's floor test once at most); and descending from every reached cell walks
// a cheapest path to a source.
TEST(DistanceMapTest, EqualsDijkstraMapsAndDescendsCheapestPaths) {
  Rand rng(29);
  const int steps[] = {1, 1, 2, 9, 100, 5000, 1 << 20};
  DistanceMap dm;  // reused across areas of one size, fresh for others
  DistanceMap onFloor;
  for (int round = 0; round < 1500; ++round) {
    const Point origin{rng.IntN(5) - 2, rng.IntN(5) - 2};
    const asciiMap m = randomMap(rng, 1 + rng.IntN(30), 1 + rng.IntN(20), rng.IntN(50), origin);
    const bool eight = rng.IntN(2) == 0;
    const int maxStep = steps[rng.IntN(7)];
    const bool zeros = maxStep > 1 && rng.IntN(3) == 0;
    const bool symmetric = rng.IntN(4) != 0;
    costPather pather(m, eight, maxStep, zeros, symmetric, rng.Uint64());
    std::vector<Point> sources;
    for (int n = 1 + rng.IntN(4); n > 0; --n) {
      Point s = m.RandomFloor(rng);
      if (rng.IntN(8) == 0) s = m.Rg().Max;  // outside
      sources.push_back(s);
      if (rng.IntN(6) == 0) sources.push_back(s);
    }
    const int limits[] = {INT_MAX, 0, rng.IntN(10), rng.IntN(10 * maxStep + 1), -1};
    const int limit = limits[rng.IntN(5)];

    PathRange pr = NewPathRange(m.Rg());
    pr.DijkstraMap(pather, sources, limit);
    if (dm.Range() != m.Rg()) dm = NewDistanceMap(m.Rg());
    dm.Compute(pather, sources, limit);
    const bool unitSteps = maxStep == 1;
    if (unitSteps) {
      if (onFloor.Range() != m.Rg()) onFloor = NewDistanceMap(m.Rg());
      const Range rg = m.Rg();
      std::vector<int> asked(static_cast<size_t>((rg.Max.X - rg.Min.X) * (rg.Max.Y - rg.Min.Y)));
      bool outside = false;
      onFloor.ComputeOnFloor(
          [&](Point q) {
            if (!q.In(rg)) {
              outside = true;
            } else {
              ++asked[static_cast<size_t>((q.Y - rg.Min.Y) * (rg.Max.X - rg.Min.X) + q.X -
                                          rg.Min.X)];
            }
            return m.Passable(q);
          },
          eight, sources, limit);
      ASSERT_FALSE(outside);
      ASSERT_LE(*std::max_element(asked.begin(), asked.end()), 1);
    }
    SCOPED_TRACE(testing::Message()
                 << "round " << round << ", max step " << maxStep << ", limit " << limit
                 << (eight ? ", 8" : ", 4") << "-connected on " << m.Rg().String());
    for (int y = m.Rg().Min.Y - 1; y <= m.Rg().Max.Y; ++y) {
      for (int x = m.Rg().Min.X - 1; x <= m.Rg().Max.X; ++x) {
        const Point p{x, y};
        ASSERT_EQ(dm.At(p), pr.DijkstraMapAt(p)) << "at " << p.String();
        if (unitSteps) {
          ASSERT_EQ(onFloor.At(p), dm.At(p)) << "on floor at " << p.String();
        }
        if (!symmetric || zeros || !dm.Reached(p)) continue;
        const std::vector<Point> path(dm.PathFrom(pather, p).begin(), dm.PathFrom(pather, p).end());
        ASSERT_FALSE(path.empty());
        ASSERT_EQ(path.front(), p);
        ASSERT_EQ(dm.At(path.back()), 0) << "the path from " << p.String() << " ends away";
        int64_t cost = 0;
        for (size_t i = 1; i < path.size(); ++i) {
          const std::span<const Point> around = pather.Neighbors(path[i - 1]);
          ASSERT_NE(std::find(around.begin(), around.end(), path[i]), around.end());
          cost += pather.Cost(path[i], path[i - 1]);
        }
        ASSERT_EQ(cost, dm.At(p)) << "the path from " << p.String() << " is not cheapest";
      }
    }
  }
}

// Among neighbours on cheapest ways, the descent takes the first the pather lists: west, north,
// east, south here.
TEST(DistanceMapTest, DescentTakesTheFirstListedOfEqualSteps) {
  const asciiMap m({
      "S..",
      "...",
      "..P",
  });
  gridPather pather(m, false);
  struct unit final : Dijkstra {
    explicit unit(gridPather& g) : g(g) {}
    std::span<const Point> Neighbors(Point p) override { return g.Neighbors(p); }
    int Cost(Point, Point) override { return 1; }
    gridPather& g;
  } costs(pather);
  DistanceMap dm = NewDistanceMap(m.Rg());
  const std::vector<Point> sources{m.Find('S')};
  dm.Compute(costs, sources, INT_MAX);
  const std::span<const Point> path = dm.PathFrom(costs, m.Find('P'));
  EXPECT_EQ(std::vector<Point>(path.begin(), path.end()),
            (std::vector<Point>{{2, 2}, {1, 2}, {0, 2}, {0, 1}, {0, 0}}));
  EXPECT_TRUE(dm.PathFrom(costs, {5, 5}).empty());
}

}  // namespace
}  // namespace tessera::paths
