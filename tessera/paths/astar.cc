/*
 * Finds a cheapest path with A*. Each cell taken from the queue is closed and its neighbours are
 * offered to reach with the cost through it; once the goal is taken, the path is read back from
 * the Parent links. Nodes, queue and path buffer belong to the PathRange and are reused, so the
 * returned span holds only until the next AstarPath call.
 */
#include <algorithm>

#include "tessera/paths/pathrange.h"

namespace tessera::paths {

std::span<const Point> PathRange::AstarPath(Astar& ast, Point from, Point to) {
  astarPath.clear();
  if (!pr.contains(from) || !pr.contains(to)) return {};
  nodeMap& nm = pr.AstarNodes;
  nm.allocate(pr.Capacity);
  if (astarPath.capacity() == 0) astarPath.reserve(static_cast<size_t>(pr.Capacity));
  pr.AstarQueue.reserve(static_cast<size_t>(pr.Capacity));
  nm.startSearch();
  pr.AstarQueue.clear(nm);

  const int start = pr.index(from);
  nm.touch(start, from).Open = true;
  nm.Links[static_cast<size_t>(start)].Estimation = ast.Estimation(from, to);
  pr.AstarQueue.push(nm, start);

  while (!pr.AstarQueue.empty()) {
    const int ni = pr.AstarQueue.pop(nm);
    node& n = nm.Nodes[static_cast<size_t>(ni)];
    n.Open = false;
    n.Closed = true;
    const Point np = nm.Positions[static_cast<size_t>(ni)];
    const int ncost = n.Cost;
    if (np == to) {
      // Parents lead from the goal back to the start, hence the reversal below. When from equals
      // to, one point is added and the loop stops.
      for (Point p = to;; p = nm.Links[static_cast<size_t>(pr.index(p))].Parent) {
        astarPath.push_back(p);
        if (p == from) break;
      }
      std::reverse(astarPath.begin(), astarPath.end());
      nm.endSearch();
      return astarPath;
    }
    for (Point q : ast.Neighbors(np)) {
      if (!pr.contains(q)) continue;
      const int c = ast.Cost(np, q);
      reach(nm, pr.AstarQueue, pr.index(q), q, np, ncost + c, [&](nodeLink& m, int cost) {
        m.Estimation = ast.Estimation(q, to);
        // Cost so far plus estimate: a cell reached at cost 3 with an estimate of 4 ranks 7.
        m.Rank = cost + m.Estimation;
      });
    }
  }
  nm.endSearch();
  return {};
}

}  // namespace tessera::paths
