// The game's pathers: which orthogonal neighbours a position has and what a step costs, each for
// its own search (map generation, travel, jumps, noise, exploration, distance maps), with the
// player's travel path, the ordering of points by path length and the game's position shuffle.
#pragma once

#include <array>
#include <functional>
#include <span>
#include <utility>
#include <vector>

#include "sundrelin/dungeon/dungeon.h"
#include "tessera/grid.h"
#include "tessera/paths/astar.h"
#include "tessera/paths/neighbors.h"

namespace sundrelin {

struct game;

// Connected components during level generation: cardinal steps between passable positions.
class simplePath : public tessera::paths::Pather {
 public:
  explicit simplePath(std::function<bool(tessera::Point)> passable)
      : passable(std::move(passable)) {}
  std::span<const tessera::Point> Neighbors(tessera::Point p) override;

  std::function<bool(tessera::Point)> passable;

 private:
  tessera::paths::Neighbors nb;
};

// Terrain-aware distances in which walls are dear but not impassable.
class dungeonPath : public tessera::paths::Astar {
 public:
  dungeonPath(const sundrelin::dungeon& d, int wcost) : Dungeon(d), wcost(wcost) {}
  std::span<const tessera::Point> Neighbors(tessera::Point p) override;
  // 1 into a non-wall, wcost into a wall (4 when wcost is below 1).
  int Cost(tessera::Point from, tessera::Point to) override;
  int Estimation(tessera::Point from, tessera::Point to) override;

  const sundrelin::dungeon& Dungeon;
  int wcost;

 private:
  tessera::paths::Neighbors nb;
};

// Distances that ignore terrain.
class gridPath : public tessera::paths::Astar {
 public:
  explicit gridPath(const sundrelin::dungeon& d) : Dungeon(d) {}
  std::span<const tessera::Point> Neighbors(tessera::Point p) override;
  int Cost(tessera::Point from, tessera::Point to) override;
  int Estimation(tessera::Point from, tessera::Point to) override;

  const sundrelin::dungeon& Dungeon;

 private:
  tessera::paths::Neighbors nb;
};

// Distances over the map: walls are entered but never left.
class mappingPath : public tessera::paths::Astar {
 public:
  explicit mappingPath(const game& g) : g(g) {}
  std::span<const tessera::Point> Neighbors(tessera::Point p) override;
  int Cost(tessera::Point from, tessera::Point to) override;
  int Estimation(tessera::Point from, tessera::Point to) override;

  const game& g;

 private:
  tessera::paths::Neighbors nb;
};

// Travel into an exclusion zone over what the player knows, trying the neighbours nearest to the
// goal first.
class playerPath : public tessera::paths::Astar {
 public:
  playerPath(const game& g, tessera::Point goal) : g(g), goal(goal) {}
  std::span<const tessera::Point> Neighbors(tessera::Point p) override;
  // 9999 from a non-excluded position into an excluded one, else 1.
  int Cost(tessera::Point from, tessera::Point to) override;
  int Estimation(tessera::Point from, tessera::Point to) override;

  const game& g;
  tessera::Point goal;

 private:
  tessera::paths::Neighbors nb;
  std::array<tessera::Point, 4> sorted{};
};

// Landing places of jumps: the cells the player can pass, in shuffled order.
class jumpPath : public tessera::paths::Astar {
 public:
  explicit jumpPath(game& g) : g(g) {}
  std::span<const tessera::Point> Neighbors(tessera::Point p) override;
  int Cost(tessera::Point from, tessera::Point to) override;
  int Estimation(tessera::Point from, tessera::Point to) override;

  game& g;

 private:
  tessera::paths::Neighbors nb;
  std::array<tessera::Point, 4> shuffled{};
};

// Noise, fog and illusions: everything but walls.
class noisePath : public tessera::paths::Astar {
 public:
  explicit noisePath(const game& g) : g(g) {}
  std::span<const tessera::Point> Neighbors(tessera::Point p) override;
  int Cost(tessera::Point from, tessera::Point to) override;
  int Estimation(tessera::Point from, tessera::Point to) override;

  const game& g;

 private:
  tessera::paths::Neighbors nb;
};

// Auto-exploration: unexplored positions are entered, known obstacles, fires and exclusion zones
// are not.
class autoexplorePath : public tessera::paths::Dijkstra {
 public:
  explicit autoexplorePath(const game& g) : g(g) {}
  std::span<const tessera::Point> Neighbors(tessera::Point p) override;
  int Cost(tessera::Point from, tessera::Point to) override;

  const game& g;

 private:
  tessera::paths::Neighbors nb;
};

// Whether p is excluded from automatic travel and exploration.
bool excluded(const game& g, tessera::Point p);

// Whether the player's travel may use p, by what the player knows of it.
bool ppPassable(const game& g, tessera::Point p);

// The player's travel path from `from` to `to`, both included; empty when there is none.
std::vector<tessera::Point> PlayerPath(game& g, tessera::Point from, tessera::Point to);

struct posCost {
  tessera::Point p;
  int cost = 0;
};

using posSlice = std::vector<posCost>;

// The points that have a path to p (walls being very dear), nearest first.
std::vector<tessera::Point> SortedNearestTo(game& g, std::span<const tessera::Point> points,
                                            tessera::Point p);

// Shuffles ps in place with the game's own generator: one forward swap per place.
void ShufflePos(game& g, std::span<tessera::Point> ps);

}  // namespace sundrelin
