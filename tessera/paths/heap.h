// The search nodes shared by A*, jump-point search and Dijkstra maps: a node map stamped with
// search generations, so that starting a search clears nothing, and the array-based binary heap
// (Williams, 1964) that orders the open nodes.
#pragma once

#include <climits>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "tessera/grid.h"

namespace tessera::paths {

struct node {
  bool Open = false;    // in the open queue
  bool Closed = false;  // settled
  Point Parent;
  Point P;
  int Cost = 0;  // from the start
  int Rank = 0;  // queue priority
  int Idx = 0;   // place in the queue, -1 once popped or removed
  int Estimation = 0;
  int CacheIndex = 0;  // the generation in which the node was last reset
};

// One node per cell of an area, row-major. A node whose CacheIndex is not the current generation
// Idx is stale and counts as untouched.
struct nodeMap {
  std::vector<node> Nodes;
  int Idx = 0;

  void allocate(int capacity) {
    if (Nodes.empty()) Nodes.resize(static_cast<size_t>(capacity));
  }

  void startSearch() { ++Idx; }

  // Renumbers the generations before the counter can overflow: the current one becomes 1 and
  // every other one 0.
  void endSearch() {
    if (Idx < INT_MAX) return;
    for (node& n : Nodes) n.CacheIndex = n.CacheIndex == Idx ? 1 : 0;
    Idx = 1;
  }

  bool current(int i) const { return Nodes[static_cast<size_t>(i)].CacheIndex == Idx; }

  // The node of cell i at position p, reset the first time the current search touches it.
  node& touch(int i, Point p) {
    node& n = Nodes[static_cast<size_t>(i)];
    if (n.CacheIndex != Idx) {
      n = node{};
      n.P = p;
      n.CacheIndex = Idx;
    }
    return n;
  }
};

// A priority queue of node indices into one node map, kept as a binary heap. Node a comes first
// when its Rank is lower, or on equal ranks when its Estimation is lower; other ties follow from
// the heap's shape, exactly as the sifting below leaves them. Each entry carries its node's
// ordering key, so sifting compares entries without visiting the nodes; a node's Rank and
// Estimation do not change while it is queued.
class nodeQueue {
 public:
  nodeQueue() = default;

  void reserve(size_t n) { heap.reserve(n); }
  void clear() { heap.clear(); }
  bool empty() const { return heap.empty(); }
  size_t size() const { return heap.size(); }
  // The node index at place i.
  int at(size_t i) const { return heap[i].node; }
  // Replaces the contents with the given node indices, in heap order.
  void assign(std::span<const int> items, std::span<const node> nodes);

  void push(std::span<node> nodes, int i) {
    heap.emplace_back();
    up(nodes, heap.size() - 1, {keyOf(nodes[static_cast<size_t>(i)]), i});
  }

  // Removes and returns the first node. Sifting the last element down from the root over the
  // others is the swap of root and last, the sift and the removal of the last, without the swap.
  int pop(std::span<node> nodes) {
    const int first = heap[0].node;
    const entry last = heap.back();
    heap.pop_back();
    if (!heap.empty()) down(nodes, 0, heap.size(), last);
    nodes[static_cast<size_t>(first)].Idx = -1;
    return first;
  }

  // Removes the node at place i of the heap.
  void remove(std::span<node> nodes, int i);

 private:
  struct entry {
    uint64_t key;
    int node;
  };

  // Orders by Rank, then Estimation, as one unsigned comparison: flipping the sign bits maps
  // signed order onto unsigned order.
  static uint64_t keyOf(const node& n) {
    return (uint64_t{static_cast<uint32_t>(n.Rank) ^ 0x80000000u} << 32) |
           (static_cast<uint32_t>(n.Estimation) ^ 0x80000000u);
  }

  // The sifts move a hole instead of swapping: every comparison is still between the moving
  // element and its parent or children, so the resulting order is that of the swapping heap.
  // The moving element is passed in rather than read back from its place.
  void up(std::span<node> nodes, size_t i, entry moving) {
    while (i > 0) {
      const size_t parent = (i - 1) / 2;
      if (!(moving.key < heap[parent].key)) break;
      place(nodes, i, heap[parent]);
      i = parent;
    }
    place(nodes, i, moving);
  }

  // Sifts moving down from place i over the first n places; returns whether it moved.
  bool down(std::span<node> nodes, size_t i, size_t n, entry moving) {
    const size_t start = i;
    // While both children exist, the choice between them is computed rather than branched on:
    // which child wins is as good as random.
    for (size_t left = 2 * i + 1; left + 1 < n; left = 2 * i + 1) {
      const size_t child = left + static_cast<size_t>(heap[left + 1].key < heap[left].key);
      if (!(heap[child].key < moving.key)) break;
      place(nodes, i, heap[child]);
      i = child;
    }
    if (const size_t left = 2 * i + 1; left + 1 == n && heap[left].key < moving.key) {
      place(nodes, i, heap[left]);
      i = left;
    }
    place(nodes, i, moving);
    return i > start;
  }

  void place(std::span<node> nodes, size_t i, entry e) {
    heap[i] = e;
    nodes[static_cast<size_t>(e.node)].Idx = static_cast<int>(i);
  }

  std::vector<entry> heap;
};

// Reaches node qi, at position q, from parent at newCost. A cheaper way to a touched node takes
// it out of the queue and reopens it, which keeps results shortest under estimates that are not
// consistent; an untouched node has cost 0 and no flags after its reset and is simply opened.
// setRank gives a newly opened node its Estimation and Rank before it is queued.
template <class SetRank>
void reach(nodeMap& nm, nodeQueue& queue, int qi, Point q, Point parent, int newCost,
           SetRank&& setRank) {
  node& n = nm.Nodes[static_cast<size_t>(qi)];
  if (n.CacheIndex != nm.Idx) {
    n = node{};
    n.P = q;
    n.CacheIndex = nm.Idx;
  } else if (newCost < n.Cost) {
    if (n.Open) queue.remove(nm.Nodes, n.Idx);
    n.Open = false;
    n.Closed = false;
  } else if (n.Open || n.Closed) {
    return;
  }
  n.Cost = newCost;
  n.Open = true;
  setRank(n);
  n.Parent = parent;
  queue.push(nm.Nodes, qi);
}

}  // namespace tessera::paths
