/*
 * Labels connected cells by a depth-first flood fill with an explicit stack. Both fills first
 * clear the same label array, so CCMapAt answers for the latest call of either. A cell is labelled
 * when it is pushed, not when it is popped, so it enters the stack at most once and the stack
 * stays within Capacity.
 */
#include <algorithm>

#include "tessera/paths/pathrange.h"

namespace tessera::paths {

namespace {

// Clears the labels, allocating them and the flood-fill stack on first use.
void resetLabels(pathRange& pr) {
  if (pr.CC.empty()) {
    pr.CC.assign(static_cast<size_t>(pr.Capacity), 0);
    pr.CCStack.reserve(static_cast<size_t>(pr.Capacity));
  } else {
    std::fill(pr.CC.begin(), pr.CC.end(), 0);
  }
  pr.CCStack.clear();
}

}  // namespace

void PathRange::CCMapAll(Pather& pather) {
  resetLabels(pr);
  const Point* const positions = pr.cellPositions();
  const areaBounds area = pr.bounds();
  int* const labels = pr.CC.data();
  int id = 1;
  for (int i = 0; i < pr.Capacity; ++i) {
    if (labels[i] != 0) continue;
    labels[i] = id;
    pr.CCStack.push_back(i);
    while (!pr.CCStack.empty()) {
      const int j = pr.CCStack.back();
      pr.CCStack.pop_back();
      for (Point q : pather.Neighbors(positions[j])) {
        int k;
        // locate must run first, since it sets k; the short circuit keeps k from being read when q
        // is outside the range.
        if (!area.locate(q, k) || labels[k] != 0) continue;
        labels[k] = id;
        pr.CCStack.push_back(k);
      }
    }
    ++id;
  }
}

std::span<const Point> PathRange::CCMap(Pather& pather, Point p) {
  resetLabels(pr);
  if (pr.CCIterCache.capacity() == 0) pr.CCIterCache.reserve(static_cast<size_t>(pr.Capacity));
  pr.CCIterCache.clear();
  // The labels are already cleared here, so after a call with p outside the range, lookups give
  // -1.
  if (!pr.contains(p)) return {};
  const Point* const positions = pr.cellPositions();
  const areaBounds area = pr.bounds();
  int* const labels = pr.CC.data();
  labels[pr.index(p)] = 1;
  pr.CCStack.push_back(pr.index(p));
  while (!pr.CCStack.empty()) {
    const int j = pr.CCStack.back();
    pr.CCStack.pop_back();
    const Point pj = positions[j];
    pr.CCIterCache.push_back(pj);
    for (Point q : pather.Neighbors(pj)) {
      int k;
      if (!area.locate(q, k) || labels[k] != 0) continue;
      labels[k] = 1;
      pr.CCStack.push_back(k);
    }
  }
  // A view of the cache, which the next CCMap call clears.
  return pr.CCIterCache;
}

int PathRange::CCMapAt(Point p) const {
  if (!pr.contains(p) || pr.CC.empty()) return -1;
  // Labels are stored from 1: a stored 1 is component 0, and an unlabelled 0 becomes -1.
  return pr.CC[static_cast<size_t>(pr.index(p))] - 1;
}

}  // namespace tessera::paths
