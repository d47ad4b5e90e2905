/*
 * Drives nodeQueue and a plain swapping heap through the same random pushes, pops and removals,
 * and compares their arrays place by place after each step. That holds the hole-moving sifts to
 * the exact order of tied nodes, which a check of popped keys alone would not see. Two smaller
 * tests pin the pop order of a few chosen keys and the generation stamps of nodeMap up to their
 * renumbering at INT_MAX.
 */
#include "tessera/paths/heap.h"

#include <utility>
#include <vector>

#include "gtest/gtest.h"
#include "tessera/rand.h"

namespace tessera::paths {
namespace {

// The queue's rules written out with swaps, element by element, as a reference for which of
// several tied nodes comes out first.
class swapHeap {
 public:
  explicit swapHeap(std::vector<nodeLink>& nodes) : nodes(nodes) {}

  void push(int i) {
    h.push_back(i);
    up(h.size() - 1);
  }
  // Needs a non-empty heap, since the size minus one would wrap around. The old root waits at the
  // back while the sift covers only the n elements before it.
  int pop() {
    const size_t n = h.size() - 1;
    swap(0, n);
    down(0, n);
    const int first = h.back();
    h.pop_back();
    return first;
  }
  void remove(size_t i) {
    const size_t n = h.size() - 1;
    if (i != n) {
      swap(i, n);
      // The former last element may come from another subtree, so it can be smaller than its new
      // parent. If it sank instead, the child that rose into place i already lay below that
      // parent, and no upward sift is needed.
      if (!down(i, n)) up(i);
    }
    h.pop_back();
  }
  size_t size() const { return h.size(); }
  int at(size_t i) const { return h[i]; }

 private:
  // Takes places in h, not node indices.
  bool less(size_t a, size_t b) const {
    const nodeLink& x = nodes[static_cast<size_t>(h[a])];
    const nodeLink& y = nodes[static_cast<size_t>(h[b])];
    return x.Rank < y.Rank || (x.Rank == y.Rank && x.Estimation < y.Estimation);
  }
  void swap(size_t a, size_t b) { std::swap(h[a], h[b]); }
  void up(size_t j) {
    while (j > 0) {
      const size_t parent = (j - 1) / 2;
      if (!less(j, parent)) break;
      swap(j, parent);
      j = parent;
    }
  }
  bool down(size_t i0, size_t n) {
    size_t i = i0;
    for (;;) {
      const size_t left = 2 * i + 1;
      if (left >= n) break;
      size_t j = left;
      // Strictly less, so the left child wins a tie, as it does in the computed choice of
      // nodeQueue.
      if (left + 1 < n && less(left + 1, left)) j = left + 1;
      if (!less(j, i)) break;
      swap(i, j);
      i = j;
    }
    return i > i0;
  }

