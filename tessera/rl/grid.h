// The integer grid of map algorithms: a rectangular view on shared storage of integer cells, with
// cheap sub-views, bulk fills and copies, and a binary record encoding.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "nlohmann/json.hpp"
#include "tessera/error.h"
#include "tessera/grid.h"

namespace tessera::rl {

// The grid gives its cells no meaning; the game keeps a terrain kind and flag bits in them.
using Cell = int32_t;

// The shared storage behind every view of a grid.
struct grid {
  std::vector<Cell> Cells;  // row-major, Width × Height
  int32_t Width = 0;
  int32_t Height = 0;
};

class GridIterator;

// A view on shared storage: copies and slices share the cells, and positions are relative to the
// view's top-left corner. A default grid has no storage and behaves as an empty one.
class Grid {
 public:
  Grid() = default;

  tessera::Range Range() const { return {{0, 0}, Rg.Size()}; }
  Point Size() const { return Rg.Size(); }
  bool Contains(Point p) const { return p.In(Range()); }

  Grid Slice(const tessera::Range& rg) const;

  void Set(Point p, Cell c) {
    if (Ug && Contains(p)) Ug->Cells[index(p)] = c;
  }
  Cell At(Point p) const { return Ug && Contains(p) ? Ug->Cells[index(p)] : 0; }
  // The caller guarantees that p lies inside the view.
  Cell AtU(Point p) const { return Ug->Cells[index(p)]; }

  void Fill(Cell c);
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
  // Copies the top-left part of src that fits into the top-left part of this view, as if
  // through a snapshot of src, and returns the size copied.
  Point Copy(const Grid& src);
  GridIterator Iterator() const;

  std::vector<uint8_t> Encode() const;
  // Replaces the storage and the range; on error the grid is left unchanged.
  Error Decode(std::span<const uint8_t> bytes);

 private:
  friend Grid NewGrid(int32_t w, int32_t h);
  friend class GridIterator;

  size_t index(Point p) const {
    return static_cast<size_t>(Rg.Min.Y + p.Y) * static_cast<size_t>(Ug->Width) +
           static_cast<size_t>(Rg.Min.X + p.X);
  }

  // Calls fn(first cell of row y, y, view width) for every row of a non-empty view.
  template <class Fn>
  void forEachRow(Fn&& fn) {
    if (!Ug || Rg.Empty()) return;
    const Point size = Size();
    for (int32_t y = 0; y < size.Y; ++y) fn(Ug->Cells.data() + index({0, y}), y, size.X);
  }

  std::shared_ptr<grid> Ug;
  tessera::Range Rg;
};

// A grid of w × h cells, all 0. Negative sizes are a programming error.
Grid NewGrid(int32_t w, int32_t h);

// Walks a view cell by cell, row by row, x fastest, with a single storage index.
class GridIterator {
 public:
  GridIterator() = default;

  bool Next();
  Point P() const { return p; }
  rl::Cell Cell() const { return cells[i]; }
  void SetCell(rl::Cell c) { cells[i] = c; }
  // Back to before the first cell.
  void Reset();

 private:
  friend class Grid;

  rl::Cell* cells = nullptr;
  Point p;
  Point max;
  std::ptrdiff_t i = 0;
  int32_t w = 0;
  int32_t nlstep = 0;
  tessera::Range rg;
};

}  // namespace tessera::rl
