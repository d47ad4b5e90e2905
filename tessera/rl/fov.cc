#include "tessera/rl/fov.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "tessera/encoding.h"

namespace tessera::rl {

namespace {

// Sides are widened before subtracting and multiplying: 50000 by 50000 cells do not fit in 32
// bits. Without the Empty test, an inverted range could multiply two negative sides into a
// positive area.
int64_t area(const Range& rg) {
  if (rg.Empty()) return 0;
  return (int64_t{rg.Max.X} - rg.Min.X) * (int64_t{rg.Max.Y} - rg.Min.Y);
}

// Whether every cell of inner lies in outer; an empty window lies in any.
bool contains(const Range& outer, const Range& inner) {
  return inner.Empty() || (outer.Min.X <= inner.Min.X && outer.Min.Y <= inner.Min.Y &&
                           inner.Max.X <= outer.Max.X && inner.Max.Y <= outer.Max.Y);
}

// Whether two windows share a cell.
bool overlap(const Range& a, const Range& b) {
  return a.Min.X < b.Max.X && b.Min.X < a.Max.X && a.Min.Y < b.Max.Y && b.Min.Y < a.Max.Y;
}

}  // namespace

void to_json(json& j, const LightNode& n) { j = json{{"P", n.P}, {"Cost", n.Cost}}; }
void from_json(const json& j, LightNode& n) {
  if (!j.is_object()) throw json::type_error::create(302, "light node is not a record", &j);
  ReadField(j, "P", n.P);
  ReadField(j, "Cost", n.Cost);
}

FOV NewFOV(const Range& rg) {
  FOV fov;
  fov.in.Rg = rg;
  fov.in.Capacity = area(rg);
  return fov;
}

void FOV::SetRange(const Range& rg) {
  if (area(rg) > in.Capacity) {
    *this = NewFOV(rg);
    return;
  }
  in.Rg = rg;
  in.costsKnown = false;
  in.marksKnown = false;
}

Range FOV::around(Point src, int64_t radius) const {
  const auto clamp = [&](int64_t v, int32_t lo, int32_t hi) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, lo, hi));
  };
  const Range& rg = in.Rg;
  return {{clamp(src.X - radius, rg.Min.X, rg.Max.X), clamp(src.Y - radius, rg.Min.Y, rg.Max.Y)},
          {clamp(src.X + radius + 1, rg.Min.X, rg.Max.X),
           clamp(src.Y + radius + 1, rg.Min.Y, rg.Max.Y)}};
}

namespace {

// Sets the cells of window (a part of rg) in a row-major buffer over rg to v.
template <class T>
void fillWindow(std::vector<T>& cells, const Range& rg, const Range& window, T v) {
  const ptrdiff_t w = rg.Max.X - rg.Min.X;
  for (int32_t y = window.Min.Y; y < window.Max.Y; ++y) {
    const auto row = cells.begin() + (y - rg.Min.Y) * w;
    std::fill(row + (window.Min.X - rg.Min.X), row + (window.Max.X - rg.Min.X), v);
  }
}

}  // namespace

template <class Run>
void FOV::forEachRun(Run&& run) {
  const std::vector<Range>& windows = in.costsWritten;
  std::vector<Range>& active = in.activeWindows;
  active.clear();
  size_t next = 0;
  int32_t y = 0;
  while (next < windows.size() || !active.empty()) {
    if (active.empty()) y = windows[next].Min.Y;
    for (; next < windows.size() && windows[next].Min.Y <= y; ++next) {
      const Range& w = windows[next];
      if (w.Empty()) continue;
      const auto at =
          std::ranges::upper_bound(active, w.Min.X, {}, [](const Range& r) { return r.Min.X; });
      active.insert(at, w);
    }
    if (active.empty()) continue;
    // The active windows in order of their left edges: overlapping or touching ones make one run.
    std::vector<std::pair<int32_t, int32_t>>& runs = in.activeRuns;
    runs.clear();
    int32_t x0 = active.front().Min.X;
    int32_t x1 = active.front().Max.X;
    for (const Range& w : active) {
      if (w.Min.X > x1) {
        runs.emplace_back(x0, x1);
        x0 = w.Min.X;
      }
      x1 = std::max(x1, w.Max.X);
    }
    runs.emplace_back(x0, x1);
    // The runs stay until a window starts or ends.
    int32_t until = next < windows.size() ? windows[next].Min.Y : INT32_MAX;
    for (const Range& w : active) until = std::min(until, w.Max.Y);
    for (; y < until; ++y) {
      for (const auto& [from, to] : runs) run(y, from, to);
    }
    std::erase_if(active, [y](const Range& w) { return w.Max.Y <= y; });
  }
}

