// The interface through which callers of cost searches give step costs, and the Node entries of
// distance maps.
#pragma once

#include "tessera/grid.h"
#include "tessera/paths/neighbors.h"

namespace tessera::paths {

// A pather whose steps have a cost. Costs must not be negative.
class Dijkstra : public Pather {
 public:
  virtual int Cost(Point from, Point to) = 0;
};

// A position of a distance map and its cost from the nearest source.
struct Node {
  Point P;
  int Cost = 0;

  friend constexpr bool operator==(const Node&, const Node&) = default;
};

}  // namespace tessera::paths
