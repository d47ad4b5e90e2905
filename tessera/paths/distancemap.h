// DistanceMap: the least cost of reaching every cell from the nearest of one or more sources over
// a caller's integer step costs, and paths by descending those costs, for callers that read
// distances and not the order in which cells were settled (PathRange::DijkstraMap keeps that
// order). ComputeOnFloor serves the common case of unit steps between floor cells without a
// pather: each cell's floor test is asked at most once, and the breadth-first pass steps by fixed
// offsets over a copy of the area bordered by a ring of sentinel cells, without bounds checks.
// With a pather, while every step costs the same, costs are settled breadth first; otherwise with
// Dial's bucket queue: one bucket per cost modulo a power of two
// larger than the steps met so far, so that a step costs a push and a pop without a heap. A
// step dearer than the buckets waits in a binary heap until its cost comes up, and the buckets
// grow for the next ones (up to a bound, beyond which dear steps always take the heap). Buffers are
// sized to the area on first use and reused: once warm, a computation allocates nothing.
#pragma once

#include <algorithm>
#include <array>
#include <climits>
#include <concepts>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "tessera/error.h"
#include "tessera/grid.h"
#include "tessera/paths/dijkstra.h"
#include "tessera/paths/pathrange.h"

namespace tessera::paths {

class DistanceMap {
 public:
  // An empty area; see NewDistanceMap.
  DistanceMap() = default;

  tessera::Range Range() const { return rg; }

  // Computes the least cost from the sources (those outside the area are ignored) to every cell
  // whose cost is at most maxCost, over the pather's neighbours and step costs. Costs must not be
  // negative. The pather is a template parameter so that a final class is called directly.
  template <std::derived_from<Dijkstra> D>
  void Compute(D& dij, std::span<const Point> sources, int maxCost);

  // The distances of unit steps from each cell to those of the four orthogonal (with diagonals:
  // the eight) positions around it for which floor(Point) holds; the same as Compute with such a
  // pather, whose PathFrom then descends them. Sources need not be floor.
  template <class Floor>
  void ComputeOnFloor(Floor&& floor, bool diagonals, std::span<const Point> sources, int maxCost);

  // The cost of p in the last computation, or maxCost + 1 when p was not reached (also outside
  // the area).
  int At(Point p) const {
    int i;
    return area.slot(p, i) ? dist[static_cast<size_t>(i)] : unreachable;
  }
  bool Reached(Point p) const { return At(p) != unreachable; }

  // A cheapest path from p to its nearest source, both included, p first: each step goes to the
  // neighbour q (of dij's Neighbors of the current cell) on a cheapest way, that is with
  // At(q) + Cost(q, current) equal to At(current); among those the one of least cost, and among
  // equals the first the pather lists. Empty when p was not reached. Valid until the next call.
  template <std::derived_from<Dijkstra> D>
  std::span<const Point> PathFrom(D& dij, Point p);

 private:
  friend DistanceMap NewDistanceMap(tessera::Range rg);

  // The area's cells are stored row by row in the middle of a ring of border slots, so that a
  // step of one cell from a cell of the area lands in the array.
  struct borderedArea {
    Point Min;
    uint32_t W = 0;
    uint32_t H = 0;
    int Stride = 0;  // W + 2

    // Whether p lies in the area, and if so its slot in i.
    bool slot(Point p, int& i) const {
      const uint32_t dx = static_cast<uint32_t>(p.X) - static_cast<uint32_t>(Min.X);
      const uint32_t dy = static_cast<uint32_t>(p.Y) - static_cast<uint32_t>(Min.Y);
      i = static_cast<int>((dy + 1) * static_cast<uint32_t>(Stride) + dx + 1);
      return (dx < W) & (dy < H);
    }
  };
  // Floor tests asked so far, per slot.
  enum floorState : uint8_t { floorUnknown, floorYes, floorNo };

  // Bucket counts are powers of two; a step that costs as much as this many is settled by the
  // heap instead, which keeps the buckets' memory bounded whatever the costs.
  static constexpr int maxBuckets = 1 << 12;