void FOV::coverWindows(std::vector<Range>& windows) {
  if (windows.size() < 2) return;
  std::ranges::sort(windows, {}, [](const Range& r) { return r.Min.Y; });
  Range bounds = windows.front();
  int64_t covered = 0;
  for (const Range& w : windows) {
    bounds = {{std::min(bounds.Min.X, w.Min.X), std::min(bounds.Min.Y, w.Min.Y)},
              {std::max(bounds.Max.X, w.Max.X), std::max(bounds.Max.Y, w.Max.Y)}};
    covered += area(w);
  }
  if (2 * covered < area(bounds)) return;
  windows.clear();
  windows.push_back(bounds);
}

void FOV::fillWritten(costEntry v) {
  // Where windows overlap their cells are set more than once, which costs less than sweeping.
  for (const Range& window : in.costsWritten) fillWindow(in.Costs, in.Rg, window, v);
}

bool FOV::fillForSpread() {
  // Pairs of windows are compared only while they are few; the map then covers little of the
  // range, where the fill costs most.
  constexpr size_t maxCompared = 64;
  const std::vector<Range>& own = in.sourceWindows;
  std::vector<uint8_t>& apart = in.apart;
  bool any = false;
  if (in.nextWritten.size() > 1 && own.size() <= maxCompared) {
    for (size_t i = 0; i < own.size(); ++i) {
      for (size_t j = 0; j < i && apart[i] != 0; ++j) apart[i] = !overlap(own[i], own[j]);
      any = any || apart[i] != 0;
    }
  }
  if (!any) {
    fillWritten(costEntry{-1});
    return false;
  }
  for (size_t i = 0; i < own.size(); ++i) {
    if (apart[i] == 0) fillWindow(in.Costs, in.Rg, own[i], costEntry{-1});
  }
  return true;
}

void FOV::prepareCosts(std::span<const Range> next) {
  const auto n = static_cast<size_t>(in.Capacity);
  if (in.costsKnown && in.Costs.size() >= n) {
    // Light sources that stay where they were have the same windows, or windows that the one
    // bounding the next ones holds; comparing each with its place in next or with that one
    // keeps the test linear.
    const std::vector<Range>& last = in.costsWritten;
    for (size_t i = 0; i < last.size(); ++i) {
      const Range& w = last[i];
      const bool kept = (i < next.size() && contains(next[i], w)) ||
                        (next.size() == 1 && contains(next.front(), w));
      if (!kept) fillWindow(in.Costs, in.Rg, w, costEntry{});
    }
  } else {
    if (in.Costs.size() < n) in.Costs.resize(n);
    std::fill(in.Costs.begin(), in.Costs.end(), costEntry{});
    in.costsKnown = true;
  }
  in.costsWritten.assign(next.begin(), next.end());
  // Sized once to hold every cell and the spare slot an append may write past the last one.
  if (in.Lighted.size() < n + 1) in.Lighted.resize(n + 1);
  in.lightedCount = 0;
}

