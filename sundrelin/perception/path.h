// The game's pathers: which orthogonal neighbours a position has and what a step costs, each for
// its own search (map generation, travel, jumps, noise, exploration, distance maps), with the
// player's travel path, the ordering of points by path length and the game's position shuffle.
#pragma once

#include <algorithm>
#include <array>
#include <functional>
#include <span>
#include <utility>
#include <vector>

#include "sundrelin/dungeon/dungeon.h"
#include "sundrelin/rules/pos.h"
#include "tessera/grid.h"
#include "tessera/paths/astar.h"
#include "tessera/paths/distance.h"
#include "tessera/paths/neighbors.h"

namespace sundrelin {

struct game;
struct monster;

// Connected components during level generation: cardinal steps between passable positions.
class simplePath final : public tessera::paths::Pather {
 public:
  explicit simplePath(std::function<bool(tessera::Point)> passable)
      : passable(std::move(passable)) {}
  std::span<const tessera::Point> Neighbors(tessera::Point p) override;

  std::function<bool(tessera::Point)> passable;

 private:
  tessera::paths::Neighbors nb;
};

// Shuffles ps in place with the game's own generator: one forward swap per place.
void ShufflePos(game& g, std::span<tessera::Point> ps);

// The passability tests of the pathers below, each a predicate over a level position.
struct onLevel {
  bool operator()(tessera::Point p) const { return valid(p); }
};

struct notWall {
  const sundrelin::dungeon& d;
  bool operator()(tessera::Point p) const { return valid(p) && terrain(d.Cell(p)) != WallCell; }
};

struct playerPassable {
  const game& g;
  bool operator()(tessera::Point p) const;
};

// What the monster can walk into, or dig through for an earth dragon.
struct monsterPassable {
  const game& g;
  const monster& m;
  bool operator()(tessera::Point p) const;
};

// Cardinal steps onto the positions that Pass accepts, in the lister's order: each costs 1, and
// the remaining cost is estimated by the Manhattan distance.
template <class Pass>
class cardinalPath : public tessera::paths::Astar {
 public:
  explicit cardinalPath(Pass pass) : pass(std::move(pass)) {}
  std::span<const tessera::Point> Neighbors(tessera::Point p) override {
    return nb.Cardinal(p, pass);
  }
  int Cost(tessera::Point, tessera::Point) override { return 1; }
  int Estimation(tessera::Point from, tessera::Point to) override {
    return tessera::paths::DistanceManhattan(from, to);
  }

  Pass pass;

 protected:
  tessera::paths::Neighbors nb;
};

// The same steps in an order drawn from the game's own generator, so that ties between equally
// good ways are broken at random.
template <class Pass>
class shuffledPath : public cardinalPath<Pass> {
 public:
  shuffledPath(game& g, Pass pass) : cardinalPath<Pass>(std::move(pass)), rg(g) {}
  std::span<const tessera::Point> Neighbors(tessera::Point p) override {
    const std::span<const tessera::Point> ns = cardinalPath<Pass>::Neighbors(p);
    std::copy(ns.begin(), ns.end(), shuffled.begin());
    const std::span<tessera::Point> out(shuffled.data(), ns.size());
    ShufflePos(rg, out);
    return out;
  }

 private:
  game& rg;  // whose generator shuffles
  std::array<tessera::Point, 4> shuffled{};
};

// Terrain-aware distances in which walls are dear but not impassable.
class dungeonPath final : public cardinalPath<onLevel> {
 public:
  dungeonPath(const sundrelin::dungeon& d, int wcost)
      : cardinalPath({}), Dungeon(d), wcost(wcost) {}
  // 1 into a non-wall, wcost into a wall (4 when wcost is below 1).
  int Cost(tessera::Point from, tessera::Point to) override;

  const sundrelin::dungeon& Dungeon;
  int wcost;
};

// Distances that ignore terrain.
class gridPath final : public cardinalPath<onLevel> {
 public:
  explicit gridPath(const sundrelin::dungeon&) : cardinalPath({}) {}
};

// Distances over the map: walls are entered but never left.
class mappingPath final : public cardinalPath<onLevel> {
 public:
  explicit mappingPath(const game& g) : cardinalPath({}), g(g) {}
  std::span<const tessera::Point> Neighbors(tessera::Point p) override;

  const game& g;
};

// Travel into an exclusion zone over what the player knows, trying the neighbours nearest to the
// goal first.
class playerPath final : public tessera::paths::Astar {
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
class jumpPath final : public shuffledPath<playerPassable> {
 public:
  explicit jumpPath(game& g) : shuffledPath(g, {g}) {}
};

// Noise, fog and illusions: everything but walls.
class noisePath final : public cardinalPath<notWall> {
 public:
  explicit noisePath(const game& g);
};

// A monster's ways, in shuffled order: other creatures are obstacles that cost dear, an earth
// dragon digs through what it can destroy, and patrolling kinds keep to patrol ways unless they
// hunt.
class monPath final : public shuffledPath<monsterPassable> {
 public:
  monPath(game& g, const monster& m) : shuffledPath(g, {g, m}) {}
  int Cost(tessera::Point from, tessera::Point to) override;

  bool CanPassDestruct(tessera::Point p) const { return pass(p); }
  bool CanPatrolPass(tessera::Point p) const;
};

// Auto-exploration: unexplored positions are entered, known obstacles, fires and exclusion zones
// are not.
class autoexplorePath final : public tessera::paths::Dijkstra {
 public:
  explicit autoexplorePath(const game& g) : g(g) {}
  std::span<const tessera::Point> Neighbors(tessera::Point p) override;
  int Cost(tessera::Point from, tessera::Point to) override;

  const game& g;

 private:
  tessera::paths::Neighbors nb;
};

// The monster's path from `from` to `to`, both included, empty when there is none; valid until
// the next path search of the game. Far from the player and from its goal, a monster that does
// not hunt uses jump-point search over the ways it prefers.
std::span<const tessera::Point> APath(game& g, const monster& m, tessera::Point from,
                                      tessera::Point to);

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

}  // namespace sundrelin
