// The interface through which callers of A* give step costs and estimates of remaining cost.
#pragma once

#include "tessera/paths/dijkstra.h"

namespace tessera::paths {

// A Dijkstra pather that can also estimate the cost from one position to another. The estimate
// must not exceed the true cost for paths to be shortest; it need not be consistent.
class Astar : public Dijkstra {
 public:
  virtual int Estimation(Point from, Point to) = 0;
};

}  // namespace tessera::paths
