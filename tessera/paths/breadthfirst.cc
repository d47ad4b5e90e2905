/*
 * Reads one cell of the latest breadth-first map, whose entries hold the distance plus one so that
 * 0 can mean not reached.
 */
#include "tessera/paths/pathrange.h"

namespace tessera::paths {

int PathRange::BreadthFirstMapAt(Point p) const {
  if (!pr.contains(p) || pr.BfMap.empty()) return pr.BfUnreachable;
  const int v = pr.BfMap[static_cast<size_t>(pr.index(p))];
  return v == 0 ? pr.BfUnreachable : v - 1;
}

}  // namespace tessera::paths
