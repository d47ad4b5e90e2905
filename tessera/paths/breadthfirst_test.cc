/*
 * Tests the breadth-first map on tiny maps, checking the listed nodes and their order as well as
 * the lookup of single cells. Each search replaces the map before it, so a lookup belongs to the
 * latest call.
 */
#include <vector>

#include "gtest/gtest.h"
#include "tessera/paths/gridmap_test.h"
#include "tessera/paths/pathrange.h"

namespace tessera::paths {
namespace {

std::vector<Node> list(std::span<const Node> ns) { return {ns.begin(), ns.end()}; }

const asciiMap plus({
    "#.#",
    "...",
    "#.#",
});

TEST(BreadthFirstMapTest, StepCountsInBreadthFirstOrder) {
  gridPather pather(plus);
  PathRange pr = NewPathRange(plus.Rg());
  // The second source lies outside the 3 by 3 map and must be ignored.
  const std::vector<Point> centre{{1, 1}, {7, 7}};
  EXPECT_EQ(list(pr.BreadthFirstMap(pather, centre, 0)), (std::vector<Node>{{{1, 1}, 0}}));
  // Not a measured distance: with a limit of 0 this neighbour is unreached and reads as 0 + 1.
  EXPECT_EQ(pr.BreadthFirstMapAt({1, 0}), 1);
  EXPECT_EQ(pr.BreadthFirstMapAt({1, 1}), 0);

  EXPECT_EQ(list(pr.BreadthFirstMap(pather, centre, 5)),
            (std::vector<Node>{{{1, 1}, 0}, {{0, 1}, 1}, {{1, 0}, 1}, {{2, 1}, 1}, {{1, 2}, 1}}));
  // A wall and a position outside the map both read as the limit plus one, 5 + 1.
  EXPECT_EQ(pr.BreadthFirstMapAt({0, 0}), 6);
  EXPECT_EQ(pr.BreadthFirstMapAt({-1, 1}), 6);

  const std::vector<Point> ends{{0, 1}, {2, 1}};
  EXPECT_EQ(list(pr.BreadthFirstMap(pather, ends, 1)),
            (std::vector<Node>{{{0, 1}, 0}, {{2, 1}, 0}, {{1, 1}, 1}}));
  EXPECT_EQ(pr.BreadthFirstMapAt({1, 0}), 2);
}

TEST(BreadthFirstMapTest, RepeatedSourcesAreListedOnce) {
  const asciiMap open({"...", "..."});
  gridPather pather(open);
  PathRange pr = NewPathRange(open.Rg());
  std::vector<Point> sources;
  // Gives each of the 6 cells three times, 18 sources in all, which is more than the map has
  // cells.
  for (int i = 0; i < 3; ++i) open.Rg().Iter([&](Point p) { sources.push_back(p); });
  const auto nodes = pr.BreadthFirstMap(pather, sources, 3);
  EXPECT_EQ(nodes.size(), 6u);
  for (const Node& n : nodes) EXPECT_EQ(n.Cost, 0);
}

}  // namespace
}  // namespace tessera::paths