// Finds the cheaper of at most two neighbours of p that lie one step nearer to src. With src (0,0)
// and p (5,2) they are the diagonal (4,1) and the straight (4,2); on an axis or an exact diagonal
// there is only one. Unlit neighbours do not count, and Ok stays false if none is lit. Value is in
// stored form, cost + 1. Both points must be in the range, which keeps the parents inside it, and
// p must differ from src.
FOV::parentCost FOV::costThroughParents(const Lighter& lt, Point src, Point p) const {
  const int64_t dx = int64_t{src.X} - p.X;
  const int64_t dy = int64_t{src.Y} - p.Y;
  const Point first{p.X + rings::Sign(dx), p.Y + rings::Sign(dy)};
  parentCost best;
  if (const int v = Value(in.Costs[static_cast<size_t>(index(first))]); v > 0) {
    best = {first, rings::AddCost(v, lt.Cost(src, first, p)), true};
  }
  if (dx == 0 || dy == 0 || std::abs(dx) == std::abs(dy)) return best;
  const Point second = std::abs(dy) < std::abs(dx) ? Point{p.X + rings::Sign(dx), p.Y}
                                                   : Point{p.X, p.Y + rings::Sign(dy)};
  if (const int v = Value(in.Costs[static_cast<size_t>(index(second))]); v > 0) {
    const int value = rings::AddCost(v, lt.Cost(src, second, p));
    // On a tie the diagonal (first) parent keeps the ray.
    if (!best.Ok || value < best.Value) best = {second, value, true};
  }
  return best;
}

bool FOV::startVision(Point src) {
  in.lightedCount = 0;
  if (!src.In(in.Rg)) return false;
  prepareCosts();
  in.Src = src;
  in.Costs[static_cast<size_t>(index(src))] = costEntry{1};
  in.Lighted[0] = {src, 0};
  in.lightedCount = 1;
  return true;
}

void FOV::collectLighted() {
  const ptrdiff_t w = in.Rg.Max.X - in.Rg.Min.X;
  costEntry* const costs = in.Costs.data();
  LightNode* out = in.Lighted.data();
  LightNode* const begin = out;
  // The windows hold costs, -1 where unreached, and go back to the stored form (cost + 1) once
  // read. Lit and unlit cells alternate unpredictably at the edges of the light: there every
  // cell is written and only lit ones kept. Within the light and away from it, four cells at a
  // time share one test.
  auto one = [&](int32_t x, int32_t y, int k) {
    *out = {{x, y}, k};
    out += k >= 0;
  };
  forEachRun([&](int32_t y, int32_t x0, int32_t x1) {
    costEntry* c = costs + (y - in.Rg.Min.Y) * w + (x0 - in.Rg.Min.X);
    int32_t x = x0;
    for (; x + 4 <= x1; x += 4, c += 4) {
      const int k0 = Value(c[0]), k1 = Value(c[1]), k2 = Value(c[2]), k3 = Value(c[3]);
      if ((k0 & k1 & k2 & k3) == -1) {
        std::fill_n(c, 4, costEntry{0});
        continue;
      }
      if ((k0 | k1 | k2 | k3) >= 0) {
        lightnodes::PutFour(out, x, y, c);
        out += 4;
        for (int i = 0; i < 4; ++i) c[i] = costEntry{Value(c[i]) + 1};
        continue;
      }
      c[0] = costEntry{k0 + 1};
      c[1] = costEntry{k1 + 1};
      c[2] = costEntry{k2 + 1};
      c[3] = costEntry{k3 + 1};
      one(x, y, k0);
      one(x + 1, y, k1);
      one(x + 2, y, k2);
      one(x + 3, y, k3);
    }
    for (; x < x1; ++x, ++c) {
      const int k = Value(*c);
      *c = costEntry{k + 1};
      one(x, y, k);
    }
  });
  in.lightedCount = static_cast<size_t>(out - begin);
}

std::pair<int, bool> FOV::At(Point p) const {
  if (!p.In(in.Rg) || in.Costs.empty()) return {0, false};
  const int v = Value(in.Costs[static_cast<size_t>(index(p))]);
  if (v <= 0) return {0, false};
  return {v - 1, true};
}

// The parent is worked out anew, not stored, so lt must give the same costs as when the map was
// lit.
std::pair<LightNode, bool> FOV::From(const Lighter& lt, Point to) const {
  // A source outside the range (after SetRange) would lead the parents out of it.
  if (to == in.Src || !in.Src.In(in.Rg) || !At(to).second) return {{}, false};
  const parentCost r = costThroughParents(lt, in.Src, to);
  if (!r.Ok) return {{}, false};
  return {{r.Parent, Value(in.Costs[static_cast<size_t>(index(r.Parent))]) - 1}, true};
}

