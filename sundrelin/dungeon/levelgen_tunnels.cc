// Tunnels between the rooms of a level under construction, and the doors at their ends.
#include <algorithm>
#include <tuple>

#include "fmt/format.h"
#include "sundrelin/dungeon/levelgen_builder.h"
#include "tessera/log.h"
#include "tessera/paths/astar.h"
#include "tessera/paths/distance.h"

namespace sundrelin {

using tessera::Point;

namespace {

// Tunnels prefer digging through solid rock and joining earlier tunnels to skirting open space or
// crossing rooms, so that they stay narrow corridors.
class tunnelPather final : public tessera::paths::Astar {
 public:
  tunnelPather(const dgen& b, const levelMask& rock) : b(b), rock(rock) {}

  // Windows are never crossed: they would stay in the tunnel and cut it for walkers.
  std::span<const Point> Neighbors(Point p) override {
    return nbs.Cardinal(p, [&](Point q) { return valid(q) && terrain(b.d.Cell(q)) != WindowCell; });
  }

  // The price of leaving from, whatever the neighbour. A search asks it for every neighbour of a
  // position in a row, so the last answer is kept.
  int Cost(Point from, Point) override {
    if (from != lastFrom) {
      lastFrom = from;
      lastCost = leavingCost(from);
    }
    return lastCost;
  }

  int Estimation(Point from, Point to) override {
    return tessera::paths::DistanceManhattan(from, to);
  }

 private:
  int leavingCost(Point from) const {
    const bool inRoom = b.roomCells.Has(from);
    const bool inTunnel = b.tunnelCells.Has(from);
    if (inRoom && !inTunnel) return 50;
    const cell c = terrain(b.d.Cell(from));
    int cost = inRoom ? 8 : (inTunnel || c == GroundCell) ? 1 : 2;
    if (!IsPassable(c)) cost += 8 - wallsAround(from);
    return cost;
  }

  // Walls in the 3×3 square around p, positions off the level counting as walls.
  int wallsAround(Point p) const {
    int n = 0;
    for (int32_t y = p.Y - 1; y <= p.Y + 1; ++y) {
      if (y < 0 || y >= DungeonHeight) {
        n += 3;
        continue;
      }
      // Bit x + 1 stands for column x, so that columns -1 and DungeonWidth are walls of a frame.
      const levelRow framed = rock.Row(y) << 1 | 1 | levelRow{1} << (DungeonWidth + 1);
      n += bitsIn3(static_cast<uint32_t>(framed >> p.X) & 7u);
    }
    return n;
  }

  // The set bits of v < 8, from a table of nibbles: without a popcount instruction in the target,
  // std::popcount is a library call.
  static int bitsIn3(uint32_t v) { return static_cast<int>(0x32212110u >> (4 * v) & 0xfu); }

  const dgen& b;
  const levelMask& rock;
  tessera::paths::Neighbors nbs;
  Point lastFrom{-1, -1};
  int lastCost = 0;
};

int32_t distanceToCentre(const room& r) {
  return tessera::paths::DistanceManhattan(Center(r), {40, 10});
}

}  // namespace

void dgen::ConnectRooms() {
  // Equal rooms are ordered by origin, which no two rooms share: the order is then the same on
  // every platform.
  std::sort(rooms.begin(), rooms.end(), [](const room& a, const room& b) {
    if (a.special != b.special) return a.special;
    const int32_t da = distanceToCentre(a);
    const int32_t db = distanceToCentre(b);
    if (da != db) return da < db;
    return std::tie(a.p.Y, a.p.X) < std::tie(b.p.Y, b.p.X);
  });
  const int n = static_cast<int>(rooms.size());
  levelMask rock = levelMask::OfKinds(d, cellkinds::kindsOf({WallCell}));
  for (int i = 1; i < n; ++i) {
    if (rooms[static_cast<size_t>(i)].tunnels != 0) continue;
    if (!tunnelBetween(i, nearestConnectedRoom(i), rock)) {
      throw levelGenError("connect rooms");
    }
  }

  const int maxExtra = layout == LayoutTownCave ? 7 : layout == LayoutNaturalCave ? 4 : 6;
  int extra = 0;
  for (int most : {1, 2}) {
    if (extra >= maxExtra) break;
    for (int j = 0; j < n && extra < maxExtra; ++j) {
      if (rooms[static_cast<size_t>(j)].tunnels > most) continue;
      tunnelBetween(j, nearRoom(j), rock);
      ++extra;
    }
  }
}

int dgen::nearestConnectedRoom(int i) const {
  int best = 0;
  int32_t bestDistance = 0;
  for (int j = 0; j < i; ++j) {
    const int32_t dist = RoomDistance(rooms[static_cast<size_t>(i)], rooms[static_cast<size_t>(j)]);
    if (j == 0 || dist < bestDistance) {
      best = j;
      bestDistance = dist;
    }
  }
  return best;
}

int dgen::nearRoom(int i) {
  int choice = 0;
  int32_t best = 9999;
  for (int j = 0; j < static_cast<int>(rooms.size()); ++j) {
    if (j == i) continue;
    const int32_t dist = RoomDistance(rooms[static_cast<size_t>(i)], rooms[static_cast<size_t>(j)]);
    if (dist < best && rand.IntN(5) != 0) {
      choice = j;
      best = dist;
    }
  }
  return choice;
}

bool dgen::ConnectRoomsShortestPath(int i, int j) {
  levelMask rock = levelMask::OfKinds(d, cellkinds::kindsOf({WallCell}));
  return tunnelBetween(i, j, rock);
}

bool dgen::tunnelBetween(int i, int j, levelMask& rock) {
  if (i == j) return false;
  room& ri = rooms[static_cast<size_t>(i)];
  room& rj = rooms[static_cast<size_t>(j)];
  const int ei = UnusedEntry(ri, processRand);
  const int ej = UnusedEntry(rj, processRand);
  if (ei < 0 || ej < 0) {
    // Entries on the level's border are not kept, so a room in a corner may have none.
    tessera::LogLine(fmt::format("no entry for room at {}", (ei < 0 ? ri : rj).p.String()));
    return false;
  }
  rentry& e1 = ri.entries[static_cast<size_t>(ei)];
  rentry& e2 = rj.entries[static_cast<size_t>(ej)];
  tunnelPather pather(*this, rock);
  const std::span<const Point> path = PR.AstarPath(pather, e1.p, e2.p);
  if (path.empty()) {
    tessera::LogLine(fmt::format("no path from {} to {}", e1.p.String(), e2.p.String()));
    return false;
  }
  for (Point q : path) {
    switch (terrain(d.Cell(q))) {
      case WallCell:
        rock.Remove(q);
        [[fallthrough]];
      case GroundCell:
      case FoliageCell:
      case ChasmCell:
        d.SetCell(q, GroundCell);
        tunnelCells.Add(q);
        break;
      default:
        break;
    }
  }
  e1.used = true;
  e2.used = true;
  ++ri.tunnels;
  ++rj.tunnels;
  return true;
}

void dgen::PutDoors(game& g) {
  for (room& r : rooms) {
    for (const rentry& e : r.entries) {
      if (e.used && !e.isVirtual) r.places.push_back({e.p, PlaceDoor, false});
    }
    const size_t n = r.places.size();
    for (size_t k = 0; k < n; ++k) {
      if (r.places[k].kind != PlaceDoor) continue;
      const Point p = r.places[k].p;
      g.Dungeon.SetCell(p, DoorCell);
      r.places.push_back({p, PlaceDoor, false});
    }
  }
}

}  // namespace sundrelin
