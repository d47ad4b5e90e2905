// Styled display cells and the display grid: a rectangular view on shared cell storage with cheap
// sub-views. Points and ranges come with it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "tessera/geometry.h"
#include "tessera/gridview.h"

namespace tessera {

// 0 is the terminal's default colour; other values are the style manager's to interpret.
using Color = uint32_t;
// Display attributes; their bits are the style manager's to interpret.
using AttrMask = uint32_t;

struct Style {
  Color Fg = 0;
  Color Bg = 0;
  AttrMask Attrs = 0;

  constexpr Style WithFg(Color c) const { return {c, Bg, Attrs}; }
  friend constexpr bool operator==(const Style&, const Style&) = default;
};

struct Cell {
  int32_t Rune = 0;  // 0: nothing to draw
  tessera::Style Style;

  friend constexpr bool operator==(const Cell&, const Cell&) = default;
};

// Walks a grid view cell by cell, row by row, x fastest, with a single storage index.
class GridIterator : public BasicGridIterator<Cell> {
 public:
  // Makes q the current position, so that Next moves to the cell after it; a q outside the view
  // changes nothing.
  void SetP(Point q) { setP(q); }
};

// A view on shared cell storage. Copies and slices share the cells; positions are relative to
// the view's top-left corner.
class Grid : public GridView<Grid, Cell, GridIterator> {
 public:
  Grid() = default;

  tessera::Range Bounds() const { return Rg; }
  bool HasStorage() const { return Ug != nullptr; }
  // The size of the whole storage, (0,0) without storage.
  Point StorageSize() const;

  Grid Resize(int32_t w, int32_t h) const;

  void Fill(tessera::Cell c) { fill(c, 8); }
  std::string String() const;

  // The cells of row y of the view, empty when y is outside it. Rows are contiguous in storage,
  // which lets bulk comparisons work a row at a time.
  std::span<tessera::Cell> Row(int32_t y) const;
  // A view on the whole storage (an empty grid without storage).
  Grid WholeStorage() const;

  // Two grids are the same view when they share the storage and show the same range.
  bool SameView(const Grid& other) const { return Ug == other.Ug && Rg == other.Rg; }

 private:
  friend Grid NewGrid(int32_t w, int32_t h);
};

// A grid of w × h blank cells (rune ' ', default style). Negative sizes are a programming error.
Grid NewGrid(int32_t w, int32_t h);

}  // namespace tessera
