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
  int id = 1;
  for (int i = 0; i < pr.Capacity; ++i) {
    if (pr.CC[static_cast<size_t>(i)] != 0) continue;
    pr.CC[static_cast<size_t>(i)] = id;
    pr.CCStack.push_back(i);
    while (!pr.CCStack.empty()) {
      const int j = pr.CCStack.back();
      pr.CCStack.pop_back();
      for (Point q : pather.Neighbors(pr.position(j))) {
        if (!pr.contains(q)) continue;
        const int k = pr.index(q);
        if (pr.CC[static_cast<size_t>(k)] != 0) continue;
        pr.CC[static_cast<size_t>(k)] = id;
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
  if (!pr.contains(p)) return {};
  pr.CC[static_cast<size_t>(pr.index(p))] = 1;
  pr.CCStack.push_back(pr.index(p));
  while (!pr.CCStack.empty()) {
    const int j = pr.CCStack.back();
    pr.CCStack.pop_back();
    const Point pj = pr.position(j);
    pr.CCIterCache.push_back(pj);
    for (Point q : pather.Neighbors(pj)) {
      if (!pr.contains(q)) continue;
      const int k = pr.index(q);
      if (pr.CC[static_cast<size_t>(k)] != 0) continue;
      pr.CC[static_cast<size_t>(k)] = 1;
      pr.CCStack.push_back(k);
    }
  }
  return pr.CCIterCache;
}

int PathRange::CCMapAt(Point p) const {
  if (!pr.contains(p) || pr.CC.empty()) return -1;
  return pr.CC[static_cast<size_t>(pr.index(p))] - 1;
}

}  // namespace tessera::paths
