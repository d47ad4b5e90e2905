// Field of view on a rectangular map: a cost-propagating vision and light map, in which light
// spreads ring by ring and every cell keeps its cheapest ray, and symmetric shadow casting after
// Albert Ford ("Symmetric Shadowcasting", 2021), with an optional rule closing diagonal gaps.
#pragma once

#include <algorithm>
#include <climits>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <span>
#include <type_traits>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "tessera/error.h"
#include "tessera/grid.h"
#include "tessera/rl/lightspread.h"

namespace tessera::rl {

struct LightNode {
  Point P;
  int Cost = 0;  // accumulated cost of reaching P; 0 at a source

  friend bool operator==(const LightNode&, const LightNode&) = default;
};

namespace lightnodes {

// Whether nodes are written four at a time in three SSE2 stores, which every x86-64 has, rather
// than a field at a time; both give the same bytes.
#if defined(__SSE2__)
inline constexpr bool vectorStores = true;
#else
inline constexpr bool vectorStores = false;
#endif

// The nodes (x + i, y) of costs c[i], i < 4, at out.
template <bool Vector = vectorStores>
inline void PutFour(LightNode* out, int32_t x, int32_t y, const costEntry* c) {
  if constexpr (Vector) {
#if defined(__SSE2__)
    static_assert(sizeof(LightNode) == 12 && sizeof(costEntry) == 4);
    const __m128i xs = _mm_add_epi32(_mm_set1_epi32(x), _mm_setr_epi32(0, 1, 2, 3));
    const __m128i ys = _mm_set1_epi32(y);
    const __m128i ks = _mm_loadu_si128(reinterpret_cast<const __m128i*>(c));
    // Interleaved as x0 y k0 x1 | y k1 x2 y | k2 x3 y k3.
    auto pick = [](__m128i a, __m128i b, auto imm) {
      return _mm_castps_si128(_mm_shuffle_ps(_mm_castsi128_ps(a), _mm_castsi128_ps(b), imm()));
    };
    const __m128i first = pick(_mm_unpacklo_epi32(xs, ys), _mm_unpacklo_epi32(ks, xs),
                               [] { return _MM_SHUFFLE(3, 0, 1, 0); });
    const __m128i second = pick(_mm_unpacklo_epi32(ys, ks), _mm_unpackhi_epi32(xs, ys),
                                [] { return _MM_SHUFFLE(1, 0, 3, 2); });
    const __m128i third = pick(_mm_unpackhi_epi32(ks, xs), _mm_unpackhi_epi32(ys, ks),
                               [] { return _MM_SHUFFLE(3, 0, 3, 0); });
    auto* bytes = reinterpret_cast<__m128i*>(out);
    _mm_storeu_si128(bytes, first);
    _mm_storeu_si128(bytes + 1, second);
    _mm_storeu_si128(bytes + 2, third);
#else
    static_assert(!Vector, "vector stores need SSE2");
#endif
  } else {
    for (int32_t i = 0; i < 4; ++i) out[i] = {{x + i, y}, Value(c[i])};
  }
}

}  // namespace lightnodes

// The cost model of the cost-propagating field of view, supplied by the caller.
class Lighter {
 public:
  virtual ~Lighter() = default;
  // The cost for light from src to step from `from` to the adjacent cell `to`. It depends on
  // nothing else: a light map may ask it twice for the same step.
  virtual int Cost(Point src, Point from, Point to) const = 0;
  // The radius, in rings, up to which light from src spreads.
  virtual int MaxCost(Point src) const = 0;
};

// An exact slope of the shadow casting: Num / Den, Den > 0.
struct sscSlope {
  int32_t Num = 0;
  int32_t Den = 1;
};

// A row of the shadow casting waiting to be scanned, with where its slopes cross it (see
// ssc::Edge).
struct sscRow {
  int32_t Depth = 0;
  sscSlope Start;
  sscSlope End;
  int64_t StartQ = 0;
  int64_t StartR = 0;
  int64_t EndQ = 0;
  int64_t EndR = 0;
};

// One quadrant of the shadow casting: cell(depth, col) = Src + depth * DepthStep + col * ColStep.
struct sscQuadrant {
  Point Src;
  Point DepthStep;
  Point ColStep;
  ptrdiff_t SrcIndex = 0;
  ptrdiff_t DepthStride = 0;
  ptrdiff_t ColStride = 0;
  int32_t Limit = 0;  // deepest row scanned
  int32_t ColMin = 0;
  int32_t ColMax = 0;

