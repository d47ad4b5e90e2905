/*
 * Answers trivial jump-point queries itself, else readies the shared nodes and queue; true means a
 * search must still run.
 */
#include "tessera/paths/pathrange.h"

namespace tessera::paths {

bool PathRange::startJPS(std::vector<Point>& path, Point from, Point to) {
  path.clear();
  if (!pr.contains(from) || !pr.contains(to)) return false;
  if (from == to) {
    path.push_back(from);
    return false;
  }
  pr.AstarNodes.allocate(pr.Capacity);
  pr.AstarQueue.reserve(static_cast<size_t>(pr.Capacity));
  pr.AstarNodes.startSearch();
  // A search that stops at its goal can leave nodes queued.
  pr.AstarQueue.clear(pr.AstarNodes);
  return true;
}

}  // namespace tessera::paths
