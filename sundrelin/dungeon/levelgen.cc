/*
 * Builds a level in two stages: LayOut carves the cave, places and connects the rooms and sets the
 * player's start, then Populate adds lakes, stairs, objects and monsters. A step that cannot
 * succeed throws levelGenError; GenDungeon catches it, restores the game and tries again with a
 * new seed. Two generators are in use, the builder's own, seeded per level, and the process-wide
 * one that picks the layout and steers the tree cave's walks. Adding or moving a draw on either
 * changes the levels that follow from it.
 */
#include "sundrelin/dungeon/levelgen.h"

#include <algorithm>
#include <array>
#include <utility>

#include "sundrelin/dungeon/levelgen_builder.h"
#include "sundrelin/rules/game.h"
#include "sundrelin/rules/settings.h"
#include "sundrelin/rules/utils.h"
#include "tessera/error.h"
#include "tessera/log.h"
#include "tessera/rl/mapgen.h"

namespace sundrelin {

using tessera::Point;

namespace {

// Digs mostly sideways: the level is much wider than high.
class caveWalker final : public tessera::rl::RandomWalker {
 public:
  explicit caveWalker(tessera::Rand& rd) : rd(rd) {}
  Point Neighbor(Point p) override { return stepOfDraw(p, rd.IntN(6)); }

 private:
  tessera::Rand& rd;
};

// What generation changes in the game besides the terrain, kept to start a level over.
struct levelSnapshot {
  // Any further game field that generation comes to change needs a copy here and a line in
  // Restore, or a failed attempt leaks into the next.
  explicit levelSnapshot(const game& g)
      : objects(g.Objects),
        places(g.Places),
        player(g.Player.P),
        lore(g.GeneratedLore),
        magaras(g.GeneratedMagaras),
        cloaks(g.GeneratedCloaks),
        amulets(g.GeneratedAmulets),
        mappingStone(g.Params.MappingStone),
        monsters(g.Monsters),
        bands(g.Bands),
        posCache(g.MonstersPosCache) {}

  // Copies instead of moving, because one snapshot may serve up to nine restores.
  void Restore(game& g) const {
    g.Objects = objects;
    g.Places = places;
    g.Player.P = player;
    g.GeneratedLore = lore;
    g.GeneratedMagaras = magaras;
    g.GeneratedCloaks = cloaks;
    g.GeneratedAmulets = amulets;
    g.Params.MappingStone = mappingStone;
    g.Monsters = monsters;
    g.Bands = bands;
    g.MonstersPosCache = posCache;
  }

