// Level positions: the size of a level, the test that a position lies on it, the hash that keys
// the game's position maps, and the clipped square around a position that vision workspaces cover.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <unordered_set>

#include "tessera/grid.h"

namespace sundrelin {

inline constexpr int32_t DungeonWidth = 80;
inline constexpr int32_t DungeonHeight = 21;
inline constexpr int32_t DungeonNCells = DungeonWidth * DungeonHeight;

// Whether p lies on the level.
constexpr bool valid(tessera::Point p) {
  return p.X >= 0 && p.X < DungeonWidth && p.Y >= 0 && p.Y < DungeonHeight;
}

// The row-major index of an on-level position.
constexpr int32_t idx(tessera::Point p) { return p.X + DungeonWidth * p.Y; }

struct PointHash {
  size_t operator()(tessera::Point p) const {
    // Both coordinates packed into one word: distinct points never collide.
    return std::hash<uint64_t>{}((static_cast<uint64_t>(static_cast<uint32_t>(p.X)) << 32) |
                                 static_cast<uint32_t>(p.Y));
  }
};

template <class V>
using PointMap = std::unordered_map<tessera::Point, V, PointHash>;
using PointSet = std::unordered_set<tessera::Point, PointHash>;

// The square of radius r around p, clipped to the level; an empty result is the empty range at
// (0, 0).
inline tessera::Range visionRange(tessera::Point p, int32_t r) {
  const tessera::Range rg{
      {std::max(p.X - r, 0), std::max(p.Y - r, 0)},
      {std::min(p.X + r + 1, DungeonWidth), std::min(p.Y + r + 1, DungeonHeight)}};
  return rg.Empty() ? tessera::Range{} : rg;
}

}  // namespace sundrelin
