/*
 * Exercises grids through views whose cell values reveal where they came from. Most tests build a
 * storage, slice it, act on the slice, and then look at both the slice and the surrounding grid to
 * catch writes that stray outside. Copies are compared with a result computed from a separate
 * snapshot, and decoding is tried both on round trips and on malformed records that must change
 * nothing.
 */
#include "tessera/rl/grid.h"

#include <string>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "tessera/encoding.h"

namespace tessera::rl {
namespace {

using testing::ElementsAre;

// Every cell holds 100 * y + x of its storage position, so moves can be traced.
Grid numbered(int32_t w, int32_t h) {
  Grid gd = NewGrid(w, h);
  // Map passes view positions, which equal storage positions here because a new grid's view covers
  // its whole storage. Cell (2,1) holds 102 and keeps that value when seen through a slice.
  gd.Map([](Point p, Cell) { return 100 * p.Y + p.X; });
  return gd;
}

std::vector<Cell> cells(const Grid& gd) {
  std::vector<Cell> out;
  // Positions are relative to the view, as At expects, so a slice lists just its own cells.
  gd.Range().Iter([&](Point p) { out.push_back(gd.At(p)); });
  return out;
}

TEST(RlGridTest, NewGridAndBounds) {
  Grid gd = NewGrid(3, 2);
  EXPECT_EQ(gd.Size(), (Point{3, 2}));
  EXPECT_EQ(gd.Count(0), 6);
  // Writes outside the view are dropped, so all six cells still count as 0 afterwards.
  gd.Set({-1, 0}, 7);
  gd.Set({3, 0}, 7);
  gd.Set({0, 2}, 7);
  EXPECT_EQ(gd.Count(0), 6);
  EXPECT_EQ(gd.At({-1, 0}), 0);
  gd.Set({2, 1}, 7);
  EXPECT_EQ(gd.At({2, 1}), 7);
  EXPECT_EQ(gd.AtU({2, 1}), 7);

  // One zero dimension is enough to make a grid empty; it and the default grid must accept fills
  // and counts without touching a cell.
  Grid empty = NewGrid(0, 5);
  EXPECT_EQ(empty.Count(0), 0);
  empty.Fill(3);
  Grid none;
  EXPECT_EQ(none.Count(0), 0);
  none.Fill(1);
  EXPECT_EQ(none.At({0, 0}), 0);
  EXPECT_EQ(none.Copy(gd), (Point{0, 0}));

  try {
    NewGrid(-1, 4);
    FAIL() << "no panic";
  } catch (const PanicError& e) {
    EXPECT_STREQ(e.what(), "negative dimensions: NewGrid(-1,4)");
  }
}

TEST(RlGridTest, SliceIsClampedToTheView) {
  const Grid gd = numbered(10, 8).Slice(NewRange(2, 1, 8, 7));  // a 6x6 view at (2,1)
  struct sliceCase {
    Range Rg;
    Point Size;
    Cell First;  // the new view's top-left cell
  };
  // Ranges are relative to the 6x6 view, while First shows the storage position. In the first case
  // (1,1) in the view is (3,2) in the storage, hence 203. Empty results read as 0 because At finds
  // no cell there.
  const std::vector<sliceCase> cases = {
      {NewRange(1, 1, 3, 3), {2, 2}, 203},
      {{{-3, -2}, {2, 2}}, {2, 2}, 102},      // starts left of and above the view
      {NewRange(4, 4, 20, 20), {2, 2}, 506},  // ends beyond the view
      {{{3, 3}, {-1, 5}}, {0, 2}, 0},         // negative maximum: empty
      {NewRange(7, 0, 9, 2), {0, 2}, 0},      // minimum beyond the size
  };
  for (const sliceCase& c : cases) {
    const Grid s = gd.Slice(c.Rg);
    EXPECT_EQ(s.Size(), c.Size) << c.Rg.String();
    EXPECT_EQ(s.At({0, 0}), c.First) << c.Rg.String();
  }
}

TEST(RlGridTest, FillWritesOnlyTheView) {
  // Widths 8 and 9 lie on either side of the 9 that Fill passes on, and 12 leaves one free column
  // at the right.
  for (const int32_t w : {1, 5, 8, 9, 12}) {
    Grid gd = NewGrid(14, 4);
    Grid view = gd.Slice(NewRange(1, 1, 1 + w, 3));
    view.Fill(4);
    // The slice is two rows high, so equal counts in the grid and the view mean that nothing
    // outside was filled.
    EXPECT_EQ(gd.Count(4), 2 * w) << "width " << w;
    EXPECT_EQ(view.Count(4), 2 * w) << "width " << w;
    EXPECT_EQ(gd.At({0, 1}), 0);
    EXPECT_EQ(gd.At({1, 0}), 0);
  }
}

TEST(RlGridTest, FillFuncMapAndIteratorWalkRowByRow) {
  Grid gd = NewGrid(5, 4);
  Grid view = gd.Slice(NewRange(1, 1, 4, 3));
  int n = 0;
  // The counter makes the visiting order visible in the cells.
  view.FillFunc([&] { return ++n; });
  EXPECT_THAT(cells(view), ElementsAre(1, 2, 3, 4, 5, 6));
  std::vector<Point> seen;
  view.Map([&](Point p, Cell c) {
    seen.push_back(p);
    return c * 10;
  });
  EXPECT_THAT(cells(view), ElementsAre(10, 20, 30, 40, 50, 60));
  EXPECT_EQ(seen.front(), (Point{0, 0}));
  EXPECT_EQ(seen.back(), (Point{2, 1}));
  // Of the 20 cells, the 6 in the view are now non-zero.
  EXPECT_EQ(gd.Count(0), 14);

  GridIterator it = view.Iterator();
  std::vector<Cell> walked;
  while (it.Next()) {
    walked.push_back(it.Cell());
    // The value was recorded before this write, so walked still shows 50; view position (1,1) is
    // (2,2) in the storage.
    if (it.P() == Point{1, 1}) it.SetCell(-5);
  }
  EXPECT_THAT(walked, ElementsAre(10, 20, 30, 40, 50, 60));
  EXPECT_EQ(gd.At({2, 2}), -5);
  it.Reset();
  // After a reset the iterator needs a Next before its position and cell are read.
  ASSERT_TRUE(it.Next());
  EXPECT_EQ(it.P(), (Point{0, 0}));
  EXPECT_EQ(it.Cell(), 10);

  // This slice has two rows but no columns, so the first Next must already fail.
  GridIterator none = gd.Slice(NewRange(2, 2, 2, 4)).Iterator();
  EXPECT_FALSE(none.Next());
  EXPECT_FALSE(Grid().Iterator().Next());
}

TEST(RlGridTest, CopyMatchesASnapshot) {
  struct copyCase {
    const char* Name;
    Range Dst;
    Range Src;
  };
  // Source and destination share one storage and overlap in these cases, so a copy running in the
  // wrong direction would read cells it had already overwritten.
  const std::vector<copyCase> cases = {
      {"one row down", NewRange(0, 1, 10, 8), NewRange(0, 0, 10, 7)},
      {"one row up", NewRange(0, 0, 10, 7), NewRange(0, 1, 10, 8)},
      {"right and down", NewRange(2, 1, 10, 8), NewRange(0, 0, 7, 6)},
      {"narrow, left", NewRange(0, 0, 3, 8), NewRange(1, 0, 4, 8)},
      {"same view", NewRange(1, 1, 5, 5), NewRange(1, 1, 5, 5)},
  };
  for (const copyCase& c : cases) {
    Grid gd = numbered(10, 8);
    Grid snapshot = NewGrid(10, 8);
    snapshot.Copy(gd);
    Grid expected = NewGrid(10, 8);
    expected.Copy(gd);
    Grid expectedDst = expected.Slice(c.Dst);
    // The snapshot has its own storage, so this copy can't disturb its source and gives the
    // reference result.
    const Point want = expectedDst.Copy(snapshot.Slice(c.Src));

    Grid dst = gd.Slice(c.Dst);
    EXPECT_EQ(dst.Copy(gd.Slice(c.Src)), want) << c.Name;
    // Comparing the whole grids also catches writes outside the destination.
    EXPECT_EQ(cells(gd), cells(expected)) << c.Name;
  }

  // Between storages: narrow sources go cell by cell, wider ones row by row.
  for (const int32_t w : {3, 9}) {
    Grid dst = NewGrid(12, 6);
    const Grid src = numbered(w, 4);
    EXPECT_EQ(dst.Slice(NewRange(1, 1, 12, 6)).Copy(src), (Point{w, 4}));
    EXPECT_EQ(dst.At({1, 1}), 0);
    // The source's last cell (w - 1, 3) lands here, one step right and down; for w = 9 it holds
    // 308.
    EXPECT_EQ(dst.At({w, 4}), 300 + w - 1);
    EXPECT_EQ(dst.At({w + 1, 4}), 0);
    // The copy overwrites 4 * w of the 72 zeros, but the source's own first cell is 0 and adds one
    // back: 61 for w = 3.
    EXPECT_EQ(dst.Count(0), 72 - 4 * w + 1);
  }
  Grid small = NewGrid(2, 2);
  EXPECT_EQ(small.Copy(NewGrid(0, 3)), (Point{0, 0}));
}

TEST(RlGridTest, EncodingRoundTripsTheViewAndItsStorage) {
  const Grid view = numbered(6, 5).Slice(NewRange(1, 2, 4, 5));
  Grid back = NewGrid(1, 1);
  // An Error tests true when it holds a failure, so this asks for success.
  ASSERT_FALSE(back.Decode(view.Encode()));
  EXPECT_EQ(back.Size(), (Point{3, 3}));
  EXPECT_EQ(cells(back), cells(view));
  const json stored = json::from_cbor(view.Encode());
  // The record keeps the storage's width of 6, not the view's 3, and the range in storage
  // coordinates.
  EXPECT_EQ(stored["Ug"]["Width"], 6);
  EXPECT_EQ(stored["Rg"]["Min"]["Y"], 2);

  // Starting from a non-empty grid shows that decoding an empty one really replaces the contents.
  Grid none = NewGrid(2, 2);
  ASSERT_FALSE(none.Decode(Grid().Encode()));
  EXPECT_EQ(none.Size(), (Point{0, 0}));
  EXPECT_EQ(none.At({0, 0}), 0);
}

TEST(RlGridTest, BadBytesLeaveTheGridUnchanged) {
  auto record = [](json ug, json rg) { return json::to_cbor(json{{"Ug", ug}, {"Rg", rg}}); };
  auto storage = [](json cells, json w, json h) {
    return json{{"Cells", std::move(cells)}, {"Width", w}, {"Height", h}};
  };
  const json rg22 = {{"Min", {{"X", 0}, {"Y", 0}}}, {"Max", {{"X", 2}, {"Y", 2}}}};
  std::vector<uint8_t> deep(100000, 0x81);
  deep.push_back(0);
  // Several records are wrong in one respect only. Sizes of -2 and -2 multiply to 4 and match the
  // cell count, so the sign check has to refuse them. A width of 2^31 is one above the int32
  // maximum, and 65536 x 65536 would match an empty array if the product wrapped at 32 bits.
  const std::vector<std::vector<uint8_t>> inputs = {
      {},
      {0x9F},
      deep,
      {0xBB, 0x95, 0xFF, 0xFF, 0xFF, 0xFF, 0x21, 0x02, 0x95},  // a map of 2^63 entries claimed
      json::to_cbor(json(3)),
      record(storage({1, 2, 3}, 2, 2), rg22),
      record(storage({1, 2, 3, 4}, 2, 2),
             {{"Min", {{"X", 0}, {"Y", 0}}}, {"Max", {{"X", 3}, {"Y", 2}}}}),
      record(storage({1, 2, 3, 4}, 2, 2),
             {{"Min", {{"X", 2}, {"Y", 0}}}, {"Max", {{"X", 1}, {"Y", 2}}}}),
      record(storage({1, 2, 3, 4}, -2, -2), rg22),
      record(storage({1, 2, 3, int64_t{1} << 33}, 2, 2), rg22),
      record(storage({1, 2, 3, "4"}, 2, 2), rg22),
      record(storage(json::array(), int64_t{1} << 31, 1), json::object()),
      record(storage(json::array(), 65536, 65536), json::object()),
      record(nullptr, rg22),
      record(7, rg22),
  };
  for (size_t i = 0; i < inputs.size(); ++i) {
    // A fresh numbered grid for each input lets its size and last cell, 202, show whether a failed
    // decode changed anything.
    Grid gd = numbered(3, 3);
    EXPECT_TRUE(gd.Decode(inputs[i])) << "input " << i;
    EXPECT_EQ(gd.Size(), (Point{3, 3}));
    EXPECT_EQ(gd.At({2, 2}), 202);
  }
}

}  // namespace
}  // namespace tessera::rl
