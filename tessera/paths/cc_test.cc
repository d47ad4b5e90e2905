#include <vector>

#include "gtest/gtest.h"
#include "tessera/paths/gridmap_test.h"
#include "tessera/paths/pathrange.h"

namespace tessera::paths {
namespace {

// Like the level generator's pather: walls list no neighbours, floor lists its floor neighbours.
class floorPather : public Pather {
 public:
  explicit floorPather(const asciiMap& m) : m(m) {}
  std::span<const Point> Neighbors(Point p) override {
    if (!m.Passable(p)) return {};
    return nb.Cardinal(p, [this](Point q) { return m.Passable(q); });
  }

 private:
  const asciiMap& m;
  paths::Neighbors nb;
};

const asciiMap split({
    "..#...",
    "..#...",
    "..#.#.",
});

TEST(CCMapTest, AllLabelsComponentsInRowMajorOrderOfTheirFirstCells) {
  floorPather pather(split);
  PathRange pr = NewPathRange(split.Rg());
  EXPECT_EQ(pr.CCMapAt({0, 0}), -1);
  pr.CCMapAll(pather);
  EXPECT_EQ(pr.CCMapAt({0, 0}), 0);
  EXPECT_EQ(pr.CCMapAt({1, 2}), 0);
  // Each wall cell is a component of its own, the floor beyond the wall comes next.
  EXPECT_EQ(pr.CCMapAt({2, 0}), 1);
  EXPECT_EQ(pr.CCMapAt({3, 0}), 2);
  EXPECT_EQ(pr.CCMapAt({5, 2}), 2);
  EXPECT_EQ(pr.CCMapAt({2, 1}), 3);
  EXPECT_EQ(pr.CCMapAt({2, 2}), 4);
  EXPECT_EQ(pr.CCMapAt({4, 2}), 5);
  EXPECT_EQ(pr.CCMapAt({6, 0}), -1);
}

TEST(CCMapTest, OneComponentFromAPosition) {
  floorPather pather(split);
  PathRange pr = NewPathRange(split.Rg());
  pr.CCMapAll(pather);
  const auto cells = pr.CCMap(pather, {3, 2});
  ASSERT_EQ(cells.size(), 8u);
  EXPECT_EQ(cells[0], (Point{3, 2}));
  EXPECT_EQ(pr.CCMapAt({5, 0}), 0);
  EXPECT_EQ(pr.CCMapAt({3, 1}), 0);
  EXPECT_EQ(pr.CCMapAt({0, 0}), -1);
  EXPECT_EQ(pr.CCMapAt({2, 0}), -1);
  // Depth first: the last neighbour pushed is the next cell taken.
  EXPECT_EQ(cells[1], (Point{3, 1}));

  EXPECT_TRUE(pr.CCMap(pather, {-1, 0}).empty());
  EXPECT_EQ(pr.CCMapAt({5, 0}), -1);
}

}  // namespace
}  // namespace tessera::paths
