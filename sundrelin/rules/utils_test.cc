/*
 * Checks the unit step, the view cone and the direction names against small tables, with y growing
 * downwards, so that (1, -1) is north-east.
 */
#include "sundrelin/rules/utils.h"

#include "gtest/gtest.h"

namespace sundrelin {
namespace {

using tessera::Point;

TEST(UtilsTest, Dirnorm) {
  struct tc {
    Point from, to, want;
  };
  // From (5, 5) to (9, 3) the differences are 4 and -2, so x wins and the step is (1, 0); to (9,
  // 1) they are 4 and -4, equal in size, which gives the diagonal (1, -1).
  for (const tc& c : {
           tc{{5, 5}, {5, 5}, {0, 0}},
           tc{{5, 5}, {9, 1}, {1, -1}},
           tc{{5, 5}, {2, 8}, {-1, 1}},
           tc{{5, 5}, {9, 3}, {1, 0}},
           tc{{5, 5}, {4, 1}, {0, -1}},
           tc{{5, 5}, {5, 20}, {0, 1}},
       }) {
    EXPECT_EQ(dirnorm(c.from, c.to), c.want) << c.to.X << "," << c.to.Y;
  }
}

TEST(UtilsTest, ViewConeIsDirectionAndItsTwoNeighbours) {
  const Point from{10, 10};
  struct tc {
    Point dir, to;
    bool want;
  };
  // (13, 7) lies 3 east and 3 north of the viewer: facing east or north, 45° off, sees it, while
  // north-west and south-east, 90° off, don't.
  for (const tc& c : {
           tc{{1, 0}, {9, 10}, true},    // adjacent: always
           tc{{1, 0}, {10, 10}, true},   // own cell
           tc{{1, 0}, {15, 10}, true},   // straight ahead
           tc{{1, -1}, {15, 10}, true},  // ahead is a neighbour of the facing
           tc{{1, 1}, {15, 10}, true},
           tc{{0, 1}, {15, 10}, false},
           tc{{-1, 0}, {15, 10}, false},
           tc{{1, 0}, {13, 7}, true},  // north-east diagonal beside east
           tc{{0, -1}, {13, 7}, true},
           tc{{-1, -1}, {13, 7}, false},
           tc{{1, 1}, {13, 7}, false},
           tc{{-1, 0}, {8, 9}, true},  // distance 3, mostly west
           tc{{0, 0}, {15, 10}, false},
       }) {
    EXPECT_EQ(inViewCone(c.dir, from, c.to), c.want)
        << "dir " << c.dir.X << "," << c.dir.Y << " to " << c.to.X << "," << c.to.Y;
  }
}

TEST(UtilsTest, DirString) {
  EXPECT_EQ(dirString({1, 0}), "E");
  EXPECT_EQ(dirString({1, -1}), "NE");
  EXPECT_EQ(dirString({-1, 1}), "SW");
  EXPECT_EQ(dirString({0, 1}), "S");
  EXPECT_EQ(dirString({0, 0}), "");
  EXPECT_EQ(dirString({2, 0}), "");
}

}  // namespace
}  // namespace sundrelin