  Point At(int32_t depth, int32_t col) const {
    return {Src.X + depth * DepthStep.X + col * ColStep.X,
            Src.Y + depth * DepthStep.Y + col * ColStep.Y};
  }
  ptrdiff_t Index(int32_t depth, int32_t col) const {
    return SrcIndex + depth * DepthStride + col * ColStride;
  }
};

// A shadow-casting mark; not a character type, so that stores to it alias nothing else.
enum class sscMark : uint8_t { hidden, seen };

struct innerFOV {
  std::vector<costEntry> Costs;
  std::vector<sscMark> ShadowCasting;
  std::vector<LightNode> Lighted;  // the list is the first lightedCount entries, plus a spare
  size_t lightedCount = 0;
  std::vector<Point> Visibles;  // the list is the first visibleCount entries, plus a spare
  size_t visibleCount = 0;
  std::vector<LightNode> RayCache;
  Range Rg;
  Point Src;
  std::vector<sscRow> tiles;           // rows of the shadow casting still to scan
  std::vector<costEntry> spreadSaved;  // what a light source's square held before its spread
  int64_t Capacity = 0;
  // What the last computations may have written since the buffers were cleared: outside these
  // windows the costs hold 0 and the marks are hidden, so that a computation of a small radius
  // over a large range clears only the windows of the one before (a light map's windows are those
  // of its sources). Unknown (false) until the first whole clear, and again after anything that
  // renumbers or replaces the cells.
  std::vector<Range> costsWritten;
  std::vector<Range> nextWritten;    // the windows of the light map being computed
  std::vector<Range> sourceWindows;  // its sources' windows, in the sources' order
  std::vector<uint8_t> apart;        // which of them share no cell with one before (markApart)
  std::vector<Range> activeWindows;  // the windows over the rows being swept (see forEachRun)
  std::vector<std::pair<int32_t, int32_t>> activeRuns;  // and the runs of cells they make
  bool costsKnown = false;
  Range marksWritten;
  bool marksKnown = false;
};

// A reusable field-of-view workspace over a range. Every returned list is the workspace's own
// buffer, valid until the next computation of the same kind.
class FOV {
 public:
  FOV() = default;

  const Range& Rg() const { return in.Rg; }
  Point Src() const { return in.Src; }
  int64_t Capacity() const { return in.Capacity; }

  // Keeps the buffers when the new area fits the capacity; otherwise starts afresh for rg.
  void SetRange(const Range& rg);

  // The cells seen from src, the source first, then in ring order, each with its cost. A
  // lighter whose type is final is called directly rather than through the interface.
  template <std::derived_from<Lighter> L>
  std::span<const LightNode> VisionMap(const L& lt, Point src);
  // The cells lit by any of srcs, each with its cheapest cost, in row-major order.
  template <std::derived_from<Lighter> L>
  std::span<const LightNode> LightMap(const L& lt, std::span<const Point> srcs);
  // The cost of p in the last vision or light map; ok is false when p was not reached.
  std::pair<int, bool> At(Point p) const;
  // The node before `to` on its best ray of the last vision map (the parent it was reached from,
  // with the parent's cost); ok is false for the source and for unreached cells.
  std::pair<LightNode, bool> From(const Lighter& lt, Point to) const;
  // The best ray of the last vision map from its source to `to`, source first; empty when `to`
  // was not reached.
  std::span<const LightNode> Ray(const Lighter& lt, Point to);

  // The cells visible from src within maxDepth rows by symmetric shadow casting, src first.
  // With diags false, sight does not pass between two diagonally adjacent blocking cells.
  // passable is asked only about cells inside the range; cells outside count as blocking. A
  // small trivially copyable predicate may be copied, as standard algorithms do.
  template <std::predicate<Point> Passable>
  std::span<const Point> SSCVisionMap(Point src, int maxDepth, Passable&& passable, bool diags);
  // Whether p was visible in the last shadow casting.
  bool Visible(Point p) const;

  std::vector<uint8_t> Encode() const;
  // Replaces the whole workspace; on error it is left unchanged.
  Error Decode(std::span<const uint8_t> bytes);

  // Compares the persisted state.
  friend bool operator==(const FOV& a, const FOV& b);

 private:
  friend FOV NewFOV(const Range& rg);

