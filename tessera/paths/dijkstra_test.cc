/*
 * Tests Dijkstra maps for listing order, the cost limit, reuse of one PathRange and weighted
 * steps. The fixed cases use a corridor whose costs can be worked out by hand; the random rounds
 * compare with costs relaxed over the grid until nothing changes.
 */
#include "tessera/paths/dijkstra.h"

#include <climits>
#include <map>
#include <vector>

#include "gtest/gtest.h"
#include "tessera/paths/gridmap_test.h"
#include "tessera/paths/pathrange.h"

namespace tessera::paths {
namespace {

// A cell listed twice would collapse into one key here, so the tests also compare the map's size
// with the length of the node list.
std::map<std::pair<int, int>, int> costsOf(std::span<const Node> nodes) {
  std::map<std::pair<int, int>, int> costs;
  for (const Node& n : nodes) costs[{n.P.X, n.P.Y}] = n.Cost;
  return costs;
}

const asciiMap corridor({
    "..........",
    "####.#####",
    "..........",
});

TEST(DijkstraMapTest, TwoSourcesListEachCellOnceAtTheNearerCost) {
  gridPather pather(corridor);
  PathRange pr = NewPathRange(corridor.Rg());
  // The repeated {9, 2} must be listed once, and {-1, 0} is outside the range and must be ignored.
  const std::vector<Point> sources{{0, 0}, {9, 2}, {9, 2}, {-1, 0}};
  const auto nodes = pr.DijkstraMap(pather, sources, 8);
  const auto costs = costsOf(nodes);
  EXPECT_EQ(costs.size(), nodes.size());
  for (size_t i = 1; i < nodes.size(); ++i) EXPECT_LE(nodes[i - 1].Cost, nodes[i].Cost);
  EXPECT_EQ(costs.at({4, 0}), 4);
  EXPECT_EQ(costs.at({4, 1}), 5);
  // Through the gap at {4, 1} this cell is 6 steps from {0, 0}, but it is 5 from {9, 2}, so the
  // second source sets its cost.
  EXPECT_EQ(costs.at({4, 2}), 5);
  EXPECT_EQ(costs.at({8, 0}), 8);
  EXPECT_EQ(pr.DijkstraMapAt({1, 2}), 8);
  // Beyond the limit: 9 and 12 from the two sources, 10 and 9.
  EXPECT_EQ(pr.DijkstraMapAt({9, 0}), 9);
  EXPECT_EQ(pr.DijkstraMapAt({0, 2}), 9);
  EXPECT_EQ(costs.count({0, 2}), 0u);
  EXPECT_EQ(pr.DijkstraMapAt({0, 1}), 9);
  EXPECT_EQ(pr.DijkstraMapAt({10, 0}), 9);
  // The corridor has 10 + 1 + 10 = 21 floor cells, and only {9, 0} and {0, 2} lie beyond the limit
  // of 8.
  EXPECT_EQ(nodes.size(), 19u);

  // A later map hides the cells of the earlier one.
  const std::vector<Point> one{{0, 0}};
  EXPECT_EQ(pr.DijkstraMap(pather, one, 2).size(), 3u);
  // This cell was a source with cost 0 in the earlier map; now it reads as the new limit plus one.
  EXPECT_EQ(pr.DijkstraMapAt({9, 2}), 3);
  EXPECT_EQ(pr.DijkstraMapAt({1, 0}), 1);
}

TEST(DijkstraMapTest, NoLimitDoesNotOverflow) {
  gridPather pather(corridor);
  PathRange pr = NewPathRange(corridor.Rg());
  const std::vector<Point> sources{{0, 0}};
  EXPECT_EQ(pr.DijkstraMap(pather, sources, INT_MAX).size(), 21u);
  // The limit plus one does not fit in an int here, so unreachable cells read as INT_MAX itself.
  EXPECT_EQ(pr.DijkstraMapAt({0, 1}), INT_MAX);
  // 4 steps to the gap, 2 down through it and 4 back.
  EXPECT_EQ(pr.DijkstraMapAt({0, 2}), 10);
}

// Step costs from the map's digits; a cell's cost is that of entering it.
class digitPather : public Dijkstra {
 public:
  explicit digitPather(const asciiMap& m) : m(m) {}
  std::span<const Point> Neighbors(Point p) override {
    return nb.Cardinal(p, [this](Point q) { return m.Passable(q); });
  }
  int Cost(Point, Point to) override { return m.At(to) - '0'; }

 private:
  const asciiMap& m;
  paths::Neighbors nb;
};

TEST(DijkstraMapTest, WeightedCostsMatchRelaxationToAFixedPoint) {
  Rand rng(5);
  for (int round = 0; round < 40; ++round) {
    asciiMap m = randomMap(rng, 3 + rng.IntN(12), 3 + rng.IntN(8), 15);
    m.Rg().Iter([&](Point p) {
      // Digits start at 0, so free steps occur and a neighbour may cost the same as the cell it
      // was reached from.
      if (m.Passable(p)) m.Set(p, static_cast<char>('0' + rng.IntN(10)));
    });
    const Point src = m.RandomFloor(rng);
    if (src.X < 0) continue;
    const int maxCost = 5 + rng.IntN(40);
    // Bellman-Ford over the grid.
    std::map<std::pair<int, int>, int> want{{{src.X, src.Y}, 0}};
    for (bool changed = true; changed;) {
      changed = false;
      // Walks a copy, so that a pass works from the costs found by the pass before while want is
      // being changed.
      for (const auto& [xy, c] : std::map(want)) {
        Neighbors nb;
        for (Point q : nb.Cardinal({xy.first, xy.second}, [&](Point q) { return m.Passable(q); })) {
          const int nc = c + m.At(q) - '0';
          auto it = want.find({q.X, q.Y});
          // Dropping costs above the limit loses nothing: steps are never negative, so every part
          // of a route within the limit, counted from the source, is within it too.
          if (nc <= maxCost && (it == want.end() || nc < it->second)) {
            want[{q.X, q.Y}] = nc;
            changed = true;
          }
        }
      }
    }
    digitPather pather(m);
    PathRange pr = NewPathRange(m.Rg());
    const std::vector<Point> sources{src};
    const auto nodes = pr.DijkstraMap(pather, sources, maxCost);
    // Comparing whole maps also catches cells listed beyond the limit and reachable cells left
    // out.
    EXPECT_EQ(costsOf(nodes), want) << "round " << round;
    EXPECT_EQ(nodes.size(), want.size());
    for (size_t i = 1; i < nodes.size(); ++i) EXPECT_LE(nodes[i - 1].Cost, nodes[i].Cost);
  }
}

}  // namespace
}  // namespace tessera::paths
