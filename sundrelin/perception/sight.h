// What sight makes of a cell, and the record of what the player's last sight computation saw.
#pragma once

#include <array>
#include <cstdint>

#include "sundrelin/rules/pos.h"
#include "tessera/grid.h"

namespace sundrelin {

// What sight makes of a cell: a cloud hides like a wall (only a clouded wall stops the shadow
// casting), and a door with a creature in it is open.
enum class sightClass : uint8_t {
  unread,
  open,
  wall,
  cloud,
  cloudedWall,
  holed,
  foliage,
  window,
  closedDoor,
};

// The classes of the cells of a view, by level index; cells outside the view stay unread.
using sightCells = std::array<sightClass, DungeonNCells>;

// The view and the result of the player's last sight computation from the ground: the same cells
// seen from the same place give the same sight, so it is not cast again. Transient: a loaded game
// casts anew.
struct sightMemo {
  bool valid = false;
  tessera::Point from;
  tessera::Range rg;
  sightCells cells{};
  PointSet seen;
};

}  // namespace sundrelin
