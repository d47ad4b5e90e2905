// The spread of one light source into a cost map shared by several: every cell within the
// source's rings takes the cheaper of its stored value and the one its parents give it.
#pragma once

#include <algorithm>
#include <climits>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "tessera/grid.h"

namespace tessera::rl {

// An entry of the cost map. Between its computations the map holds 0 for unreached and v > 0
// for reached with cost v - 1; while light sources spread into it, the cost itself, -1 for
// unreached, so that taking the cheaper of two entries needs no adjustment.
enum class costEntry : int32_t {};

constexpr int Value(costEntry e) { return static_cast<int>(e); }

// A lighter whose step costs the same out of a cell whatever the source, the direction and the
// cell entered may say so with CellCost(from), equal to Cost(src, from, to) for every src and to:
// a light map then asks it once per cell and spreads whole rows of a ring at a time. Costs of
// type uint8_t need no check that their sums stay in range.
template <class L>
concept ByteCostLighter = requires(const L& lt, Point p) {
  { lt.CellCost(p) } -> std::same_as<uint8_t>;
};

template <class L>
concept CellCostLighter = ByteCostLighter<L> || requires(const L& lt, Point p) {
  { lt.CellCost(p) } -> std::same_as<int>;
};

namespace spread {

// A parent's cost k plus the step's cost, in the stored form (plus 1); nothing from an
// unreached parent. The cost is asked of every parent, so that what the lighter reads for it is
// read unconditionally and can stay in registers.
constexpr int64_t noValue = INT64_MAX;
constexpr int64_t Through(int k, int step) { return k >= 0 ? int64_t{k} + 1 + step : noValue; }

// Keeps in e the cheaper of its cost and best (the least sum over the parents in the stored
// form, clamped to INT_MAX; below 1 or noValue leaves e as it was) and returns e's cost after.
// Where sources overlap the cheaper value is unpredictable: it is selected without a branch,
// unreached and no value taking part as the largest unsigned number.
inline int Merge(costEntry& e, int64_t best) {
  const auto cost = static_cast<uint64_t>(best - 1);
  uint32_t next = static_cast<uint32_t>(cost);
  if (cost >= INT_MAX) [[unlikely]] {
    next = best >= 1 && best != noValue ? INT_MAX - 1 : ~0u;
  }
  const auto merged = static_cast<int32_t>(std::min(static_cast<uint32_t>(Value(e)), next));
  e = costEntry{merged};
  return merged;
}

// Where every cost of a source is small and not negative, every cell of its rings is reached
// and no sum leaves the range of values: the cheaper of e and the cost `best` is kept with no
// test of either.
inline uint32_t LeanMerge(costEntry& e, uint32_t best) {
  const uint32_t merged = std::min(static_cast<uint32_t>(Value(e)), best);
  e = costEntry{static_cast<int32_t>(merged)};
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
  // Whether a source of a byte-cost lighter that spreads this far sets every cell of its window
  // with no test, so that one apart from the others needs neither a filled window nor merging.
  static constexpr bool ApartLean(int32_t rings) {
    return ByteCostLighter<L> && rings <= (INT_MAX - 1) / UINT8_MAX;
  }

  Spreader(const L& lt, costEntry* costs, const Range& rg, Point src, int32_t rings)
      : lt(lt),
        src(src),
        w(rg.Max.X - rg.Min.X),
        at(costs + (ptrdiff_t{src.Y} - rg.Min.Y) * w + (src.X - rg.Min.X)),
        rings(rings),
        reach{src.X - rg.Min.X, rg.Max.X - 1 - src.X, src.Y - rg.Min.Y, rg.Max.Y - 1 - src.Y} {}

  // Sets the source's entry and spreads it, the map holding costs. The spread is first made as if
  // every cost were small and not negative, which spares all tests of parents and sums; the square
  // it may change is kept in `saved` and put back when a cost proves that wrong, and the general
  // rule spreads the source again. So the lighter may be asked twice for a step. Byte costs need
  // neither: over so few rings their sums cannot pass INT_MAX. Their spread sets every cell of
  // the source's window, each before it is read: where no source before this one shares a cell
  // with it (`apart`, see ApartLean), the window may hold anything before and is not merged.
  void Run(std::vector<costEntry>& saved, bool apart = false) const {
    if constexpr (ByteCostLighter<L>) {
      if (ApartLean(rings)) {
        *at = costEntry{0};
        if (apart) {
          lines<true, 1, false, true>();
          lines<true, -1, false, true>();
          lines<false, 1, false, true>();
          lines<false, -1, false, true>();
          return;
        }
        lines<true, 1, false>();
        lines<true, -1, false>();
        lines<false, 1, false>();
        lines<false, -1, false>();
        return;
      }
    }
    const int32_t left = std::min(rings, reach[0]);
    const int32_t right = std::min(rings, reach[1]);
    const int32_t up = std::min(rings, reach[2]);
    const int32_t down = std::min(rings, reach[3]);
    const ptrdiff_t width = ptrdiff_t{left} + right + 1;
    const auto area = static_cast<size_t>(width * (ptrdiff_t{up} + down + 1));
    if (saved.size() < area) saved.resize(area);
    costEntry* rows = at - ptrdiff_t{up} * w - left;
    for (ptrdiff_t y = 0, k = 0; k < static_cast<ptrdiff_t>(area); ++y, k += width) {
      std::copy_n(rows + y * w, width, saved.data() + k);
    }
    *at = costEntry{0};
    // Every cost stays within rings · (the largest step), which the union of the steps' bits
    // bounds and shows negative when one is; the stored form must not pass INT_MAX.
    uint32_t steps = 0;
    if constexpr (CellCostLighter<L>) {
      steps = lines<true, 1, true>() | lines<true, -1, true>() | lines<false, 1, true>() |
              lines<false, -1, true>();
    } else {
      steps = octantPairs<true>();
    }
    if (rings == 0 || steps <= static_cast<uint32_t>((INT_MAX - 1) / rings)) return;
    for (ptrdiff_t y = 0, k = 0; k < static_cast<ptrdiff_t>(area); ++y, k += width) {
      std::copy_n(saved.data() + k, width, rows + y * w);
    }
    *at = costEntry{0};
    octantPairs<false>();
  }

 private:
  // The octants are spread in pairs, one on each side of an axis. Those along rows spread the
  // vertical axis and the diagonals; those along columns need the diagonals and spread the
  // horizontal axis. Lean: as if costs were small and not negative; returns the union of the
  // costs' bits then.
  template <bool Lean>
  uint32_t octantPairs() const {
    return octants<true, 1, Lean>() | octants<true, -1, Lean>() | octants<false, 1, Lean>() |
           octants<false, -1, Lean>();
  }

  // The cells at O·d steps from src along y (AlongX: the rows above and below it, diagonals
  // included) or along x (the columns to either side, diagonals excluded), ring after ring, as if
  // costs were small and not negative; returns the union of the costs' bits when Union. A cell
  // k steps along its line takes the cheaper of its parents on the line a ring in, k and
  // k - sign(k) steps along, each with its own cell's cost; so every cell of that line is costed
  // once.
  template <bool AlongX, int32_t O, bool Union, bool Apart = false>
  uint32_t lines() const {
    const int32_t depth = std::min(rings, AlongX ? reachY(O) : reachX(O));
    const int32_t low = std::min(rings, AlongX ? reach[0] : reach[2]);
    const int32_t high = std::min(rings, AlongX ? reach[1] : reach[3]);
    const L& light = lt;
    const Point source = src;
    const ptrdiff_t outStride = AlongX ? O * w : O;
    const ptrdiff_t alongStride = AlongX ? 1 : w;
    constexpr Point out = AlongX ? Point{0, O} : Point{O, 0};
    constexpr Point along = AlongX ? Point{1, 0} : Point{0, 1};
    uint32_t steps = 0;
    costEntry* parents = at;
    Point first = source;  // the parents' cell on the axis
    for (int32_t d = 1; d <= depth; ++d, parents += outStride, first = first.Shift(out.X, out.Y)) {
      costEntry* const cells = parents + outStride;
      // The parent k steps along, its cost added.
      auto through = [&](int32_t k) {
        const auto c = static_cast<uint32_t>(light.CellCost(first.Shift(k * along.X, k * along.Y)));
        if constexpr (Union) steps |= c;
        return static_cast<uint32_t>(Value(parents[k * alongStride])) + c;
      };
      const uint32_t axis = through(0);
      put<Apart>(cells[0], axis);
      // Each side of the axis: the cells with both parents, then the diagonal's with one.
      uint32_t inner = axis;
      const int32_t up = std::min(d - 1, high);
      for (int32_t k = 1; k <= up; ++k) {
        const uint32_t here = through(k);
        put<Apart>(cells[k * alongStride], std::min(here, inner));
        inner = here;
      }
      if (AlongX && d <= high) put<Apart>(cells[d * alongStride], inner);
      inner = axis;
      const int32_t down = std::min(d - 1, low);
      for (int32_t k = 1; k <= down; ++k) {
        const uint32_t here = through(-k);
        put<Apart>(cells[-k * alongStride], std::min(here, inner));
        inner = here;
      }
      if (AlongX && d <= low) put<Apart>(cells[-d * alongStride], inner);
    }
    return steps;
  }

  // A cell's cost where the source is apart (the cell holds nothing of this map yet), or else
  // the cheaper of it and the cell's.
  template <bool Apart>
  [[gnu::always_inline]] static void put(costEntry& e, uint32_t best) {
    if constexpr (Apart) {
      e = costEntry{static_cast<int32_t>(best)};
    } else {
      LeanMerge(e, best);
    }
  }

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
  template <bool Lean>
  [[gnu::always_inline]] static void advance(const L& light, Point source, rayCursor& r, Point step,
                                             ptrdiff_t stride, uint32_t& steps) {
    const Point to = r.From.Shift(step.X, step.Y);
    r.Cell += stride;
    const int c = light.Cost(source, r.From, to);
    if constexpr (Lean) {
      steps |= static_cast<uint32_t>(c);
      r.V = static_cast<int>(
          LeanMerge(*r.Cell, static_cast<uint32_t>(r.V) + static_cast<uint32_t>(c)));
    } else {
      r.V = Merge(*r.Cell, Through(r.V, c));
    }
    r.From = to;
  }

  // The cell c at q, S steps along from the axis; its parents lie a ring in, on the row out of
  // which the octant grows.
  template <bool AlongX, int32_t O, int32_t S, bool Lean>
  [[gnu::always_inline]] static void cell(const L& light, Point source, ptrdiff_t outStride,
                                          ptrdiff_t alongStride, costEntry* c, Point q,
                                          uint32_t& steps) {
    constexpr Point out = AlongX ? Point{0, O} : Point{O, 0};
    constexpr Point back = AlongX ? Point{S, 0} : Point{0, S};
    const Point straight = q.Shift(-out.X, -out.Y);
    const Point inner = straight.Shift(-back.X, -back.Y);
    const int diagonalCost = light.Cost(source, inner, q);
    const int straightCost = light.Cost(source, straight, q);
    const int diagonal = Value(c[-outStride - S * alongStride]);
    const int straightValue = Value(c[-outStride]);
    if constexpr (Lean) {
      const auto d = static_cast<uint32_t>(diagonalCost);
      const auto s = static_cast<uint32_t>(straightCost);
      steps |= d;
      steps |= s;
      LeanMerge(*c, std::min(static_cast<uint32_t>(diagonal) + d,
                             static_cast<uint32_t>(straightValue) + s));
    } else {
      Merge(*c, std::min(Through(diagonal, diagonalCost), Through(straightValue, straightCost)));
    }
  }

  // The first n cells of one octant's ring, S steps along from the cell `middle` at p on the axis
  // each.
  template <bool AlongX, int32_t O, int32_t S, bool Lean>
  [[gnu::always_inline]] static void row(const L& light, Point source, ptrdiff_t outStride,
                                         ptrdiff_t alongStride, costEntry* middle, Point p,
                                         int32_t n, uint32_t& steps) {
    constexpr Point step = AlongX ? Point{S, 0} : Point{0, S};
    const ptrdiff_t stride = S * alongStride;
    costEntry* c = middle;
    Point q = p;
    for (int32_t j = 0; j < n; ++j) {
      c += stride;
      q = q.Shift(step.X, step.Y);
      cell<AlongX, O, S, Lean>(light, source, outStride, alongStride, c, q, steps);
    }
  }

  // The two octants whose rings run along x (AlongX) or y at O steps out per ring, away from
  // the axis on either side: the cells out·d + S·j·along, 1 <= j < d, S = 1 or -1. The first
  // parent of a cell is the diagonal one, a ring in and a step back towards the axis; the second
  // the straight one.
  template <bool AlongX, int32_t O, bool Lean>
  uint32_t octants() const {
    const int32_t depth = std::min(rings, AlongX ? reachY(O) : reachX(O));
    const int32_t widthUp = AlongX ? reachX(1) : reachY(1);
    const int32_t widthDown = AlongX ? reachX(-1) : reachY(-1);
    // Locals rather than members, which the compiler would reload for every cell.
    const L& light = lt;
    const Point source = src;
    const ptrdiff_t outStride = AlongX ? O * w : O;
    const ptrdiff_t alongStride = AlongX ? 1 : w;
    constexpr Point out = AlongX ? Point{0, O} : Point{O, 0};
    uint32_t steps = 0;
    rayCursor axis{at, source, Value(*at)};
    rayCursor up = axis;
    rayCursor down = axis;
    costEntry* middle = at;
    Point p = source;
    for (int32_t d = 1; d <= depth; ++d) {
      advance<Lean>(light, source, axis, out, outStride, steps);
      if constexpr (AlongX) {
        if (d <= widthUp) advance<Lean>(light, source, up, out.Shift(1, 0), outStride + 1, steps);
        if (d <= widthDown) {
          advance<Lean>(light, source, down, out.Shift(-1, 0), outStride - 1, steps);
        }
      }
      middle += outStride;
      p = p.Shift(out.X, out.Y);
      row<AlongX, O, 1, Lean>(light, source, outStride, alongStride, middle, p,
                              std::min(d - 1, widthUp), steps);
      row<AlongX, O, -1, Lean>(light, source, outStride, alongStride, middle, p,
                               std::min(d - 1, widthDown), steps);
    }
    return steps;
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
