// The level builder's record, `dgen`, alive while one level is built, with its steps: the base
// cave, the rooms, the tunnels between them, the terrain finishing touches and the population.
// The steps draw on two generators, the builder's own and the process-wide one, each in a fixed
// order; which one a step uses is part of its contract.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "sundrelin/dungeon/dungeon.h"
#include "sundrelin/dungeon/levelgen.h"
#include "sundrelin/dungeon/levelmask.h"
#include "sundrelin/dungeon/rooms.h"
#include "sundrelin/magic/objects.h"
#include "sundrelin/rules/game.h"
#include "sundrelin/rules/pos.h"
#include "sundrelin/rules/utils.h"
#include "tessera/grid.h"
#include "tessera/paths/neighbors.h"
#include "tessera/paths/pathrange.h"
#include "tessera/rand.h"

namespace sundrelin {

// An internal error of generation: a step found no room, no free cell or no path where the
// layouts always offer one. The level is then started over.
class levelGenError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A random walkable cell without a monster, at least 8 steps from the player, by process-wide
// draws.
tessera::Point FreeCellForMonster(game& g);
// A random walk from p to a cell like FreeCellForMonster's, else one of those.
tessera::Point FreeCellForBandMonster(game& g, tessera::Point p);

enum roomPlacement : int32_t {
  RoomPlacementAny = 0,
  RoomPlacementCenter = 1,
  RoomPlacementEdge = 2,
};

struct genRoomsResult {
  std::vector<tessera::Point> positions;  // the origins of the rooms made
  bool ok = false;                        // every room asked for was made
};

struct roomCounts {
  int big = 0;
  int small = 0;
};

// How many big and small rooms a level asks for; a special room takes the place of one big room.
roomCounts OrdinaryRoomCounts(int32_t depth, maplayout layout, bool withSpecial);

struct dgen {
  dgen(maplayout layout, tessera::Rand& processRand, uint64_t levelSeed);

  dungeon d;
  levelMask tunnelCells;
  levelMask roomCells;  // every template cell but '?'
  std::vector<room> rooms;
  places spl;  // the story positions met while digging templates
  specialRoom special = NoSpecialRoom;
  maplayout layout;
  tessera::paths::PathRange PR;
  tessera::Rand rand;          // the level generator
  tessera::Rand& processRand;  // the process-wide generator
  tessera::paths::Neighbors neighbors;
  std::vector<tessera::Point> positions;  // candidate lists of the steps, reused

  // The whole level into g.
  void Build(game& g);
  // From the base terrain to the removal of what the player cannot reach: the game's Dungeon and
  // the player's position are set.
  void LayOut(game& g);
  // Lakes, stairs and every object of the level.
  void Populate(game& g);

  // Base terrain.
  void GenCellularAutomataCaveMap();
  void RunCellularAutomataCave();
  void GenCaveMap(int n);
  void GenTreeCaveMap();
  // A random walk from a random wall cell until it touches open ground (a cell of nearOpen);
  // the cells walked.
  const std::vector<tessera::Point>& DigBlock();
  // Adds the neighbours of a newly passable p to nearOpen.
  void markNearOpen(tessera::Point p);
  // A random position holding a wall.
  tessera::Point RandomWallCell();
  void Foliage(bool tree);

  // Rooms.
  genRoomsResult GenRooms(std::span<const parsedVault> templates, int n, roomPlacement mode);
  // The room made from the template at (x, y), turned at random and dug; false when it does not
  // fit, the template is bad, or every entry would lie on the level's border.
  bool NewRoom(int32_t x, int32_t y, const parsedVault& tmpl, room& out);
  bool HasSpace(int32_t x, int32_t y, int32_t w, int32_t h) const;
  void Dig(room& r);

  // Tunnels and doors.
  void ConnectRooms();
  int nearestConnectedRoom(int i) const;
  int nearRoom(int i);
  bool ConnectRoomsShortestPath(int i, int j);
  void PutDoors(game& g);

  // Terrain.
  // Walls every cell that the player cannot walk to from the start, but windows and chasms that
  // border the walkable area; room marks left in rock are taken.
  void ClearUnconnected(game& g);
  void GenLake(cell kind);
  void GenQueenRock();
  void PutCavernCells();
  void PutHoledWalls(const game& g, int n);
  void PutWindows(const game& g, int n);
  bool HasTooManyWallNeighbors(tessera::Point p);

