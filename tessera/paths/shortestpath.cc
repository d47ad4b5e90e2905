#include "tessera/paths/shortestpath.h"

#include <algorithm>
#include <climits>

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
    path.reserve(n);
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

void ShortestPath::walkBack(int from, int to) {
  for (int i = to;; i = parents[static_cast<size_t>(i)]) {
    path.push_back(places[static_cast<size_t>(i)]);
    if (i == from) break;
  }
  std::reverse(path.begin(), path.end());
}

}  // namespace tessera::paths
