/*
 * Checks the order in which Neighbors lists positions and that a filter drops positions without
 * disturbing the order of the rest.
 */
#include "tessera/paths/neighbors.h"

#include <vector>

#include "gtest/gtest.h"

namespace tessera::paths {
namespace {

// Copies the span out, because the next listing overwrites the buffer it points into.
std::vector<Point> list(std::span<const Point> ps) { return {ps.begin(), ps.end()}; }

TEST(NeighborsTest, OrdersAndFilters) {
  Neighbors nb;
  const auto any = [](Point) { return true; };
  EXPECT_EQ(list(nb.Cardinal({5, 5}, any)), (std::vector<Point>{{4, 5}, {5, 4}, {6, 5}, {5, 6}}));
  EXPECT_EQ(list(nb.All({5, 5}, any)),
            (std::vector<Point>{{4, 4}, {5, 4}, {6, 4}, {4, 5}, {6, 5}, {4, 6}, {5, 6}, {6, 6}}));
  // Drops (5, 4) and (5, 6), the neighbours straight above and below.
  const auto offColumn5 = [](Point q) { return q.X != 5; };
  EXPECT_EQ(list(nb.All({5, 5}, offColumn5)),
            (std::vector<Point>{{4, 4}, {6, 4}, {4, 5}, {6, 5}, {4, 6}, {6, 6}}));
  EXPECT_EQ(list(nb.Cardinal({5, 5}, offColumn5)), (std::vector<Point>{{4, 5}, {6, 5}}));
  EXPECT_TRUE(nb.Cardinal({0, 0}, [](Point) { return false; }).empty());
}

}  // namespace
}  // namespace tessera::paths
