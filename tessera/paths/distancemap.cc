#include "tessera/paths/distancemap.h"

#include <algorithm>
#include <bit>
#include <functional>
#include <string>

namespace tessera::paths {

DistanceMap NewDistanceMap(tessera::Range rg) {
  DistanceMap m;
  m.rg = rg;
  m.area = areaBounds::of(rg);
  return m;
}

void DistanceMap::start(int maxCost) {
  const size_t n = size_t{area.W} * area.H;
  if (cells.size() != n) {
    area.listPositions(cells);
    dist.resize(n);
    fifo.resize(n + 1);
    buckets.resize(2);
  }
  unreachable = unreachableAfter(maxCost);
  std::fill(dist.begin(), dist.end(), unreachable);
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
  buckets.resize(std::min<size_t>(std::bit_ceil(static_cast<size_t>(cost) + 1), maxBuckets));
  const size_t mask = buckets.size() - 1;
  for (int ci : moving)
    buckets[static_cast<size_t>(dist[static_cast<size_t>(ci)]) & mask].push_back(ci);
  queued = static_cast<int>(moving.size());
}

void DistanceMap::toBuckets(int head, int tail, int maxStep) {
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
