// The spread of one light source into a cost map shared by several: every cell within the
// source's rings takes the cheaper of its stored value and the one its parents give it.
#pragma once

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>

#include "tessera/grid.h"

namespace tessera::rl {

// An entry of the cost map: 0 unreached, v > 0 reached with cost v - 1.
enum class costEntry : int32_t {};

constexpr int Value(costEntry e) { return static_cast<int>(e); }

namespace spread {

// A parent's stored value v plus the step's cost; nothing from an unreached parent. The cost is
// asked of every parent, so that what the lighter reads for it is read unconditionally and can
// stay in registers.
constexpr int64_t noValue = INT64_MAX;
constexpr int64_t Through(int v, int step) { return v > 0 ? int64_t{v} + step : noValue; }

// Stores the cheaper of e and best (the least sum over the parents, clamped to INT_MAX; below 1
// or noValue leaves e as it was) and returns what e holds after. Where sources overlap the
// cheaper value is unpredictable: it is selected without a branch, unreached and no value taking
// part as the largest unsigned number.
inline int Merge(costEntry& e, int64_t best) {
  const auto cost = static_cast<uint64_t>(best - 1);
  uint32_t next = static_cast<uint32_t>(cost);
  if (cost >= INT_MAX) [[unlikely]] {
    next = best >= 1 && best != noValue ? INT_MAX - 1 : ~0u;
  }
  const uint32_t stored = static_cast<uint32_t>(Value(e)) - 1;
  const auto merged = static_cast<int32_t>(std::min(stored, next) + 1);
  e = costEntry{merged};
  return merged;
}

// The cells of a source's rings fall into the eight rays along its axes and diagonals, whose
// cells have one parent each, the previous cell of the ray, and the eight octants between them,
// whose cells have two: the straight one and the diagonal one on the ring inside. An octant
// depends only on itself and the rays that bound it, so each is spread on its own, ring by ring,
// with the rays it is the first to need; no stretch of cells then needs a test of where it lies,
// and the chain of a ray's cells overlaps with the octant's work.
template <class L>
class Spreader {
 public:
  Spreader(const L& lt, costEntry* costs, const Range& rg, Point src, int32_t rings)
      : lt(lt),
        src(src),
        w(rg.Max.X - rg.Min.X),
        at(costs + (ptrdiff_t{src.Y} - rg.Min.Y) * w + (src.X - rg.Min.X)),
        rings(rings),
        reach{src.X - rg.Min.X, rg.Max.X - 1 - src.X, src.Y - rg.Min.Y, rg.Max.Y - 1 - src.Y} {}

  // The octants are spread in pairs, one on each side of an axis. Those along rows spread the
  // vertical axis and the diagonals; those along columns need the diagonals and spread the
  // horizontal axis.
  void Run() const {
    octants<true, 1>();
    octants<true, -1>();
    octants<false, 1>();
    octants<false, -1>();
  }

 private:
  // How many cells the range holds beyond src in the direction d (-1 or 1) along x or y.
  int32_t reachX(int32_t d) const { return d < 0 ? reach[0] : reach[1]; }
  int32_t reachY(int32_t d) const { return d < 0 ? reach[2] : reach[3]; }

  // The last cell spread along a ray, and what it holds.
  struct rayCursor {
    costEntry* Cell;
    Point From;
    int V;
  };
  // One step of a ray: the cell after r's in the direction `step` (`stride` in the map), whose
  // only parent is r's cell.
  static void advance(const L& light, Point source, rayCursor& r, Point step, ptrdiff_t stride) {
    const Point to = r.From.Shift(step.X, step.Y);
    r.Cell += stride;
    r.V = Merge(*r.Cell, Through(r.V, light.Cost(source, r.From, to)));
    r.From = to;
  }

  // The cell c at q, S steps along from the axis; its parents lie a ring in, on the row out of
  // which the octant grows.
  template <bool AlongX, int32_t O, int32_t S>
  static void cell(const L& light, Point source, ptrdiff_t outStride, ptrdiff_t alongStride,
                   costEntry* c, Point q) {
    constexpr Point out = AlongX ? Point{0, O} : Point{O, 0};
    constexpr Point back = AlongX ? Point{S, 0} : Point{0, S};
    const Point straight = q.Shift(-out.X, -out.Y);
    const Point inner = straight.Shift(-back.X, -back.Y);
    const int64_t viaDiagonal =
        Through(Value(c[-outStride - S * alongStride]), light.Cost(source, inner, q));
    const int64_t viaStraight = Through(Value(c[-outStride]), light.Cost(source, straight, q));
    Merge(*c, std::min(viaDiagonal, viaStraight));
  }

  // The two octants whose rings run along x (AlongX) or y at O steps out per ring, away from
  // the axis on either side: the cells out·d + S·j·along, 1 <= j < d, S = 1 or -1. The first
  // parent of a cell is the diagonal one, a ring in and a step back towards the axis; the second
  // the straight one. Cells at the same j on both sides share one step of the loop.
  template <bool AlongX, int32_t O>
  void octants() const {
    const int32_t depth = std::min(rings, AlongX ? reachY(O) : reachX(O));
    const int32_t widthUp = AlongX ? reachX(1) : reachY(1);
    const int32_t widthDown = AlongX ? reachX(-1) : reachY(-1);
    // Locals rather than members, which the compiler would reload for every cell.
    const L& light = lt;
    const Point source = src;
    const ptrdiff_t outStride = AlongX ? O * w : O;
    const ptrdiff_t alongStride = AlongX ? 1 : w;
    constexpr Point out = AlongX ? Point{0, O} : Point{O, 0};
    constexpr Point along = AlongX ? Point{1, 0} : Point{0, 1};
    rayCursor axis{at, source, Value(*at)};
    rayCursor up = axis;
    rayCursor down = axis;
    costEntry* middle = at;
    Point p = source;
    for (int32_t d = 1; d <= depth; ++d) {
      if constexpr (AlongX) {
        advance(light, source, axis, out, outStride);
        if (d <= widthUp) advance(light, source, up, out.Shift(1, 0), outStride + 1);
        if (d <= widthDown) advance(light, source, down, out.Shift(-1, 0), outStride - 1);
      } else {
        advance(light, source, axis, out, outStride);
      }
      middle += outStride;
      p = p.Shift(out.X, out.Y);
      const int32_t nUp = std::min(d - 1, widthUp);
      const int32_t nDown = std::min(d - 1, widthDown);
      const int32_t both = std::min(nUp, nDown);
      int32_t j = 1;
      for (; j <= both; ++j) {
        cell<AlongX, O, 1>(light, source, outStride, alongStride, middle + j * alongStride,
                           p.Shift(j * along.X, j * along.Y));
        cell<AlongX, O, -1>(light, source, outStride, alongStride, middle - j * alongStride,
                            p.Shift(-j * along.X, -j * along.Y));
      }
      for (int32_t k = j; k <= nUp; ++k) {
        cell<AlongX, O, 1>(light, source, outStride, alongStride, middle + k * alongStride,
                           p.Shift(k * along.X, k * along.Y));
      }
      for (int32_t k = j; k <= nDown; ++k) {
        cell<AlongX, O, -1>(light, source, outStride, alongStride, middle - k * alongStride,
                            p.Shift(-k * along.X, -k * along.Y));
      }
    }
  }

  const L& lt;
  Point src;
  ptrdiff_t w;
  costEntry* at;  // the source's entry
  int32_t rings;
  int32_t reach[4];  // cells beyond src: left, right, up, down
};

}  // namespace spread

}  // namespace tessera::rl
