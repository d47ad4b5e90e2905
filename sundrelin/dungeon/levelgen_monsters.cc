// The monsters of a level under construction: each depth's plan of bands, the special rooms'
// bands, and where each band keeps its post, patrol or area.
#include <array>
#include <initializer_list>
#include <span>
#include <string>
#include <vector>

#include "fmt/format.h"
#include "sundrelin/dungeon/levelgen_builder.h"
#include "sundrelin/monsters/bands.h"
#include "sundrelin/monsters/monster.h"
#include "sundrelin/perception/neighbors.h"
#include "sundrelin/perception/path.h"
#include "sundrelin/rules/settings.h"
#include "sundrelin/rules/utils.h"
#include "tessera/log.h"
#include "tessera/paths/distance.h"

namespace sundrelin {

using tessera::Point;
using tessera::paths::DistanceManhattan;

namespace {

// The band lists of the monster plan.
constexpr std::array<monsterBand, 7> listW = {2, 7, 9, 6, 10, 17, 19};
// putBands picks from a list with one uniform draw per band, so a row can come up again and the
// position of a row decides which draw yields it. Reordering or resizing a list changes the levels
// that a given seed builds.
constexpr std::array<monsterBand, 6> listC = {3, 8, 11, 12, 16, 4};
constexpr std::array<monsterBand, 4> listB = {13, 14, 18, 20};

// Looks only at the kind of the places and makes no draw, so guardPost can turn a room down before
// patrolPlace draws on its places.
bool hasPlace(const room& r, placeKind kind) {
  for (const place& pl : r.places) {
    if (pl.kind == kind) return true;
  }
  return false;
}

bool liveAt(const game& g, Point p) { return livingMonsterAt(g, p) != nullptr; }

// Far enough from the player not to be on top of it at the start.
bool awayFromPlayer(const game& g, Point p, int distance) {
  // Without a valid player position no cell is too near, so the finders still work before the
  // player is placed.
  return !valid(g.Player.P) || DistanceManhattan(p, g.Player.P) >= distance;
}

std::string kindsText(const std::vector<monsterKind>& kinds) {
  std::string s = "[";
  for (size_t i = 0; i < kinds.size(); ++i) {
    if (i > 0) s += ' ';
    s += String(kinds[i]);
  }
  return s + "]";
}

// How a band gets its positions. PutMonsterBand turns each value into a behaviour and a path,
// whose first position is where the band is meant to start.
enum bandLayout {
  layoutGuardPost,
  layoutFoliage,
  layoutSatowalga,
  layoutOutside,
  layoutOutsideGround,
  layoutOutsideExplore,
  layoutButterfly,
  layoutSpecial,
  layoutPatrol,
};

// The row alone decides the layout, without draws. A new row that is not listed here falls to the
// default and patrols the ordinary rooms, unless it lies in 36 to 51.
bandLayout layoutOf(monsterBand row) {
  switch (row) {
    case 1:
      return layoutGuardPost;
    case 2:
    case 7:
    case 22:
      return layoutFoliage;
    case 5:
      return layoutSatowalga;
    case 6:
    case 10:
    case 13:
    case 19:
    case 34:
    case 52:
      return layoutOutside;
    case 9:
    case 17:
      return layoutOutsideGround;
    case 8:
    case 11:
    case 14:
    case 16:
    case 18:
    case 20:
    case 35:
      return layoutOutsideExplore;
    case 15:
      return layoutButterfly;
    default:
      // Rows 36 to 51 are the ones specialBands asks for. The rest that reach this point, such as
      // 0, 3, 12 or 21, patrol; 35 and 52 have cases of their own above.
      return row >= 36 && row <= 51 ? layoutSpecial : layoutPatrol;
  }
}

}  // namespace

// Draws x, then y, up to 1000 times. The draws come from ProcessRand() itself, not from the
// generator handed to dgen, so a repeatable build has to hand dgen that same generator, as the
// catalogue test does.
Point FreeCellForMonster(game& g) {
  for (int i = 0; i < 1000; ++i) {
    const int32_t x = ProcessRand().IntN(DungeonWidth);
    const int32_t y = ProcessRand().IntN(DungeonHeight);
    const Point p{x, y};
    if (liveAt(g, p)) continue;
    if (IsPassable(g.Dungeon.Cell(p)) && awayFromPlayer(g, p, 8)) return p;
  }
  // Ends the whole attempt: GenDungeon catches this kind of error and builds the level again.
  throw levelGenError("FreeCellForMonster");
}

// PutMonsterBand passes the cell of the monster placed before, so a band stays together where the
// ground allows it. At least one step is taken before a cell can be accepted.
Point FreeCellForBandMonster(game& g, Point p) {
  for (int i = 0; i < 1000; ++i) {
    const std::span<const Point> nbs = playerPassableNeighbors(g, p);
    // With no neighbour there is nothing to draw from or to index, so the walk ends and the
    // fallback searches the whole level.
    if (nbs.empty()) {
      tessera::LogLine(fmt::format("no neighbors for {}", p.String()));
      break;
    }
    p = nbs[static_cast<size_t>(ProcessRand().IntN(static_cast<int>(nbs.size())))];
    // A rejected cell is still where the next step starts. From a cell 5 steps from the player,
    // the walk goes on until it happens on a free cell at least 8 away.
    if (awayFromPlayer(g, p, 8) && !liveAt(g, p) && IsPassable(g.Dungeon.Cell(p))) return p;
  }
  return FreeCellForMonster(g);
}

// Any plain ground or foliage outside the room templates, by the level generator. Distance to the
// player is not asked for, unlike in InsideCell.
Point dgen::OutsideCell(const game& g) {
  const Point p = randomCell(g, 1500, [this](Point q, cell c, int) {
    return (c == GroundCell || c == FoliageCell) && !roomCells.Has(q);
  });
  if (!valid(p)) throw levelGenError("OutsideCell");
  return p;
}

// The counterpart of OutsideCell within the room templates, at least 12 steps from the player. It
// is the last resort of guardPost, patrolWaypoint and specialPlace, so a failure here starts the
// level over.
Point dgen::InsideCell(const game& g) {
  const Point p = randomCell(g, 1500, [this, &g](Point q, cell c, int) {
    return (c == GroundCell || c == FoliageCell) && roomCells.Has(q) && awayFromPlayer(g, q, 12);
  });
  if (!valid(p)) throw levelGenError("InsideCell");
  return p;
}

Point dgen::FoliageMonsterCell(const game& g) {
  const Point p = randomCell(
      g, 1500, [&g](Point q, cell c, int) { return c == FoliageCell && awayFromPlayer(g, q, 12); });
  // The fallback gives up both the foliage and the distance of 12, as OutsideCell asks for
  // neither.
  return valid(p) ? p : OutsideCell(g);
}

Point dgen::SatowalgaCell(game& g) {
  // Cave ground is preferred; paved ground is taken only late.
  const Point p = randomCell(g, 2000, [this](Point q, cell c, int t) {
    // Tries count from 1: GroundCell is refused in tries 1 to 399 and accepted in 400 to 2000,
    // while the other ground kinds count from the start. The room and wall conditions hold
    // throughout.
    return IsGround(c) && (c != GroundCell || t >= 400) && !roomCells.Has(q) &&
           !HasTooManyWallNeighbors(q);
  });
  // The fallback drops those conditions and draws from the process-wide generator instead of the
  // level's own.
  return valid(p) ? p : FreeCellForMonster(g);
}

// Needs at least two rooms, which the callers check first. With 6 rooms the draw is 0 to 4, and
// room 5, the start room, is never picked.
room& dgen::randomOrdinaryRoom() {
  // Every room but the start room, the last one.
  return rooms[static_cast<size_t>(processRand.IntN(static_cast<int>(rooms.size()) - 1))];
}

// Must run before the first patrolPlace of a search: it sizes the marks to the current rooms, and
// patrolPlace indexes them without a check. The count has to be reset together with the marks.
void dgen::startPatrolPicks() {
  patrolExhausted.assign(rooms.size(), false);
  exhaustedRooms = 0;
}

// r must be an element of rooms, not a copy, because its index is worked out from its address.
Point dgen::patrolPlace(room& r) {
  // A room without a free patrol place draws nothing and no place is ever freed: the thousands of
  // tries that late bands make skip such rooms without looking at their places again.
  const auto i = static_cast<size_t>(&r - rooms.data());
  // A marked room returns here, so it is counted in exhaustedRooms once only. patrolWaypoint
  // relies on this when it compares the count with the number of ordinary rooms.
  if (patrolExhausted[i]) return noPosition;
  const Point p = RandomPlace(r, PlacePatrol, processRand);
  if (!valid(p)) {
    patrolExhausted[i] = true;
    ++exhaustedRooms;
  }
  return p;
}

// Prefers a patrol place in a room with stairs: each round makes 20 tries for one, then a single
// try in whichever ordinary room is drawn. Only after 1000 such rounds, or with fewer than two
// rooms, does it settle for a cell inside a room.
Point dgen::guardPost(game& g) {
  if (rooms.size() < 2) return InsideCell(g);
  startPatrolPicks();
  for (int round = 0; round < 1000; ++round) {
    for (int t = 0; t < 20; ++t) {
      room& r = randomOrdinaryRoom();
      // A room without stairs costs just its room draw; its patrol places are left alone and it is
      // not marked as exhausted.
      if (!hasPlace(r, PlaceStairs)) continue;
      const Point p = patrolPlace(r);
      if (valid(p) && !liveAt(g, p)) return p;
    }
    // This pick is not tested for a monster. If one stands there, PutMonsterBand starts the band
    // elsewhere but keeps the post in its path.
    if (const Point p = patrolPlace(randomOrdinaryRoom()); valid(p)) return p;
  }
  return InsideCell(g);
}

Point dgen::patrolWaypoint(game& g, bool free) {
  if (rooms.size() >= 2) {
    startPatrolPicks();
    constexpr int tries = 4000;
    const int ordinaryRooms = static_cast<int>(rooms.size()) - 1;
    for (int t = 0; t < tries; ++t) {
      // The start room is never drawn here, so the search is hopeless once the marked rooms equal
      // the ordinary ones, one less than all rooms.
      if (exhaustedRooms == static_cast<size_t>(ordinaryRooms)) {
        // Every try left fails: only its room draw (randomOrdinaryRoom's) remains to be made, on
        // a copy of the generator that stays in registers.
        tessera::Rand draws = processRand;
        // Keeps the generator in step with a search that runs its full length. If the last room is
        // found exhausted in try t = 36, the check succeeds at t = 37 and 3963 draws follow, which
        // makes 4000 in all. The bound must stay the one randomOrdinaryRoom uses.
        for (; t < tries; ++t) draws.IntN(ordinaryRooms);
        // Without this copy back the draws above would be lost and every later process-wide draw
        // would shift.
        processRand = draws;
        break;
      }
      const Point p = patrolPlace(randomOrdinaryRoom());
      if (valid(p) && (!free || !liveAt(g, p))) return p;
    }
  }
  return InsideCell(g);
}

// Makes a single attempt at a guard place, with no retry when a monster stands on it. The fallback
// cell comes from the level generator, while the place itself is a process-wide draw.
Point dgen::specialPlace(game& g, bool free, const char* unavailable) {
  if (!rooms.empty()) {
    const Point p = RandomPlace(rooms[0], PlaceGuard, processRand);
    if (valid(p) && (!free || !liveAt(g, p))) return p;
  }
  tessera::LogLine(unavailable);
  return InsideCell(g);
}

// Appends 1 + more targets, so PutMonsterBand's 4 and 9 give paths of 5 and 10.
// ConnectedComponents must have run on the finished terrain, since the areas are filled within its
// bandGround.
void dgen::exploreTargets(game& g, std::vector<Point>& path, int more) {
  path.reserve(path.size() + 1 + static_cast<size_t>(more));
  const Point first = OutsideCell(g);
  path.push_back(first);
  // Most bands start in the one large cave: its area is filled once.
  if (!bandArea.Has(first)) {
    levelMask from;
    from.Add(first);
    // Kept for the following bands. A band that starts in another part replaces it, and the next
    // one back in the large cave fills it again.
    bandArea = FillWithin(from, bandGround);
  }
  // A cell that was not passable makes an area of its own.
  const auto sameArea = [&](Point p) { return p == first || bandArea.Has(p); };
  for (int i = 0; i < more; ++i) {
    Point p = OutsideCell(g);
    // One draw above and up to 99 here. The hundredth cell is kept even when it lies in another
    // area, so a path may hold a target the band cannot walk to.
    for (int t = 1; t < 100 && !sameArea(p); ++t) p = OutsideCell(g);
    path.push_back(p);
  }
}

// Settles the band's behaviour and path first, then records the band, then places its monsters one
// after the other. The draws interleave two generators, so moving a step changes the levels of a
// seed.
void dgen::PutMonsterBand(game& g, monsterBand row) {
  const std::vector<monsterKind> kinds = GenBand(row);
  // Drawn for each band whatever its layout, true 4 times in 5. Making it depend on the layout
  // would shift the level generator's later draws.
  bool wander = rand.IntN(5) > 0;
  bandInfo b{.Path = {}, .I = 0, .Kind = row, .Beh = BehWander};
  switch (layoutOf(row)) {
    case layoutGuardPost:
      b.Beh = BehGuard;
      b.Path = {guardPost(g)};
      break;
    case layoutFoliage:
      b.Path = {FoliageMonsterCell(g)};
      break;
    case layoutSatowalga:
      b.Path = {SatowalgaCell(g)};
      break;
    case layoutOutside:
      if (row == 52) b.Beh = BehCrazyImp;
      b.Path = {OutsideCell(g)};
      break;
    case layoutOutsideGround:
      b.Path = {OutsideGroundCell(g)};
      break;
    case layoutOutsideExplore:
      b.Beh = BehExplore;
      exploreTargets(g, b.Path, 4);
      break;
    case layoutButterfly:
      b.Beh = BehExplore;
      exploreTargets(g, b.Path, 9);
      break;
    case layoutSpecial: {
      const bool guard = rand.IntN(5) == 0;
      // A second chance, drawn only when the first failed: special bands wander with 4/5 + 1/5 ×
      // 1/2 = 9/10.
      if (!wander && rand.IntN(2) == 1) wander = true;
      if (guard) {
        b.Beh = BehGuard;
        b.Path = {specialPlace(g, true, "unavailable special guard position")};
      } else {
        b.Beh = BehPatrol;
        const Point first = specialPlace(g, true, "unavailable special patrol position");
        // Only the first position must be free, as the band starts there; the second is just a
        // waypoint and may be occupied. The ordinary patrol below follows the same rule.
        b.Path = {first, specialPlace(g, false, "unavailable special second patrol position")};
      }
      break;
    }
    case layoutPatrol: {
      b.Beh = BehPatrol;
      const Point first = patrolWaypoint(g, true);
      b.Path = {first, patrolWaypoint(g, false)};
      break;
    }
  }
  // Stored as a copy, because b.Path is still read below to find the starting cell. The index
  // taken next is what ties the monsters to their band.
  g.Bands.push_back(b);
  const auto band = static_cast<int32_t>(g.Bands.size() - 1);
  Point p = noPosition;
  if (b.Path.empty()) {
    p = FreeCellForMonster(g);
  } else if (const monster* there = livingMonsterAt(g, b.Path[0])) {
    tessera::LogLine(fmt::format("already monster at {} mons {} no place for {}",
                                 b.Path[0].String(), String(there->Kind), kindsText(kinds)));
    // Only the start moves; the path recorded in g.Bands still names the occupied position.
    p = FreeCellForMonster(g);
  } else {
    p = b.Path[0];
  }
  // Kind and state are set before Init, and index and band before PlaceAtStart and NextTarget,
  // which are handed the monster; keep this order when adding fields.
  for (size_t i = 0; i < kinds.size(); ++i) {
    monster& m = g.Monsters.emplace_back();
    m.Kind = kinds[i];
    if (wander) m.State = Wandering;
    Init(g, m);
    m.Index = static_cast<int32_t>(g.Monsters.size() - 1);
    m.Band = band;
    PlaceAtStart(g, m, p);
    m.Target = NextTarget(g, m);
    // Runs after the current monster is placed, and is skipped after the last one: a band of 3
    // makes 2 walks, a band of 1 none.
    if (i + 1 < kinds.size()) p = FreeCellForBandMonster(g, p);
  }
}

void dgen::putBands(game& g, std::span<const monsterBand> list, int n) {
  for (int i = 0; i < n; ++i) {
    PutMonsterBand(g, list[static_cast<size_t>(processRand.IntN(static_cast<int>(list.size())))]);
  }
}

void dgen::putBands(game& g, monsterBand row, int n) {
  // A fixed row goes through the same pick as a list, as a draw over one entry. The array outlives
  // the call, so the span over it stays valid.
  const std::array<monsterBand, 1> list = {row};
  putBands(g, list, n);
}

// Takes a snapshot of the passable cells, so it belongs after the last change of terrain and
// before GenMonsters. Clearing bandArea keeps exploreTargets from using an area filled on an older
// snapshot.
void dgen::ConnectedComponents() {
  bandGround = levelMask::OfKinds(d, cellkinds::passable);
  bandArea = levelMask{};
}

// The order matters twice: earlier bands get the first pick of places, and each band moves both
// generators on for those after it. The list, the bands and the position cache are reset together,
// so nothing of a failed attempt remains.
void dgen::GenMonsters(game& g) {
  g.Monsters.clear();
  g.Bands.clear();
  g.MonstersPosCache.assign(DungeonNCells, 0);
  if (g.Depth >= 1 && g.Depth <= MaxDepth && special != NoSpecialRoom) specialBands(g);
  if (g.Params.CrazyImp == g.Depth) putBands(g, 52, 1);
  putBands(g, 15, 2);
  // Extra bands on top of the depth's own plan: 1 at depth 1, 2 at depth 3, 3 at depth 7 and 4 at
  // depth 11, by integer division.
  if (layout == LayoutTownCave) putBands(g, 0, (g.Depth + 1) / 4 + 1);
  depthBands(g);
}

// The level generator chooses the variant of a special room. GenMonsters calls this first, so
// these bands find the room's guard places still untouched by other bands.
void dgen::specialBands(game& g) {
  switch (special) {
    case 1:
      switch (rand.IntN(6)) {
        case 0:
          putBands(g, 50, 2);
          break;
        case 1:
          putBands(g, 51, 2);
          break;
        // Draws 2 to 5 land here, so row 38 has 4 chances in 6 against one each for 50 and 51.
        default:
          putBands(g, 38, 2);
      }
      break;
    case 2:
      putBands(g, 48, 2);
      break;
    case 3:
      putBands(g, 37, 2);
      break;
    case 4:
      putBands(g, 36, 2);
      break;
    case 5:
      switch (rand.IntN(3)) {
        case 0:
          putBands(g, 39, 2);
          break;
        case 1:
          putBands(g, 40, 2);
          break;
        // The third variant mixes the two rows, one band each, so the room holds two bands in each
        // case.
        default:
          putBands(g, 40, 1);
          putBands(g, 39, 1);
      }
      break;
    case 6:
      putBands(g, rand.IntN(3) == 0 ? 47 : 42, 2);
      break;
    case 7:
      putBands(g, rand.IntN(3) == 0 ? 46 : 43, 2);
      break;
    case 8:
      switch (rand.IntN(6)) {
        case 0:
          putBands(g, 45, 2);
          break;
        case 1:
          putBands(g, 49, 2);
          break;
        default:
          putBands(g, 44, 2);
      }
      break;
    case RuduradPrisonRoom:
      putBands(g, rand.IntN(3) == 0 ? 39 : 41, 1);
      break;
    case ArtifactChamberRoom: {
      constexpr std::array<monsterBand, 3> rows = {40, 39, 41};
      putBands(g, rows[static_cast<size_t>(rand.IntN(3))], 1);
      break;
    }
    // Takes any special room without a case of its own; NoSpecialRoom does not get here, as
    // GenMonsters tests for it.
    default:
      putBands(g, 39, 2);
  }
}

// Coins and variants come from the level generator, the rows picked from W, C and B from the
// process-wide one. Depth 1, for example, gets 9 bands in its most likely variant (4 of row 0 and
// 5 from W) and 8 in the others, besides what GenMonsters adds itself.
void dgen::depthBands(game& g) {
  const std::span<const monsterBand> W = listW;
  const std::span<const monsterBand> C = listC;
  const std::span<const monsterBand> B = listB;
  auto coin = [this] { return rand.IntN(2) != 0; };
  switch (g.Depth) {
    case 1:
      if (coin()) {
        putBands(g, 0, 4);
        if (rand.IntN(5) > 0) {
          putBands(g, W, 5);
        } else {
          putBands(g, W, 3);
          putBands(g, B, 1);
        }
      } else {
        if (coin()) {
          putBands(g, 0, 4);
          putBands(g, C, 1);
        } else {
          putBands(g, 0, 5);
        }
        putBands(g, W, 3);
      }
      break;
    case 2:
      putBands(g, 0, 3);
      // Paired cases weight the variants 2 : 2 : 1, here and at depths 3 and 4.
      switch (rand.IntN(5)) {
        case 0:
        case 1:
          putBands(g, C, 1);
          putBands(g, W, 4);
          putBands(g, 5, 2);
          break;
        case 2:
        case 3:
          putBands(g, W, 3);
          putBands(g, B, 1);
          putBands(g, 15, 2);
          putBands(g, 5, 2);
          break;
        default:
          putBands(g, 5, 3);
          // The coin is tossed once for the whole group, so the five bands share a row, whereas a
          // pick from W draws anew for each band.
          putBands(g, coin() ? 2 : 6, 5);
      }
      break;
    case 3:
      putBands(g, 1, 2);
      putBands(g, 0, 4);
      switch (rand.IntN(5)) {
        case 0:
        case 1:
          if (rand.IntN(3) != 0) {
            putBands(g, W, 3);
          } else {
            putBands(g, 9, 3);
          }
          putBands(g, 5, 2);
          break;
        case 2:
        case 3:
          putBands(g, W, 2);
          putBands(g, 5, 1);
          putBands(g, C, 2);
          break;
        default:
          putBands(g, 5, 1);
          putBands(g, 10, 5);
      }
      break;
    case 4:
      putBands(g, 1, 2);
      switch (rand.IntN(5)) {
        case 0:
        case 1:
          putBands(g, 0, 4);
          putBands(g, B, 2);
          putBands(g, 21, 1);
          putBands(g, C, 1);
          putBands(g, 5, 1);
          break;
        case 2:
        case 3:
          putBands(g, 0, 7);
          putBands(g, 21, 1);
          putBands(g, W, 1);
          putBands(g, 5, 1);
          break;
        default:
          putBands(g, 0, 4);
          putBands(g, coin() ? 4 : 3, 4);
          putBands(g, 5, 1);
      }
      break;
    case 5:
      putBands(g, 1, 2);
      if (coin()) {
        putBands(g, 0, 2);
        putBands(g, W, 3);
        putBands(g, C, 2);
        putBands(g, coin() ? 31 : 30, 1);
        putBands(g, B, 1);
        putBands(g, 5, 2);
      } else {
        if (coin()) {
          putBands(g, 0, 4);
        } else {
          putBands(g, 0, 2);
          putBands(g, 21, 1);
        }
        putBands(g, W, 1);
        putBands(g, B, 2);
        putBands(g, C, 3);
        putBands(g, 5, 1);
      }
      break;
    case 6:
      putBands(g, 1, 1);
      if (coin()) {
        putBands(g, 0, 2);
        if (coin()) {
          putBands(g, B, 2);
          if (rand.IntN(3) != 0) {
            putBands(g, W, 6);
          } else {
            putBands(g, W, 4);
            putBands(g, 29, 1);
          }
        } else {
          putBands(g, coin() ? 6 : 2, 8);
        }
        // Comes on top of the two bands of row 15 that GenMonsters puts at every depth.
        putBands(g, 15, 1);
        putBands(g, 5, 5);
      } else {
        putBands(g, 0, 3);
        putBands(g, W, 2);
        putBands(g, B, 3);
        putBands(g, C, 1);
        putBands(g, coin() ? 35 : 22, 1);
        putBands(g, 5, 3);
      }
      break;
    case 7:
      putBands(g, 1, 1);
      if (coin()) {
        putBands(g, 0, 1);
        putBands(g, B, 4);
        putBands(g, 15, 1);
        if (rand.IntN(3) != 0) {
          putBands(g, W, 5);
          putBands(g, coin() ? 24 : 23, 1);
        } else {
          putBands(g, 10, 7);
        }
        putBands(g, 5, 5);
      } else {
        putBands(g, 0, 4);
        // Both branches add six bands; the second fixes four of them to row 9 and leaves two to W,
        // which can yield row 9 again.
        if (rand.IntN(3) != 0) {
          putBands(g, W, 6);
        } else {
          putBands(g, 9, 4);
          putBands(g, W, 2);
        }
        putBands(g, 15, 1);
        putBands(g, B, 2);
        putBands(g, C, 3);
        putBands(g, 5, 2);
      }
      break;
    case 8:
      putBands(g, 1, 4);
      if (coin()) {
        putBands(g, 0, 5);
        putBands(g, W, 2);
        putBands(g, B, 1);
        putBands(g, 31, 1);
        putBands(g, C, 4);
        putBands(g, 5, 1);
      } else {
        putBands(g, 0, 5);
        putBands(g, B, 1);
        // Eight bands either way, so this half of the depth always totals 18 with the four guard
        // bands of row 1.
        if (rand.IntN(3) != 0) {
          putBands(g, C, 8);
        } else {
          putBands(g, coin() ? 12 : 3, 6);
          putBands(g, C, 2);
        }
      }
      break;
    case 9:
      putBands(g, 1, 2);
      if (coin()) {
        putBands(g, 15, 2);
        putBands(g, 0, 2);
        putBands(g, W, 8);
        putBands(g, coin() ? 22 : 34, 2);
        putBands(g, B, 3);
        putBands(g, 5, 3);
        putBands(g, 28, 1);
      } else {
        putBands(g, 0, 3);
        if (coin()) {
          putBands(g, B, 4);
          putBands(g, 25, 1);
        } else {
          // The fixed rows 13, 14, 18 and 20 are the entries of B: one of them is massed here
          // instead of four separate picks.
          switch (rand.IntN(4)) {
            case 0:
              putBands(g, 13, 4);
              putBands(g, 25, 1);
              break;
            case 1:
              putBands(g, 14, 6);
              putBands(g, W, 2);
              break;
            case 2:
              putBands(g, 18, 4);
              putBands(g, 27, 1);
              break;
            default:
              putBands(g, 20, 4);
              putBands(g, 26, 1);
          }
        }
        putBands(g, B, 4);
        putBands(g, W, 1);
        putBands(g, C, 2);
        putBands(g, 5, 2);
      }
      break;
    case 10:
      putBands(g, 1, 3);
      if (coin()) {
        putBands(g, 21, 1);
        if (rand.IntN(3) != 0) {
          putBands(g, 0, 6);
          putBands(g, C, 3);
          putBands(g, coin() ? 30 : 33, 1);
          putBands(g, W, 2);
        } else {
          putBands(g, 0, 4);
          putBands(g, 16, 4);
          putBands(g, 32, 1);
          putBands(g, B, 2);
        }
        putBands(g, W, 2);
        putBands(g, 5, 1);
        putBands(g, B, 1);
      } else {
        putBands(g, 0, 7);
        putBands(g, 21, 1);
        putBands(g, B, 2);
        if (coin()) {
          putBands(g, C, 4);
          // Row 8 is also in C, so at least four of these eight bands are of row 8.
          putBands(g, 8, 4);
        } else {
          putBands(g, C, 8);
        }
      }
      break;
    case 11:
      putBands(g, 1, 5);
      if (coin()) {
        putBands(g, 0, 5);
        putBands(g, 30, 1);
        putBands(g, 21, 1);
        putBands(g, B, 1);
        putBands(g, C, 7);
        putBands(g, coin() ? 33 : 31, 1);
        putBands(g, W, 1);
        putBands(g, 5, 1);
      } else {
        putBands(g, 0, 5);
        putBands(g, B, 2);
        if (rand.IntN(3) != 0) {
          putBands(g, C, 10);
        } else {
          putBands(g, coin() ? 4 : 3, 5);
          putBands(g, C, 5);
        }
        // The second coin is tossed only when the first comes up true: row 32 has a chance of 1/2,
        // rows 31 and 30 of 1/4 each.
        if (!coin()) {
          putBands(g, 32, 1);
        } else {
          putBands(g, coin() ? 31 : 30, 1);
        }
        putBands(g, W, 2);
      }
      break;
    // Other depths add nothing here, but keep the bands GenMonsters puts by itself.
    default:
      break;
  }
}

}  // namespace sundrelin