// Walks from `to` back to the source and reverses the path. Each parent is one step nearer, so the
// loop ends after max(|dx|, |dy|) steps: a ray from (0,0) to (5,2) has six nodes, both ends
// included. The result points into RayCache and holds only until the next call that changes it.
std::span<const LightNode> FOV::Ray(const Lighter& lt, Point to) {
  if (!At(to).second || !in.Src.In(in.Rg)) return {};
  in.RayCache.clear();
  while (to != in.Src) {
    const parentCost r = costThroughParents(lt, in.Src, to);
    if (!r.Ok) {
      // Only a light map of several sources leaves cells without a way back to the last one.
      in.RayCache.clear();
      return {};
    }
    in.RayCache.push_back({to, r.Value - 1});
    to = r.Parent;
  }
  in.RayCache.push_back({in.Src, 0});
  std::reverse(in.RayCache.begin(), in.RayCache.end());
  return in.RayCache;
}

void FOV::startShadowCasting(Point src, int maxDepth) {
  const auto n = static_cast<size_t>(in.Capacity);
  if (in.ShadowCasting.size() < n) {
    in.ShadowCasting.assign(n, sscMark::hidden);
  } else if (in.marksKnown) {
    fillWindow(in.ShadowCasting, in.Rg, in.marksWritten, sscMark::hidden);
  } else {
    std::fill(in.ShadowCasting.begin(), in.ShadowCasting.end(), sscMark::hidden);
  }
  in.marksKnown = true;
  in.marksWritten = around(src, std::max(maxDepth, 0));
  // Sized once to hold every cell and the spare slot a reveal may write past the last one.
  if (in.Visibles.size() < n + 1) in.Visibles.resize(n + 1);
  const ptrdiff_t i = index(src);
  in.ShadowCasting[static_cast<size_t>(i)] = sscMark::seen;
  in.Visibles[0] = src;
  in.visibleCount = 1;
}

// Describes one quadrant as depth away from the source and columns across it, both relative to
// src; the strides are the same steps as buffer offsets. In an 80x24 range at the origin with src
// (10,5), north has 5 rows up to the edge, a depth stride of -80 and columns -10..69. East has 69
// columns up to the edge, a depth stride of 1 and columns -5..18.
sscQuadrant FOV::shadowQuadrant(int quadrant, Point src, int maxDepth) const {
  const Range& rg = in.Rg;
  const ptrdiff_t w = rg.Max.X - rg.Min.X;
  sscQuadrant q;
  q.Src = src;
  q.SrcIndex = index(src);
  int64_t edge = 0;
  switch (quadrant) {
    case 0:  // north
      q.DepthStep = {0, -1};
      q.ColStep = {1, 0};
      q.DepthStride = -w;
      q.ColStride = 1;
      edge = int64_t{src.Y} - rg.Min.Y;
      break;
    case 1:  // east
      q.DepthStep = {1, 0};
      q.ColStep = {0, 1};
      q.DepthStride = 1;
      q.ColStride = w;
      edge = int64_t{rg.Max.X} - 1 - src.X;
      break;
    case 2:  // south
      q.DepthStep = {0, 1};
      q.ColStep = {1, 0};
      q.DepthStride = w;
      q.ColStride = 1;
      edge = int64_t{rg.Max.Y} - 1 - src.Y;
      break;
    default:  // west
      q.DepthStep = {-1, 0};
      q.ColStep = {0, 1};
      q.DepthStride = -1;
      q.ColStride = w;
      edge = int64_t{src.X} - rg.Min.X;
      break;
  }
  // Capping the depth at the edge keeps a scan inside the buffer; with maxDepth 8 the example's
  // north quadrant stops at 5.
  q.Limit = static_cast<int32_t>(std::min<int64_t>(maxDepth, edge));
  if (q.ColStep.X != 0) {
    q.ColMin = rg.Min.X - src.X;
    q.ColMax = rg.Max.X - 1 - src.X;
  } else {
    q.ColMin = rg.Min.Y - src.Y;
    q.ColMax = rg.Max.Y - 1 - src.Y;
  }
  return q;
}

bool FOV::Visible(Point p) const {
  if (!p.In(in.Rg) || in.ShadowCasting.empty()) return false;
  return in.ShadowCasting[static_cast<size_t>(index(p))] == sscMark::seen;
}

