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

// What a search reads of a cell each time it reaches it: eight bytes, so that the nodes of a
// level stay in the nearest cache. The rest of a node's state lies in arrays beside it.
struct node {
  int CacheIndex = 0;  // the generation in which the node was last reset
  int Cost = 0;        // from the start
};

// Whether a node is in the open queue or settled, as bits of its state byte.
constexpr uint8_t nodeOpen = 1;
constexpr uint8_t nodeClosed = 2;

// What a search writes of a cell when it opens it.
struct nodeLink {
  int Rank = 0;  // queue priority
  int Estimation = 0;
  Point Parent;
};

// The arrays of a node map by value, so that a search keeps them in registers.
struct nodeArrays {
  node* Nodes;
  uint8_t* States;
  nodeLink* Links;
  Point* Positions;
  int* Places;
  int Idx;
};

// One node per cell of an area, row-major. A node whose CacheIndex is not the current generation
// Idx is stale and counts as untouched.
struct nodeMap {
  std::vector<node> Nodes;
  std::vector<uint8_t> States;  // nodeOpen and nodeClosed bits
  std::vector<nodeLink> Links;
  std::vector<Point> Positions;  // of each node, set when it is reset
  // The place of each node in its queue, -1 once popped or removed. A queue that does not follow
  // its nodes as they move writes the places of those still queued when it is emptied, and
  // nothing else.
  std::vector<int> Places;
  int Idx = 0;

  void allocate(int capacity) {
    if (!Nodes.empty()) return;
    const auto n = static_cast<size_t>(capacity);
    Nodes.resize(n);
    States.resize(n);
    Links.resize(n);
    Positions.resize(n);
    Places.resize(n);
  }

  void startSearch() { ++Idx; }

  nodeArrays arrays() {
    return {Nodes.data(), States.data(), Links.data(), Positions.data(), Places.data(), Idx};
  }

  // Renumbers the generations before the counter can overflow: the current one becomes 1 and
  // every other one 0.
  void endSearch() {
    if (Idx < INT_MAX) return;
    for (node& n : Nodes) n.CacheIndex = n.CacheIndex == Idx ? 1 : 0;
    Idx = 1;
  }

  bool current(int i) const { return Nodes[static_cast<size_t>(i)].CacheIndex == Idx; }
  bool open(int i) const { return (States[static_cast<size_t>(i)] & nodeOpen) != 0; }
  void setState(int i, uint8_t state) { States[static_cast<size_t>(i)] = state; }

  // The node of cell i at position p, reset the first time the current search touches it.
  node& touch(int i, Point p) {
    node& n = Nodes[static_cast<size_t>(i)];
    if (n.CacheIndex != Idx) reset(i, p);
    return n;
  }

  void reset(int i, Point p) {
    const auto k = static_cast<size_t>(i);
    Nodes[k] = node{Idx, 0};
    States[k] = 0;
    Links[k] = nodeLink{};
    Positions[k] = p;
    Places[k] = 0;
  }
};

// The order of A* and jump-point search: by Rank, then Estimation, as one unsigned comparison
// (flipping the sign bits maps signed order onto unsigned order). Ties of rank are common and a
// node is often reached again more cheaply while queued, so the queue keeps the places of its
// nodes up to date for the decrease-key.
struct rankEstimationOrder {
  using Key = uint64_t;
  static constexpr bool TracksPlaces = true;
  static Key of(const nodeLink& n) { return of(n.Rank, n.Estimation); }
  static Key of(int rank, int estimation) {
    return (uint64_t{static_cast<uint32_t>(rank) ^ 0x80000000u} << 32) |
           (static_cast<uint32_t>(estimation) ^ 0x80000000u);
  }
};

