// The view machinery of every grid in the library: row-major cells in a shared storage, views on
// it whose slices stay inside their parent, row-wise fills, copies that are safe when views of one
// storage overlap, and an iterator that walks a view with a single storage index. The display grid
// and the integer grid of map algorithms are both built on it, each with its own cells and extras.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <type_traits>
#include <vector>

#include "tessera/geometry.h"

namespace tessera {

// The shared storage behind every view of a grid.
template <class C>
struct gridStorage {
  std::vector<C> Cells;  // row-major, Width × Height
  int32_t Width = 0;
  int32_t Height = 0;
};

// Stops the program on a negative grid size, which is a programming error.
void checkGridSize(int32_t w, int32_t h);

template <class G, class C, class It>
class GridView;

// Walks a grid view cell by cell, row by row, x fastest, with a single storage index.
template <class C>
class BasicGridIterator {
 public:
  bool Next() {
    if (!cells) return false;
    if (p.X < max.X) {
      ++p.X;
      ++i;
      return true;
    }
    if (p.Y < max.Y) {
      p.X = 0;
      ++p.Y;
      i += nlstep;
      return true;
    }
    return false;
  }
  Point P() const { return p; }
  C Cell() const { return cells[i]; }
  void SetCell(C c) { cells[i] = c; }
  // Back to before the first cell.
  void Reset() {
    p = {-1, 0};
    i = static_cast<std::ptrdiff_t>(rg.Min.Y) * w + rg.Min.X - 1;
  }

 protected:
  // Makes q, relative to the view, the current position; a q outside the view changes nothing.
  void setP(Point q) {
    if (!cells || !q.In({{0, 0}, rg.Size()})) return;
    p = q;
    i = static_cast<std::ptrdiff_t>(rg.Min.Y + q.Y) * w + rg.Min.X + q.X;
  }

 private:
  template <class, class, class>
  friend class GridView;

  void start(gridStorage<C>& st, const Range& view) {
    cells = st.Cells.data();
    w = st.Width;
    rg = view;
    // An empty view keeps max at (-1,-1) so that Next never leaves the start.
    max = view.Empty() ? Point{-1, -1} : view.Size().Shift(-1, -1);
    nlstep = st.Width - view.Size().X + 1;
    Reset();
  }

  C* cells = nullptr;
  Point p;
  Point max;
  std::ptrdiff_t i = 0;
  int32_t w = 0;
  int32_t nlstep = 0;
  Range rg;
};

// A view on shared storage of cells C: copies and slices share the cells, and positions are
// relative to the view's top-left corner. A view without storage behaves as an empty one. G is the
// grid built on the view (what slices are), It its iterator.
template <class G, class C, class It>
class GridView {
  static_assert(std::is_trivially_copyable_v<C>, "rows of cells are moved as raw memory");

 public:
  tessera::Range Range() const { return {{0, 0}, Rg.Size()}; }
  Point Size() const { return Rg.Size(); }
  bool Contains(Point p) const { return p.In(Range()); }

  // A view on the same storage; rg is relative to this view and cut to it, so that a slice never
  // reaches outside its parent.
  G Slice(const tessera::Range& rg) const {
    const Point size = Size();
    const Point min = Rg.Min.Add({std::max(rg.Min.X, 0), std::max(rg.Min.Y, 0)});
    Point max = Rg.Min.Add({std::min(rg.Max.X, size.X), std::min(rg.Max.Y, size.Y)});
    // A maximum left of or above the minimum gives an empty view, never a negative size.
    max = {std::max(max.X, min.X), std::max(max.Y, min.Y)};
    G gd = static_cast<const G&>(*this);
    gd.Rg = {min, max};
    return gd;
  }

  void Set(Point p, C c) {
    if (Ug && Contains(p)) Ug->Cells[index(p)] = c;
  }
  // The cell at p; the zero cell outside the view.
  C At(Point p) const { return Ug && Contains(p) ? Ug->Cells[index(p)] : C{}; }

  // Copies the top-left part of src that fits into the top-left part of this view, as if through
  // a snapshot of src, and returns the size copied.
  Point Copy(const G& src) {
    const GridView& from = src;
    if (!Ug || !from.Ug) return {};
    const Point ssize = from.Size();
    const int32_t w = std::min(Size().X, ssize.X);
    const int32_t h = std::min(Size().Y, ssize.Y);
    if (w < 1 || h < 1) return {};
    const bool shared = Ug == from.Ug;
    if (shared && Rg == from.Rg) return {w, h};
    C* dst = Ug->Cells.data() + index({0, 0});
    const C* in = from.Ug->Cells.data() + from.index({0, 0});
    const size_t dw = static_cast<size_t>(Ug->Width);
    const size_t sw = static_cast<size_t>(from.Ug->Width);
    if (!shared && ssize.X <= 4) {
      for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < w; ++x) dst[y * dw + x] = in[y * sw + x];
      }
      return {w, h};
    }
    // Rows may overlap within shared storage: memmove handles one row, and the order of rows
    // keeps a source row from being overwritten before it is read.
    const size_t rowBytes = sizeof(C) * static_cast<size_t>(w);
    if (shared && Rg.Overlaps(from.Rg) && from.Rg.Min.Y < Rg.Min.Y) {
      for (int32_t y = h - 1; y >= 0; --y) std::memmove(dst + y * dw, in + y * sw, rowBytes);
    } else {
      for (int32_t y = 0; y < h; ++y) std::memmove(dst + y * dw, in + y * sw, rowBytes);
    }
    return {w, h};
  }

  // An iterator before the first cell of the view; without storage it yields nothing.
  It Iterator() const {
    It it;
    if (Ug) static_cast<BasicGridIterator<C>&>(it).start(*Ug, Rg);
    return it;
  }

 protected:
  using storage = gridStorage<C>;

  // A grid of w × h cells set to blank, viewing its whole storage.
  static G make(int32_t w, int32_t h, C blank) {
    checkGridSize(w, h);
    G gd;
    gd.Ug = std::make_shared<storage>();
    gd.Ug->Cells.assign(static_cast<size_t>(w) * static_cast<size_t>(h), blank);
    gd.Ug->Width = w;
    gd.Ug->Height = h;
    gd.Rg = {{0, 0}, {w, h}};
    return gd;
  }

  // Writes c into every cell of the view. A view at least blockWidth wide writes its first row and
  // copies it as a block into the others; a single column steps down the storage.
  void fill(C c, int32_t blockWidth) {
    if (!Ug || Rg.Empty()) return;
    const Point size = Size();
    C* first = Ug->Cells.data() + index({0, 0});
    const size_t w = static_cast<size_t>(Ug->Width);
    if (size.X >= blockWidth) {
      std::fill_n(first, size.X, c);
      for (int32_t y = 1; y < size.Y; ++y) std::memcpy(first + y * w, first, sizeof(C) * size.X);
    } else if (size.X == 1) {
      for (int32_t y = 0; y < size.Y; ++y) first[y * w] = c;
    } else {
      for (int32_t y = 0; y < size.Y; ++y) std::fill_n(first + y * w, size.X, c);
    }
  }

  // The storage index of p, relative to the view.
  size_t index(Point p) const {
    return static_cast<size_t>(Rg.Min.Y + p.Y) * static_cast<size_t>(Ug->Width) +
           static_cast<size_t>(Rg.Min.X + p.X);
  }

  std::shared_ptr<storage> Ug;
  tessera::Range Rg;
};

}  // namespace tessera
