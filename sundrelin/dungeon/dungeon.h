// The level's terrain record: one 80×21 integer grid of cells, with the setters that keep the
// explored mark, and the building of a new level.
#pragma once

#include "sundrelin/dungeon/cells.h"
#include "sundrelin/rules/pos.h"
#include "tessera/grid.h"
#include "tessera/paths/neighbors.h"
#include "tessera/rl/grid.h"

namespace sundrelin {

struct dungeon {
  tessera::rl::Grid Grid;

  // The stored value at p, explored mark included; a wall off the grid. Asked in the inner loops
  // of searches and level building, so it stays inline.
  [[gnu::always_inline]] cell Cell(tessera::Point p) const {
    return static_cast<cell>(Grid.Contains(p) ? Grid.AtU(p) : WallCell);
  }
  // Stores kind c at p, keeping the explored mark that was there.
  void SetCell(tessera::Point p, cell c);
  void SetExplored(tessera::Point p);
  // Whether one of the up to eight neighbours of p on the level is passable.
  bool HasFreeNeighbor(tessera::paths::Neighbors& neighbors, tessera::Point p) const;
};

// A level of walls.
dungeon NewDungeon();

struct game;

// Builds the level at the game's current depth: chooses its layout kind and lays out and
// populates it (sundrelin/levelgen.h). The level builder's generator is seeded from the run's seed;
// process-wide draws come from ProcessRand().
void GenDungeon(game& g);

}  // namespace sundrelin