// The order of Dijkstra maps, whose nodes all have Estimation 0: by Rank alone, which makes an
// entry eight bytes. A decrease-key is rare here (it needs uneven step costs), so the queue does
// not follow its nodes as they move: it finds the node by walking the heap with its key.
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

  // Makes room for n entries. A node is queued at most once at a time, so a queue over a node
  // map needs no more places than it has nodes.
  void reserve(size_t n) {
    if (slots.size() < n) slots.resize(n);
  }
  bool empty() const { return count == 0; }
  size_t size() const { return count; }
  // The node index at place i.
  int at(size_t i) const { return slots[i].node; }

  // Empties the queue, leaving every node that was still queued with its place (a queue that
  // does not track places writes them here).
  void clear(nodeMap& nm) {
    for (size_t i = 0; i < count; ++i) {
      nm.Places[static_cast<size_t>(slots[i].node)] = static_cast<int>(i);
    }
    count = 0;
  }

  // Replaces the contents with the given node indices, in heap order.
  void assign(std::span<const int> items, const nodeMap& nm) {
    reserve(items.size());
    count = 0;
    for (int i : items) slots[count++] = {Order::of(nm.Links[static_cast<size_t>(i)]), i};
  }

  void push(nodeMap& nm, int i) { push(nm, i, Order::of(nm.Links[static_cast<size_t>(i)])); }

  // Queues node i, whose key is k.
  void push(nodeMap& nm, int i, Key k) {
    if (count == slots.size()) slots.resize(2 * count + 1);
    up(slots.data(), nm.Places.data(), count++, {k, i});
  }

  // Removes and returns the first node. Sifting the last element down from the root over the
  // others is the swap of root and last, the sift and the removal of the last, without the swap.
  int pop(nodeMap& nm) {
    entry* const heap = slots.data();
    int* const places = nm.Places.data();
    const int first = heap[0].node;
    --count;
    if (count > 0) down(heap, places, 0, count, heap[count]);
    if constexpr (Order::TracksPlaces) places[first] = -1;
    return first;
  }

  // Removes queued node i.
  void remove(nodeMap& nm, int i) requires Order::TracksPlaces {
    int* const places = nm.Places.data();
    removeAt(places, static_cast<size_t>(places[i]));
    places[i] = -1;
  }

  // Removes node i, queued with key k; a node that is not queued is left alone.
  void remove(int i, Key k) requires(!Order::TracksPlaces) {
    if (const size_t slot = find(slots.data(), 0, i, k); slot < count) removeAt(nullptr, slot);
  }

 private:
  struct entry {
    Key key;
    int node;
  };

  // The place of node i, whose key is k, in the subtree at place at: no entry below one with a
  // greater key can be it. Returns count when it is not there.
  size_t find(const entry* heap, size_t at, int i, Key k) const {
    if (at >= count || k < heap[at].key) return count;
    if (heap[at].node == i) return at;
    const size_t left = find(heap, 2 * at + 1, i, k);
    return left < count ? left : find(heap, 2 * at + 2, i, k);
  }

  // Moving the last element into the slot is the swap with the last and its removal.
  void removeAt(int* places, size_t slot) {
    entry* const heap = slots.data();
    const size_t last = count - 1;
    if (slot != last) {
      const entry moving = heap[last];
      if (!down(heap, places, slot, last, moving)) up(heap, places, slot, moving);
    }
    --count;
  }

  static void put(entry* heap, int* places, size_t i, entry e) {
    heap[i] = e;
    if constexpr (Order::TracksPlaces) places[e.node] = static_cast<int>(i);
  }

  // The sifts move a hole instead of swapping: every comparison is still between the moving
  // element and its parent or children, so the resulting order is that of the swapping heap.
  // The moving element is passed in rather than read back from its place.
  static void up(entry* heap, int* places, size_t i, entry moving) {
    while (i > 0) {
      const size_t parent = (i - 1) / 2;
      if (!(moving.key < heap[parent].key)) break;
      put(heap, places, i, heap[parent]);
      i = parent;
    }
    put(heap, places, i, moving);
  }

  // Sifts moving down from place i over the first n places; returns whether it moved. While
  // the four grandchildren exist, a step goes two levels: both pairs of grandchildren are
  // compared before the choice between the children is known, so that the step waits for one
  // round of loads instead of two; the choices and the place where moving stops are those of
  // the steps one level at a time. The choice between two children is computed rather than
  // branched on: which child wins is as good as random.
  static bool down(entry* heap, int* places, size_t i, size_t n, entry moving) {
    const size_t start = i;
    for (size_t left = 2 * i + 1; 2 * left + 4 < n; left = 2 * i + 1) {
      const size_t right = static_cast<size_t>(heap[left + 1].key < heap[left].key);
      const size_t below = 2 * left + 1;  // the children of left, then those of left + 1
      const size_t belowLeft = static_cast<size_t>(heap[below + 1].key < heap[below].key);
      const size_t belowRight = static_cast<size_t>(heap[below + 3].key < heap[below + 2].key);
      const size_t child = left + right;
      const size_t grandchild = below + 2 * right + (right != 0 ? belowRight : belowLeft);
      if (!(heap[child].key < moving.key)) return settle(heap, places, i, start, moving);
      put(heap, places, i, heap[child]);
      i = child;
      if (!(heap[grandchild].key < moving.key)) return settle(heap, places, i, start, moving);
      put(heap, places, i, heap[grandchild]);
      i = grandchild;
    }
    for (size_t left = 2 * i + 1; left + 1 < n; left = 2 * i + 1) {
      const size_t child = left + static_cast<size_t>(heap[left + 1].key < heap[left].key);
      if (!(heap[child].key < moving.key)) return settle(heap, places, i, start, moving);
      put(heap, places, i, heap[child]);
      i = child;
    }
    if (const size_t left = 2 * i + 1; left + 1 == n && heap[left].key < moving.key) {
      put(heap, places, i, heap[left]);
      i = left;
    }
    return settle(heap, places, i, start, moving);
  }

  static bool settle(entry* heap, int* places, size_t i, size_t start, entry moving) {
    put(heap, places, i, moving);
    return i > start;
  }

  std::vector<entry> slots;  // the heap is the first count of them
  size_t count = 0;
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
  // is computed without branches and taken once. Every node a search touches is open or
  // settled.
  const bool current = n.CacheIndex == nm.Idx;
  if (current & (newCost >= n.Cost)) return;
  if (!current) {
    nm.reset(qi, q);
  } else if (nm.open(qi)) {
    queue.remove(nm, qi);
  }
  n.Cost = newCost;
  nm.setState(qi, nodeOpen);
  nodeLink& link = nm.Links[static_cast<size_t>(qi)];
  setRank(link, newCost);
  link.Parent = parent;
  queue.push(nm, qi);
}

}  // namespace tessera::paths
