/*
 * Checks point and range arithmetic and the behaviour of grid views. Many tests use numbered
 * grids, whose runes reveal where each cell came from, and look at the parent grid to see what a
 * change to a slice did outside it. Fill and Copy are run with sizes that reach their different
 * code paths.
 */
#include "tessera/grid.h"

#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "tessera/error.h"

namespace tessera {
namespace {

constexpr Point pt(int32_t x, int32_t y) { return {x, y}; }

constexpr Cell blank{' ', {}};

// Fills every cell with a rune that encodes its storage position, so moves can be traced.
Grid numbered(int32_t w, int32_t h) {
  Grid gd = NewGrid(w, h);
  for (int32_t y = 0; y < h; ++y) {
    for (int32_t x = 0; x < w; ++x) gd.Set({x, y}, Cell{1000 * y + x, {}});
  }
  return gd;
}

// Flattens a view row by row, so that two grids can be compared as a whole.
std::vector<int32_t> runes(const Grid& gd) {
  std::vector<int32_t> out;
  gd.Range().Iter([&](Point p) { out.push_back(gd.At(p).Rune); });
  return out;
}

TEST(PointTest, ArithmeticAndText) {
  EXPECT_EQ(pt(2, 3).Add({1, -1}), pt(3, 2));
  EXPECT_EQ(pt(2, 3).Sub({1, -1}), pt(1, 4));
  EXPECT_EQ(pt(2, 3).Shift(-2, 1), pt(0, 4));
  EXPECT_EQ(pt(-1, 7).String(), "(-1,7)");
  EXPECT_TRUE(pt(0, 0).In(NewRange(0, 0, 1, 1)));
  EXPECT_FALSE(pt(1, 0).In(NewRange(0, 0, 1, 1)));
}

TEST(RangeTest, Operations) {
  const Range r = NewRange(10, 2, 0, 0);
  EXPECT_EQ(r, (Range{{0, 0}, {10, 2}}));
  EXPECT_EQ(r.Size(), pt(10, 2));
  EXPECT_EQ(r.String(), "(0,0)-(10,2)");
  EXPECT_EQ(NewRange(0, 0, 80, 24).String(), "(0,0)-(80,24)");
  // Both corners meet at (1,1), and an empty result is reported as the zero range.
  EXPECT_EQ(NewRange(0, 0, 2, 2).Shift(1, 1, -1, -1), Range{});
  EXPECT_EQ(NewRange(0, 0, 4, 4).Shift(1, 1, -1, -1), NewRange(1, 1, 3, 3));
  // Lines cuts the request to the range, while Line and Column below give the zero range for an
  // index outside.
  EXPECT_EQ(r.Lines(1, 3), NewRange(0, 1, 10, 2));
  EXPECT_EQ(r.Line(1), NewRange(0, 1, 10, 2));
  EXPECT_EQ(r.Line(2), Range{});
  EXPECT_EQ(r.Line(-1), Range{});
  EXPECT_EQ(r.Column(9), NewRange(9, 0, 10, 2));
  EXPECT_EQ(r.Column(10), Range{});
  EXPECT_EQ(r.Columns(8, 20), NewRange(8, 0, 10, 2));
  EXPECT_EQ(r.Intersect(NewRange(5, 1, 20, 20)), NewRange(5, 1, 10, 2));
  // Ranges are half-open, so two that merely touch at x = 10 share no point.
  EXPECT_EQ(r.Intersect(NewRange(10, 0, 20, 2)), Range{});
  EXPECT_FALSE(r.Overlaps(NewRange(10, 0, 20, 2)));
  EXPECT_TRUE(r.Overlaps(NewRange(9, 1, 20, 2)));
  EXPECT_EQ(r.Union(NewRange(5, -1, 12, 1)), NewRange(0, -1, 12, 2));
  EXPECT_EQ(r.Add({1, 1}), NewRange(1, 1, 11, 3));
  EXPECT_EQ(r.Sub({1, 1}), NewRange(-1, -1, 9, 1));
  EXPECT_TRUE(NewRange(3, 3, 3, 5).Empty());
}

TEST(RangeTest, IterVisitsRowByRow) {
  std::vector<Point> seen;
  NewRange(1, 1, 3, 3).Iter([&](Point p) { seen.push_back(p); });
  EXPECT_THAT(seen, testing::ElementsAre(pt(1, 1), pt(2, 1), pt(1, 2), pt(2, 2)));
}

TEST(GridTest, NewGridIsBlank) {
  const Grid gd = NewGrid(80, 24);
  EXPECT_EQ(gd.Size(), pt(80, 24));
  EXPECT_EQ(gd.Bounds(), NewRange(0, 0, 80, 24));
  EXPECT_EQ(gd.At({79, 23}), blank);
  // Outside the view At returns the zero cell with rune 0, which differs from a blank cell with
  // rune ' '.
  EXPECT_EQ(gd.At({80, 0}), Cell{});
  EXPECT_EQ(gd.At({-1, 0}), Cell{});
  EXPECT_EQ(NewGrid(0, 3).Size(), pt(0, 3));
}

TEST(GridTest, NegativeSizeIsAProgrammingError) {
  // The exception is caught by hand because the message matters as well as the type.
  try {
    NewGrid(-1, 2);
    FAIL() << "no panic";
  } catch (const PanicError& e) {
    EXPECT_STREQ(e.what(), "negative dimensions: NewGrid(-1,2)");
  }
}

TEST(GridTest, SlicesShareStorageAndStayInsideTheirParent) {
  Grid gd = NewGrid(80, 24);
  Grid sl = gd.Slice(NewRange(2, 1, 5, 3));
  EXPECT_EQ(sl.Size(), pt(3, 2));
  const Cell c{'x', {1, 2, 3}};
  sl.Set({0, 0}, c);
  EXPECT_EQ(gd.At({2, 1}), c);
  // The slice is 3 wide, so x = 3 is outside it, although (5,1) exists in the parent and must stay
  // blank.
  sl.Set({3, 0}, c);
  EXPECT_EQ(gd.At({5, 1}), blank);
  EXPECT_EQ(sl.At({3, 0}), Cell{});

  EXPECT_EQ(gd.Slice(NewRange(-3, -3, 100, 100)).Bounds(), gd.Bounds());
  // The range is written out because NewRange would put the corners in order. Slice raises the
  // maximum to the minimum, which gives size (0,0).
  EXPECT_TRUE(gd.Slice(Range{{5, 5}, {2, 2}}).Size() == pt(0, 0));
  const Grid nested = sl.Slice(NewRange(1, 1, 10, 10));
  // The parent slice starts at (2,1), so (1,1) becomes (3,2), and the far corner is cut to the
  // parent's (5,3).
  EXPECT_EQ(nested.Bounds(), NewRange(3, 2, 5, 3));
  EXPECT_TRUE(gd.Slice(NewRange(90, 30, 100, 40)).Bounds().Empty());
}

TEST(GridTest, ResizeGrowsSharedStorageInPlace) {
  Grid gd = numbered(80, 24);
  const Grid other = gd;
  const Grid big = gd.Resize(100, 30);
  EXPECT_EQ(big.Size(), pt(100, 30));
  // Rune 23079 marks row 23, column 79: the cell kept its position although the rows became
  // longer.
  EXPECT_EQ(big.At({79, 23}).Rune, 23079);
  EXPECT_EQ(big.At({80, 23}), blank);
  EXPECT_EQ(big.At({0, 29}), blank);
  // This copy was made before the resize, yet it sees the new size because both share one storage.
  EXPECT_EQ(other.StorageSize(), pt(100, 30));
  EXPECT_EQ(other.At({79, 23}).Rune, 23079);

  const Grid none = gd.Resize(0, 5);
  EXPECT_TRUE(none.Bounds().Empty());
  EXPECT_EQ(none.Bounds().Min, pt(0, 0));
  EXPECT_EQ(gd.StorageSize(), pt(100, 30));

  const Grid fresh = Grid().Resize(3, 2);
  EXPECT_EQ(fresh.String(), "   \n   \n");
}

TEST(GridTest, FillCoversExactlyTheViewForEveryWidthClass) {
  // Width 1 steps down a column, 3 and 7 fill each row, and 8 and 20 copy the first row as a
  // block.
  for (int32_t w : {1, 3, 7, 8, 20}) {
    Grid gd = NewGrid(30, 6);
    Grid view = gd.Slice(NewRange(2, 1, 2 + w, 5));
    view.Fill(Cell{'#', {}});
    int filled = 0;
    gd.Range().Iter([&](Point p) {
      const bool inside = p.In(NewRange(2, 1, 2 + w, 5));
      EXPECT_EQ(gd.At(p).Rune, inside ? '#' : ' ') << "width " << w << " at " << p.String();
      filled += inside;
    });
    // The view spans rows 1 to 4, hence four rows of w cells.
    EXPECT_EQ(filled, 4 * w);
  }
  Grid().Fill(Cell{'#', {}});  // no storage: nothing happens
}

TEST(GridTest, CopyBetweenStoragesCopiesTheCommonBlock) {
  // A source at most 4 wide in another storage is copied cell by cell, so 3 and 10 take different
  // paths.
  for (int32_t w : {3, 10}) {  // cell by cell and row blocks
    Grid src = numbered(w, 3);
    Grid dst = NewGrid(4, 8);
    EXPECT_EQ(dst.Copy(src), pt(std::min(w, 4), 3));
    EXPECT_EQ(dst.At({2, 2}).Rune, 2002);
    EXPECT_EQ(dst.At({0, 3}), blank);
  }
  Grid dst = NewGrid(2, 2);
  EXPECT_EQ(dst.Copy(Grid()), pt(0, 0));
  EXPECT_EQ(Grid().Copy(dst), pt(0, 0));
}

TEST(GridTest, OverlappingCopiesBehaveAsThroughASnapshot) {
  struct Case {
    const char* name;
    Range src;
    Range dst;
  };
  // Moving down needs the rows copied from the bottom up, moving up from the top down; sideways
  // moves overlap within a row.
  const Case cases[] = {
      {"one row down", NewRange(0, 0, 10, 5), NewRange(0, 1, 10, 6)},
      {"one row up", NewRange(0, 1, 10, 6), NewRange(0, 0, 10, 5)},
      {"one column right", NewRange(0, 0, 9, 6), NewRange(1, 0, 10, 6)},
      {"one column left", NewRange(1, 0, 10, 6), NewRange(0, 0, 9, 6)},
      {"diagonal down", NewRange(0, 0, 8, 4), NewRange(2, 2, 10, 6)},
  };
  for (const Case& c : cases) {
    Grid gd = numbered(10, 6);
    Grid expected = numbered(10, 6);
    // The snapshot has its own storage, so the copy that produces the expected result cannot
    // overlap.
    const Grid snapshot = numbered(10, 6).Slice(c.src);
    expected.Slice(c.dst).Copy(snapshot);
    Grid dst = gd.Slice(c.dst);
    EXPECT_EQ(dst.Copy(gd.Slice(c.src)), c.dst.Size()) << c.name;
    EXPECT_EQ(runes(gd), runes(expected)) << c.name;
  }
  Grid gd = numbered(4, 4);
  // Copying a view onto itself moves nothing but still reports the full size.
  EXPECT_EQ(gd.Copy(gd), pt(4, 4));
}

TEST(GridTest, IteratorWalksTheViewInOrder) {
  Grid gd = numbered(6, 4);
  Grid view = gd.Slice(NewRange(1, 1, 4, 3));
  GridIterator it = view.Iterator();
  std::vector<int32_t> seen;
  while (it.Next()) {
    seen.push_back(it.Cell().Rune);
    // The rune was recorded before this write, so the list still holds 2002; (1,1) in the view is
    // (2,2) in gd.
    if (it.P() == pt(1, 1)) it.SetCell(Cell{'*', {}});
  }
  EXPECT_THAT(seen, testing::ElementsAre(1001, 1002, 1003, 2001, 2002, 2003));
  EXPECT_EQ(gd.At({2, 2}).Rune, '*');

  it.Reset();
  ASSERT_TRUE(it.Next());
  EXPECT_EQ(it.P(), pt(0, 0));
  it.SetP({2, 0});
  EXPECT_EQ(it.Cell().Rune, 1003);
  // (2,0) is the last cell of its row, so Next must wrap to the start of the following one.
  ASSERT_TRUE(it.Next());
  EXPECT_EQ(it.P(), pt(0, 1));
  it.SetP({5, 5});
  EXPECT_EQ(it.P(), pt(0, 1));

  GridIterator none = Grid().Iterator();
  EXPECT_FALSE(none.Next());
  // This view has storage and four rows but no columns, so Next must refuse at once.
  GridIterator empty = gd.Slice(NewRange(2, 0, 2, 4)).Iterator();
  EXPECT_FALSE(empty.Next());
}

TEST(GridTest, TextForm) {
  EXPECT_EQ(NewGrid(3, 2).String(), "   \n   \n");
  Grid gd = NewGrid(4, 2);
  gd.Set({2, 0}, Cell{0x00E9, {}});
  // The slice begins at column 2, which puts the accented letter first in its row.
  EXPECT_EQ(gd.Slice(NewRange(2, 0, 4, 2)).String(), "\u00e9 \n  \n");
}

}  // namespace
}  // namespace tessera
