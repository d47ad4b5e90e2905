/*
 * Computes derived ranges from corner coordinates. Results that can turn out empty pass through
 * orZero, so they compare equal to Range{} wherever they arose.
 */
#include "tessera/geometry.h"

#include <algorithm>

#include "fmt/format.h"

namespace tessera {

std::string Point::String() const { return fmt::format("({},{})", X, Y); }

Range NewRange(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  return {{std::min(x0, x1), std::min(y0, y1)}, {std::max(x0, x1), std::max(y0, y1)}};
}

namespace {
Range orZero(const Range& r) { return r.Empty() ? Range{} : r; }
}  // namespace

// The first pair moves Min and the second Max: (0,0)-(2,2) shifted by 1, 1, -1, -1 collapses to
// (1,1)-(1,1) and becomes Range{}.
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

// y counts from the top of the range. In (0,0)-(10,2), y = 2 would end at row 3, past Max.Y, and
// gives Range{}.
Range Range::Line(int32_t y) const {
  const Range line{{Min.X, Min.Y + y}, {Max.X, Min.Y + y + 1}};
  return line.Min.Y >= Min.Y && line.Max.Y <= Max.Y ? orZero(line) : Range{};
}

// Unlike Line, this cuts an excess instead of refusing it: rows 1 to 3 of (0,0)-(10,2) give
// (0,1)-(10,2).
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

}  // namespace tessera
