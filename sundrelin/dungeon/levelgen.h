// The level builder: the layout kind of a depth, and the one pass that grows the cave, stamps the
// rooms, digs the tunnels and populates the new level.
#pragma once

#include <cstdint>

#include "sundrelin/dungeon/dungeon.h"
#include "tessera/grid.h"
#include "tessera/rand.h"

namespace sundrelin {

enum maplayout : int32_t {
  LayoutAutomataCave = 0,  // cellular-automaton cave
  LayoutWalkCave = 1,      // random-walk cave, half of the level
  LayoutTreeCave = 2,      // tree-like cave grown from the centre
  LayoutTownCave = 3,      // small random-walk cave, many rooms
  LayoutNaturalCave = 4,   // large random-walk or cellular-automaton cave, few rooms
};

inline constexpr int32_t MapLayoutCount = 5;

// GenDungeon(g) of sundrelin/dungeon.h with the generators given: process-wide draws from
// processRand, the level builder's generator seeded with levelSeed. A level whose generation meets
// an internal error is logged and built again with a fresh generator; after 10 failures in a row
// the program stops.
void GenDungeon(game& g, tessera::Rand& processRand, uint64_t levelSeed);

// The layout kind of a depth, drawn from processRand.
maplayout LayoutForDepth(int32_t depth, tessera::Rand& processRand);

// Builds the level with the given layout in one attempt; an internal error of generation throws
// levelGenError (sundrelin/levelgen_builder.h) and leaves the game partly changed.
void GenRoomTunnels(game& g, maplayout layout, tessera::Rand& processRand, uint64_t levelSeed);

// A wall one cell thick between two open cells, across or along: where a holed wall or a window
// may be made.
bool HoledWallCandidate(const game& g, tessera::Point p);

}  // namespace sundrelin
