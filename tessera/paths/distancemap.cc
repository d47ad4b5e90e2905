/*
 * Prepares the arrays a distance computation runs on and moves its queued cells between queues. A
 * computation begins with start, which resets the costs, then queueSources, which seeds the
 * breadth-first queue. When step costs differ, toBuckets hands that queue to the cost buckets and
 * the heap, and growBuckets widens the buckets between two costs. All of them name a cell by its
 * slot in the bordered area.
 */
#include "tessera/paths/distancemap.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstddef>
#include <functional>
#include <string>

namespace tessera::paths {

DistanceMap NewDistanceMap(tessera::Range rg) {
  DistanceMap m;
  m.rg = rg;
  const areaBounds a = areaBounds::of(rg);
  m.area = {a.Min, a.W, a.H, static_cast<int>(a.W) + 2};
  return m;
}

void DistanceMap::start(int maxCost) {
  const size_t stride = static_cast<size_t>(area.Stride);
  const size_t n = stride * (area.H + 2);
  // Slot positions depend on the area alone, so they are filled once: a 3 × 2 area has stride 5
  // and 20 slots, and slot 6 is its Min.
  if (cells.size() != n) {
    cells.resize(n);
    for (size_t i = 0; i < n; ++i) {
      cells[i] = {area.Min.X + static_cast<int>(i % stride) - 1,
                  area.Min.Y + static_cast<int>(i / stride) - 1};
    }
    dist.assign(n, INT_MIN);
    floors.resize(n);
    fifo.resize(size_t{area.W} * area.H + 1);
    buckets.resize(2);
  }
  unreachable = unreachableAfter(maxCost);
  // Skips the border, whose INT_MIN must survive every reset.
  for (size_t row = stride; row + stride < n; row += stride) {
    std::fill_n(dist.begin() + static_cast<ptrdiff_t>(row + 1), area.W, unreachable);
  }
}

int DistanceMap::queueSources(std::span<const Point> sources) {
  int tail = 0;
  for (Point s : sources) {
    int i;
    // A cost of 0 marks a source already queued, so duplicates cannot overrun the queue.
    if (!area.slot(s, i) || dist[static_cast<size_t>(i)] == 0) continue;
    dist[static_cast<size_t>(i)] = 0;
    fifo[static_cast<size_t>(tail++)] = i;
  }
  return tail;
}

void DistanceMap::growBuckets(int cost) {
  const size_t oldMask = buckets.size() - 1;
  moving.clear();
  for (size_t b = 0; b < buckets.size(); ++b) {
    for (int ci : buckets[b]) {
      // A stale entry sits in the bucket of its old cost, which lies within one turn of the
      // buckets from the cell's present one and so in another bucket.
      if ((static_cast<size_t>(dist[static_cast<size_t>(ci)]) & oldMask) == b) moving.push_back(ci);
    }
    buckets[b].clear();
  }
  // A cost of 5 gives 8 buckets, and a cell costing 11 then moves from bucket 1 of 2 to bucket 3.
  buckets.resize(std::min<size_t>(std::bit_ceil(static_cast<size_t>(cost) + 1), maxBuckets));
  const size_t mask = buckets.size() - 1;
  for (int ci : moving)
    buckets[static_cast<size_t>(dist[static_cast<size_t>(ci)]) & mask].push_back(ci);
  queued = static_cast<int>(moving.size());
}

void DistanceMap::toBuckets(int head, int tail, int maxStep) {
  // A computation ended by negativeCost can leave entries behind.
  for (std::vector<int>& b : buckets) b.clear();
  const size_t wanted = std::bit_ceil(static_cast<size_t>(std::max(maxStep, 1)) + 1);
  if (buckets.size() < wanted) buckets.resize(std::min<size_t>(wanted, maxBuckets));
  const size_t mask = buckets.size() - 1;
  // The queued cells cost the cost of the cell at head or one step more.
  const int low = dist[static_cast<size_t>(fifo[static_cast<size_t>(head)])];
  queued = 0;
  heap.clear();
  for (int k = head; k < tail; ++k) {
    const int ci = fifo[static_cast<size_t>(k)];
    const int c = dist[static_cast<size_t>(ci)];
    if (static_cast<size_t>(c - low) > mask) {
      // With the cost in the high half, the heap yields the cheapest cell first.
      heap.push_back(int64_t{c} << 32 | ci);
      std::push_heap(heap.begin(), heap.end(), std::greater<>());
    } else {
      buckets[static_cast<size_t>(c) & mask].push_back(ci);
      ++queued;
    }
  }
}

void DistanceMap::negativeCost(Point from, Point to, int cost) {
  Panic("distance map: the step from " + from.String() + " to " + to.String() + " costs " +
        std::to_string(cost));
}

}  // namespace tessera::paths
