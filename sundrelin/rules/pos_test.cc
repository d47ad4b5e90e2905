/*
 * Exercises the position map and set through their public interface, from walking order and lookup
 * to erasure, off-level keys, copies and moves. One list of positions, given out of order, feeds
 * the walking tests, and a helper reduces either container to its keys in walking order. Each test
 * builds its own containers, so none relies on another having run.
 */
#include "sundrelin/rules/pos.h"

#include <iterator>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <vector>

#include "gtest/gtest.h"
#include "tessera/error.h"

namespace sundrelin {
namespace {

using tessera::Point;

// Corners, both sides of the 64-position word boundaries and a position in the middle, given
// out of order.
const std::vector<Point> scattered = {{79, 20}, {0, 1},  {63, 0}, {40, 10}, {0, 0},
                                      {64, 0},  {79, 0}, {47, 1}, {48, 1}};
// Sorted by index x + 80 * y: 0, 63, 64, 79, 80, 127, 128, 840, 1679. The pairs 63, 64 and 127,
// 128 straddle words.
const std::vector<Point> rowOrder = {{0, 0},  {63, 0}, {64, 0},  {79, 0}, {0, 1},
                                     {47, 1}, {48, 1}, {40, 10}, {79, 20}};

template <class Container>
std::vector<Point> keys(const Container& c) {
  std::vector<Point> ps;
  for (const auto& e : c) {
    // A set yields the position itself and a map a pair, so the branch has to be settled at
    // compile time.
    if constexpr (std::is_same_v<Container, PointSet>) {
      ps.push_back(e);
    } else {
      ps.push_back(e.first);
    }
  }
  return ps;
}

TEST(PointMapTest, WalksItsEntriesInRowOrder) {
  PointMap<int32_t> m;
  for (size_t i = 0; i < scattered.size(); ++i) m[scattered[i]] = static_cast<int32_t>(i);
  EXPECT_EQ(keys(m), rowOrder);
  EXPECT_EQ(m.size(), scattered.size());
  for (const auto& [p, v] : m) EXPECT_EQ(scattered[static_cast<size_t>(v)], p);

  PointSet s;
  for (const Point p : scattered) s.insert(p);
  EXPECT_EQ(keys(s), rowOrder);
}

TEST(PointMapTest, LooksUpInsertsAndErases) {
  PointMap<int32_t> m{{{3, 2}, 7}};
  EXPECT_TRUE(m.contains({3, 2}));
  EXPECT_EQ(m.count({3, 2}), 1u);
  EXPECT_EQ(m.find({3, 2})->second, 7);
  EXPECT_EQ(m.at({3, 2}), 7);
  EXPECT_EQ(m.find({2, 3}), m.end());
  EXPECT_THROW(m.at({2, 3}), std::out_of_range);

  EXPECT_FALSE(m.emplace(Point{3, 2}, 9).second) << "an entry is never replaced by emplace";
  EXPECT_FALSE(m.insert({{3, 2}, 9}).second);
  EXPECT_EQ(m.at({3, 2}), 7);
  const auto [it, added] = m.emplace(Point{5, 5}, 4);
  EXPECT_TRUE(added);
  EXPECT_EQ(it->first, (Point{5, 5}));

  EXPECT_EQ(m.erase({3, 2}), 1u);
  EXPECT_EQ(m.erase({3, 2}), 0u);
  // Erasing only drops the mark, and the slot still holds 7; inserting again overwrites it with
  // V(), here 0.
  EXPECT_EQ((m[{3, 2}]), 0) << "an erased entry comes back with a fresh value";
  EXPECT_EQ(m.size(), 2u);

  m.clear();
  EXPECT_TRUE(m.empty());
  EXPECT_EQ(m.begin(), m.end());
  m[{79, 20}] = 1;
  EXPECT_EQ(keys(m), (std::vector<Point>{{79, 20}}));
}

TEST(PointMapTest, PositionsOffTheLevelAreNeverPresent) {
  PointMap<bool> m;
  PointSet s;
  // {80, 0} would share index 80 with {0, 1}, so bounds must be tested before an index is used.
  for (const Point p : {Point{-1, -1}, Point{80, 0}, Point{0, 21}, Point{-1, 0}}) {
    SCOPED_TRACE(p.String());
    EXPECT_FALSE(m.contains(p));
    EXPECT_EQ(m.find(p), m.end());
    EXPECT_EQ(m.erase(p), 0u);
    EXPECT_THROW(m[p], tessera::PanicError);
    EXPECT_FALSE(s.contains(p));
    EXPECT_THROW(s.insert(p), tessera::PanicError);
  }
  EXPECT_TRUE(m.empty());
  EXPECT_TRUE(s.empty());
}

TEST(PointMapTest, ErasesWhileWalking) {
  PointMap<int32_t> m;
  for (const Point p : scattered) m[p] = p.Y;
  // erase returns the next marked position, so both branches advance exactly once; the four
  // entries of row 0 go.
  for (auto it = m.begin(); it != m.end();) it = it->second == 0 ? m.erase(it) : std::next(it);
  EXPECT_EQ(keys(m), (std::vector<Point>{{0, 1}, {47, 1}, {48, 1}, {40, 10}, {79, 20}}));
  EXPECT_EQ(erase_if(m, [](const auto& e) { return e.second == 1; }), 3u);
  EXPECT_EQ(keys(m), (std::vector<Point>{{40, 10}, {79, 20}}));
}

TEST(PointMapTest, CopiesAndMovesAreWholeValues) {
  PointMap<int32_t> a{{{1, 1}, 5}, {{2, 2}, 6}};
  PointMap<int32_t> b = a;
  b[{1, 1}] = 9;
  EXPECT_EQ(a.at({1, 1}), 5);
  EXPECT_NE(a, b);

  PointMap<int32_t> warm{{{7, 7}, 1}};
  // The slot of {7, 7} keeps its old value, but equality looks at the marks and marked entries
  // alone.
  warm = a;
  EXPECT_EQ(warm, a);
  EXPECT_FALSE(warm.contains({7, 7}));

  PointMap<int32_t> moved = std::move(b);
  EXPECT_EQ(moved.at({1, 1}), 9);
  EXPECT_TRUE(b.empty());  // a moved-from map is left empty
  b = std::move(moved);
  EXPECT_EQ(b.size(), 2u);

  PointSet s{{1, 1}, {2, 2}};
  PointSet t = s;
  EXPECT_EQ(s, t);
  EXPECT_EQ(t.erase({1, 1}), 1u);
  EXPECT_NE(s, t);
  EXPECT_FALSE(t.insert({2, 2}).second);
}

}  // namespace
}  // namespace sundrelin
