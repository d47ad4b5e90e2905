// Integer geometry (points and half-open ranges), styled display cells and the display grid: a
// rectangular view on shared cell storage with cheap sub-views.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace tessera {

struct Range;

struct Point {
  int32_t X = 0;
  int32_t Y = 0;

  constexpr Point Add(Point q) const { return {X + q.X, Y + q.Y}; }
  constexpr Point Sub(Point q) const { return {X - q.X, Y - q.Y}; }
  constexpr Point Shift(int32_t x, int32_t y) const { return {X + x, Y + y}; }
  constexpr bool In(const Range& rg) const;
  std::string String() const;

  friend constexpr bool operator==(Point, Point) = default;
};

struct Range {
  Point Min;
  Point Max;

  constexpr Point Size() const { return Max.Sub(Min); }
  constexpr bool Empty() const { return Min.X >= Max.X || Min.Y >= Max.Y; }
  constexpr Range Add(Point p) const { return {Min.Add(p), Max.Add(p)}; }
  constexpr Range Sub(Point p) const { return {Min.Sub(p), Max.Sub(p)}; }
  Range Shift(int32_t x0, int32_t y0, int32_t x1, int32_t y1) const;
  Range Intersect(const Range& r) const;
  Range Union(const Range& r) const;
  bool Overlaps(const Range& r) const { return !Intersect(r).Empty(); }
  Range Line(int32_t y) const;
  Range Lines(int32_t y0, int32_t y1) const;
  Range Column(int32_t x) const;
  Range Columns(int32_t x0, int32_t x1) const;
  std::string String() const;

  // Calls fn(p) for every point, row by row, x fastest.
  template <class Fn>
  void Iter(Fn&& fn) const {
    for (int32_t y = Min.Y; y < Max.Y; ++y) {
      for (int32_t x = Min.X; x < Max.X; ++x) fn(Point{x, y});
    }
  }

  friend constexpr bool operator==(const Range&, const Range&) = default;
};

constexpr bool Point::In(const Range& rg) const {
  return X >= rg.Min.X && X < rg.Max.X && Y >= rg.Min.Y && Y < rg.Max.Y;
}

// The range with corners (x0, y0) and (x1, y1), in either order.
Range NewRange(int32_t x0, int32_t y0, int32_t x1, int32_t y1);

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

// The shared storage behind every view of a grid.
struct gridStorage {
  std::vector<Cell> Cells;  // row-major, Width × Height
  int32_t Width = 0;
  int32_t Height = 0;
};

class GridIterator;

// A view on shared cell storage. Copies and slices share the cells; positions are relative to
// the view's top-left corner.
class Grid {
 public:
  Grid() = default;

  tessera::Range Bounds() const { return Rg; }
  tessera::Range Range() const { return {{0, 0}, Rg.Size()}; }
  Point Size() const { return Rg.Size(); }
  bool Contains(Point p) const { return p.In(Range()); }
  bool HasStorage() const { return Ug != nullptr; }
  // The size of the whole storage, (0,0) without storage.
  Point StorageSize() const;

  Grid Slice(const tessera::Range& rg) const;
  Grid Resize(int32_t w, int32_t h) const;

  void Set(Point p, tessera::Cell c) {
    if (Ug && Contains(p)) Ug->Cells[index(p)] = c;
  }
  tessera::Cell At(Point p) const { return Ug && Contains(p) ? Ug->Cells[index(p)] : Cell{}; }

  void Fill(tessera::Cell c);
  Point Copy(const Grid& src);
  GridIterator Iterator() const;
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
  friend class GridIterator;

  size_t index(Point p) const {
    return static_cast<size_t>(Rg.Min.Y + p.Y) * static_cast<size_t>(Ug->Width) +
           static_cast<size_t>(Rg.Min.X + p.X);
  }

  std::shared_ptr<gridStorage> Ug;
  tessera::Range Rg;
};

// A grid of w × h blank cells (rune ' ', default style). Negative sizes are a programming error.
Grid NewGrid(int32_t w, int32_t h);

// Walks a grid view cell by cell, row by row, x fastest, with a single storage index.
class GridIterator {
 public:
  GridIterator() = default;

  bool Next();
  Point P() const { return p; }
  void SetP(Point q);
  tessera::Cell Cell() const { return cells[i]; }
  void SetCell(tessera::Cell c) { cells[i] = c; }
  void Reset();

 private:
  friend class Grid;

  tessera::Cell* cells = nullptr;
  Point p;
  Point max;
  std::ptrdiff_t i = 0;
  int32_t w = 0;
  int32_t nlstep = 0;
  tessera::Range rg;
};

}  // namespace tessera
