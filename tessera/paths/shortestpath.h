// ShortestPath: a cheapest path by A* for callers that want one of the cheapest paths and not a
// particular one among equals (PathRange::AstarPath keeps its fixed order of ties). Free of that
// order, the open cells of the current rank wait on a stack, so that the search follows the
// deepest of them without touching a heap; those of the next few ranks wait on stacks of their
// own in a ring (with unit steps and a distance estimate a step raises the rank by 0 or 2), and
// only cells of still higher ranks go to the heap, keyed by rank and then estimate. A cell reached
// again more cheaply is queued once more and its old entry is skipped when it comes up, so that no
// entry moves. Buffers are sized to the area on first use and reused: once warm, a search allocates
// nothing.
#pragma once

#include <algorithm>
#include <climits>
#include <concepts>
#include <cstdint>
#include <span>
#include <vector>

#include "tessera/grid.h"
#include "tessera/paths/astar.h"
#include "tessera/paths/pathrange.h"

namespace tessera::paths {

class ShortestPath {
 public:
  // An empty area; see NewShortestPath.
  ShortestPath() = default;

  tessera::Range Range() const { return rg; }

  // A cheapest path from `from` to `to`, both included, in walking order; empty when an end lies
  // outside the area or `to` cannot be reached. Costs must not be negative and the estimate must
  // not exceed the true remaining cost (it need not be consistent). Valid until the next call.
  template <std::derived_from<Astar> A>
  std::span<const Point> Find(A& ast, Point from, Point to);

 private:
  friend ShortestPath NewShortestPath(tessera::Range rg);

  struct cell {
    int Generation = 0;  // of the search that last reached the cell; older ones are unreached
    int Cost = 0;
  };
  // An open cell of the current rank, with the cost it was queued at.
  struct open {
    int Index;
    int Cost;
  };
  // An open cell of a higher rank: its rank in the high half of the key, its estimate in the low
  // half, so that among equal ranks the one nearer the goal comes first.
  struct entry {
    uint64_t Key;
    int Index;
  };
  // The heap's order: the least key at the front.
  struct later {
    bool operator()(const entry& a, const entry& b) const { return a.Key > b.Key; }
  };
  static uint64_t key(int rank, int estimation) {
    return uint64_t{static_cast<uint32_t>(rank)} << 32 | static_cast<uint32_t>(estimation);
  }

  // The ring holds the current rank and the next ones, this many in all; the current rank's own
  // stack there fills only while the search goes on from a cell the heap gave.
  static constexpr int ringSize = 8;

  // Makes the least rank waiting in the ring or the heap current and takes a cell of it into o:
  // from the heap the one nearest the goal, from the ring the last queued (its others go to the
  // stack); false when nothing waits.
  bool nextRank(int& rank, open& o);
  // Moves every waiting cell to the heap, for a rank lowered by an estimate that is not
  // consistent.
  void spill(int rank);
  void pushHeap(int rank, int estimation, int index) {
    heap.push_back({key(rank, estimation), index});
    std::push_heap(heap.begin(), heap.end(), later());
  }

  // Sizes the buffers on first use and starts a new generation.
  void start();
  // The path from `from` to `to` along the parents.
  std::span<const Point> walkBack(int from, int to);

  tessera::Range rg;
  areaBounds area;
  std::vector<cell> cells;
  std::vector<int> parents;          // the index each reached cell was last reached from
  std::vector<Point> places;         // the position of each index
  std::vector<open> stack;           // open cells of the current rank
  std::vector<open> ring[ringSize];  // open cells by rank modulo ringSize, from the current rank on
  std::vector<entry> heap;           // open cells of higher ranks, least key first
  std::vector<Point> path;           // one slot per cell, filled from the end
  int generation = 0;
};

// A path finder over rg; nothing is allocated until the first search.
ShortestPath NewShortestPath(tessera::Range rg);

template <std::derived_from<Astar> A>
std::span<const Point> ShortestPath::Find(A& ast, Point from, Point to) {
  int start;
  int goal;
  if (!area.locate(from, start) || !area.locate(to, goal)) return {};
  this->start();
  const areaBounds a = area;
  cell* const c = cells.data();
  int* const parent = parents.data();
  const Point* const pos = places.data();
  c[start] = {generation, 0};
  parent[start] = start;
  int rank = ast.Estimation(from, to);
  // The cell queued last at the current rank, the next to be taken, is held here rather than on
  // the stack: the search then walks on without a store and a load in its way.
  open held{start, 0};
  bool holding = true;
  for (;;) {
    open o;
    if (holding) {
      o = held;
      holding = false;
    } else if (!stack.empty()) {
      o = stack.back();
      stack.pop_back();
    } else if (!nextRank(rank, o)) {
      return {};
    }
    const int ni = o.Index;
    const int ncost = o.Cost;
    // A cell reached more cheaply since it was queued has a newer entry.
    if (c[ni].Cost != ncost) continue;
    if (ni == goal) return walkBack(start, goal);
    const Point np = pos[ni];
    for (Point q : ast.Neighbors(np)) {
      int qi;
      if (!a.locate(q, qi)) continue;
      const int cost = ncost + ast.Cost(np, q);
      cell& m = c[qi];
      if ((m.Generation == generation) & (cost >= m.Cost)) continue;
      m = {generation, cost};
      parent[qi] = ni;
      const int estimation = ast.Estimation(q, to);
      const int r = cost + estimation;
      const unsigned ahead = static_cast<unsigned>(r) - static_cast<unsigned>(rank);
      if (ahead == 0) {
        if (holding) stack.push_back(held);
        held = {qi, cost};
        holding = true;
      } else if (ahead < ringSize) {
        ring[static_cast<unsigned>(r) % ringSize].push_back({qi, cost});
      } else if (r > rank) {
        pushHeap(r, estimation, qi);
      } else {
        // Only an estimate that is not consistent lowers the rank.
        if (holding) stack.push_back(held);
        holding = false;
        spill(rank);
        rank = r;
        held = {qi, cost};
        holding = true;
      }
    }
  }
}

inline bool ShortestPath::nextRank(int& rank, open& o) {
  // Waiting cells lie between the current rank and ringSize - 1 more: the rank rises only to the
  // least waiting one.
  int next = INT_MAX;
  for (int ahead = 0; ahead < ringSize; ++ahead) {
    if (!ring[static_cast<unsigned>(rank + ahead) % ringSize].empty()) {
      next = rank + ahead;
      break;
    }
  }
  // The heap gives one cell at a time, the one nearest the goal, so that the search goes deep
  // from there before it takes another of the rank.
  if (!heap.empty() && static_cast<int>(heap.front().Key >> 32) <= next) {
    std::pop_heap(heap.begin(), heap.end(), later());
    const entry e = heap.back();
    heap.pop_back();
    rank = static_cast<int>(e.Key >> 32);
    o = {e.Index, rank - static_cast<int>(e.Key & 0xffffffff)};
    return true;
  }
  if (next == INT_MAX) return false;
  rank = next;
  std::swap(stack, ring[static_cast<unsigned>(rank) % ringSize]);
  o = stack.back();
  stack.pop_back();
  return true;
}

inline void ShortestPath::spill(int rank) {
  for (const open& s : stack) pushHeap(rank, rank - s.Cost, s.Index);
  stack.clear();
  for (int ahead = 0; ahead < ringSize; ++ahead) {
    std::vector<open>& r = ring[static_cast<unsigned>(rank + ahead) % ringSize];
    for (const open& s : r) pushHeap(rank + ahead, rank + ahead - s.Cost, s.Index);
    r.clear();
  }
}

}  // namespace tessera::paths
