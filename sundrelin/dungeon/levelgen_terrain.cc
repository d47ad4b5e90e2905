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

// The cells of an area around a start, out to a distance drawn anew at every test, so that patches
// get ragged edges.
class patchPather final : public tessera::paths::Pather {
 public:
  patchPather(dgen& b, const levelMask& area, Point start, int base, int spread)
      : b(b), area(area), start(start), base(base), spread(spread) {}

  std::span<const Point> Neighbors(Point p) override {
    return nbs.Cardinal(p, [&](Point q) {
      return area.Has(q) &&
             tessera::paths::DistanceManhattan(q, start) < base + b.rand.IntN(spread);
    });
  }

 private:
  dgen& b;
  const levelMask& area;
  Point start;
  int base;
  int spread;
  tessera::paths::Neighbors nbs;
};

bool isWallAt(const dungeon& d, Point q) { return valid(q) && terrain(d.Cell(q)) == WallCell; }
bool isPassableAt(const dungeon& d, Point q) { return valid(q) && IsPassable(d.Cell(q)); }

// The walls one cell thick between two passable cells, across or along, as HoledWallCandidate
// finds them.
levelMask holedWallCandidates(const dungeon& d) {
  const levelMask walls = levelMask::OfKinds(d, cellkinds::kindsOf({WallCell}));
  const levelMask open = levelMask::OfKinds(d, cellkinds::passable);
  const auto rowOf = [](const levelMask& m, int32_t y) {
    return y >= 0 && y < DungeonHeight ? m.Row(y) : levelRow{0};
  };
  levelMask candidates;
  for (int32_t y = 0; y < DungeonHeight; ++y) {
    const levelRow w = walls.Row(y);
    const levelRow o = open.Row(y);
    // Bit x of r << 1 is column x - 1, of r >> 1 column x + 1.
    const levelRow across = w << 1 & w >> 1 & rowOf(open, y - 1) & rowOf(open, y + 1);
    const levelRow along = o << 1 & o >> 1 & rowOf(walls, y - 1) & rowOf(walls, y + 1);
    candidates.SetRow(y, w & (across | along));
  }
  return candidates;
}

// n times a uniform pick among the room cells that are holed wall candidates, made kind.
void putInRoomWalls(dgen& b, const game& g, int n, cell kind) {
  std::vector<Point>& candidates = b.positions;
  candidates.clear();
  levelMask inRooms = holedWallCandidates(g.Dungeon);
  inRooms &= b.roomCells;
  inRooms.ForEach([&](Point p) { candidates.push_back(p); });
  if (candidates.empty()) return;
  for (int i = 0; i < n; ++i) {
    b.d.SetCell(candidates[static_cast<size_t>(b.rand.IntN(static_cast<int>(candidates.size())))],
                kind);
  }
}

}  // namespace

void dgen::ClearUnconnected(game& g) {
  const Point start = g.Player.P;
  levelMask kept;
  kept.Add(start);
  if (IsPlayerPassable(d.Cell(start))) {
    kept = FillWithin(kept, levelMask::OfKinds(d, cellkinds::playerPassableKinds));
  }
  // Windows and chasms border the walkable area without being walkable themselves: a walk may end
  // on them, so that they survive along with the area they border and the others they touch.
  const levelMask bordering = levelMask::OfKinds(
      d, cellkinds::allKinds & ~cellkinds::playerPassableKinds & ~cellkinds::kindsOf({WallCell}));
  kept |= FillWithin(kept.Around(), bordering);
  d.Grid.Map(
      [&](Point q, tessera::rl::Cell c) { return kept.Has(q) ? c : tessera::rl::Cell{WallCell}; });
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
  levelMask rock = levelMask::OfKinds(d, cellkinds::kindsOf({WallCell}));
  rock -= roomCells;
  std::vector<Point>& candidates = positions;
  candidates.clear();
  rock.ForEach([&](Point p) {
    if (p.X >= 10 + a && p.X <= 70 - a && p.Y >= 5 + b && p.Y <= 16 - b) candidates.push_back(p);
  });
  if (candidates.empty()) return;
  const auto pick = [&] {
    return candidates[static_cast<size_t>(processRand.IntN(static_cast<int>(candidates.size())))];
  };
  const auto lake = [&](Point start) {
    patchPather pather(*this, rock, start, 10, 10);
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
  levelMask cavern = levelMask::OfKinds(d, cellkinds::kindsOf({CavernCell}));
  std::vector<Point>& cave = positions;
  cave.clear();
  cavern.ForEach([&](Point p) { cave.push_back(p); });
  if (cave.empty()) return;
  for (int k = 0;; ++k) {
    if (k >= rand.IntN(2) + 1) break;
    const Point start = cave[static_cast<size_t>(processRand.IntN(static_cast<int>(cave.size())))];
    patchPather pather(*this, cavern, start, 15, 5);
    for (Point p : PR.CCMap(pather, start)) {
      d.SetCell(p, QueenRockCell);
      cavern.Remove(p);
    }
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
