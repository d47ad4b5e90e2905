#include "tessera/paths/heap.h"

namespace tessera::paths {

void nodeQueue::assign(std::span<const int> items, std::span<const node> nodes) {
  heap.clear();
  heap.reserve(items.size());
  for (int i : items) heap.push_back({keyOf(nodes[static_cast<size_t>(i)]), i});
}

void nodeQueue::remove(std::span<node> nodes, int i) {
  const size_t slot = static_cast<size_t>(i);
  const size_t last = heap.size() - 1;
  const int removed = heap[slot].node;
  // Moving the last element into the slot is the swap with the last and its removal.
  if (slot != last) {
    const entry moving = heap[last];
    if (!down(nodes, slot, last, moving)) up(nodes, slot, moving);
  }
  heap.pop_back();
  nodes[static_cast<size_t>(removed)].Idx = -1;
}

}  // namespace tessera::paths