  struct parentCost {
    Point Parent;
    int Value = 0;  // stored form: cost + 1
    bool Ok = false;
  };

  ptrdiff_t index(Point p) const {
    return static_cast<ptrdiff_t>(p.Y - in.Rg.Min.Y) * (in.Rg.Max.X - in.Rg.Min.X) +
           (p.X - in.Rg.Min.X);
  }
  // Sizes the buffers and sets every entry to 0 (unreached); the windows written after are
  // `next`. A window of the last computation that one of `next` holds is left as it is: the
  // caller sets all of next's cells before it reads any.
  void prepareCosts(std::span<const Range> next = {});
  // Replaces the windows by the one that bounds them where they cover most of it (rows of a few
  // long runs are faster to go through than many short ones), or else puts them in the order of
  // their top edges, in which the sweep takes them and the next map finds them.
  static void coverWindows(std::vector<Range>& windows);
  // Sets the entries of the written windows to v.
  void fillWritten(costEntry v);
  // Sets the entries of the sources' windows to -1 where a source reads them before it sets
  // them: everywhere but in the windows of sources apart, which share no cell with a window
  // before theirs (the others' marks in `apart` are cleared); whether any source is apart.
  bool fillForSpread();
  // Calls run(y, x0, x1) for the cells x0 <= x < x1 of row y covered by the written windows (in
  // the order of their top edges), each cell once, row after row from the top and from the left
  // within a row.
  template <class Run>
  void forEachRun(Run&& run);
  // The cells within radius of src, in the range.
  Range around(Point src, int64_t radius) const;
  bool startVision(Point src);
  void collectLighted();
  parentCost costThroughParents(const Lighter& lt, Point src, Point p) const;
  template <class L, class Visit>
  void visitRings(const L& lt, Point src, Visit&& visit);
  template <class L>
  int32_t ringCount(const L& lt, Point src) const;

  void startShadowCasting(Point src, int maxDepth);
  sscQuadrant shadowQuadrant(int quadrant, Point src, int maxDepth) const;
  std::span<const LightNode> lighted() const { return {in.Lighted.data(), in.lightedCount}; }
  std::span<const Point> visibles() const { return {in.Visibles.data(), in.visibleCount}; }
  template <bool Diags, bool AlongX, class Passable>
  void scanQuadrant(const sscQuadrant& q, Passable& passable);

  innerFOV in;
};

// A workspace over rg; nothing is allocated before the first computation.
FOV NewFOV(const Range& rg);

namespace rings {

constexpr int32_t Sign(int64_t v) { return (v > 0) - (v < 0); }

// A parent's stored value plus the step's cost, kept from overflowing.
constexpr int AddCost(int stored, int step) {
  return static_cast<int>(std::min<int64_t>(int64_t{stored} + step, INT_MAX));
}

}  // namespace rings

template <std::derived_from<Lighter> L>
std::span<const LightNode> FOV::VisionMap(const L& lt, Point src) {
  if (!startVision(src)) return {};
  in.costsWritten.push_back(around(src, ringCount(lt, src)));
  LightNode* const out = in.Lighted.data();
  size_t count = in.lightedCount;
  visitRings(lt, src, [&](Point p, costEntry& entry, int value) {
    entry = costEntry{value};
    out[count++] = {p, value - 1};
  });
  in.lightedCount = count;
  return lighted();
}

template <std::derived_from<Lighter> L>
std::span<const LightNode> FOV::LightMap(const L& lt, std::span<const Point> srcs) {
  std::vector<Range>& own = in.sourceWindows;
  own.clear();
  in.apart.clear();
  for (const Point src : srcs) {
    if (!src.In(in.Rg)) continue;
    const int32_t rings = ringCount(lt, src);
    own.push_back(around(src, rings));
    in.apart.push_back(spread::Spreader<L>::ApartLean(rings));
  }
  in.nextWritten.assign(own.begin(), own.end());
  coverWindows(in.nextWritten);
  prepareCosts(in.nextWritten);
  // Sources spread into a map of costs, -1 for unreached.
  const bool anyApart = fillForSpread();
  size_t i = 0;
  for (const Point src : srcs) {
    if (!src.In(in.Rg)) continue;
    in.Src = src;
    spread::Spreader<L>(lt, in.Costs.data(), in.Rg, src, ringCount(lt, src))
        .Run(in.spreadSaved, anyApart && in.apart[i] != 0);
    ++i;
  }
  collectLighted();
  return lighted();
}

// The rings around src that light reaches: up to its radius, asked before every ring, and no
// further than the farthest edge of the range.
template <class L>
int32_t FOV::ringCount(const L& lt, Point src) const {
  const Range& rg = in.Rg;
  const int64_t farthest = std::max({int64_t{src.X} - rg.Min.X, int64_t{rg.Max.X} - 1 - src.X,
                                     int64_t{src.Y} - rg.Min.Y, int64_t{rg.Max.Y} - 1 - src.Y});
  int64_t d = 1;
  while (d <= lt.MaxCost(src) && d <= farthest) ++d;
  return static_cast<int32_t>(d - 1);
}

namespace rings {

// One side of a ring around Src: the cells Src + D·out + k·along, out being (0, O) and along
// (1, 0) for a row, out (O, 0) and along (0, 1) for a column. A cell's straight parent is one
// step back along out; its diagonal parent, off the axis, also one step towards k = 0.
template <class L, class Visit>
struct Side {
  const L& Lt;
  Visit& Visitor;
  costEntry* Costs;
  Point Src;
  ptrdiff_t SrcIndex;
  ptrdiff_t W;
  int32_t D;
  int32_t O;

