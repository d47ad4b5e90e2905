// The least that a Dijkstra map or an A* path in the library's order must do over a caller's
// pather, timed beside the library's own searches to show what bounds them: a generation and a
// cost per cell, the parent, whether it is settled (A*) and the library's own queue, whose order is
// the result's. Nothing is kept for a saved form (no positions, ranks or states written per node);
// positions come from a table built once.
#pragma once

#include <algorithm>
#include <concepts>
#include <cstdint>
#include <span>
#include <vector>

#include "tessera/paths/pathrange.h"

namespace bench {

class MinimalSearch {
 public:
  MinimalSearch(int w, int h)
      : area{{0, 0}, static_cast<uint32_t>(w), static_cast<uint32_t>(h)},
        cells(static_cast<size_t>(w) * static_cast<size_t>(h)),
        nodes(cells),
        parents(cells),
        settledFlags(cells),
        positions(cells) {
    for (size_t i = 0; i < cells; ++i) {
      positions[i] = {static_cast<int>(i % area.W), static_cast<int>(i / area.W)};
    }
    queueNodes.allocate(static_cast<int>(cells));
    dijkstraQueue.reserve(cells);
    astarQueue.reserve(cells);
    settled.reserve(cells);
    path.reserve(cells);
  }

  // Every cell the source reaches, in the order of settling.
  template <std::derived_from<tessera::paths::Dijkstra> D>
  std::span<const tessera::paths::Node> DijkstraMap(D& dij, tessera::Point source) {
    ++generation;
    settled.clear();
    const int s = area.index(source);
    nodes[static_cast<size_t>(s)] = {generation, 0};
    dijkstraQueue.push(queueNodes, s, 0);
    while (!dijkstraQueue.empty()) {
      const int ni = dijkstraQueue.pop(queueNodes);
      const tessera::Point np = positions[static_cast<size_t>(ni)];
      const int ncost = nodes[static_cast<size_t>(ni)].Cost;
      settled.push_back({np, ncost});
      for (tessera::Point q : dij.Neighbors(np)) {
        int qi;
        if (!area.locate(q, qi)) continue;
        const int cost = ncost + dij.Cost(np, q);
        bool current;
        tessera::paths::node* m = cheaper(qi, cost, current);
        if (m == nullptr) continue;
        if (current) dijkstraQueue.remove(qi, m->Cost);  // queued with its cost as key
        *m = {generation, cost};
        parents[static_cast<size_t>(qi)] = np;
        dijkstraQueue.push(queueNodes, qi, cost);
      }
    }
    return settled;
  }

  // A cheapest path from `from` to `to`, both included, in walking order.
  template <std::derived_from<tessera::paths::Astar> A>
  std::span<const tessera::Point> AstarPath(A& ast, tessera::Point from, tessera::Point to) {
    using order = tessera::paths::rankEstimationOrder;
    ++generation;
    path.clear();
    astarQueue.clear(queueNodes);
    const int s = area.index(from);
    nodes[static_cast<size_t>(s)] = {generation, 0};
    settledFlags[static_cast<size_t>(s)] = 0;
    astarQueue.push(queueNodes, s, order::of(0, ast.Estimation(from, to)));
    while (!astarQueue.empty()) {
      const int ni = astarQueue.pop(queueNodes);
      settledFlags[static_cast<size_t>(ni)] = 1;
      const tessera::Point np = positions[static_cast<size_t>(ni)];
      const int ncost = nodes[static_cast<size_t>(ni)].Cost;
      if (np == to) {
        for (tessera::Point p = to;; p = parents[static_cast<size_t>(area.index(p))]) {
          path.push_back(p);
          if (p == from) break;
        }
        std::reverse(path.begin(), path.end());
        return path;
      }
      for (tessera::Point q : ast.Neighbors(np)) {
        int qi;
        if (!area.locate(q, qi)) continue;
        const int cost = ncost + ast.Cost(np, q);
        bool current;
        tessera::paths::node* m = cheaper(qi, cost, current);
        if (m == nullptr) continue;
        if (current && settledFlags[static_cast<size_t>(qi)] == 0) {
          astarQueue.remove(queueNodes, qi);
        }
        *m = {generation, cost};
        settledFlags[static_cast<size_t>(qi)] = 0;
        parents[static_cast<size_t>(qi)] = np;
        const int estimate = ast.Estimation(q, to);
        astarQueue.push(queueNodes, qi, order::of(cost + estimate, estimate));
      }
    }
    return {};
  }

 private:
  // The node of cell i unless this search reached it already at no greater cost; current says
  // whether this search reached it at all.
  tessera::paths::node* cheaper(int i, int cost, bool& current) {
    tessera::paths::node& m = nodes[static_cast<size_t>(i)];
    current = m.CacheIndex == generation;
    return current & (cost >= m.Cost) ? nullptr : &m;
  }

  tessera::paths::areaBounds area;
  size_t cells;
  int generation = 0;
  std::vector<tessera::paths::node> nodes;
  std::vector<tessera::Point> parents;
  std::vector<uint8_t> settledFlags;
  std::vector<tessera::Point> positions;
  tessera::paths::nodeMap queueNodes;  // the places the queues keep of their nodes
  tessera::paths::dijkstraQueue dijkstraQueue;
  tessera::paths::astarQueue astarQueue;
  std::vector<tessera::paths::Node> settled;
  std::vector<tessera::Point> path;
};

}  // namespace bench