namespace {

// Encode and Decode share these names; changing one makes Decode miss that field in records
// already stored.
constexpr const char* costsKey = "Costs";
constexpr const char* shadowKey = "ShadowCasting";
constexpr const char* lightedKey = "Lighted";
constexpr const char* visiblesKey = "Visibles";
constexpr const char* rayKey = "RayCache";
constexpr const char* rangeKey = "Rg";
constexpr const char* srcKey = "Src";
constexpr const char* capacityKey = "Capacity";

// A buffer is either not allocated yet or sized to the capacity.
bool sizedForCapacity(size_t size, int64_t capacity) {
  return size == 0 || static_cast<uint64_t>(size) == static_cast<uint64_t>(capacity);
}

}  // namespace

std::vector<uint8_t> FOV::Encode() const {
  json j;
  std::vector<int> costs(in.Costs.size());
  std::ranges::transform(in.Costs, costs.begin(), Value);
  j[costsKey] = costs;
  std::vector<bool> shadow(in.ShadowCasting.size());
  for (size_t i = 0; i < shadow.size(); ++i) shadow[i] = in.ShadowCasting[i] == sscMark::seen;
  j[shadowKey] = shadow;
  j[lightedKey] = lighted();
  j[visiblesKey] = visibles();
  j[rayKey] = in.RayCache;
  j[rangeKey] = in.Rg;
  j[srcKey] = in.Src;
  j[capacityKey] = in.Capacity;
  return json::to_cbor(j);
}

Error FOV::Decode(std::span<const uint8_t> bytes) {
  json j;
  if (Error err = ParseCBOR(bytes, j)) return err;
  if (!j.is_object()) return Error("fov: record expected");
  innerFOV next;
  std::vector<int> costs;
  std::vector<bool> shadow;
  try {
    // Each cost is read strictly: a float (a NaN too) must not be converted.
    if (const auto it = j.find(costsKey); it != j.end()) {
      if (!it->is_array()) throw json::type_error::create(302, "costs are not a list", &*it);
      costs.reserve(it->size());
      for (const json& v : *it) costs.push_back(ReadInt<int>(v));
    }
    ReadField(j, shadowKey, shadow);
    ReadField(j, lightedKey, next.Lighted);
    next.lightedCount = next.Lighted.size();
    ReadField(j, visiblesKey, next.Visibles);
    next.visibleCount = next.Visibles.size();
    ReadField(j, rayKey, next.RayCache);
    ReadField(j, rangeKey, next.Rg);
    ReadField(j, srcKey, next.Src);
    ReadField(j, capacityKey, next.Capacity);
  } catch (const json::exception& e) {
    return Error(std::string("fov: ") + e.what());
  }
  if (next.Capacity < 0) return Error("fov: negative capacity");
  if (area(next.Rg) > next.Capacity) return Error("fov: range larger than capacity");
  if (!sizedForCapacity(costs.size(), next.Capacity) ||
      !sizedForCapacity(shadow.size(), next.Capacity)) {
    return Error("fov: buffer size does not match capacity");
  }
  next.Costs.resize(costs.size());
  std::ranges::transform(costs, next.Costs.begin(), [](int v) { return costEntry{v}; });
  next.ShadowCasting.resize(shadow.size());
  for (size_t i = 0; i < shadow.size(); ++i) {
    next.ShadowCasting[i] = shadow[i] ? sscMark::seen : sscMark::hidden;
  }
  in = std::move(next);
  return {};
}

// The node lists are compared only up to their counts, so spare slots and leftovers of earlier
// runs make no difference. The cost and shadow buffers are compared whole, so one not yet
// allocated differs from one that is allocated but blank.
bool operator==(const FOV& a, const FOV& b) {
  return a.in.Costs == b.in.Costs && a.in.ShadowCasting == b.in.ShadowCasting &&
         std::ranges::equal(a.lighted(), b.lighted()) &&
         std::ranges::equal(a.visibles(), b.visibles()) && a.in.RayCache == b.in.RayCache &&
         a.in.Rg == b.in.Rg && a.in.Src == b.in.Src && a.in.Capacity == b.in.Capacity;
}

}  // namespace tessera::rl
