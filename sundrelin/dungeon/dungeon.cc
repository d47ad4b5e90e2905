/*
 * Keeps a cell's terrain kind and its explored mark independent in one stored integer, so either
 * can change without losing the other.
 */
#include "sundrelin/dungeon/dungeon.h"

namespace sundrelin {

// The old kind is dropped whole; an explored mark already inside c is stored too.
void dungeon::SetCell(tessera::Point p, cell c) { Grid.Set(p, (Grid.At(p) & ExploredBit) | c); }

void dungeon::SetExplored(tessera::Point p) { Grid.Set(p, Grid.At(p) | ExploredBit); }

bool dungeon::HasFreeNeighbor(tessera::paths::Neighbors& neighbors, tessera::Point p) const {
  for (tessera::Point q : neighbors.All(p, valid)) {
    if (IsPassable(Cell(q))) return true;
  }
  return false;
}

dungeon NewDungeon() {
  static_assert(WallCell == 0, "a new grid is all zeros");
  return {tessera::rl::NewGrid(DungeonWidth, DungeonHeight)};
}

}  // namespace sundrelin