  // The cells k0..k1 of the side (k0 <= 0 <= k1), in order, split where the parents' offsets
  // change (the axis, the diagonals), so that each stretch runs without tests of k.
  template <bool AlongX>
  void Walk(int32_t k0, int32_t k1) const {
    if (k0 == -D) stretch<AlongX, -1, false>(k0, k0);
    stretch<AlongX, -1, true>(std::max(k0, 1 - D), -1);
    stretch<AlongX, 0, false>(0, 0);
    stretch<AlongX, 1, true>(1, std::min(k1, D - 1));
    if (k1 == D) stretch<AlongX, 1, false>(D, D);
  }

 private:
  // Cells whose first parent lies S steps back along the side from the straight one (S = 0: the
  // straight parent only); Both: the straight parent is the second. Only the value matters here,
  // so the cheaper of the two sums is taken; which parent wins a tie matters to rays alone
  // (costThroughParents). A value below 1 leaves the cell as it was.
  template <bool AlongX, int32_t S, bool Both>
  void stretch(int32_t k0, int32_t k1) const {
    const ptrdiff_t alongStride = AlongX ? 1 : W;
    const ptrdiff_t outStride = AlongX ? O * W : O;
    const ptrdiff_t firstOffset = -outStride - S * alongStride;
    Point p = AlongX ? Point{Src.X + k0, Src.Y + D * O} : Point{Src.X + D * O, Src.Y + k0};
    costEntry* cell = Costs + SrcIndex + D * outStride + k0 * alongStride;
    for (int32_t n = k1 - k0; n >= 0; --n) {
      const Point straight = AlongX ? Point{p.X, p.Y - O} : Point{p.X - O, p.Y};
      const Point first = AlongX ? Point{p.X - S, straight.Y} : Point{straight.X, p.Y - S};
      int64_t best = spread::noValue;
      if (const int v = Value(cell[firstOffset]); v > 0) best = int64_t{v} + Lt.Cost(Src, first, p);
      if constexpr (Both) {
        if (const int v = Value(cell[-outStride]); v > 0) {
          best = std::min(best, int64_t{v} + Lt.Cost(Src, straight, p));
        }
      }
      if (best >= 1 && best != spread::noValue) {
        Visitor(p, *cell, static_cast<int>(std::min<int64_t>(best, INT_MAX)));
      }
      if constexpr (AlongX) {
        ++p.X;
      } else {
        ++p.Y;
      }
      cell += alongStride;
    }
  }
};

}  // namespace rings

// Visits the rings around src in order of distance, so that both parents of a cell are final
// before the cell; each ring goes bottom row, top row, right column, left column. visit(p, entry,
// value) is called with the value (at least 1) that the parents give p.
template <class L, class Visit>
void FOV::visitRings(const L& lt, Point src, Visit&& visit) {
  const Range& rg = in.Rg;
  rings::Side<L, std::remove_reference_t<Visit>> side{
      lt, visit, in.Costs.data(), src, index(src), rg.Max.X - rg.Min.X, 0, 0};
  const int64_t farthest = std::max({int64_t{src.X} - rg.Min.X, int64_t{rg.Max.X} - 1 - src.X,
                                     int64_t{src.Y} - rg.Min.Y, int64_t{rg.Max.Y} - 1 - src.Y});
  for (int64_t d = 1; d <= lt.MaxCost(src) && d <= farthest; ++d) {
    const auto dd = static_cast<int32_t>(d);
    const int32_t x0 = std::max(-dd, rg.Min.X - src.X);
    const int32_t x1 = std::min(dd, rg.Max.X - 1 - src.X);
    const int32_t y0 = std::max(1 - dd, rg.Min.Y - src.Y);
    const int32_t y1 = std::min(dd - 1, rg.Max.Y - 1 - src.Y);
    side.D = dd;
    for (const int32_t o : {1, -1}) {
      side.O = o;
      if (rg.Min.Y <= src.Y + o * d && src.Y + o * d < rg.Max.Y) side.template Walk<true>(x0, x1);
    }
    for (const int32_t o : {1, -1}) {
      side.O = o;
      if (rg.Min.X <= src.X + o * d && src.X + o * d < rg.Max.X) side.template Walk<false>(y0, y1);
    }
  }
}

namespace ssc {

// Floor of a / b for b > 0.
constexpr int64_t FloorDiv(int64_t a, int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

// Where a slope s crosses the row at depth d, kept as the quotient and remainder of one division
// so that the next row down needs none. A start slope keeps d·s + 1/2 = Q + R / (2·Den),
// 0 <= R < 2·Den: Q is the first column scanned (d·s rounded, halves upwards) and Centre the
// first column whose centre lies within the slope (the ceiling of d·s). An end slope keeps
// 1/2 - d·s: -Q is the last column scanned (halves downwards) and Centre the last column within
// the slope (the floor of d·s).
struct Edge {
  int64_t Q = 0;
  int64_t R = 0;
  int64_t Den = 1;
  int64_t Step = 0;  // change of the kept value's numerator from one row to the next

  static Edge Start(int64_t depth, sscSlope s) {
    return divide(2 * depth * s.Num + s.Den, s.Den, 2 * int64_t{s.Num});
  }
  static Edge End(int64_t depth, sscSlope s) {
    return divide(s.Den - 2 * depth * s.Num, s.Den, -2 * int64_t{s.Num});
  }
  // A slope (2·col - 1) / (2·d) through the near corner of column col, at depth d: the kept
  // values are whole numbers, so no division is needed.
  static Edge StartThrough(int64_t col, sscSlope s) { return {col, 0, s.Den, 2 * int64_t{s.Num}}; }
  static Edge EndThrough(int64_t col, sscSlope s) {
    return {1 - col, 0, s.Den, -2 * int64_t{s.Num}};
  }
  static Edge Start(const sscRow& row) {
    return {row.StartQ, row.StartR, row.Start.Den, 2 * int64_t{row.Start.Num}};
  }
  static Edge End(const sscRow& row) {
    return {row.EndQ, row.EndR, row.End.Den, -2 * int64_t{row.End.Num}};
  }

  int64_t StartScan() const { return Q; }
  int64_t StartCentre() const { return Q + (R > Den); }
  int64_t EndScan() const { return -Q; }
  int64_t EndCentre() const { return -Q - (R > Den); }
  // The same slope one row further. Slopes of plain shadow casting lie within [-1, 1], so one
  // carry is enough and is taken without a branch, whose outcome would follow the slope's
  // fraction and be mispredicted; the steeper slopes of the gap rule take loops.
  template <bool Plain>
  Edge Next() const {
    const int64_t den2 = 2 * Den;
    Edge e = *this;
    e.R += Step;
    if constexpr (Plain) {
      const int64_t up = e.R >= den2;
      const int64_t down = e.R < 0;
      e.R += (down - up) * den2;
      e.Q += up - down;
    } else {
      while (e.R >= den2) {
        e.R -= den2;
        ++e.Q;
      }
      while (e.R < 0) {
        e.R += den2;
        --e.Q;
      }
    }
    return e;
  }

 private:
  static Edge divide(int64_t a, int64_t den, int64_t step) {
    const int64_t q = FloorDiv(a, 2 * den);
    return {q, a - q * 2 * den, den, step};
  }
};

}  // namespace ssc

template <std::predicate<Point> Passable>
std::span<const Point> FOV::SSCVisionMap(Point src, int maxDepth, Passable&& passable, bool diags) {
  if (!src.In(in.Rg)) return {};
  startShadowCasting(src, maxDepth);
  for (int quadrant = 0; quadrant < 4; ++quadrant) {
    const sscQuadrant q = shadowQuadrant(quadrant, src, maxDepth);
    if (q.Limit <= 0) continue;
    // Rows of the north and south quadrants run along x, those of east and west along y.
    const bool alongX = q.ColStep.X != 0;
    if (diags) {
      alongX ? scanQuadrant<true, true>(q, passable) : scanQuadrant<true, false>(q, passable);
    } else {
      alongX ? scanQuadrant<false, true>(q, passable) : scanQuadrant<false, false>(q, passable);
    }
  }
  return visibles();
}

template <bool Diags, bool AlongX, class Passable>
void FOV::scanQuadrant(const sscQuadrant& quadrant, Passable& caller) {
  const sscQuadrant q = quadrant;
  // A small plain predicate is copied so that what it captures stays in registers.
  constexpr bool copied = std::is_trivially_copyable_v<Passable> && sizeof(Passable) <= 32;
  std::conditional_t<copied, Passable, Passable&> passable = caller;
  auto passAt = [&](int32_t depth, int32_t col) {
    return col >= q.ColMin && col <= q.ColMax && static_cast<bool>(passable(q.At(depth, col)));
  };
  // Without diagonal gaps a cell is seen only next to a passable cell on the way to it.
  auto gapFree = [&](int32_t depth, int32_t col) {
    return (depth <= 1 && col == 0) || (depth > 1 && passAt(depth - 1, col)) ||
           (col >= 0 && passAt(depth, col - 1)) || (col <= 0 && passAt(depth, col + 1));
  };
  auto startSlope = [&](int32_t depth, int32_t col) -> sscSlope {
    if constexpr (!Diags) {
      if (depth < q.Limit && !passAt(depth + 1, col)) return {2 * col - 1, 2 * depth + 3};
      if (depth > 1 && !passAt(depth - 1, col)) return {2 * col + 1, 2 * depth - 2};
    }
    return {2 * col - 1, 2 * depth};
  };
  auto endSlope = [&](int32_t depth, int32_t col) -> sscSlope {
    if constexpr (!Diags) {
      if (depth < q.Limit && !passAt(depth + 1, col - 1)) return {2 * col - 1, 2 * depth + 3};
      if (depth > 1 && !passAt(depth - 1, col - 1)) return {2 * (col - 1) - 1, 2 * depth - 2};
    }
    return {2 * col - 1, 2 * depth};
  };
  // The step to the next column is known at compile time, which spares registers.
  const ptrdiff_t stride = AlongX ? 1 : q.ColStride;
  auto step = [](Point& t) {
    if constexpr (AlongX) {
      ++t.X;
    } else {
      ++t.Y;
    }
  };

  // Local cursors keep the output out of memory the predicate might alias.
  sscMark* const marks = in.ShadowCasting.data();
  Point* const out = in.Visibles.data();
  size_t count = in.visibleCount;
  auto revealOnce = [&](Point t, ptrdiff_t i) {
    if (marks[i] == sscMark::seen) return;
    marks[i] = sscMark::seen;
    out[count++] = t;
  };
  // Reveals the columns from..to of the row at depth, given the cell t0 at column col0 and its
  // index i0. With diagonal gaps open, rows of one depth never overlap within a quadrant, so only
  // the diagonals, shared by two quadrants, can come twice.
  auto revealColumns = [&](int32_t depth, Point t0, ptrdiff_t i0, int32_t col0, int64_t from,
                           int64_t to) {
    if (from > to) return;
    auto a = static_cast<int32_t>(from);
    const auto b = static_cast<int32_t>(to);
    const int32_t skip = a - col0;
    Point t = AlongX ? t0.Shift(skip, 0) : t0.Shift(0, skip);
    ptrdiff_t i = i0 + skip * stride;
    if (a == -depth) {
      revealOnce(t, i);
      if (a == b) return;
      ++a;
      step(t);
      i += stride;
    }
    const int32_t inner = b == depth ? b - 1 : b;
    for (int32_t c = a; c <= inner; ++c) {
      marks[i] = sscMark::seen;
      out[count++] = t;
      step(t);
      i += stride;
    }
    if (b == depth) revealOnce(t, i);
  };

  std::vector<sscRow>& rows = in.tiles;
  rows.clear();
  {
    const sscSlope left{-1, 1};
    const sscSlope right{1, 1};
    const ssc::Edge start = ssc::Edge::Start(1, left);
    const ssc::Edge end = ssc::Edge::End(1, right);
    rows.push_back({1, left, right, start.Q, start.R, end.Q, end.R});
  }
  while (!rows.empty()) {
    sscRow row = rows.back();
    rows.pop_back();
    ssc::Edge startEdge = ssc::Edge::Start(row);
    ssc::Edge endEdge = ssc::Edge::End(row);
    // The row, then the rows below it with the same slopes: the last row pushed is the next one
    // taken, so it is scanned at once instead.
    for (;; ++row.Depth, startEdge = startEdge.Next<Diags>(), endEdge = endEdge.Next<Diags>()) {
      const int32_t depth = row.Depth;
      const auto first = static_cast<int32_t>(std::max<int64_t>(startEdge.StartScan(), q.ColMin));
      const auto last = static_cast<int32_t>(std::min<int64_t>(endEdge.EndScan(), q.ColMax));
      if (first > last) break;
      // A cell is symmetric when its column lies within the row's current slopes.
      int64_t symFirst = startEdge.StartCentre();
      const int64_t symLast = endEdge.EndCentre();
      // Where a floor cell follows a wall the start slope moves to it; where a wall follows a
      // floor cell the part of the row before it goes on in a row of its own, one deeper.
      auto wallToFloor = [&](int32_t col) {
        row.Start = startSlope(depth, col);
        startEdge =
            Diags ? ssc::Edge::StartThrough(col, row.Start) : ssc::Edge::Start(depth, row.Start);
        symFirst = startEdge.StartCentre();
      };
      auto floorToWall = [&](int32_t col) {
        if (depth >= q.Limit) return;
        const sscSlope end = endSlope(depth, col);
        const ssc::Edge start = startEdge.Next<Diags>();
        const ssc::Edge below =
            Diags ? ssc::Edge::EndThrough(col, end).Next<Diags>() : ssc::Edge::End(depth + 1, end);
        rows.push_back({depth + 1, row.Start, end, start.Q, start.R, below.Q, below.R});
      };
      Point t = q.At(depth, first);
      bool pass = passable(t);
      bool prevPassable = pass;
      if constexpr (Diags) {
        // Runs of equal passability. Walls are revealed as they are met; a run of floor is
        // first measured by a tight loop over the predicate, then revealed where symmetric. The
        // slopes change only where runs meet.
        int32_t col = first;
        ptrdiff_t i = q.Index(depth, first);
        bool onFloor = pass;
        int32_t from = first;  // the first floor cell of the run not judged yet
        for (;;) {
          if (onFloor) {
            const int32_t runStart = col;
            const Point runT = t;
            const ptrdiff_t runI = i;
            do {
              ++col;
              if (col > last) break;
              step(t);
              i += stride;
            } while (passable(t));
            revealColumns(depth, runT, runI, runStart, std::max<int64_t>(from, symFirst),
                          std::min<int64_t>(col - 1, symLast));
            if (col > last) {
              prevPassable = true;
              break;
            }
            floorToWall(col);
          } else {
            do {
              if (col == depth || col == -depth) {
                revealOnce(t, i);
              } else {
                marks[i] = sscMark::seen;
                out[count++] = t;
              }
              ++col;
              if (col > last) break;
              step(t);
              i += stride;
            } while (!passable(t));
            if (col > last) {
              prevPassable = false;
              break;
            }
            // The floor cell after the walls is judged by the slopes before it moves the start.
            if (col >= symFirst && col <= symLast) revealOnce(t, i);
            wallToFloor(col);
            from = col + 1;
          }
          onFloor = !onFloor;
        }
      } else {
        auto seenByRule = [&](int32_t col, bool cellPassable) {
          return (!cellPassable || (col >= symFirst && col <= symLast)) && gapFree(depth, col);
        };
        ptrdiff_t i = q.Index(depth, first);
        if (seenByRule(first, pass)) revealOnce(t, i);
        for (int32_t col = first + 1; col <= last; ++col) {
          step(t);
          i += stride;
          pass = passable(t);
          if (seenByRule(col, pass)) revealOnce(t, i);
          if (pass != prevPassable) {
            pass ? wallToFloor(col) : floorToWall(col);
            prevPassable = pass;
          }
        }
      }
      if (!prevPassable || depth >= q.Limit) break;
    }
  }
  in.visibleCount = count;
}

}  // namespace tessera::rl
