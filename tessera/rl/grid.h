// The integer grid of map algorithms: a rectangular view on shared storage of integer cells, with
// cheap sub-views, bulk fills and copies, and a binary record encoding.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "nlohmann/json.hpp"
#include "tessera/error.h"
#include "tessera/geometry.h"
#include "tessera/gridview.h"

namespace tessera::rl {

// The grid gives its cells no meaning; the game keeps a terrain kind and flag bits in them.
using Cell = int32_t;

// Walks a view cell by cell, row by row, x fastest, with a single storage index.
using GridIterator = BasicGridIterator<Cell>;

// A view on shared storage: copies and slices share the cells, and positions are relative to the
// view's top-left corner. A default grid has no storage and behaves as an empty one.
class Grid : public GridView<Grid, Cell, GridIterator> {
 public:
  Grid() = default;

  // The caller guarantees that p lies inside the view.
  Cell AtU(Point p) const { return Ug->Cells[index(p)]; }

  void Fill(Cell c) { fill(c, 9); }
  // Stores fn() in every cell, row by row, x fastest.
  template <class Fn>
  void FillFunc(Fn&& fn) {
    forEachRow([&](Cell* row, int32_t, int32_t w) {
      for (int32_t x = 0; x < w; ++x) row[x] = fn();
    });
  }
  // Stores fn(p, c) in every cell, row by row, x fastest; p is relative to the view.
  template <class Fn>
  void Map(Fn&& fn) {
    forEachRow([&](Cell* row, int32_t y, int32_t w) {
      for (int32_t x = 0; x < w; ++x) row[x] = fn(Point{x, y}, row[x]);
    });
  }
  int Count(Cell c) const;

  std::vector<uint8_t> Encode() const;
  // Replaces the storage and the range; on error the grid is left unchanged.
  Error Decode(std::span<const uint8_t> bytes);

 private:
  friend Grid NewGrid(int32_t w, int32_t h);

  // Calls fn(first cell of row y, y, view width) for every row of a non-empty view.
  template <class Fn>
  void forEachRow(Fn&& fn) {
    if (!Ug || Rg.Empty()) return;
    const Point size = Size();
    for (int32_t y = 0; y < size.Y; ++y) fn(Ug->Cells.data() + index({0, y}), y, size.X);
  }
};

// A grid of w × h cells, all 0. Negative sizes are a programming error.
Grid NewGrid(int32_t w, int32_t h);

}  // namespace tessera::rl
