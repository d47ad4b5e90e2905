// Grid distances used as search estimates: Manhattan for 4-connected moves, Chebyshev for
// 8-connected ones.
#pragma once

#include <cstdlib>

#include "tessera/grid.h"

namespace tessera::paths {

constexpr int DistanceManhattan(Point p, Point q) {
  return std::abs(p.X - q.X) + std::abs(p.Y - q.Y);
}

constexpr int DistanceChebyshev(Point p, Point q) {
  const int dx = std::abs(p.X - q.X);
  const int dy = std::abs(p.Y - q.Y);
  return dx > dy ? dx : dy;
}

}  // namespace tessera::paths
