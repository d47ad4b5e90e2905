// What sight makes of a cell, and the record of what the player's last sight computation saw.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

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

// The view and the result of a monster's last sight computation: a monster sees the same from
// the same place while the classes and kinds of the cells around it stay the same. Transient.
struct monsterSightMemo {
  bool valid = false;
  tessera::Point from;
  std::vector<uint16_t> view;        // per cell of the view and its border: kind << 4 | class
  std::vector<uint16_t> next;        // the view of the current computation
  std::vector<tessera::Point> seen;  // in the order they were marked
};

// The sources and views of the last light map: light spreads the same from the same sources while
// the classes of the cells within their reach stay the same. Transient.
struct lightMemo {
  bool valid = false;
  std::vector<tessera::Point> sources;
  std::vector<sightClass> view;  // each source's window with its border, source by source
  std::vector<sightClass> next;  // the view of the current computation
};

}  // namespace sundrelin
