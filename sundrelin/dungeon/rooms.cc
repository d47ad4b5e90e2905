/*
 * Lays room templates on a level and hands out the marks they leave. Templates are parsed once
 * into eight orientations; GenRooms draws a position and a template, and NewRoom draws the
 * orientation and tests the spot before Dig writes the cells. Dig also records the room's cells in
 * roomCells, which HasSpace reads for every later room, and fills the room's entries and places.
 * After that, RandomPlace and UnusedEntry choose among these marks. Changing the number or order
 * of random draws changes every level built from the same random state.
 */
#include "sundrelin/dungeon/rooms.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "fmt/format.h"
#include "sundrelin/dungeon/levelgen_builder.h"
#include "sundrelin/dungeon/rooms_catalogue.h"
#include "tessera/error.h"
#include "tessera/log.h"
#include "tessera/paths/distance.h"
#include "tessera/utf8.h"

namespace sundrelin {

using tessera::Point;

// Halves round down, so an even size leans right and down: a 5 by 4 room at (10, 3) has its centre
// at (12, 5).
Point Center(const room& r) { return {r.p.X + r.w / 2, r.p.Y + r.h / 2}; }

int32_t RoomDistance(const room& a, const room& b) {
  return tessera::paths::DistanceManhattan(Center(a), Center(b));
}

// Counts the free places, draws a rank among them and walks to it. With a door, a used item and
// two free items, asking for an item draws 0 or 1, and 1 gives the last item. Nothing is drawn
// when no place is free.
Point RandomPlace(room& r, placeKind kind, tessera::Rand& rd) {
  int free = 0;
  for (const place& pl : r.places) free += pl.kind == kind && !pl.used ? 1 : 0;
  if (free == 0) return {-1, -1};
  int pick = rd.IntN(free);
  for (place& pl : r.places) {
    if (pl.kind != kind || pl.used) continue;
    if (pick-- == 0) {
      pl.used = true;
      return pl.p;
    }
  }
  return {-1, -1};
}

// The order of kinds is an order of preference, not a joint draw: a later kind is tried only when
// the earlier ones have no free place.
Point RandomPlaces(room& r, std::initializer_list<placeKind> kinds, tessera::Rand& rd) {
  for (placeKind kind : kinds) {
    if (const Point p = RandomPlace(r, kind, rd); valid(p)) return p;
  }
  return {-1, -1};
}

// Does not mark the entry: tunnelBetween sets used only once a path is found, so a failed search
// leaves the entry free.
int UnusedEntry(const room& r, tessera::Rand& rd) {
  if (r.entries.empty()) return -1;
  int unused = 0;
  for (const rentry& e : r.entries) unused += e.used ? 0 : 1;
  if (unused == 0) return rd.IntN(static_cast<int>(r.entries.size()));
  int pick = rd.IntN(unused);
  for (size_t i = 0; i < r.entries.size(); ++i) {
    // The rank goes down only at unused entries, because the test of used comes first.
    if (!r.entries[i].used && pick-- == 0) return static_cast<int>(i);
  }
  return -1;
}

parsedVault::parsedVault(std::string_view text) : err(vault.Parse(text)) {
  if (err) return;
  for (int reflect = 0; reflect < 2; ++reflect) {
    for (int turns = 0; turns < 4; ++turns) {
      // The index must match the one in Turned: 0 to 3 are plain, 4 to 7 mirrored. Each slot
      // starts again from the parsed template, and mirroring comes before turning, as the two do
      // not commute.
      tessera::rl::Vault& v = turned[static_cast<size_t>(reflect * 4 + turns)];
      v = vault;
      if (reflect != 0) v.Reflect();
      v.Rotate(turns);
    }
  }
}

// A template that fails to parse keeps its slot and its error; NewRoom refuses it when it is
// drawn.
std::vector<parsedVault> ParseVaults(std::span<const std::string_view> templates) {
  std::vector<parsedVault> out;
  out.reserve(templates.size());
  for (std::string_view t : templates) out.emplace_back(t);
  return out;
}

std::span<const parsedVault> BigRoomVaults() {
  static const std::vector<parsedVault> vaults = ParseVaults(BigRoomTemplates());
  return vaults;
}

std::span<const parsedVault> SmallRoomVaults() {
  static const std::vector<parsedVault> vaults = ParseVaults(SmallRoomTemplates());
  return vaults;
}

std::span<const parsedVault> SpecialRoomVaults(int kind) {
  static const std::vector<std::vector<parsedVault>> byKind = [] {
    // Slot 0 stays empty so that a kind is its own index.
    std::vector<std::vector<parsedVault>> v(SpecialRoomKinds + 1);
    for (int k = 1; k <= SpecialRoomKinds; ++k) v[k] = ParseVaults(SpecialRoomTemplates(k));
    return v;
  }();
  if (kind < 1 || kind > SpecialRoomKinds) return {};
  return byKind[static_cast<size_t>(kind)];
}

namespace {

// Whether q lies on the level's border, where entries are not made.
bool onBorder(Point q) {
  return q.X == 0 || q.X == DungeonWidth - 1 || q.Y == 0 || q.Y == DungeonHeight - 1;
}

bool isEntryRune(int32_t c) { return c == '+' || c == '-'; }

// The runes that leave a place or a story position.
bool isMarkRune(int32_t c) {
  switch (c) {
    case 'P':
    case '_':
    case '>':
    case '!':
    case 'G':
    case '|':
    case 'S':
    case 'M':
    case 'A':
    case U'Δ':
      return true;
    default:
      return false;
  }
}

// Whether the room would keep an entry: a room laid against the border may have all of them on
// it, and no tunnel could then reach the room.
bool hasInnerEntry(const room& r) {
  bool found = false;
  r.vault.Iter([&](Point tp, int32_t c) {
    const Point q = r.p.Add(tp);
    if (isEntryRune(c) && valid(q) && !onBorder(q)) found = true;
  });
  return found;
}

}  // namespace

// Tries each of the n rooms up to maxTries times. A room that finds no spot clears ok, but the
// remaining ones are still tried, so positions may hold fewer than n origins.
genRoomsResult dgen::GenRooms(std::span<const parsedVault> templates, int n, roomPlacement mode) {
  genRoomsResult res;
  if (templates.empty()) return res;
  constexpr int maxTries = 500;
  res.ok = true;
  res.positions.reserve(static_cast<size_t>(std::max(n, 0)));
  for (int i = 0; i < n; ++i) {
    bool made = false;
    // A failed try leaves the room without marks, and the next try sets all that it reads.
    room r;
    for (int try_ = 0; try_ < maxTries && !made; ++try_) {
      int32_t x = 0;
      int32_t y = 0;
      switch (mode) {
        case RoomPlacementAny:
          x = rand.IntN(DungeonWidth - 1);
          y = rand.IntN(DungeonHeight - 1);
          break;
        case RoomPlacementCenter:
          // Origins from (36, 7) to (40, 10).
          x = 36 + rand.IntN(5);
          y = 7 + rand.IntN(4);
          break;
        case RoomPlacementEdge:
          // Columns 0 to 19 or 59 to 78, each side equally likely.
          x = rand.IntN(2) != 0 ? 59 + rand.IntN(20) : rand.IntN(20);
          y = rand.IntN(20);
          break;
      }
      const parsedVault& tmpl =
          templates[static_cast<size_t>(rand.IntN(static_cast<int>(templates.size())))];
      if (!NewRoom(x, y, tmpl, r)) continue;
      // ConnectRooms sorts special rooms first, so the tunnels grow outwards from them.
      r.special = mode == RoomPlacementCenter || mode == RoomPlacementEdge;
      rooms.push_back(std::move(r));
      res.positions.push_back({x, y});
      made = true;
    }
    if (!made) res.ok = false;
  }
  return res;
}

bool dgen::NewRoom(int32_t x, int32_t y, const parsedVault& tmpl, room& out) {
  if (tmpl.err) {
    tessera::LogLine(fmt::format("bad vault:{}", tmpl.err.Text()));
    return false;
  }
  const Point size = tmpl.vault.Size();
  // Only a width at least 3 above the height counts as wide: 10 by 4 gives d = 4, 7 by 4 gives 3,
  // and 6 by 4 gives 2, an even chance.
  const int32_t d = size.Y + 2 < size.X ? std::min(size.X - size.Y, 4) : 2;
  // A wide template keeps its orientation class with probability 1 - 1/d, else it is laid on its
  // side; within the class it may be mirrored and turned round.
  const bool quarter = rand.IntN(d) == 0;
  const bool reflect = rand.IntN(2) == 0;
  // Even turns keep width and height, odd ones swap them, which is why w and h below depend on
  // quarter alone.
  const int turns = 2 * rand.IntN(2) + (quarter ? 1 : 0);
  const int32_t w = quarter ? size.Y : size.X;
  const int32_t h = quarter ? size.X : size.Y;
  if (!HasSpace(x, y, w, h)) return false;

  out.p = {x, y};
  out.w = w;
  out.h = h;
  out.vault = tmpl.Turned(reflect, turns);
  // An empty template has no entry either.
  if (!hasInnerEntry(out)) return false;
  Dig(out);
  return true;
}

// Expects x and y not to be negative. The ring may hang over the level's edge, since AnyIn clips
// it, so rooms can touch the border.
bool dgen::HasSpace(int32_t x, int32_t y, int32_t w, int32_t h) const {
  if (DungeonWidth - x < w || DungeonHeight - y < h) return false;
  // The room and a ring of one cell around it.
  return !roomCells.AnyIn({{x - 1, y - 1}, {x + w + 1, y + h + 1}});
}

namespace {

// What a 'B' becomes: trees, walls and floor are the common outcomes, the rest rarer.
cell randomObstacle(tessera::Rand& rd) {
  switch (rd.IntN(9)) {
    case 0:
    case 6:
      return TreeCell;
    case 1:
      return rd.IntN(2) == 0 ? QueenRockCell : CampfireCell;
    case 2:
      return rd.IntN(2) == 0 ? ChasmCell : TableCell;
    case 3:
      return TableCell;
    case 4:
    case 5:
      return GroundCell;
    default:
      return WallCell;
  }
}

}  // namespace

// Walks the template twice, first to size the vectors, then to write cells and marks.
void dgen::Dig(room& r) {
  size_t entries = 0;
  size_t marks = 0;
  r.vault.Iter([&](Point, int32_t c) {
    if (isEntryRune(c)) ++entries;
    if (isMarkRune(c)) ++marks;
  });
  // Doors are added twice for every entry.
  r.entries.reserve(entries);
  r.places.reserve(marks + 2 * entries);
  r.vault.Iter([&](Point tp, int32_t c) {
    const Point q = r.p.Add(tp);
    const bool in = valid(q);
    // Walls count as room cells too, which makes them dear for tunnels to cross. A '?' is left out
    // and its cell untouched, so a later room may cover that corner.
    if (in && c != '?') roomCells.Add(q);
    auto setCell = [&](cell kind) {
      if (in) d.SetCell(q, kind);
    };
    auto addPlace = [&](cell kind, placeKind pk) {
      setCell(kind);
      r.places.push_back({q, pk, false});
    };
    auto addEntry = [&](cell kind, bool isVirtual) {
      setCell(kind);
      // An entry on the border still gets its cell but is not recorded, so no tunnel starts there.
      if (in && !onBorder(q)) r.entries.push_back({q, false, isVirtual});
    };
    switch (c) {
      case '#':
        setCell(WallCell);
        break;
      // Stays solid wall unless a tunnel uses it; PutDoors then sets the door.
      case '+':
        addEntry(WallCell, false);
        break;
      // Open from the start, and skipped by PutDoors because it is virtual.
      case '-':
        addEntry(GroundCell, true);
        break;
      case '.':
        setCell(GroundCell);
        break;
      case 'P':
        addPlace(GroundCell, PlacePatrol);
        break;
      case '_':
        addPlace(GroundCell, PlaceStone);
        break;
      case '>':
        addPlace(GroundCell, PlaceStairs);
        break;
      case '!':
        addPlace(GroundCell, PlaceItem);
        break;
      case 'G':
        addPlace(GroundCell, PlaceGuard);
        break;
      case '|':
        addPlace(GroundCell, PlaceDoor);
        break;
      case 'T':
        setCell(TreeCell);
        break;
      case 'W':
        setCell(WindowCell);
        break;
      case 'l':
        setCell(CampfireCell);
        break;
      case U'π':
        setCell(TableCell);
        break;
      case '"':
        setCell(FoliageCell);
        break;
      case ',':
        setCell(CavernCell);
        break;
      case '~':
        setCell(WaterCell);
        break;
      case 'c':
        setCell(ChasmCell);
        break;
      case 'q':
        setCell(QueenRockCell);
        break;
      case 'B':
        // Drawn from processRand, whereas position, template and orientation come from rand.
        setCell(randomObstacle(processRand));
        break;
      // The four story runes share one kind of place, so spl is what tells them apart. If a rune
      // occurs twice, the position visited last is kept.
      case 'S':
        addPlace(StoryCell, PlaceStory);
        spl.Rudurad = q;
        break;
      case 'M':
        addPlace(StoryCell, PlaceStory);
        spl.Zurezod = q;
        break;
      case 'A':
        addPlace(StoryCell, PlaceStory);
        spl.Artifact = q;
        break;
      case U'Δ':
        addPlace(StoryCell, PlaceStory);
        spl.Monolith = q;
        break;
      case '?':
        break;
      default:
        tessera::Panic(fmt::format("Invalid terrain: {} for room w:{} h:{} pos:{}\n{}",
                                   tessera::EncodeUTF8(c), r.w, r.h, r.p.String(),
                                   r.vault.Content()));
    }
  });
}

}  // namespace sundrelin
