// The terrain steps of level construction after the rooms and tunnels: pruning what the player
// cannot reach, lakes, queen rock patches, cave ground, holed walls and windows.
#include <cstdlib>

#include "sundrelin/dungeon/levelgen_builder.h"
#include "sundrelin/rules/game.h"
#include "tessera/paths/distance.h"
#include "tessera/paths/neighbors.h"
#include "tessera/rl/mapgen.h"

namespace sundrelin {

using tessera::Point;

namespace {

// Windows and chasms border the walkable area without being walkable themselves: a walk may end
// on them, so that they survive pruning along with the area they border.
bool bordersWalk(cell c) { return !IsPlayerPassable(c) && !IsWall(c); }

class keptPather final : public tessera::paths::Pather {
 public:
  explicit keptPather(const dungeon& d) : d(d) {}

  std::span<const Point> Neighbors(Point p) override {
    const bool fromWalkable = IsPlayerPassable(d.Cell(p));
    return nbs.Cardinal(p, [&](Point q) {
      if (!valid(q)) return false;
      const cell c = d.Cell(q);
      return IsPlayerPassable(c) ? fromWalkable : bordersWalk(c);
    });
  }

 private:
  const dungeon& d;
  tessera::paths::Neighbors nbs;
};

// The cells of kind around a start, out to a distance drawn anew at every test, so that patches
// get ragged edges.
class patchPather final : public tessera::paths::Pather {
 public:
  patchPather(dgen& b, Point start, int base, int spread, bool outsideRooms, cell kind)
      : b(b), start(start), base(base), spread(spread), outsideRooms(outsideRooms), kind(kind) {}

  std::span<const Point> Neighbors(Point p) override {
    return nbs.Cardinal(p, [&](Point q) {
      return valid(q) && terrain(b.d.Cell(q)) == kind && !(outsideRooms && b.roomCells.Has(q)) &&
             tessera::paths::DistanceManhattan(q, start) < base + b.rand.IntN(spread);
    });
  }

 private:
  dgen& b;
  Point start;
  int base;
  int spread;
  bool outsideRooms;
  cell kind;
  tessera::paths::Neighbors nbs;
};

bool isWallAt(const dungeon& d, Point q) { return valid(q) && terrain(d.Cell(q)) == WallCell; }
bool isPassableAt(const dungeon& d, Point q) { return valid(q) && IsPassable(d.Cell(q)); }

// n times a uniform pick among the room cells that are holed wall candidates, made kind.
void putInRoomWalls(dgen& b, const game& g, int n, cell kind) {
  std::vector<Point>& candidates = b.positions;
  candidates.clear();
  LevelRange.Iter([&](Point p) {
    if (b.roomCells.Has(p) && HoledWallCandidate(g, p)) candidates.push_back(p);
  });
  if (candidates.empty()) return;
  for (int i = 0; i < n; ++i) {
    b.d.SetCell(candidates[static_cast<size_t>(b.rand.IntN(static_cast<int>(candidates.size())))],
                kind);
  }
}

}  // namespace

void dgen::ClearUnconnected(game& g) {
  keptPather pather(d);
  PR.CCMap(pather, g.Player.P);
  tessera::rl::MapGen{&rand, d.Grid}.KeepCC(PR, g.Player.P, WallCell);
  // Marks in the pruned parts of rooms lie in rock now: nothing is to be put there.
  for (room& r : rooms) {
    for (place& pl : r.places) {
      if (terrain(d.Cell(pl.p)) == WallCell) pl.used = true;
    }
  }
}

void dgen::GenLake(cell kind) {
  const int a = rand.IntN(5);
  const int b = rand.IntN(3);
  std::vector<Point>& candidates = positions;
  candidates.clear();
  LevelRange.Iter([&](Point p) {
    if (terrain(d.Cell(p)) != WallCell || roomCells.Has(p)) return;
    if (p.X >= 10 + a && p.X <= 70 - a && p.Y >= 5 + b && p.Y <= 16 - b) candidates.push_back(p);
  });
  if (candidates.empty()) return;
  const auto pick = [&] {
    return candidates[static_cast<size_t>(processRand.IntN(static_cast<int>(candidates.size())))];
  };
  const auto lake = [&](Point start) {
    patchPather pather(*this, start, 10, 10, true, WallCell);
    return PR.CCMap(pather, start);
  };
  // Lakes of about 90 cells: a few starts are tried for the size nearest that.
  constexpr int target = 90;
  Point best = pick();
  int bestSize = 0;
  for (int i = 0; i < 16; ++i) {
    const Point start = pick();
    const int size = static_cast<int>(lake(start).size());
    if (std::abs(size - target) < std::abs(bestSize - target)) {
      best = start;
      bestSize = size;
    }
    if (std::abs(size - target) <= 24) break;
  }
  for (Point p : lake(best)) d.SetCell(p, kind);
}

void dgen::GenQueenRock() {
  std::vector<Point>& cave = positions;
  cave.clear();
  LevelRange.Iter([&](Point p) {
    if (terrain(d.Cell(p)) == CavernCell) cave.push_back(p);
  });
  if (cave.empty()) return;
  for (int k = 0;; ++k) {
    if (k >= rand.IntN(2) + 1) break;
    const Point start = cave[static_cast<size_t>(processRand.IntN(static_cast<int>(cave.size())))];
    patchPather pather(*this, start, 15, 5, false, CavernCell);
    for (Point p : PR.CCMap(pather, start)) d.SetCell(p, QueenRockCell);
  }
}

void dgen::PutCavernCells() {
  LevelRange.Iter([&](Point p) {
    if (terrain(d.Cell(p)) == GroundCell && !roomCells.Has(p) && !tunnelCells.Has(p)) {
      d.SetCell(p, CavernCell);
    }
  });
}

void dgen::PutHoledWalls(const game& g, int n) { putInRoomWalls(*this, g, n, HoledWallCell); }

void dgen::PutWindows(const game& g, int n) { putInRoomWalls(*this, g, n, WindowCell); }

bool dgen::HasTooManyWallNeighbors(Point p) {
  int outside = 8;
  int blocked = 0;
  for (Point q : neighbors.All(p, valid)) {
    --outside;
    if (!IsPassable(d.Cell(q))) ++blocked;
  }
  return outside + blocked > 1;
}

bool HoledWallCandidate(const game& g, Point p) {
  const dungeon& d = g.Dungeon;
  if (!isWallAt(d, p)) return false;
  const Point w = p.Shift(-1, 0);
  const Point e = p.Shift(1, 0);
  const Point n = p.Shift(0, -1);
  const Point s = p.Shift(0, 1);
  return (isWallAt(d, w) && isWallAt(d, e) && isPassableAt(d, n) && isPassableAt(d, s)) ||
         (isPassableAt(d, w) && isPassableAt(d, e) && isWallAt(d, n) && isWallAt(d, s));
}

}  // namespace sundrelin
