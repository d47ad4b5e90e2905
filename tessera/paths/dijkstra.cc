#include "tessera/paths/dijkstra.h"

#include <cstdint>

#include "tessera/paths/pathrange.h"

namespace tessera::paths {

std::span<const Node> PathRange::DijkstraMap(Dijkstra& dij, std::span<const Point> sources,
                                             int maxCost) {
  nodeMap& nm = pr.DijkstraNodes;
  nm.allocate(pr.Capacity);
  pr.DijkstraIterNodes.reserve(static_cast<size_t>(pr.Capacity));
  pr.DijkstraQueue.reserve(static_cast<size_t>(pr.Capacity));
  pr.DijkstraUnreachable = unreachableAfter(maxCost);
  pr.DijkstraIterNodes.clear();
  nm.startSearch();
  pr.DijkstraQueue.clear(nm);

  for (Point s : sources) {
    if (!pr.contains(s)) continue;
    const int i = pr.index(s);
    node& n = nm.touch(i, s);
    // A repeated source would sit twice in the queue and be listed twice.
    if (n.Open) continue;
    n.Open = true;
    pr.DijkstraQueue.push(nm, i);
  }

  while (!pr.DijkstraQueue.empty()) {
    const int ni = pr.DijkstraQueue.pop(nm);
    node& n = nm.Nodes[static_cast<size_t>(ni)];
    n.Open = false;
    n.Closed = true;
    const Point np = nm.Positions[static_cast<size_t>(ni)];
    const int ncost = n.Cost;
    pr.DijkstraIterNodes.push_back({np, ncost});
    for (Point q : dij.Neighbors(np)) {
      if (!pr.contains(q)) continue;
      const int64_t cost = int64_t{ncost} + dij.Cost(np, q);
      if (cost > maxCost) continue;
      reach(nm, pr.DijkstraQueue, pr.index(q), q, np, static_cast<int>(cost),
            [](nodeLink& m, int cost) { m.Rank = cost; });
    }
  }
  nm.endSearch();
  return pr.DijkstraIterNodes;
}

int PathRange::DijkstraMapAt(Point p) const {
  const nodeMap& nm = pr.DijkstraNodes;
  if (!pr.contains(p) || nm.Nodes.empty()) return pr.DijkstraUnreachable;
  const int i = pr.index(p);
  return nm.current(i) ? nm.Nodes[static_cast<size_t>(i)].Cost : pr.DijkstraUnreachable;
}

}  // namespace tessera::paths
