/*
 * Creates, resizes and prints display grids on top of the shared view machinery. A grid is a range
 * plus a pointer to common storage, so resizing may replace the cells that other views also use.
 */
#include "tessera/grid.h"

#include <algorithm>
#include <type_traits>
#include <vector>

#include "tessera/utf8.h"

namespace tessera {

// A 4-byte rune and 12 bytes of style leave no padding, whose stray contents could make equal
// cells differ in a raw comparison.
static_assert(std::is_trivially_copyable_v<Cell> && sizeof(Cell) == 16,
              "rows of cells are moved and compared as raw memory");

namespace {
constexpr Cell blank{' ', {}};
}  // namespace

Grid NewGrid(int32_t w, int32_t h) { return Grid::make(w, h, blank); }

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

Grid Grid::Resize(int32_t w, int32_t h) const {
  if (Point{w, h} == Size()) return *this;
  Grid gd = *this;
  // An empty size keeps the view's origin and leaves the storage alone.
  if (w < 1 || h < 1) {
    gd.Rg = {Rg.Min, Rg.Min};
    return gd;
  }
  // New storage starts at 0 × 0, so the growth below always follows and copies no rows.
  if (!gd.Ug) gd.Ug = std::make_shared<storage>();
  storage& st = *gd.Ug;
  const int32_t needW = Rg.Min.X + w;
  const int32_t needH = Rg.Min.Y + h;
  if (st.Width < needW || st.Height < needH) {
    std::vector<Cell> cells(static_cast<size_t>(needW) * static_cast<size_t>(needH), blank);
    const int32_t keepW = std::min(st.Width, needW);
    const int32_t keepH = std::min(st.Height, needH);
    for (int32_t y = 0; y < keepH; ++y) {
      // Rows are copied one by one because their distance in storage changes from the old width to
      // needW.
      std::copy_n(st.Cells.begin() + static_cast<ptrdiff_t>(y) * st.Width, keepW,
                  cells.begin() + static_cast<ptrdiff_t>(y) * needW);
    }
    // Replacing the vector moves the cells, so spans from Row and iterators taken earlier must be
    // obtained again.
    st.Cells = std::move(cells);
    st.Width = needW;
    st.Height = needH;
  }
  gd.Rg = {Rg.Min, Rg.Min.Add({w, h})};
  return gd;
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

}  // namespace tessera
