// DistanceMap: the least cost of reaching every cell from the nearest of one or more sources over
// a caller's integer step costs, and paths by descending those costs, for callers that read
// distances and not the order in which cells were settled (PathRange::DijkstraMap keeps that
// order). While every step costs the same, costs are settled breadth first; otherwise with
// Dial's bucket queue: one bucket per cost modulo a power of two
// larger than the steps met so far, so that a step costs a push and a pop without a heap. A
// step dearer than the buckets waits in a binary heap until its cost comes up, and the buckets
// grow for the next ones (up to a bound, beyond which dear steps always take the heap). Buffers are
// sized to the area on first use and reused: once warm, a computation allocates nothing.
#pragma once

#include <algorithm>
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

  // The cost of p in the last computation, or maxCost + 1 when p was not reached (also outside
  // the area).
  int At(Point p) const {
    int i;
    return area.locate(p, i) ? dist[static_cast<size_t>(i)] : unreachable;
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

  // Bucket counts are powers of two; a step that costs as much as this many is settled by the
  // heap instead, which keeps the buckets' memory bounded whatever the costs.
  static constexpr int maxBuckets = 1 << 12;

  void start(int maxCost);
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
  areaBounds area;
  std::vector<int> dist;                  // per cell index: its cost, or unreachable
  std::vector<Point> cells;               // the position of each index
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
  int tail = 0;
  for (Point s : sources) {
    int i;
    if (!area.locate(s, i) || dist[static_cast<size_t>(i)] == 0) continue;
    dist[static_cast<size_t>(i)] = 0;
    fifo[static_cast<size_t>(tail++)] = i;
  }
  settleUniform(dij, tail);
}

template <class D>
void DistanceMap::settleUniform(D& dij, int tail) {
  const areaBounds a = area;
  int* const d = dist.data();
  int* const queue = fifo.data();
  const Point* const pos = cells.data();
  int uniform = -1;  // the cost of every step so far
  for (int head = 0; head < tail; ++head) {
    const int ci = queue[head];
    const int cost = d[ci];
    const Point cp = pos[ci];
    for (Point q : dij.Neighbors(cp)) {
      int qi;
      if (!a.locate(q, qi)) continue;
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
  const areaBounds a = area;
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
        if (!a.locate(q, qi)) continue;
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
