#include <algorithm>

#include "tessera/paths/pathrange.h"

namespace tessera::paths {

std::span<const Node> PathRange::BreadthFirstMap(Pather& pather, std::span<const Point> sources,
                                                 int maxCost) {
  if (pr.BfMap.empty()) {
    pr.BfMap.assign(static_cast<size_t>(pr.Capacity), 0);
    pr.BfQueue.assign(static_cast<size_t>(pr.Capacity), Node{});
  } else {
    std::fill(pr.BfMap.begin(), pr.BfMap.end(), 0);
  }
  pr.BfUnreachable = unreachableAfter(maxCost);

  // Every cell enters the queue at most once, so its one slot per cell is enough; a repeated
  // source is skipped for that reason.
  size_t end = 0;
  for (Point s : sources) {
    if (!pr.contains(s)) continue;
    int& seen = pr.BfMap[static_cast<size_t>(pr.index(s))];
    if (seen != 0) continue;
    seen = 1;
    pr.BfQueue[end++] = {s, 0};
  }
  for (size_t next = 0; next < end; ++next) {
    const Node e = pr.BfQueue[next];
    if (e.Cost >= maxCost) continue;
    for (Point q : pather.Neighbors(e.P)) {
      if (!pr.contains(q)) continue;
      int& seen = pr.BfMap[static_cast<size_t>(pr.index(q))];
      if (seen != 0) continue;
      seen = e.Cost + 2;
      pr.BfQueue[end++] = {q, e.Cost + 1};
    }
  }
  return {pr.BfQueue.data(), end};
}

int PathRange::BreadthFirstMapAt(Point p) const {
  if (!pr.contains(p) || pr.BfMap.empty()) return pr.BfUnreachable;
  const int v = pr.BfMap[static_cast<size_t>(pr.index(p))];
  return v == 0 ? pr.BfUnreachable : v - 1;
}

}  // namespace tessera::paths