  std::vector<nodeLink>& nodes;
  std::vector<int> h;
};

// Both orders against the reference: the Dijkstra order sees estimations of 0 only, as in
// Dijkstra maps, and finds removed nodes by their key instead of tracking their places.
template <class Order>
void followsTheSwappingHeap(int estimations) {
  // A fixed seed, so that a failure repeats.
  Rand rng(7);
  for (int round = 0; round < 50; ++round) {
    nodeMap m;
    m.allocate(64);
    std::vector<nodeLink> refNodes(64);
    for (size_t i = 0; i < m.Links.size(); ++i) {
      // Few distinct ranks and estimations, so that most comparisons are ties.
      m.Links[i].Rank = rng.IntN(4);
      m.Links[i].Estimation = rng.IntN(estimations);
      refNodes[i] = m.Links[i];
    }
    nodeQueue<Order> q;
    swapHeap ref(refNodes);
    // The nodes not queued at the moment; drawing pushes from here keeps a node from being queued
    // twice.
    std::vector<int> outside;
    for (int i = 0; i < 64; ++i) outside.push_back(i);
    for (int step = 0; step < 300; ++step) {
      // A push with nothing outside turns into a removal, and a step that finds the heap empty
      // without pushing does nothing.
      const int op = rng.IntN(3);
      if (op == 0 && !outside.empty()) {
        const size_t k = static_cast<size_t>(rng.IntN(static_cast<int>(outside.size())));
        const int i = outside[k];
        outside.erase(outside.begin() + static_cast<std::ptrdiff_t>(k));
        q.push(m, i);
        ref.push(i);
      } else if (op == 1 && ref.size() > 0) {
        const int got = q.pop(m);
        ASSERT_EQ(got, ref.pop());
        if (Order::TracksPlaces) {
          EXPECT_EQ(m.Places[static_cast<size_t>(got)], -1);
        }
        outside.push_back(got);
      } else if (ref.size() > 0) {
        const size_t place = static_cast<size_t>(rng.IntN(static_cast<int>(ref.size())));
        // The same place names the same node in both heaps, because the previous step compared
        // them.
        const int i = ref.at(place);
        if constexpr (Order::TracksPlaces) {
          q.remove(m, i);
          EXPECT_EQ(m.Places[static_cast<size_t>(i)], -1);
        } else {
          q.remove(i, Order::of(m.Links[static_cast<size_t>(i)]));
          // A node that is no longer queued is not found again.
          q.remove(i, Order::of(m.Links[static_cast<size_t>(i)]));
        }
        ref.remove(place);
        outside.push_back(i);
      }
      ASSERT_EQ(q.size(), ref.size());
      for (size_t k = 0; k < q.size(); ++k) {
        ASSERT_EQ(q.at(k), ref.at(k));
        if (Order::TracksPlaces) {
          ASSERT_EQ(m.Places[static_cast<size_t>(q.at(k))], static_cast<int>(k));
        }
      }
    }
    // Emptying the queue leaves each queued node with its place, tracked or not.
    const size_t queued = q.size();
    std::vector<int> order;
    for (size_t k = 0; k < queued; ++k) order.push_back(q.at(k));
    q.clear(m);
    EXPECT_TRUE(q.empty());
    for (size_t k = 0; k < queued; ++k) {
      EXPECT_EQ(m.Places[static_cast<size_t>(order[k])], static_cast<int>(k));
    }
  }
}

TEST(NodeQueueTest, TiesAndRemovalsFollowTheSwappingHeap) {
  followsTheSwappingHeap<rankEstimationOrder>(3);
  // IntN(1) can only give 0, which keeps the estimations out of the reference's comparison.
  followsTheSwappingHeap<rankOrder>(1);
}

TEST(NodeQueueTest, PopsByRankThenEstimation) {
  nodeMap m;
  m.allocate(5);
  // Rank and Estimation of nodes 0 to 4. Node 3 leads with rank 0 despite its estimation of 9;
  // nodes 2 and 1 tie at rank 1 and follow by estimation, 2 before 5.
  const std::pair<int, int> rankEst[] = {{3, 0}, {1, 5}, {1, 2}, {0, 9}, {2, 1}};
  astarQueue q;
  for (int i = 0; i < 5; ++i) {
    m.Links[static_cast<size_t>(i)].Rank = rankEst[i].first;
    m.Links[static_cast<size_t>(i)].Estimation = rankEst[i].second;
    q.push(m, i);
  }
  std::vector<int> order;
  while (!q.empty()) order.push_back(q.pop(m));
  EXPECT_EQ(order, (std::vector<int>{3, 2, 1, 4, 0}));
}

TEST(NodeMapTest, GenerationsInvalidateWithoutClearingAndRenumberBeforeOverflow) {
  nodeMap m;
  m.allocate(3);
  m.startSearch();
  m.touch(0, {0, 0}).Cost = 5;
  m.endSearch();
  EXPECT_TRUE(m.current(0));
  m.startSearch();
  EXPECT_FALSE(m.current(0));
  EXPECT_EQ(m.touch(0, {0, 0}).Cost, 0);

  // One search below the limit: startSearch reaches INT_MAX and endSearch renumbers, so node 2
  // gets stamp 1 and node 0 drops from 2 to 0. Had node 0 kept its 2, it would pass for current in
  // the next search, which is generation 2 again.
  m.Idx = INT_MAX - 1;
  m.startSearch();
  m.touch(2, {2, 0}).Cost = 7;
  m.endSearch();
  EXPECT_EQ(m.Idx, 1);
  EXPECT_TRUE(m.current(2));
  EXPECT_FALSE(m.current(0));
  EXPECT_EQ(m.Nodes[2].Cost, 7);
  m.startSearch();
  EXPECT_FALSE(m.current(2));
}

}  // namespace
}  // namespace tessera::paths