  // Population.
  void PlayerStartCell(game& g, std::span<const tessera::Point> specialPositions);
  // Whether a walk from p reaches a tunnel; the area walked is kept in startArea.
  bool reachesTunnel(tessera::Point p);
  void GenStairs(game& g, stair kind);
  void GenFakeStairs(game& g);
  void GenBarrel(game& g);
  void PutBarrels(game& g);
  void AddSpecial(game& g);
  void GenBarrierStone(game& g);
  void GenBanana(game& g);
  void GenMagara(game& g);
  void GenItem(game& g);
  void GenPotion(game& g, potion kind);
  void GenStones(game& g);
  stone RandomInStone(game& g);
  stone RandomOutStone();
  void GenTables(game& g);
  void GenLight(game& g);
  void GenTrees(game& g);
  void PutLore(game& g);
  // A room picked by a process-wide draw over the room count.
  room& randomRoom();
  // Over every place of every room in order, one draw in 0..19 each: the unused stairs place far
  // from the player, with some noise; without one, the first unused place that is neither a door
  // nor a story position. Rooms that hold the stairs are passed over without draws when
  // skipStairRooms is set. Null when no place is left.
  place* farStairsPlace(const game& g, bool skipStairRooms);

  // Monsters.
  // The passable cells as the bands find them, whose orthogonally connected parts are the bands'
  // areas.
  void ConnectedComponents();
  // The monster plan of the depth, from an empty monster list.
  void GenMonsters(game& g);
  void specialBands(game& g);
  void depthBands(game& g);
  // n bands, each a process-wide pick from list.
  void putBands(game& g, std::span<const monsterBand> list, int n);
  void putBands(game& g, monsterBand row, int n);
  // One band of the row with its post, patrol or area, and its monsters.
  void PutMonsterBand(game& g, monsterBand row);
  // A room picked by a process-wide draw among all but the start room.
  room& randomOrdinaryRoom();
  tessera::Point guardPost(game& g);
  // RandomPlace of a patrol place in r, by process-wide draws; the rooms found without one since
  // startPatrolPicks are passed over at once.
  void startPatrolPicks();
  tessera::Point patrolPlace(room& r);
  // A patrol waypoint in an ordinary room; free also asks that no monster stands there.
  tessera::Point patrolWaypoint(game& g, bool free);
  // A post of room 0, else a cell inside a room with unavailable logged.
  tessera::Point specialPlace(game& g, bool free, const char* unavailable);
  // An outside cell, then more targets in its connected component when they can be found.
  void exploreTargets(game& g, std::vector<tessera::Point>& path, int more);
  // Up to tries positions x ← draw 80, y ← draw 21 of the level generator, skipping those where a
  // living monster stands: the first that accepts(p, kind, try number from 1) takes; (-1, -1)
  // when none does. accepts is a plain test without draws, asked before the monster list.
  template <class Accept>
  tessera::Point randomCell(const game& g, int tries, Accept&& accepts) {
    for (int t = 1; t <= tries; ++t) {
      const int32_t x = rand.IntN(DungeonWidth);
      const int32_t y = rand.IntN(DungeonHeight);
      const tessera::Point p{x, y};
      if (accepts(p, terrain(d.Cell(p)), t) && livingMonsterAt(g, p) == nullptr) return p;
    }
    return {-1, -1};
  }
  tessera::Point OutsideCell(const game& g);
  tessera::Point InsideCell(const game& g);
  tessera::Point FoliageMonsterCell(const game& g);
  tessera::Point SatowalgaCell(game& g);

  // Position finders: random positions by the level generator, up to a try limit.
  tessera::Point OutsideGroundCell(const game& g);
  tessera::Point CaveGroundCell();
  // (-1, -1) when none is found.
  tessera::Point OutsideCavernMiddleCell(const game& g);

 private:
  std::vector<tessera::Point> block;  // DigBlock's result
  // ConnectRoomsShortestPath with the level's wall cells in rock, kept up to date as it digs.
  bool tunnelBetween(int i, int j, levelMask& rock);

  std::vector<bool> patrolExhausted;  // by room, for patrolPlace
  size_t exhaustedRooms = 0;          // the rooms marked in patrolExhausted
  levelMask nearOpen;                 // cells with a passable neighbour, while the tree cave grows
  levelMask startArea;                // what reachesTunnel walked last
  levelMask bandGround;               // ConnectedComponents' passable cells
  levelMask bandArea;                 // the part of bandGround that exploreTargets took last
};

}  // namespace sundrelin
