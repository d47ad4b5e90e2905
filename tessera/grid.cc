#include "tessera/grid.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

#include "fmt/format.h"
#include "tessera/error.h"
#include "tessera/utf8.h"

namespace tessera {

static_assert(std::is_trivially_copyable_v<Cell> && sizeof(Cell) == 16,
              "rows of cells are moved and compared as raw memory");

std::string Point::String() const { return fmt::format("({},{})", X, Y); }

Range NewRange(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  return {{std::min(x0, x1), std::min(y0, y1)}, {std::max(x0, x1), std::max(y0, y1)}};
}

namespace {
Range orZero(const Range& r) { return r.Empty() ? Range{} : r; }
}  // namespace

Range Range::Shift(int32_t x0, int32_t y0, int32_t x1, int32_t y1) const {
  return orZero({Min.Shift(x0, y0), Max.Shift(x1, y1)});
}

Range Range::Intersect(const Range& r) const {
  return orZero({{std::max(Min.X, r.Min.X), std::max(Min.Y, r.Min.Y)},
                 {std::min(Max.X, r.Max.X), std::min(Max.Y, r.Max.Y)}});
}

Range Range::Union(const Range& r) const {
  return {{std::min(Min.X, r.Min.X), std::min(Min.Y, r.Min.Y)},
          {std::max(Max.X, r.Max.X), std::max(Max.Y, r.Max.Y)}};
}

Range Range::Line(int32_t y) const {
  const Range line{{Min.X, Min.Y + y}, {Max.X, Min.Y + y + 1}};
  return line.Min.Y >= Min.Y && line.Max.Y <= Max.Y ? orZero(line) : Range{};
}

Range Range::Lines(int32_t y0, int32_t y1) const {
  return Intersect({{Min.X, Min.Y + y0}, {Max.X, Min.Y + y1}});
}

Range Range::Column(int32_t x) const {
  const Range column{{Min.X + x, Min.Y}, {Min.X + x + 1, Max.Y}};
  return column.Min.X >= Min.X && column.Max.X <= Max.X ? orZero(column) : Range{};
}

Range Range::Columns(int32_t x0, int32_t x1) const {
  return Intersect({{Min.X + x0, Min.Y}, {Min.X + x1, Max.Y}});
}

std::string Range::String() const { return Min.String() + "-" + Max.String(); }

Grid NewGrid(int32_t w, int32_t h) {
  if (w < 0 || h < 0) Panic(fmt::format("negative dimensions: NewGrid({},{})", w, h));
  Grid gd;
  gd.Ug = std::make_shared<gridStorage>();
  gd.Ug->Cells.assign(static_cast<size_t>(w) * static_cast<size_t>(h), Cell{' ', {}});
  gd.Ug->Width = w;
  gd.Ug->Height = h;
  gd.Rg = {{0, 0}, {w, h}};
  return gd;
}

Point Grid::StorageSize() const { return Ug ? Point{Ug->Width, Ug->Height} : Point{}; }

std::span<Cell> Grid::Row(int32_t y) const {
  if (!Ug || y < 0 || y >= Size().Y) return {};
  return {Ug->Cells.data() + index({0, y}), static_cast<size_t>(Size().X)};
}

Grid Grid::WholeStorage() const {
  Grid gd = *this;
  gd.Rg = Ug ? tessera::Range{{0, 0}, {Ug->Width, Ug->Height}} : tessera::Range{};
  return gd;
}

Grid Grid::Slice(const tessera::Range& rg) const {
  const Point size = Size();
  const Point min = Rg.Min.Add({std::max(rg.Min.X, 0), std::max(rg.Min.Y, 0)});
  Point max = Rg.Min.Add({std::min(rg.Max.X, size.X), std::min(rg.Max.Y, size.Y)});
  // A maximum left of or above the minimum gives an empty view, never a negative size.
  max = {std::max(max.X, min.X), std::max(max.Y, min.Y)};
  Grid gd = *this;
  gd.Rg = {min, max};
  return gd;
}

Grid Grid::Resize(int32_t w, int32_t h) const {
  if (Point{w, h} == Size()) return *this;
  Grid gd = *this;
  if (w < 1 || h < 1) {
    gd.Rg = {Rg.Min, Rg.Min};
    return gd;
  }
  if (!gd.Ug) gd.Ug = std::make_shared<gridStorage>();
  gridStorage& st = *gd.Ug;
  const int32_t needW = Rg.Min.X + w;
  const int32_t needH = Rg.Min.Y + h;
  if (st.Width < needW || st.Height < needH) {
    std::vector<Cell> cells(static_cast<size_t>(needW) * static_cast<size_t>(needH), Cell{' ', {}});
    const int32_t keepW = std::min(st.Width, needW);
    const int32_t keepH = std::min(st.Height, needH);
    for (int32_t y = 0; y < keepH; ++y) {
      std::copy_n(st.Cells.begin() + static_cast<ptrdiff_t>(y) * st.Width, keepW,
                  cells.begin() + static_cast<ptrdiff_t>(y) * needW);
    }
    st.Cells = std::move(cells);
    st.Width = needW;
    st.Height = needH;
  }
  gd.Rg = {Rg.Min, Rg.Min.Add({w, h})};
  return gd;
}

void Grid::Fill(tessera::Cell c) {
  if (!Ug) return;
  const Point size = Size();
  if (size.X <= 0 || size.Y <= 0) return;
  Cell* cells = Ug->Cells.data();
  const size_t w = static_cast<size_t>(Ug->Width);
  const size_t first = index({0, 0});
  if (size.X >= 8) {
    std::fill_n(cells + first, size.X, c);
    for (int32_t y = 1; y < size.Y; ++y) {
      std::memcpy(cells + first + y * w, cells + first, sizeof(Cell) * size.X);
    }
  } else if (size.X == 1) {
    for (int32_t y = 0; y < size.Y; ++y) cells[first + y * w] = c;
  } else {
    for (int32_t y = 0; y < size.Y; ++y) std::fill_n(cells + first + y * w, size.X, c);
  }
}

Point Grid::Copy(const Grid& src) {
  if (!Ug || !src.Ug) return {};
  const Point dsize = Size();
  const Point ssize = src.Size();
  const int32_t w = std::min(dsize.X, ssize.X);
  const int32_t h = std::min(dsize.Y, ssize.Y);
  if (w < 1 || h < 1) return {};
  const bool shared = Ug == src.Ug;
  if (shared && Rg == src.Rg) return dsize;
  Cell* dst = Ug->Cells.data();
  const Cell* from = src.Ug->Cells.data();
  const size_t dw = static_cast<size_t>(Ug->Width);
  const size_t sw = static_cast<size_t>(src.Ug->Width);
  const size_t d0 = index({0, 0});
  const size_t s0 = src.index({0, 0});
  if (!shared && w <= 4) {
    for (int32_t y = 0; y < h; ++y) {
      for (int32_t x = 0; x < w; ++x) dst[d0 + y * dw + x] = from[s0 + y * sw + x];
    }
    return {w, h};
  }
  const size_t rowBytes = sizeof(Cell) * static_cast<size_t>(w);
  if (shared && Rg.Overlaps(src.Rg) && src.Rg.Min.Y < Rg.Min.Y) {
    for (int32_t y = h - 1; y >= 0; --y)
      std::memmove(dst + d0 + y * dw, from + s0 + y * sw, rowBytes);
  } else {
    for (int32_t y = 0; y < h; ++y) std::memmove(dst + d0 + y * dw, from + s0 + y * sw, rowBytes);
  }
  return {w, h};
}

GridIterator Grid::Iterator() const {
  GridIterator it;
  if (!Ug) return it;
  it.cells = Ug->Cells.data();
  it.w = Ug->Width;
  it.rg = Rg;
  // An empty view keeps max at (-1,-1) so that Next never leaves the start.
  it.max = Rg.Empty() ? Point{-1, -1} : Size().Shift(-1, -1);
  it.nlstep = Ug->Width - Size().X + 1;
  it.Reset();
  return it;
}

std::string Grid::String() const {
  std::string text;
  const Point size = Size();
  for (int32_t y = 0; y < size.Y; ++y) {
    for (int32_t x = 0; x < size.X; ++x) AppendUTF8(text, At({x, y}).Rune);
    text += '\n';
  }
  return text;
}

bool GridIterator::Next() {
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

void GridIterator::SetP(Point q) {
  if (!cells || !q.In({{0, 0}, rg.Size()})) return;
  p = q;
  i = static_cast<std::ptrdiff_t>(rg.Min.Y + q.Y) * w + rg.Min.X + q.X;
}

void GridIterator::Reset() {
  p = {-1, 0};
  i = static_cast<std::ptrdiff_t>(rg.Min.Y) * w + rg.Min.X - 1;
}

}  // namespace tessera
