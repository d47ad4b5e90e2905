/*
 * Looks up one cell of the latest Dijkstra map; nodes that do not count as current read as
 * unreachable, whatever cost they still hold.
 */
#include "tessera/paths/dijkstra.h"

#include "tessera/paths/pathrange.h"

namespace tessera::paths {

int PathRange::DijkstraMapAt(Point p) const {
  const nodeMap& nm = pr.DijkstraNodes;
  if (!pr.contains(p) || nm.Nodes.empty()) return pr.DijkstraUnreachable;
  const int i = pr.index(p);
  return nm.current(i) ? nm.Nodes[static_cast<size_t>(i)].Cost : pr.DijkstraUnreachable;
}

}  // namespace tessera::paths
