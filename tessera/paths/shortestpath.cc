#include "tessera/paths/shortestpath.h"

#include <algorithm>
#include <climits>

namespace tessera::paths {

ShortestPath NewShortestPath(tessera::Range rg) {
  ShortestPath s;
  s.rg = rg;
  const int w = std::max(0, rg.Max.X - rg.Min.X);
  const int h = std::max(0, rg.Max.Y - rg.Min.Y);
  if (w > 0 && h > 0) s.area = {rg.Min, static_cast<uint32_t>(w), static_cast<uint32_t>(h)};
  return s;
}

void ShortestPath::start() {
  const size_t n = size_t{area.W} * area.H;
  if (cells.size() != n) {
    cells.assign(n, cell{});
    parents.resize(n);
    places.resize(n);
    for (size_t i = 0; i < n; ++i) {
      places[i] = {area.Min.X + static_cast<int>(i % area.W),
                   area.Min.Y + static_cast<int>(i / area.W)};
    }
    stack.reserve(n);
    heap.reserve(n);
    path.reserve(n);
    generation = 0;
  }
  stack.clear();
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
