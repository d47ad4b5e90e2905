// The population of a level under construction: the player's start, stairs, barrels and the
// objects that the plan of the game asks for at this depth, placed on the marks of the rooms or
// in the open cave.
#include <array>
#include <utility>

#include "sundrelin/dungeon/levelgen_builder.h"
#include "sundrelin/magic/magaras.h"
#include "sundrelin/magic/objects.h"
#include "sundrelin/perception/los.h"
#include "tessera/paths/distance.h"

namespace sundrelin {

using tessera::Point;

namespace {

// Ignores whether a mark is used: PlayerStartCell calls this to keep its scroll off every mark of
// the start room, free or taken.
bool isPlaceOf(const room& r, Point p) {
  for (const place& pl : r.places) {
    if (pl.p == p) return true;
  }
  return false;
}

// Reads the stairs already recorded in g.Objects.Stairs, so a room counts only once GenStairs has
// placed stairs on one of its marks.
bool holdsStairs(const game& g, const room& r) {
  for (const place& pl : r.places) {
    if (g.Objects.Stairs.contains(pl.p)) return true;
  }
  return false;
}

}  // namespace

room& dgen::randomRoom() {
  if (rooms.empty()) throw levelGenError("no room");
  return rooms[static_cast<size_t>(processRand.IntN(static_cast<int>(rooms.size())))];
}

// Settles g.Player.P, from which farStairsPlace measures, so it has to run before the stairs are
// placed. It may also reorder rooms, since the start room is kept in the last slot. At depths 1
// and 4 it adds a story scroll near the player.
void dgen::PlayerStartCell(game& g, std::span<const Point> specialPositions) {
  if (rooms.empty()) throw levelGenError("no room");
  // The start room is the last one; it moves away from the special room when another room lies
  // far enough from it.
  const size_t last = rooms.size() - 1;
  // The lambda is called on the spot so that its return leaves both loops after the first swap.
  [&] {
    // The decrement sits in the test because i is unsigned. With last = 3 the loop visits 2, 1, 0
    // and ends; with a single room the body does not run.
    for (size_t i = last; i-- > 0;) {
      for (Point s : specialPositions) {
        // Both distances are to the same special position. A last room at distance 29 gives way to
        // one at 30 or more, while a last room already at 30 stays.
        if (tessera::paths::DistanceManhattan(rooms[last].p, s) < 30 &&
            tessera::paths::DistanceManhattan(rooms[i].p, s) >= 30) {
          std::swap(rooms[i], rooms[last]);
          return;
        }
      }
    }
  }();
  room& start = rooms[last];
  // Rooms of several parts may have parts that no tunnel reaches: a start there would leave the
  // player alone in it once the rest is pruned.
  do {
    g.Player.P = RandomPlace(start, PlacePatrol, processRand);
    // This throw is the only way out of the loop when no patrol mark passes the tunnel test.
    if (!valid(g.Player.P)) throw levelGenError("PlayerStartCell");
  } while (!reachesTunnel(g.Player.P));
  if (g.Depth != 1 && g.Depth != 4) return;

  // Eight slots are enough, as a grid cell has at most eight neighbours, diagonals included.
  std::array<Point, 8> around{};
  size_t n = 0;
  for (Point q : neighbors.All(
           g.Player.P, [&](Point q) { return valid(q) && IsPlayerPassable(g.Dungeon.Cell(q)); })) {
    around[n++] = q;
  }
  // A partial-range shuffle: slot i swaps with a random slot from i to n - 1. With n = 3, the
  // first slot draws from 0 to 2, the second from 1 to 2. The search below can then take the first
  // neighbour that fits without favouring a direction.
  for (size_t i = 0; i < n; ++i) {
    const size_t j = i + static_cast<size_t>(processRand.IntN(static_cast<int>(n - i)));
    std::swap(around[i], around[j]);
  }
  Point p{-1, -1};
  // A diagonal neighbour outside the area that the last walk from the player took would be pruned
  // with the message.
  for (size_t i = 0; i < n; ++i) {
    if (IsGround(g.Dungeon.Cell(around[i])) && !isPlaceOf(start, around[i]) &&
        startArea.Has(around[i])) {
      p = around[i];
      break;
    }
  }
  // With no fitting neighbour, the scroll falls back on an item mark of the start room, then on a
  // stairs or stone mark.
  if (!valid(p)) p = RandomPlace(start, PlaceItem, processRand);
  if (!valid(p)) p = RandomPlaces(start, {PlaceStairs, PlaceStone}, processRand);
  if (!valid(p)) throw levelGenError("no item");
  g.Dungeon.SetCell(p, ScrollCell);
  g.Objects.Scrolls[p] = g.Depth == 1 ? ScrollStoryIntro : ScrollStoryForeman;
}

// Floods from p over the passable cells and checks whether the flood touches a tunnel. The flood
// is kept in startArea as a side effect, which PlayerStartCell reads afterwards.
bool dgen::reachesTunnel(Point p) {
  levelMask from;
  from.Add(p);
  levelMask walkable = levelMask::OfKinds(d, cellkinds::playerPassableKinds);
  // Puts the starting cell itself in the mask, whatever kind of cell it is.
  walkable.Add(p);
  startArea = FillWithin(from, walkable);
  return startArea.Intersects(tunnelCells);
}

// Chooses a free stairs mark far from the player, with some chance mixed in. The result points
// into the places of a room, so callers can set used on the mark itself; it is null when no mark
// qualifies.
place* dgen::farStairsPlace(const game& g, bool skipStairRooms) {
  place* choice = nullptr;
  int32_t best = 0;
  for (room& r : rooms) {
    if (skipStairRooms && holdsStairs(g, r)) continue;
    for (place& pl : r.places) {
      // Drawn for each mark before any test on it, so the number of draws in a visited room does
      // not depend on which marks are free.
      const int f = rand.IntN(20);
      // Without a free stairs place, the first free place that leaves doors and story objects be.
      if (choice == nullptr && !pl.used && pl.kind != PlaceDoor && pl.kind != PlaceStory) {
        choice = &pl;
      }
      if (pl.kind != PlaceStairs || pl.used) continue;
      // The bonus f, 0 to 19, lets a nearer mark win: with best = 40, a mark at d = 30 and f = 15
      // passes as 40 < 45. The local d hides the member of the same name.
      if (const int32_t d = tessera::paths::DistanceManhattan(pl.p, g.Player.P); best < d + f) {
        choice = &pl;
        // Stores the plain distance without the bonus, so best can go down, from 40 to 30 in such
        // a case, and later marks compete with the lower value.
        best = d;
      }
    }
  }
  return choice;
}

void dgen::GenStairs(game& g, stair kind) {
  place* pl = farStairsPlace(g, false);
  if (pl == nullptr) throw levelGenError("GenStairs");
  // Marking the place keeps a second call from choosing the same spot; the room itself stays open
  // to further stairs.
  pl->used = true;
  g.Dungeon.SetCell(pl->p, StairCell);
  g.Objects.Stairs[pl->p] = kind;
}

void dgen::GenFakeStairs(game& g) {
  if (!inSet(g.Params.FakeStair, g.Depth)) return;
  // Rooms with real stairs are skipped, which works only if those stairs were placed first. Unlike
  // in GenStairs, finding no mark is no error and the level goes without.
  place* pl = farStairsPlace(g, true);
  if (pl == nullptr) return;
  // Used, so that no later object covers the fake stairs.
  pl->used = true;
  g.Dungeon.SetCell(pl->p, FakeStairCell);
  g.Objects.FakeStairs[pl->p] = true;
}

// Gives up quietly after 500 misses, so a level may end up with fewer barrels than PutBarrels
// asked for.
void dgen::GenBarrel(game& g) {
  for (int i = 0; i < 500; ++i) {
    const Point p = RandomPlace(randomRoom(), PlaceStairs, processRand);
    if (!valid(p)) continue;
    g.Dungeon.SetCell(p, BarrelCell);
    g.Objects.Barrels[p] = true;
    return;
  }
}

void dgen::PutBarrels(game& g) {
  // Four barrels, and a fifth when the fifth test draws 1.
  for (int i = 0;; ++i) {
    // Drawn anew on each pass, though only the draw at i = 4 decides anything: 0 stops at four
    // barrels, 1 allows a fifth. At i = 5 both values stop the loop.
    const int extra = rand.IntN(2);
    if (i >= 4 + extra) break;
    GenBarrel(g);
  }
}

void dgen::AddSpecial(game& g) {
  // Must come before GenBarrierStone and GenStones, which both write to this map; clearing it
  // later would leave stone cells without a kind.
  g.Objects.Stones.clear();
  if (inSet(g.Params.Blocked, g.Depth) || g.Depth == MaxDepth) GenBarrierStone(g);
  const auto extra = g.Params.ExtraBanana.find(g.Depth);
  const int bananas = 1 + (extra == g.Params.ExtraBanana.end() ? 0 : extra->second);
  for (int i = 0; i < bananas; ++i) GenBanana(g);
  if (!inSet(g.Params.NoMagara, g.Depth)) GenMagara(g);
  GenItem(g);
  GenPotion(g, MagicPotion);
  if (inSet(g.Params.HealthPotion, g.Depth)) GenPotion(g, HealthPotion);
  GenStones(g);
  GenTables(g);
  GenLight(g);
  GenTrees(g);

  // One hole with chance 1/3, otherwise two; the depth plan then adds 3 or 4, and a town cave adds
  // one more in three cases out of four.
  int holes = rand.IntN(3) == 0 ? 1 : 2;
  if (inSet(g.Params.Holes, g.Depth)) holes += 3 + rand.IntN(2);
  if (layout == LayoutTownCave) holes += rand.IntN(4) > 0 ? 1 : 0;
  PutHoledWalls(g, holes);
  // Tests the final number of holes, not the first draw. A single hole is made up for by a second
  // window, but if the town cave raised 1 to 2, the base is one window.
  int windows = holes == 1 ? 2 : 1;
  if (inSet(g.Params.Windows, g.Depth)) windows += 4 + rand.IntN(3);
  if (layout == LayoutTownCave) windows += rand.IntN(4) > 0 ? 1 : 0;
  PutWindows(g, windows);

  if (inSet(g.Params.Lore, g.Depth)) PutLore(g);
}

void dgen::GenBarrierStone(game& g) {
  for (int i = 0; i < 1000; ++i) {
    const Point p = RandomPlaces(randomRoom(), {PlaceStairs, PlaceStone}, processRand);
    if (!valid(p)) continue;
    g.Dungeon.SetCell(p, StoneCell);
    g.Objects.Stones[p] = SealStone;
    return;
  }
  // A level that needs the seal stone is not built without it, so running out of tries is an error
  // here, unlike in GenBarrel.
  throw levelGenError("GenBarrierStone");
}

void dgen::GenBanana(game& g) {
  for (int i = 0; i < 1000; ++i) {
    const int32_t x = rand.IntN(DungeonWidth);
    const int32_t y = rand.IntN(DungeonHeight);
    const Point p{x, y};
    // Only plain ground outside the rooms will do. A cell that already holds a banana is no longer
    // GroundCell, so several bananas cannot share a cell.
    if (terrain(g.Dungeon.Cell(p)) != GroundCell || roomCells.Has(p)) continue;
    g.Dungeon.SetCell(p, BananaCell);
    g.Objects.Bananas[p] = true;
    return;
  }
  throw levelGenError("GenBanana");
}

void dgen::GenMagara(game& g) {
  for (int i = 0; i < 1000; ++i) {
    const Point p = RandomPlace(randomRoom(), PlaceItem, processRand);
    if (!valid(p)) continue;
    const magara m = RandomMagara(processRand, g.GeneratedMagaras);
    g.Dungeon.SetCell(p, MagaraCell);
    g.Objects.Magaras[p] = m;
    // The kind goes into the history that is passed to RandomMagara on the next draw. It is drawn
    // and recorded only once a place is found.
    g.GeneratedMagaras.push_back(m.Kind);
    return;
  }
  throw levelGenError("GenMagara");
}

void dgen::GenItem(game& g) {
  const genFlavour flavour =
      g.Depth >= 0 && g.Depth <= MaxDepth ? g.GenPlan[static_cast<size_t>(g.Depth)] : GenNothing;
  if (flavour != GenAmulet && flavour != GenCloak) return;
  for (int i = 0; i < 1000; ++i) {
    const Point p = RandomPlace(randomRoom(), PlaceItem, processRand);
    if (!valid(p)) continue;
    item it = NoItem;
    if (flavour == GenAmulet) {
      it = RandomAmulet(processRand, g.GeneratedAmulets);
      g.GeneratedAmulets.push_back(it);
    } else {
      it = RandomCloak(processRand, g.GeneratedCloaks);
      g.GeneratedCloaks.push_back(it);
    }
    g.Dungeon.SetCell(p, ItemCell);
    g.Objects.Items[p] = it;
    return;
  }
  throw levelGenError("GenItem");
}

// Shares the item marks with GenMagara and GenItem, but a potion that finds no place in 1000 tries
// is left out without an error.
void dgen::GenPotion(game& g, potion kind) {
  for (int i = 0; i < 1000; ++i) {
    const Point p = RandomPlace(randomRoom(), PlaceItem, processRand);
    if (!valid(p)) continue;
    g.Dungeon.SetCell(p, PotionCell);
    g.Objects.Potions[p] = kind;
    return;
  }
}

void dgen::GenStones(game& g) {
  const int r = rand.IntN(8);
  // Of eight equal draws, one gives 3 stones, five give 4 and two give 5. On a depth listed in
  // Params.Stones, a base of 4 becomes 8 to 10.
  const int base = r == 0 ? 3 : r <= 5 ? 4 : 5;
  int count = base;
  int inside = 2;
  if (inSet(g.Params.Stones, g.Depth)) {
    count = base + 4 + rand.IntN(3);
    inside = 4;
  }
  // In a town cave with a base of 3 and no extra stones, inside also reaches 3, so all the stones
  // are meant for rooms.
  if (layout == LayoutTownCave) ++inside;
  for (int i = 0; i < count; ++i) {
    Point p{-1, -1};
    stone kind = InertStone;
    if (i < inside) {
      for (int t = 0; t < 1500 && !valid(p); ++t) {
        p = RandomPlace(randomRoom(), PlaceStone, processRand);
      }
      // When the rooms have no stone mark left, the stone goes to the cave but still takes its
      // kind from the inside list. CaveGroundCell throws if it finds nothing.
      if (!valid(p)) p = CaveGroundCell();
      kind = RandomInStone(g);
    } else {
      p = CaveGroundCell();
      kind = RandomOutStone();
    }
    g.Dungeon.SetCell(p, StoneCell);
    g.Objects.Stones[p] = kind;
  }
}

stone dgen::RandomInStone(game& g) {
  if (inSet(g.Params.MappingStone, g.Depth)) {
    // Erasing the depth limits the mapping stone to one: the next inside stone falls through to
    // the random kinds.
    g.Params.MappingStone.erase(g.Depth);
    return MappingStone;
  }
  // Five kinds fill six slots. The last slot is drawn from only when FogStone was put there and n
  // became 6, which makes fog rarer, 1 in 12 against 11 in 60 for each other kind.
  std::array<stone, 6> kinds = {BarrelStone, QueenStone, TreeStone, TeleportStone, SensingStone};
  int n = 5;
  if (rand.IntN(2) == 0) kinds[static_cast<size_t>(n++)] = FogStone;
  return kinds[static_cast<size_t>(processRand.IntN(n))];
}

stone dgen::RandomOutStone() {
  std::array<stone, 7> kinds = {BarrelStone, FogStone,  QueenStone,
                                NightStone,  TreeStone, TeleportStone};
  int n = 6;
  // SensingStone joins half the time as a seventh kind, so it comes up 1 time in 14 overall.
  if (rand.IntN(2) == 0) kinds[static_cast<size_t>(n++)] = SensingStone;
  return kinds[static_cast<size_t>(rand.IntN(n))];
}

void dgen::GenTables(game& g) {
  int n = 0;
  switch (layout) {
    case LayoutAutomataCave:
    case LayoutWalkCave:
    case LayoutNaturalCave:
      // Five tables with chance 1/3; the second draw applies only to the rest, so three tables
      // come up 1 time in 15 and four in the remaining 3 out of 5.
      n = rand.IntN(3) == 0 ? 5 : rand.IntN(10) == 0 ? 3 : 4;
      break;
    case LayoutTreeCave:
      n = 4;
      n += rand.IntN(4) > 0 ? 1 : 0;
      n += rand.IntN(4) > 0 ? 1 : 0;
      break;
    case LayoutTownCave:
      n = rand.IntN(4) > 0 ? 7 : 6;
      break;
  }
  if (inSet(g.Params.Tables, g.Depth)) n += 2 + rand.IntN(2);
  for (int i = 0; i < n; ++i) {
    // Each table has its own 500 tries and is dropped if they all miss. Tables exist only as
    // cells, with no entry in g.Objects.
    for (int t = 0; t < 500; ++t) {
      const Point p = RandomPlaces(randomRoom(), {PlaceStairs, PlaceStone}, processRand);
      if (!valid(p)) continue;
      g.Dungeon.SetCell(p, TableCell);
      break;
    }
  }
}

void dgen::GenLight(game& g) {
  int outside = 0;
  int inside = 0;
  switch (layout) {
    case LayoutAutomataCave:
    case LayoutWalkCave:
      outside = 2;
      inside = 8 + rand.IntN(4);
      break;
    case LayoutTreeCave:
      outside = 1;
      inside = 8 + rand.IntN(4);
      break;
    case LayoutTownCave:
      outside = 1 - rand.IntN(2);
      inside = 10 + rand.IntN(4);
      break;
    case LayoutNaturalCave:
      outside = 2 + rand.IntN(2);
      inside = 8 + rand.IntN(3);
      break;
  }
  for (int i = 0; i < outside; ++i) g.Dungeon.SetCell(OutsideGroundCell(g), CampfireCell);
  for (int i = 0; i < inside; ++i) {
    for (;;) {
      const Point p = RandomPlaces(randomRoom(), {PlaceStairs, PlaceStone}, processRand);
      if (valid(p)) {
        g.Dungeon.SetCell(p, CampfireCell);
        break;
      }
      // After each miss there is a 1 in 10 chance to give up on this fire, so the loop also ends
      // when the marks have run out, and the level gets fewer fires.
      if (rand.IntN(10) == 0) break;
    }
  }
  // Lights are gathered from the whole map rather than at each placement, so campfires already on
  // the map are recorded too. This has to precede ComputeLights.
  LevelRange.Iter([&](Point p) {
    if (terrain(g.Dungeon.Cell(p)) == CampfireCell) g.Objects.Lights[p] = true;
  });
  ComputeLights(g);
}

void dgen::GenTrees(game& g) {
  int m = 0;
  switch (layout) {
    case LayoutAutomataCave:
      // Two trees with chance 1/4; otherwise one in seven cases out of eight, which leaves no tree
      // in 3 levels out of 32.
      m = rand.IntN(4) == 0 ? 2 : rand.IntN(8) != 0 ? 1 : 0;
      break;
    case LayoutWalkCave:
      m = rand.IntN(4) > 0 ? 1 : 0;
      m += rand.IntN(8) == 0 ? 1 : 0;
      m += 1;
      break;
    case LayoutTreeCave:
    case LayoutTownCave:
      m = rand.IntN(2) != 0 ? 1 : 0;
      break;
    case LayoutNaturalCave:
      m = rand.IntN(2) > 0 ? 3 : 2;
      break;
  }
  if (inSet(g.Params.Trees, g.Depth)) m += 2 + rand.IntN(2);
  for (int i = 0; i < m; ++i) {
    // An invalid point means the search failed; that tree is skipped and the level stands.
    if (const Point p = OutsideCavernMiddleCell(g); valid(p)) g.Dungeon.SetCell(p, TreeCell);
  }
}

void dgen::PutLore(game& g) {
  Point p{-1, -1};
  for (int i = 0; i < 2000 && !valid(p); ++i) p = RandomPlace(randomRoom(), PlaceItem, processRand);
  if (!valid(p)) throw levelGenError("PutLore1");
  int32_t text = -1;
  for (int i = 0; i < 1000; ++i) {
    const int32_t k = rand.IntN(LoreTextCount);
    // A text is free if it has no entry or its entry is false. Texts are drawn at random, so this
    // can run out of tries when few are left.
    if (const auto it = g.GeneratedLore.find(k); it == g.GeneratedLore.end() || !it->second) {
      text = k;
      break;
    }
  }
  if (text < 0) throw levelGenError("PutLore2");
  // Marked only after both place and text are found, so a throw above does not use up a text.
  g.GeneratedLore[text] = true;
  g.Objects.Lore[p] = text;
  g.Objects.Scrolls[p] = ScrollLore;
  g.Dungeon.SetCell(p, ScrollCell);
}

Point dgen::OutsideGroundCell(const game& g) {
  const Point p = randomCell(
      g, 1500, [this](Point q, cell c, int) { return c == GroundCell && !roomCells.Has(q); });
  if (!valid(p)) throw levelGenError("OutsideGroundCell");
  return p;
}

Point dgen::CaveGroundCell() {
  for (int i = 0; i < 1000; ++i) {
    const int32_t x = rand.IntN(DungeonWidth);
    const int32_t y = rand.IntN(DungeonHeight);
    const Point p{x, y};
    const cell c = terrain(d.Cell(p));
    if ((c == GroundCell || c == CavernCell || c == QueenRockCell) && !roomCells.Has(p)) return p;
  }
  throw levelGenError("CaveGroundCell");
}

// Samples the map for an open spot outside the rooms, relaxing its demands as tries pass. It
// returns an invalid point instead of throwing, which GenTrees relies on.
Point dgen::OutsideCavernMiddleCell(const game& g) {
  for (int t = 1; t <= 2500; ++t) {
    const int32_t x = rand.IntN(DungeonWidth);
    const int32_t y = rand.IntN(DungeonHeight);
    const Point p{x, y};
    if (livingMonsterAt(g, p) != nullptr) continue;
    const cell c = terrain(d.Cell(p));
    // Cave ground is preferred; paved ground and foliage are taken only late. Bananas and potions
    // count as ground but hold an object that the new cell would cover.
    if (!IsGround(c) && c != FoliageCell) continue;
    if (c == BananaCell || c == PotionCell) continue;
    // Foliage is accepted from try 350 and GroundCell from try 400: at t = 360 a foliage cell
    // passes and a GroundCell is still refused.
    if ((c == GroundCell && t < 400) || (c == FoliageCell && t < 350)) continue;
    if (roomCells.Has(p) || HasTooManyWallNeighbors(p)) continue;
    return p;
  }
  return {-1, -1};
}

}  // namespace sundrelin