  sundrelin::objects objects;
  sundrelin::places places;
  Point player;
  std::map<int32_t, bool> lore;
  std::vector<magaraKind> magaras;
  std::vector<item> cloaks;
  std::vector<item> amulets;
  depthSet mappingStone;
  std::vector<monster> monsters;
  std::vector<bandInfo> bands;
  std::vector<int32_t> posCache;
};

constexpr std::array<tessera::rl::CellularAutomataRule, 2> caveRules = {{
    {5, 2, true, 4},
    {5, 25, true, 3},
}};

constexpr std::array<tessera::rl::CellularAutomataRule, 2> foliageRules = {{
    {5, 2, true, 4},
    {5, 25, true, 2},
}};

// The story levels always hold their special room.
specialRoom specialKind(const game& g) {
  if (g.Depth == WinDepth) return RuduradPrisonRoom;
  if (g.Depth == ArtifactDepth) return ArtifactChamberRoom;
  // Tested before the cast below, which would turn a negative depth into a huge index.
  if (g.Depth < 0 || g.Depth > MaxDepth) return NoSpecialRoom;
  return g.Params.Special[static_cast<size_t>(g.Depth)];
}

}  // namespace

// With a special room at depth 3 or below, outside the story levels, big is 3 - 1 + 1 = 3 and
// small is 4 + 1 = 5. A tree cave then asks for 4 and 7, a town cave for 6 and 10.
roomCounts OrdinaryRoomCounts(int32_t depth, maplayout layout, bool withSpecial) {
  const bool storyLevel = depth == WinDepth || depth == ArtifactDepth;
  const int big = (withSpecial ? 3 : 4) - 1 + (depth >= 3 ? 1 : 0) - (storyLevel ? 1 : 0);
  const int small = 4 + (depth >= 3 ? 1 : 0);
  switch (layout) {
    case LayoutAutomataCave:
      return {big, small + 2};
    case LayoutWalkCave:
      return {big - 1, small};
    case LayoutTreeCave:
      return {big + 1, small + 2};
    case LayoutTownCave:
      return {big + 3, small + 5};
    case LayoutNaturalCave:
      return {big + 1 + (depth == WinDepth ? 2 : 0), small - 3};
  }
  return {big, small};
}

dgen::dgen(maplayout layout, tessera::Rand& processRand, uint64_t levelSeed)
    : d(NewDungeon()),
      layout(layout),
      PR(tessera::paths::NewPathRange(LevelRange)),
      rand(levelSeed),
      processRand(processRand) {
  // Enough for the most rooms a layout asks for, and for every candidate position.
  rooms.reserve(32);
  positions.reserve(DungeonNCells);
}

void dgen::Build(game& g) {
  LayOut(g);
  Populate(g);
}

void dgen::LayOut(game& g) {
  switch (layout) {
    case LayoutAutomataCave:
      GenCellularAutomataCaveMap();
      break;
    case LayoutWalkCave:
      GenCaveMap(840);
      break;
    case LayoutTreeCave:
      GenTreeCaveMap();
      break;
    case LayoutTownCave:
      GenCaveMap(200);
      break;
    case LayoutNaturalCave:
      if (rand.IntN(3) != 0) {
        GenCaveMap(987);
      } else {
        GenCellularAutomataCaveMap();
      }
      break;
  }

  const bool storyLevel = g.Depth == WinDepth || g.Depth == ArtifactDepth;
  std::vector<Point> specialPositions;
  bool withSpecial = false;
  if (const specialRoom k = specialKind(g); k != NoSpecialRoom) {
    const roomPlacement mode = rand.IntN(3) != 0 ? RoomPlacementEdge : RoomPlacementCenter;
    special = k;
    constexpr int maxAttempts = 150;
    for (int attempts = 0;;) {
      genRoomsResult res = GenRooms(SpecialRoomVaults(k), 1, mode);
      if (res.ok) {
        specialPositions = std::move(res.positions);
        break;
      }
      // The 151st failure ends the search. A story level cannot do without its room, so it throws
      // and the whole level is retried; other levels carry on.
      if (++attempts > maxAttempts) {
        if (storyLevel) throw levelGenError("special room");
        break;
      }
    }
    withSpecial = true;
  }

  if (storyLevel) {
    g.Objects.Story.clear();
    if (g.Depth == WinDepth) {
      g.Objects.Story[spl.Rudurad] = StoryRudurad;
      g.Places.Rudurad = spl.Rudurad;
    } else {
      g.Objects.Story[spl.Artifact] = StoryArtifactSealed;
      g.Places.Artifact = spl.Artifact;
    }
    // The positions in spl can be read here because a story level leaves the loop above only with
    // its room placed.
    g.Places.Monolith = spl.Monolith;
    g.Places.Zurezod = spl.Zurezod;
    g.Objects.Story[spl.Monolith] = NoStory;
    g.Objects.Story[spl.Zurezod] = NoStory;
  }

  const roomCounts counts = OrdinaryRoomCounts(g.Depth, layout, withSpecial);
  GenRooms(BigRoomVaults(), counts.big, RoomPlacementAny);
  GenRooms(SmallRoomVaults(), counts.small, RoomPlacementAny);

  ConnectRooms();
  // The steps from here on take the game, so it receives the terrain first.
  g.Dungeon = d;
  PutDoors(g);
  PlayerStartCell(g, specialPositions);
  ClearUnconnected(g);
  if (storyLevel) {
    const Point story = g.Depth == WinDepth ? spl.Rudurad : spl.Artifact;
    // Clearing unconnected cells can wipe out a story room that no tunnel reached. Each key
    // position must still be a story cell, otherwise the level is started over.
    for (Point p : {story, spl.Monolith, spl.Zurezod}) {
      if (terrain(d.Cell(p)) != StoryCell) throw levelGenError("story room cut off");
    }
  }
}

void dgen::Populate(game& g) {
  if (rand.IntN(10) != 0) {
    // Both lakes of a level share one kind, water in two cases of five. A second lake comes in 0.9
    // × 0.2 = 18% of levels.
    const cell kind = rand.IntN(5) < 2 ? WaterCell : ChasmCell;
    GenLake(kind);
    if (rand.IntN(5) == 0) GenLake(kind);
  }
  // The deepest level has no stairs, real or fake.
  if (g.Depth < MaxDepth) {
    GenStairs(g, inSet(g.Params.Blocked, g.Depth) ? BlockedStair : NormalStair);
    GenFakeStairs(g);
  }
  PutBarrels(g);
  AddSpecial(g);
  // Runs after the steps above, as components computed earlier would miss the cells they change.
  ConnectedComponents();
  GenMonsters(g);
  PutCavernCells();
  if (rand.IntN(2) == 0) GenQueenRock();
}

void dgen::GenCellularAutomataCaveMap() {
  RunCellularAutomataCave();
  Foliage(false);
}

void dgen::RunCellularAutomataCave() {
  const double winit = rand.IntN(2) != 0 ? 0.43 : 0.47;
  tessera::rl::MapGen{&rand, d.Grid}.CellularAutomataCave(WallCell, GroundCell, winit, caveRules);
}

void dgen::GenCaveMap(int n) {
  caveWalker walker(rand);
  // n counts cells and is passed as a share of the level: 840 of 80 × 21 = 1680 cells is 0.5.
  tessera::rl::MapGen{&rand, d.Grid}.RandomWalkCave(walker, GroundCell,
                                                    static_cast<double>(n) / DungeonNCells, 8);
  Foliage(false);
}

void dgen::GenTreeCaveMap() {
  // The walks ask at every step whether they touch open ground: the cells that do are kept as
  // the cave grows instead of looking at eight neighbours each time.
  nearOpen = levelMask{};
  LevelRange.Iter([&](Point p) {
    if (IsPassable(d.Cell(p))) markNearOpen(p);
  });
  const auto open = [&](Point p) {
    d.SetCell(p, GroundCell);
    markNearOpen(p);
  };
  // Opens a 3 by 3 block to start from. DigBlock returns only when its walk touches open ground,
  // so without this block no walk could end.
  tessera::Range{{39, 9}, {42, 12}}.Iter(open);
  constexpr int dug = 441;
  // The nine starting cells are not counted, so the loop stops after at least 440 more. The last
  // block is dug whole and may overshoot.
  for (int count = 1; count < dug;) {
    for (Point q : DigBlock()) {
      // A walk can cross its own path and list a cell twice; only the first visit counts.
      if (terrain(d.Cell(q)) == GroundCell) continue;
      open(q);
      ++count;
    }
  }
  Foliage(true);
}

void dgen::markNearOpen(Point p) {
  for (int32_t y = p.Y - 1; y <= p.Y + 1; ++y) {
    for (int32_t x = p.X - 1; x <= p.X + 1; ++x) {
      if (x != p.X || y != p.Y) nearOpen.Add({x, y});
    }
  }
}

// Walks at random from a wall cell until it stands beside open ground and returns the path, which
// therefore joins the cave. The result refers to the builder's own buffer, which the next call
// overwrites.
const std::vector<Point>& dgen::DigBlock() {
  block.clear();
  Point pos = RandomWallCell();
  for (int count = 1;; ++count) {
    // A walk that finds nothing starts afresh at step 3500 and every 500 steps after that. Step
    // 10001 gives up.
    if (count > 3000 && count % 500 == 0) {
      pos = RandomWallCell();
      block.clear();
    }
    if (count > 10000) throw levelGenError("DigBlock");
    block.push_back(pos);
    if (nearOpen.Has(pos)) return block;
    // Steps come from the process-wide generator while starting cells come from rand, so the level
    // seed alone does not fix a tree cave.
    pos = stepOfDraw(pos, processRand.IntN(6));
    if (!valid(pos)) {
      // Leaving the level discards the path, since joining it to a new start would leave a gap.
      // count keeps running, so the limit covers all restarts together.
      pos = RandomWallCell();
      block.clear();
    }
  }
}

// Tries random positions instead of listing the walls; after 1000 misses it throws, and the level
// is started over.
Point dgen::RandomWallCell() {
  for (int i = 0; i < 1000; ++i) {
    const int32_t x = rand.IntN(DungeonWidth);
    const int32_t y = rand.IntN(DungeonHeight);
    if (terrain(d.Cell({x, y})) == WallCell) return {x, y};
  }
  throw levelGenError("WallCell");
}

// Grows the plants on a separate grid and copies them onto ground cells alone. Foliage is passable
// like ground, so the cave's connections stay as they were.
void dgen::Foliage(bool tree) {
  tessera::rl::Grid scratch = tessera::rl::NewGrid(DungeonWidth, DungeonHeight);
  tessera::rl::MapGen{&rand, scratch}.CellularAutomataCave(WallCell, FoliageCell,
                                                           tree ? 0.53 : 0.55, foliageRules);
  LevelRange.Iter([&](Point p) {
    if (terrain(d.Cell(p)) == GroundCell && scratch.AtU(p) == FoliageCell) {
      d.SetCell(p, FoliageCell);
    }
  });
}

maplayout LayoutForDepth(int32_t depth, tessera::Rand& processRand) {
  switch (depth) {
    case 2:
    case 6:
    case 7:
      return processRand.IntN(3) == 0 ? LayoutNaturalCave : LayoutWalkCave;
    case 4:
    case 10:
    case 11:
      // The draw comes before the depth test, so it is used up at MaxDepth too, where the next
      // line draws again for even odds.
      if (processRand.IntN(4) == 0 && depth < MaxDepth) return LayoutTownCave;
      if (depth == MaxDepth) return processRand.IntN(2) == 0 ? LayoutTownCave : LayoutTreeCave;
      return LayoutTreeCave;
    case 9:
      switch (processRand.IntN(4)) {
        case 0:
          return LayoutNaturalCave;
        case 1:
          return LayoutWalkCave;
        default:
          return LayoutAutomataCave;
      }
    default:
      // Gives town caves 10%, natural caves 0.9 × 0.1 = 9% and automata caves the remaining 81%.
      if (processRand.IntN(10) == 0) return LayoutTownCave;
      return processRand.IntN(10) == 0 ? LayoutNaturalCave : LayoutAutomataCave;
  }
}

void GenRoomTunnels(game& g, maplayout layout, tessera::Rand& processRand, uint64_t levelSeed) {
  dgen b(layout, processRand, levelSeed);
  b.Build(g);
}

void GenDungeon(game& g, tessera::Rand& processRand, uint64_t levelSeed) {
  // Chosen once and kept for every retry; only the seed changes between attempts.
  const maplayout layout = LayoutForDepth(g.Depth, processRand);
  const levelSnapshot before(g);
  constexpr int maxFailures = 10;
  for (int failures = 1;; ++failures) {
    try {
      // Each attempt has a new builder that starts from solid walls, which is why the snapshot can
      // leave the terrain out.
      GenRoomTunnels(g, layout, processRand, levelSeed);
      return;
    } catch (const levelGenError& e) {
      tessera::LogLine(e.what());
      // The tenth failure is final and panics before anything is restored.
      if (failures == maxFailures) tessera::Panic(e.what());
      before.Restore(g);
      // A fresh generator for the new attempt, still determined by the first seed.
      levelSeed = tessera::Rand(levelSeed).Uint64();
    }
  }
}

void GenDungeon(game& g) { GenDungeon(g, ProcessRand(), NextSeed()); }

}  // namespace sundrelin
