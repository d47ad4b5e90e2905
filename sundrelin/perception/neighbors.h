// Neighbour helpers of the rules: the positions around a cell that the player could stand on,
// that are not walls, or that can burn. Each returns the game's neighbour buffer, valid until its
// next listing.
#pragma once

#include <span>

#include "tessera/grid.h"

namespace sundrelin {

struct game;

// The up to eight neighbours on the level whose kind the player can stand on, row by row.
std::span<const tessera::Point> playerPassableNeighbors(game& g, tessera::Point p);
// The cardinal neighbours on the level that are not walls, west, north, east, south.
std::span<const tessera::Point> nonWallNeighbors(game& g, tessera::Point p);
// The cardinal neighbours on the level whose kind is flammable, west, north, east, south.
std::span<const tessera::Point> flammableNeighbors(game& g, tessera::Point p);

}  // namespace sundrelin
