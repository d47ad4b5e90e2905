// The bodies of the searches of PathRange over a caller's pather. They are templates so that a
// pather of a final class has its Neighbors, Cost and Estimation called directly, without a
// virtual call per step; a pather seen through its interface works the same.
#pragma once

#include <algorithm>
#include <cstdint>
#include <span>

#include "tessera/paths/pathrange.h"

namespace tessera::paths {

template <std::derived_from<Astar> A>
std::span<const Point> PathRange::AstarPath(A& ast, Point from, Point to) {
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
        m.Rank = cost + m.Estimation;
      });
    }
  }
  nm.endSearch();
  return {};
}

template <std::derived_from<Dijkstra> D>
std::span<const Node> PathRange::DijkstraMap(D& dij, std::span<const Point> sources, int maxCost) {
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

template <std::derived_from<Pather> P>
std::span<const Node> PathRange::BreadthFirstMap(P& pather, std::span<const Point> sources,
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

}  // namespace tessera::paths
