// The terrain of a level position: the 26 cell kinds with the explored bit, their names,
// descriptions and looks, and the yes/no properties that the rules ask of terrain.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

#include "tessera/grid.h"

namespace sundrelin {

// A terrain kind in bits 0–6 and the explored mark in bit 7. Values with the mark set are valid
// cells too; every operation below looks at the kind alone unless it says otherwise.
enum cell : int32_t {
  WallCell = 0,
  GroundCell = 1,
  DoorCell = 2,
  FoliageCell = 3,
  BarrelCell = 4,
  StairCell = 5,
  StoneCell = 6,
  MagaraCell = 7,
  BananaCell = 8,
  CampfireCell = 9,
  ExtinguishedCampfireCell = 10,
  TableCell = 11,
  TreeCell = 12,
  HoledWallCell = 13,
  ScrollCell = 14,
  StoryCell = 15,
  ItemCell = 16,
  BarrierCell = 17,
  WindowCell = 18,
  ChasmCell = 19,
  WaterCell = 20,
  RubbleCell = 21,
  CavernCell = 22,
  FakeStairCell = 23,
  PotionCell = 24,
  QueenRockCell = 25,
};

inline constexpr int32_t ExploredBit = 128;
inline constexpr int CellKinds = 26;

constexpr cell terrain(cell c) { return static_cast<cell>(c & ~ExploredBit); }
constexpr bool explored(cell c) { return (c & ExploredBit) != 0; }

// The properties are asked per cell in the inner loops of searches and level building: they
// are bit tests inlined at the caller.
namespace cellkinds {

// A set of kinds as a bit mask, bit k standing for kind k.
using kindSet = uint32_t;

constexpr kindSet kindsOf(std::initializer_list<cell> kinds) {
  kindSet set = 0;
  for (cell k : kinds) set |= kindSet{1} << k;
  return set;
}

constexpr kindSet allKinds = (kindSet{1} << CellKinds) - 1;

constexpr kindSet allKindsBut(std::initializer_list<cell> kinds) {
  return allKinds & ~kindsOf(kinds);
}

// Kinds outside the table (only possible in corrupted data) have no property at all.
constexpr bool inSet(kindSet set, cell c) {
  const int32_t k = terrain(c);
  return k >= 0 && k < CellKinds && ((set >> k) & 1) != 0;
}

constexpr kindSet passable =
    allKindsBut({WallCell, DoorCell, BarrelCell, TableCell, TreeCell, HoledWallCell, StoryCell,
                 BarrierCell, WindowCell, ChasmCell, WaterCell});
constexpr kindSet playerPassableKinds = allKindsBut({WallCell, BarrierCell, WindowCell, ChasmCell});
constexpr kindSet diggable = kindsOf({WallCell, HoledWallCell, WindowCell});
constexpr kindSet destructible =
    kindsOf({WallCell, DoorCell, BarrelCell, TableCell, TreeCell, HoledWallCell, WindowCell});
constexpr kindSet flammable = kindsOf({DoorCell, FoliageCell, BarrelCell, TableCell, TreeCell});
constexpr kindSet blocksRange = kindsOf({WallCell, TreeCell, StoryCell, BarrierCell, WindowCell});
constexpr kindSet hides =
    kindsOf({WallCell, BarrelCell, TableCell, TreeCell, StoryCell, WindowCell});
constexpr kindSet coversPlayer =
    kindsOf({WallCell, BarrelCell, TableCell, TreeCell, HoledWallCell, BarrierCell, WindowCell});
constexpr kindSet enclosing = kindsOf({BarrelCell, TableCell, HoledWallCell});
constexpr kindSet jumpPropulsion = kindsOf({WallCell, WindowCell});
constexpr kindSet illuminable =
    allKindsBut({WallCell, BarrelCell, TableCell, TreeCell, HoledWallCell, BarrierCell, WindowCell,
                 ChasmCell, RubbleCell});
constexpr kindSet allowsFog = allKindsBut({WallCell, HoledWallCell, StoryCell, WindowCell});
constexpr kindSet ground = kindsOf({GroundCell, BananaCell, CavernCell, PotionCell, QueenRockCell});
constexpr kindSet normalPatrolWay =
    kindsOf({GroundCell, DoorCell, StairCell, StoneCell, MagaraCell, CampfireCell,
             ExtinguishedCampfireCell, ScrollCell, ItemCell, FakeStairCell});
constexpr kindSet notable = kindsOf({BarrelCell, StairCell, StoneCell, MagaraCell, BananaCell,
                                     ScrollCell, ItemCell, FakeStairCell, PotionCell});
constexpr kindSet reachNotable =
    kindsOf({DoorCell, BarrelCell, TableCell, TreeCell, HoledWallCell});

}  // namespace cellkinds

constexpr bool IsPassable(cell c) { return cellkinds::inSet(cellkinds::passable, c); }
constexpr bool IsDoorPassable(cell c) {
  return cellkinds::inSet(cellkinds::passable | cellkinds::kindsOf({DoorCell}), c);
}
constexpr bool IsLevitatePassable(cell c) {
  return cellkinds::inSet(cellkinds::passable | cellkinds::kindsOf({ChasmCell}), c);
}
constexpr bool IsSwimPassable(cell c) {
  return cellkinds::inSet(cellkinds::passable | cellkinds::kindsOf({WaterCell}), c);
}
constexpr bool IsJumpPassable(cell c) {
  return cellkinds::inSet(
      cellkinds::passable | cellkinds::kindsOf({TableCell, StoryCell, ChasmCell, WaterCell}), c);
}
constexpr bool IsPlayerPassable(cell c) {
  return cellkinds::inSet(cellkinds::playerPassableKinds, c);
}
constexpr bool IsWall(cell c) { return cellkinds::inSet(cellkinds::kindsOf({WallCell}), c); }
constexpr bool IsDiggable(cell c) { return cellkinds::inSet(cellkinds::diggable, c); }
constexpr bool IsDestructible(cell c) { return cellkinds::inSet(cellkinds::destructible, c); }
constexpr bool Flammable(cell c) { return cellkinds::inSet(cellkinds::flammable, c); }
constexpr bool BlocksRange(cell c) { return cellkinds::inSet(cellkinds::blocksRange, c); }
constexpr bool Hides(cell c) { return cellkinds::inSet(cellkinds::hides, c); }
constexpr bool CoversPlayer(cell c) { return cellkinds::inSet(cellkinds::coversPlayer, c); }
constexpr bool IsEnclosing(cell c) { return cellkinds::inSet(cellkinds::enclosing, c); }
constexpr bool IsJumpPropulsion(cell c) { return cellkinds::inSet(cellkinds::jumpPropulsion, c); }
constexpr bool IsIlluminable(cell c) { return cellkinds::inSet(cellkinds::illuminable, c); }
constexpr bool AllowsFog(cell c) { return cellkinds::inSet(cellkinds::allowsFog, c); }
constexpr bool IsGround(cell c) { return cellkinds::inSet(cellkinds::ground, c); }
constexpr bool IsNormalPatrolWay(cell c) { return cellkinds::inSet(cellkinds::normalPatrolWay, c); }
constexpr bool IsNotable(cell c) { return cellkinds::inSet(cellkinds::notable, c); }
constexpr bool ReachNotable(cell c) { return cellkinds::inSet(cellkinds::reachNotable, c); }

// What the names and looks of a position read besides its kind: the current depth and, for the
// object kinds (stairs, stone, magara, scroll, story, item, potion), the object that the level's
// object map of that family holds at the position.
struct cellSite {
  int Depth = 0;
  int Object = -1;  // the object's value in its family's map; -1 when there is none
  // The object's own texts, for the families that name themselves (stones, magaras, story
  // objects, items, potions); the cell supplies those of stairs and scrolls.
  std::string ObjectName{};
  std::string ObjectShortDesc{};
  std::string ObjectDesc{};
};

struct cellStyle {
  int32_t Glyph = 0;  // 0: nothing to draw
  tessera::Color Fg = 0;

  friend constexpr bool operator==(const cellStyle&, const cellStyle&) = default;
};

// The bare name, as in "You see %s" headings.
std::string ShortString(cell c, const cellSite& site);
// The name with its article.
std::string ShortDesc(cell c, const cellSite& site);
// The kind's text, followed after a blank line by the sentences of the properties that apply.
std::string Desc(cell c, const cellSite& site);
// The glyph and base foreground colour on the map.
cellStyle Style(cell c, const cellSite& site);

// The description of stairs of the given kind (0 ordinary, 1 monolith portal, 2 sealed) at a
// depth; fake stairs read as ordinary stairs. Empty for an unknown kind.
std::string StairDesc(int stairKind, int depth);

}  // namespace sundrelin
