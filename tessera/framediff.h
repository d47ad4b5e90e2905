// The frame computation of the application loop: compares a model's grid with a copy of the
// last frame and lists the cells that changed. Both the copy and the frame's cell list are kept
// and reused, so that a warm computation allocates nothing.
#pragma once

#include "tessera/app.h"
#include "tessera/grid.h"

namespace tessera {

class frameDiff {
 public:
  // The changed cells of gd (every cell of its storage when full is set); an empty frame when
  // gd has no storage, or shows an empty view without a full refresh asked.
  const Frame& computeFrame(const Grid& gd, bool full);

 private:
  Grid grid;
  Frame frame;
};

}  // namespace tessera
