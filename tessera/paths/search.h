// The bodies of the searches of PathRange over a caller's pather. They are templates so that a
// pather of a final class has its Neighbors, Cost and Estimation called directly, without a
// virtual call per step; a pather seen through its interface works the same.
#pragma once

#include <algorithm>
#include <cstdint>
#include <span>

#include "tessera/paths/pathrange.h"

namespace tessera::paths {

// Opens node qi of nm, at position q, from parent at cost, unless the current search reached it
// already at no greater cost, and returns its link for the caller to rank before queueing it (or
// null). A cheaper way to a touched node takes it out of the queue and reopens it, which keeps
// A* results shortest under estimates that are not consistent. Every node a search touches is
// open or settled. Inlined always: it runs for every neighbour a search looks at.
template <class RemoveQueued>
[[gnu::always_inline]] inline nodeLink* openNode(const nodeArrays& nm, int qi, Point q,
                                                 Point parent, int cost,
                                                 RemoveQueued&& removeQueued) {
  node& m = nm.Nodes[qi];
  // Whether to skip q is the one choice here that follows the map rather than a pattern, so it
  // is computed without branches and taken once.
  const bool current = m.CacheIndex == nm.Idx;
  if (current & (cost >= m.Cost)) return nullptr;
  if (!current) {
    nm.Positions[qi] = q;
    nm.Places[qi] = 0;
  } else if ((nm.States[qi] & nodeOpen) != 0) {
    removeQueued();
  }
  m = node{nm.Idx, cost};
  nm.States[qi] = nodeOpen;
  nodeLink& link = nm.Links[qi];
  link = nodeLink{0, 0, parent};
  return &link;
}

template <std::derived_from<Astar> A>
std::span<const Point> PathRange::AstarPath(A& ast, Point from, Point to) {
  astarPath.clear();
  if (!pr.contains(from) || !pr.contains(to)) return {};
  nodeMap& nm = pr.AstarNodes;
  nm.allocate(pr.Capacity);
  if (astarPath.capacity() == 0) astarPath.reserve(static_cast<size_t>(pr.Capacity));
  astarQueue& queue = pr.AstarQueue;
  queue.reserve(static_cast<size_t>(pr.Capacity));
  nm.startSearch();
  queue.clear(nm);

  const areaBounds area = pr.bounds();
  const int start = area.index(from);
  nm.touch(start, from);
  nm.setState(start, nodeOpen);
  nm.Links[static_cast<size_t>(start)].Estimation = ast.Estimation(from, to);
  queue.push(nm, start);

  const nodeArrays nodes = nm.arrays();
  while (!queue.empty()) {
    const int ni = queue.pop(nm);
    nodes.States[ni] = nodeClosed;
    const Point np = nodes.Positions[ni];
    const int ncost = nodes.Nodes[ni].Cost;
    if (np == to) {
      for (Point p = to;; p = nodes.Links[area.index(p)].Parent) {
        astarPath.push_back(p);
        if (p == from) break;
      }
      std::reverse(astarPath.begin(), astarPath.end());
      nm.endSearch();
      return astarPath;
    }
    for (Point q : ast.Neighbors(np)) {
      int qi;
      if (!area.locate(q, qi)) continue;
      const int cost = ncost + ast.Cost(np, q);
      if (nodeLink* link = openNode(nodes, qi, q, np, cost, [&] { queue.remove(nm, qi); })) {
        link->Estimation = ast.Estimation(q, to);
        link->Rank = cost + link->Estimation;
        queue.push(nm, qi, rankEstimationOrder::of(link->Rank, link->Estimation));
      }
    }
  }
  nm.endSearch();
  return {};
}

template <std::derived_from<Dijkstra> D>
std::span<const Node> PathRange::DijkstraMap(D& dij, std::span<const Point> sources, int maxCost) {
  pr.startDijkstraMap();
  nodeMap& nm = pr.DijkstraNodes;
  std::vector<Node>& settled = pr.DijkstraIterNodes;
  dijkstraQueue& queue = pr.DijkstraQueue;
  pr.DijkstraUnreachable = unreachableAfter(maxCost);
  settled.clear();
  nm.startSearch();
  queue.clear(nm);

  // A map writes only the generation, cost and parent of the nodes it reaches; the rest of
  // their state follows from their being settled when it ends (DijkstraDerivedAfter).
  const areaBounds area = pr.bounds();
  const nodeArrays nodes = nm.arrays();
  for (Point s : sources) {
    if (!area.contains(s)) continue;
    const int i = area.index(s);
    // A repeated source would sit twice in the queue and be listed twice.
    if (nodes.Nodes[i].CacheIndex == nodes.Idx) continue;
    nodes.Nodes[i] = node{nodes.Idx, 0};
    nodes.Links[i].Parent = Point{};
    queue.push(nm, i, 0);
  }

  const Point* const positions = pr.cellPositions();
  while (!queue.empty()) {
    const int ni = queue.pop(nm);
    const Point np = positions[ni];
    const int ncost = nodes.Nodes[ni].Cost;
    settled.push_back({np, ncost});
    for (Point q : dij.Neighbors(np)) {
      int qi;
      if (!area.locate(q, qi)) continue;
      const int64_t cost = int64_t{ncost} + dij.Cost(np, q);
      if (cost > maxCost) continue;
      const int c = static_cast<int>(cost);
      node& m = nodes.Nodes[qi];
      // Whether to skip q is the one choice here that follows the map rather than a pattern,
      // so it is computed without branches and taken once.
      const bool current = m.CacheIndex == nodes.Idx;
      if (current & (c >= m.Cost)) continue;
      // A node reached more cheaply is queued with its cost as key: with costs that are not
      // negative a settled node is never reached more cheaply (and if it is, it is not found
      // and is queued again, as a new one).
      if (current) queue.remove(qi, m.Cost);
      m = node{nodes.Idx, c};
      nodes.Links[qi].Parent = np;
      queue.push(nm, qi, c);
    }
  }
  pr.endDijkstraMap();
  return settled;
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
