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

// What a search reads of a cell each time it reaches it: twelve bytes, so that the nodes of a
// level stay in the nearest cache. The rest of a node's state lies in arrays beside it.
struct node {
  int CacheIndex = 0;   // the generation in which the node was last reset
  int Cost = 0;         // from the start
  bool Open = false;    // in the open queue
  bool Closed = false;  // settled
};

// What a search writes of a cell when it opens it.
struct nodeLink {
  int Rank = 0;  // queue priority
  int Estimation = 0;
  Point Parent;
};

// One node per cell of an area, row-major. A node whose CacheIndex is not the current generation
// Idx is stale and counts as untouched.
struct nodeMap {
  std::vector<node> Nodes;
  std::vector<nodeLink> Links;
  std::vector<Point> Positions;  // of each node, set when it is reset
  // The place of each node in its queue, -1 once popped or removed. A queue that does not track
  // places leaves the entries of its queued nodes behind and writes them when it is emptied.
  std::vector<int> Places;
  int Idx = 0;

  void allocate(int capacity) {
    if (!Nodes.empty()) return;
    const auto n = static_cast<size_t>(capacity);
    Nodes.resize(n);
    Links.resize(n);
    Positions.resize(n);
    Places.resize(n);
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
    if (n.CacheIndex != Idx) reset(i, p);
    return n;
  }

  void reset(int i, Point p) {
    const auto k = static_cast<size_t>(i);
    Nodes[k] = node{};
    Nodes[k].CacheIndex = Idx;
    Links[k] = nodeLink{};
    Positions[k] = p;
    Places[k] = 0;
  }
};

// The order of A* and jump-point search: by Rank, then Estimation, as one unsigned comparison
// (flipping the sign bits maps signed order onto unsigned order). A decrease-key needs the
// node's place, so the queue keeps it up to date.
struct rankEstimationOrder {
  using Key = uint64_t;
  static constexpr bool TracksPlaces = true;
  static Key of(const nodeLink& n) {
    return (uint64_t{static_cast<uint32_t>(n.Rank) ^ 0x80000000u} << 32) |
           (static_cast<uint32_t>(n.Estimation) ^ 0x80000000u);
  }
};

// The order of Dijkstra maps, whose nodes all have Estimation 0: by Rank alone, which makes an
// entry eight bytes. Places are not tracked: a decrease-key, rare here, searches for its node.
struct rankOrder {
  using Key = int;
  static constexpr bool TracksPlaces = false;
  static Key of(const nodeLink& n) { return n.Rank; }
};

// A priority queue of node indices into one node map, kept as a binary heap. Ties of the key
// follow from the heap's shape, exactly as the sifting below leaves them. Each entry carries its
// node's key, so sifting compares entries without visiting the nodes; a node's key does not
// change while it is queued.
template <class Order>
class nodeQueue {
 public:
  using Key = typename Order::Key;

  void reserve(size_t n) { heap.reserve(n); }
  bool empty() const { return heap.empty(); }
  size_t size() const { return heap.size(); }
  // The node index at place i.
  int at(size_t i) const { return heap[i].node; }

  // Empties the queue, leaving every node that was still queued with its place.
  void clear(nodeMap& nm) {
    if constexpr (!Order::TracksPlaces) {
      for (size_t i = 0; i < heap.size(); ++i) {
        nm.Places[static_cast<size_t>(heap[i].node)] = static_cast<int>(i);
      }
    }
    heap.clear();
  }

  // Replaces the contents with the given node indices, in heap order.
  void assign(std::span<const int> items, const nodeMap& nm) {
    heap.clear();
    heap.reserve(items.size());
    for (int i : items) heap.push_back({Order::of(nm.Links[static_cast<size_t>(i)]), i});
  }

  void push(nodeMap& nm, int i) {
    heap.emplace_back();
    up(nm, heap.size() - 1, {Order::of(nm.Links[static_cast<size_t>(i)]), i});
  }

  // Removes and returns the first node. Sifting the last element down from the root over the
  // others is the swap of root and last, the sift and the removal of the last, without the swap.
  int pop(nodeMap& nm) {
    const int first = heap[0].node;
    const entry last = heap.back();
    heap.pop_back();
    if (!heap.empty()) sinkFromRoot(nm, last);
    nm.Places[static_cast<size_t>(first)] = -1;
    return first;
  }

  // Removes queued node i.
  void remove(nodeMap& nm, int i) {
    size_t slot;
    if constexpr (Order::TracksPlaces) {
      slot = static_cast<size_t>(nm.Places[static_cast<size_t>(i)]);
    } else {
      slot = find(0, i, Order::of(nm.Links[static_cast<size_t>(i)]));
    }
    const size_t last = heap.size() - 1;
    // Moving the last element into the slot is the swap with the last and its removal.
    if (slot != last) {
      const entry moving = heap[last];
      if (!down(nm, slot, last, moving)) up(nm, slot, moving);
    }
    heap.pop_back();
    nm.Places[static_cast<size_t>(i)] = -1;
  }

