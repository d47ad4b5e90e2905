// The terrain of a level position: the 26 cell kinds with the explored bit, their names,
// descriptions and looks, and the yes/no properties that the rules ask of terrain.
#pragma once

#include <cstdint>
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

bool IsPassable(cell c);
bool IsDoorPassable(cell c);
bool IsLevitatePassable(cell c);
bool IsSwimPassable(cell c);
bool IsJumpPassable(cell c);
bool IsPlayerPassable(cell c);
bool IsWall(cell c);
bool IsDiggable(cell c);
bool IsDestructible(cell c);
bool Flammable(cell c);
bool BlocksRange(cell c);
bool Hides(cell c);
bool CoversPlayer(cell c);
bool IsEnclosing(cell c);
bool IsJumpPropulsion(cell c);
bool IsIlluminable(cell c);
bool AllowsFog(cell c);
bool IsGround(cell c);
bool IsNormalPatrolWay(cell c);
bool IsNotable(cell c);
bool ReachNotable(cell c);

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
