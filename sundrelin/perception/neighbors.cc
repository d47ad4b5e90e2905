/*
 * Lists the neighbours of a cell that pass a terrain test, using the game's one neighbour buffer.
 * Each test asks valid before it reads the cell, so a neighbour beyond the edge never reaches the
 * grid lookup.
 */
#include "sundrelin/perception/neighbors.h"

#include "sundrelin/rules/game.h"

namespace sundrelin {

std::span<const tessera::Point> playerPassableNeighbors(game& g, tessera::Point p) {
  return g.nbs.All(
      p, [&g](tessera::Point q) { return valid(q) && IsPlayerPassable(g.Dungeon.Cell(q)); });
}

std::span<const tessera::Point> nonWallNeighbors(game& g, tessera::Point p) {
  return g.nbs.Cardinal(
      p, [&g](tessera::Point q) { return valid(q) && terrain(g.Dungeon.Cell(q)) != WallCell; });
}

std::span<const tessera::Point> flammableNeighbors(game& g, tessera::Point p) {
  return g.nbs.Cardinal(
      p, [&g](tessera::Point q) { return valid(q) && Flammable(g.Dungeon.Cell(q)); });
}

}  // namespace sundrelin