  void start(int maxCost);
  // Queues the sources at cost 0 and returns their number.
  int queueSources(std::span<const Point> sources);
  template <int N, class Floor>
  void settleFloor(Floor& floor, int tail, const std::array<int, N>& steps);
  // Breadth-first while every step costs the same, as for most callers: each cell is queued once,
  // when first reached. A step of another cost hands the queue over to the buckets.
  template <class D>
  void settleUniform(D& dij, int tail);
  // Moves the queued cells fifo[head, tail) to buckets that hold steps up to maxStep.
  void toBuckets(int head, int tail, int maxStep);
  // Settles the queued cells from the cost from on.
  template <class D>
  void settle(D& dij, int from);
  // Between two costs: makes room for steps costing up to cost (within maxBuckets), moving the
  // queued cells to their new buckets and leaving their stale entries behind.
  void growBuckets(int cost);
  [[noreturn]] static void negativeCost(Point from, Point to, int cost);

  tessera::Range rg;
  borderedArea area;
  std::vector<int> dist;           // per slot: its cost, unreachable, or INT_MIN on the border
  std::vector<floorState> floors;  // per slot, for ComputeOnFloor; floorNo on the border
  std::vector<Point> cells;        // the position of each slot
  std::vector<std::vector<int>> buckets;  // cell indices by cost modulo their number
  std::vector<int64_t> heap;              // cost << 32 | index, of steps too dear for the buckets
  std::vector<int> fifo;    // the breadth-first queue: one slot per cell and one to spare
  std::vector<int> moving;  // the queued cells while the buckets grow
  std::vector<Point> path;
  int unreachable = 1;
  int queued = 0;  // entries in the buckets, current ones and stale ones
};

// A distance map over rg; nothing is allocated until the first computation.
DistanceMap NewDistanceMap(tessera::Range rg);

template <std::derived_from<Dijkstra> D>
void DistanceMap::Compute(D& dij, std::span<const Point> sources, int maxCost) {
  start(maxCost);
  if (maxCost < 0) return;
  settleUniform(dij, queueSources(sources));
}

template <class Floor>
void DistanceMap::ComputeOnFloor(Floor&& floor, bool diagonals, std::span<const Point> sources,
                                 int maxCost) {
  start(maxCost);
  std::fill(floors.begin(), floors.end(), floorUnknown);
  const int s = area.Stride;
  const int rows = static_cast<int>(area.H) + 2;
  std::fill_n(floors.begin(), s, floorNo);
  std::fill_n(floors.end() - s, s, floorNo);
  for (int y = 1; y < rows - 1; ++y) {
    floors[static_cast<size_t>(y * s)] = floorNo;
    floors[static_cast<size_t>(y * s + s - 1)] = floorNo;
  }
  if (maxCost < 0) return;
  const int tail = queueSources(sources);
  if (diagonals) {
    settleFloor<8>(floor, tail, {-s - 1, -s, -s + 1, -1, 1, s - 1, s, s + 1});
  } else {
    settleFloor<4>(floor, tail, {-1, -s, 1, s});
  }
}

template <int N, class Floor>
void DistanceMap::settleFloor(Floor& floor, int tail, const std::array<int, N>& steps) {
  int* const d = dist.data();
  floorState* const f = floors.data();
  int* const queue = fifo.data();
  const Point* const pos = cells.data();
  for (int head = 0; head < tail; ++head) {
    const int ci = queue[head];
    // Reached cells cost less than unreachable (at most INT_MAX), so this does not overflow.
    const int c = d[ci] + 1;
    for (const int step : steps) {
      const int qi = ci + step;
      // Unreached cells hold maxCost + 1 and the border INT_MIN: one comparison skips reached
      // cells, the border and steps beyond the limit.
      if (c >= d[qi]) continue;
      if (f[qi] == floorUnknown) f[qi] = floor(pos[qi]) ? floorYes : floorNo;
      if (f[qi] != floorYes) continue;
      d[qi] = c;
      queue[tail++] = qi;
    }
  }
}

template <class D>
void DistanceMap::settleUniform(D& dij, int tail) {
  const borderedArea a = area;
  int* const d = dist.data();
  int* const queue = fifo.data();
  const Point* const pos = cells.data();
  int uniform = -1;  // the cost of every step so far
  for (int head = 0; head < tail; ++head) {
    const int ci = queue[head];
    const int cost = d[ci];
    const Point cp = pos[ci];
    const std::span<const Point> around = dij.Neighbors(cp);
    // Four neighbours, the usual count, are read by a loop of a fixed count: a loop over a count
    // that follows the map ends where the branch predictor cannot tell. A step of another cost
    // leaves the cell to the loop below, which reads the neighbours read here again harmlessly.
    if (around.size() == 4 && uniform >= 0) {
      bool same = true;
      const int64_t c = int64_t{cost} + uniform;
      for (Point q : std::span<const Point, 4>(around.data(), 4)) {
        int qi;
        if (!a.slot(q, qi)) continue;
        if (dij.Cost(cp, q) != uniform) {
          same = false;
          break;
        }
        if (c >= d[qi]) continue;
        d[qi] = static_cast<int>(c);
        queue[tail++] = qi;
      }
      if (same) continue;
    }
    for (Point q : around) {
      int qi;
      if (!a.slot(q, qi)) continue;
      const int step = dij.Cost(cp, q);
      if (step != uniform) {
        if (uniform >= 0 || step < 0) {
          // The cell being read is queued again with the rest: settling it twice is harmless.
          toBuckets(head, tail, std::max(uniform, step));
          return settle(dij, cost);
        }
        uniform = step;
      }
      // Unreached cells hold maxCost + 1, so one comparison also keeps to the limit.
      const int64_t c = int64_t{cost} + step;
      if (c >= d[qi]) continue;
      d[qi] = static_cast<int>(c);
      queue[tail++] = qi;
    }
  }
}

template <class D>
void DistanceMap::settle(D& dij, int from) {
  const borderedArea a = area;
  int* const d = dist.data();
  const Point* const pos = cells.data();
  int wanted = 0;  // the dearest step that went to the heap
  for (int cost = from;; ++cost) {
    if (queued == 0) {
      if (heap.empty()) return;
      cost = static_cast<int>(heap.front() >> 32);
    }
    const size_t mask = buckets.size() - 1;
    std::vector<int>& bucket = buckets[static_cast<size_t>(cost) & mask];
    while (!heap.empty() && static_cast<int>(heap.front() >> 32) == cost) {
      std::pop_heap(heap.begin(), heap.end(), std::greater<>());
      const int ci = static_cast<int>(heap.back() & 0xffffffff);
      heap.pop_back();
      if (d[ci] != cost) continue;
      bucket.push_back(ci);
      ++queued;
    }
    // Steps that cost nothing append to the bucket being read, so it is read by index.
    for (size_t k = 0; k < bucket.size(); ++k) {
      const int ci = bucket[k];
      // A cell queued again at a lower cost left a stale entry behind.
      if (d[ci] != cost) continue;
      const Point cp = pos[ci];
      for (Point q : dij.Neighbors(cp)) {
        int qi;
        if (!a.slot(q, qi)) continue;
        const int step = dij.Cost(cp, q);
        const int64_t c = int64_t{cost} + step;
        // Unreached cells hold maxCost + 1, so one comparison also keeps to the limit.
        if (c >= d[qi]) continue;
        if (static_cast<size_t>(step) > mask) {
          if (step < 0) negativeCost(cp, q, step);
          wanted = std::max(wanted, step);
          d[qi] = static_cast<int>(c);
          heap.push_back(c << 32 | qi);
          std::push_heap(heap.begin(), heap.end(), std::greater<>());
          continue;
        }
        d[qi] = static_cast<int>(c);
        buckets[static_cast<size_t>(c) & mask].push_back(qi);
        ++queued;
      }
    }
    queued -= static_cast<int>(bucket.size());
    bucket.clear();
    if (cost == INT_MAX) return;
    if (static_cast<size_t>(wanted) > mask && buckets.size() < maxBuckets) growBuckets(wanted);
  }
}

template <std::derived_from<Dijkstra> D>
std::span<const Point> DistanceMap::PathFrom(D& dij, Point p) {
  path.clear();
  if (!Reached(p)) return path;
  path.push_back(p);
  for (int here = At(p); here > 0;) {
    Point best{};
    int bestCost = here;
    for (Point q : dij.Neighbors(p)) {
      const int qc = At(q);
      if (qc >= bestCost || int64_t{qc} + dij.Cost(q, p) != here) continue;
      best = q;
      bestCost = qc;
    }
    // Without a way back (neighbours that do not lead back here), the path ends where it is.
    if (bestCost == here) break;
    p = best;
    here = bestCost;
    path.push_back(p);
  }
  return path;
}

}  // namespace tessera::paths