 private:
  struct entry {
    Key key;
    int node;
  };

  // The place of node i, whose key is k, in the subtree at place at: no entry below one with a
  // greater key can be it. Returns heap.size() when it is not there.
  size_t find(size_t at, int i, Key k) const {
    if (at >= heap.size() || k < heap[at].key) return heap.size();
    if (heap[at].node == i) return at;
    const size_t left = find(2 * at + 1, i, k);
    return left < heap.size() ? left : find(2 * at + 2, i, k);
  }

  // The sifts move a hole instead of swapping: every comparison is still between the moving
  // element and its parent or children, so the resulting order is that of the swapping heap.
  // The moving element is passed in rather than read back from its place.
  void up(nodeMap& nm, size_t i, entry moving) {
    while (i > 0) {
      const size_t parent = (i - 1) / 2;
      if (!(moving.key < heap[parent].key)) break;
      place(nm, i, heap[parent]);
      i = parent;
    }
    place(nm, i, moving);
  }

  // The sift down from the root, done bottom-up: the hole first follows the earlier children
  // all the way down, then moving rises while it does not come after the element above it. The
  // children on that path never decrease, so it stops just below the last one that comes before
  // moving, where the sift down stops too; moving, which came from the bottom, rarely rises far,
  // and the way down compares the children only.
  void sinkFromRoot(nodeMap& nm, entry moving) {
    const size_t n = heap.size();
    size_t i = 0;
    for (size_t left = 1; left + 1 < n; left = 2 * i + 1) {
      const size_t child = left + static_cast<size_t>(heap[left + 1].key < heap[left].key);
      place(nm, i, heap[child]);
      i = child;
    }
    if (const size_t left = 2 * i + 1; left + 1 == n) {
      place(nm, i, heap[left]);
      i = left;
    }
    while (i > 0) {
      const size_t parent = (i - 1) / 2;
      if (heap[parent].key < moving.key) break;
      place(nm, i, heap[parent]);
      i = parent;
    }
    place(nm, i, moving);
  }

  // Sifts moving down from place i over the first n places; returns whether it moved.
  bool down(nodeMap& nm, size_t i, size_t n, entry moving) {
    const size_t start = i;
    // While both children exist, the choice between them is computed rather than branched on:
    // which child wins is as good as random.
    for (size_t left = 2 * i + 1; left + 1 < n; left = 2 * i + 1) {
      const size_t child = left + static_cast<size_t>(heap[left + 1].key < heap[left].key);
      if (!(heap[child].key < moving.key)) break;
      place(nm, i, heap[child]);
      i = child;
    }
    if (const size_t left = 2 * i + 1; left + 1 == n && heap[left].key < moving.key) {
      place(nm, i, heap[left]);
      i = left;
    }
    place(nm, i, moving);
    return i > start;
  }

  void place(nodeMap& nm, size_t i, entry e) {
    heap[i] = e;
    if constexpr (Order::TracksPlaces) nm.Places[static_cast<size_t>(e.node)] = static_cast<int>(i);
  }

  std::vector<entry> heap;
};

using astarQueue = nodeQueue<rankEstimationOrder>;
using dijkstraQueue = nodeQueue<rankOrder>;

// Reaches node qi, at position q, from parent at newCost. A cheaper way to a touched node takes
// it out of the queue and reopens it, which keeps results shortest under estimates that are not
// consistent; an untouched node has cost 0 and no flags after its reset and is simply opened.
// setRank(link, newCost) gives a newly opened node its Estimation and Rank before it is queued.
template <class Queue, class SetRank>
void reach(nodeMap& nm, Queue& queue, int qi, Point q, Point parent, int newCost,
           SetRank&& setRank) {
  node& n = nm.Nodes[static_cast<size_t>(qi)];
  // Whether to skip q is the one choice here that follows the map rather than a pattern, so it
  // is computed without branches and taken once.
  const bool current = n.CacheIndex == nm.Idx;
  if (current & (newCost >= n.Cost) & (n.Open | n.Closed)) return;
  if (!current) {
    nm.reset(qi, q);
  } else if (n.Open) {
    queue.remove(nm, qi);
  }
  n.Cost = newCost;
  n.Open = true;
  n.Closed = false;
  nodeLink& link = nm.Links[static_cast<size_t>(qi)];
  setRank(link, newCost);
  link.Parent = parent;
  queue.push(nm, qi);
}

}  // namespace tessera::paths
