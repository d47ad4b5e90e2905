#include "tessera/paths/shortestpath.h"

#include <algorithm>
#include <climits>
#include <span>

namespace tessera::paths {

ShortestPath NewShortestPath(tessera::Range rg) {
  ShortestPath s;
  s.rg = rg;
  s.area = areaBounds::of(rg);
  return s;
}

void ShortestPath::start() {
  const size_t n = size_t{area.W} * area.H;
  if (cells.size() != n) {
    cells.assign(n, cell{});
    parents.resize(n);
    area.listPositions(places);
    stack.reserve(n);
    for (std::vector<open>& r : ring) r.reserve(n);
    heap.reserve(n);
    path.resize(n);
    generation = 0;
  }
  stack.clear();
  for (std::vector<open>& r : ring) r.clear();
  heap.clear();
  // Before the counter overflows every cell is made unreached again.
  if (generation == INT_MAX) {
    std::fill(cells.begin(), cells.end(), cell{});
    generation = 0;
  }
  ++generation;
}

std::span<const Point> ShortestPath::walkBack(int from, int to) {
  // Parents never repeat a cell, so the path fits, written backwards from the last slot.
  size_t at = path.size();
  for (int i = to;; i = parents[static_cast<size_t>(i)]) {
    path[--at] = places[static_cast<size_t>(i)];
    if (i == from) break;
  }
  return std::span<const Point>(path).subspan(at);
}

}  // namespace tessera::paths
