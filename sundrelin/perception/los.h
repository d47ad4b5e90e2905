// The player's line of sight and the level's light: the game's cost model for the vision and
// light maps, the sight computation that intersects them with symmetric shadow casting, and what
// seeing a position changes (explored map, remembered terrain, announcements, stopping travel).
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "sundrelin/dungeon/cells.h"
#include "sundrelin/perception/sight.h"
#include "sundrelin/rules/pos.h"
#include "tessera/grid.h"
#include "tessera/paths/distance.h"
#include "tessera/rl/fov.h"

namespace sundrelin {

struct game;
struct monster;
struct player;

// Which cost model a lighter applies.
enum raystyle : int32_t {
  NormalRay = 0,   // the player's ordinary sight
  MonsterRay = 1,  // a monster's sight; the same as NormalRay
  TreeRay = 2,     // the player's sight from a tree top
  LightRay = 3,    // light propagation
};

// The maximum cost of a style, which is also the cost of a blocked step.
constexpr int MaxCostOf(raystyle rs) {
  switch (rs) {
    case TreeRay:
      return 51;
    case LightRay:
      return 6;
    default:
      return 13;
  }
}

struct diagonalOpacity {
  bool blocked = false;  // both side cells are opaque
  bool clear = false;    // a foliage squeeze without window
};

// What sight makes of the cell at p now.
sightClass SightClass(const game& g, tessera::Point p);

// The class of each terrain kind below the explored bit, doors closed; any other kind is open.
inline constexpr std::array<sightClass, ExploredBit> terrainSightClasses = [] {
  std::array<sightClass, ExploredBit> classes{};
  classes.fill(sightClass::open);
  classes[WallCell] = sightClass::wall;
  classes[HoledWallCell] = sightClass::holed;
  classes[FoliageCell] = sightClass::foliage;
  classes[WindowCell] = sightClass::window;
  classes[DoorCell] = sightClass::closedDoor;
  return classes;
}();

constexpr sightClass TerrainSightClass(cell kind) {
  return kind >= 0 && kind < ExploredBit ? terrainSightClasses[static_cast<size_t>(kind)]
                                         : sightClass::open;
}

// SightClass of the cell at p of terrain kind `kind`, for computations that read many cells:
// clouds tells whether the level has any, and only they and doors need more than the kind.
inline sightClass SightClassOf(const game& g, tessera::Point p, cell kind, bool clouds) {
  const sightClass c = TerrainSightClass(kind);
  if (clouds || c == sightClass::closedDoor) [[unlikely]]
    return SightClass(g, p);
  return c;
}

// How each sight class acts on a step out of it and on a diagonal squeezing past it, looked up by
// the costs below, which the vision and light spreads call twice per cell.
struct sightClassRole {
  bool stops = false;     // nothing goes on from it
  bool thickens = false;  // a step out of it costs the budget less 3, from a tree top too
  bool foliage = false;   // as thickens, but not from a tree top
  bool squeezes = false;  // a diagonal past it is narrowed
  bool screens = false;   // a narrowed diagonal past it is not blocked
  bool frosts = false;    // a narrowed diagonal past it is not clear
  bool window = false;
};

inline constexpr std::array<sightClassRole, 9> sightClassRoles = [] {
  std::array<sightClassRole, 9> roles{};
  auto at = [&roles](sightClass c) -> sightClassRole& { return roles[static_cast<size_t>(c)]; };
  at(sightClass::wall) = {.stops = true, .squeezes = true};
  at(sightClass::cloud) = {.stops = true, .squeezes = true};
  at(sightClass::cloudedWall) = {.stops = true, .squeezes = true};
  at(sightClass::closedDoor) = {.stops = true};
  at(sightClass::holed) = {.thickens = true, .squeezes = true};
  at(sightClass::foliage) = {.foliage = true, .squeezes = true, .screens = true};
  at(sightClass::window) = {.squeezes = true, .frosts = true, .window = true};
  return roles;
}();

// Foliage, holed walls, clouds, closed doors and squeezed diagonals make sight progressively
// opaque; from a tree top foliage does not hinder. A computation asks about every cell several
// times, so Read takes in a range once; cells outside it are looked up in the game.
class lighter final : public tessera::rl::Lighter {
 public:
  lighter(raystyle rs, const game& g) : rs(rs), g(g) {}
  void Read(const tessera::Range& rg);
  // Takes in the class of p that the caller has already read, so that a view read for a memo
  // compare is not read from the game again.
  void Set(tessera::Point p, sightClass c) { classes[static_cast<size_t>(idx(p))] = c; }
  [[gnu::always_inline]] int Cost(tessera::Point src, tessera::Point from,
                                  tessera::Point to) const override {
    const int m = MaxCostOf(rs);
    const int step = tessera::paths::DistanceManhattan(from, to);
    if (from == src) {
      const diagonalOpacity o = Diagonal(src, to);
      if (o.blocked) return m;
      return rs == TreeRay || !o.clear ? step : m - 1;
    }
    const sightClass c = ClassAt(from);
    const sightClassRole& role = roleOf(c);
    if (role.stops) return m;
    const diagonalOpacity o = Diagonal(from, to);
    if (o.blocked) return m;
    if (role.thickens || (role.foliage && rs != TreeRay)) return m + step - 3;
    const int d = tessera::paths::DistanceManhattan(from, src);
    if (rs != TreeRay && o.clear) return std::max(m - d - 1, 1);
    // A far window leaves only the budget for lit positions beyond it. The step stays positive,
    // so that a window never brings what lies behind it nearer than the window itself.
    if (rs == TreeRay && role.window && d >= 12) return std::max(m - d - 1, 1);
    return step;
  }
  int MaxCost(tessera::Point) const override { return MaxCostOf(rs); }
  [[gnu::always_inline]] sightClass ClassAt(tessera::Point p) const {
    const sightClass c = valid(p) ? classes[static_cast<size_t>(idx(p))] : sightClass::unread;
    return c != sightClass::unread ? c : SightClass(g, p);
  }
  // Whether a diagonal step squeezes between two side cells that narrow it.
  [[gnu::always_inline]] diagonalOpacity Diagonal(tessera::Point from, tessera::Point to) const {
    const tessera::Point d = to.Sub(from);
    if (std::abs(d.X) != 1 || std::abs(d.Y) != 1) return {};
    const sightClassRole& a = roleOf(ClassAt({to.X, from.Y}));
    if (!a.squeezes) return {};
    const sightClassRole& b = roleOf(ClassAt({from.X, to.Y}));
    if (!b.squeezes) return {};
    return {.blocked = !a.screens && !b.screens, .clear = !a.frosts && !b.frosts};
  }
  const sightCells& Cells() const { return classes; }

  raystyle rs;
  const game& g;

 private:
  static const sightClassRole& roleOf(sightClass c) {
    return sightClassRoles[static_cast<size_t>(c)];
  }

  sightCells classes{};
};

// Whether the diagonal step from `from` to `to` squeezes between two opaque side cells.
diagonalOpacity DiagonalOpaque(const game& g, tessera::Point from, tessera::Point to);

// The predicate of the player's shadow casting: only walls block.
bool blocksSSCLOS(const game& g, tessera::Point p);

// Recomputes the level's light from its burning campfires and glowing kerejats.
void ComputeLights(game& g);

// Whether p is lit: reached by the light map within the light radius.
bool Lighted(const game& g, tessera::Point p);

// Recomputes the lights, the player's line of sight and everything that seeing changes.
void ComputeLOS(game& g);

// The effects of seeing p now.
void SeePosition(game& g, tessera::Point p);
// The story entry for the first sight of a notable object c at p.
void SeeNotable(game& g, cell c, tessera::Point p);

// The player's line of sight to p from the last sight computation, from p back to the position
// next to the player; empty when p was not reached.
std::vector<tessera::Point> Ray(game& g, tessera::Point p);

// Stops automatic travel and exploration, saying so when one was under way.
void StopAuto(game& g);

// Whether the player sees p now.
bool Sees(const player& pl, tessera::Point p);

// Centres the monsters' shared vision workspace on p, creating it on first use.
void mfovSetCenter(game& g, tessera::Point p);
// Recomputes the positions that m sees; kinds without sight keep theirs empty.
void ComputeLOS(game& g, monster& m);
// Whether m would see the player standing at p.
bool Sees(const game& g, const monster& m, tessera::Point p);
// Whether m notices a light at p.
bool SeesLight(const game& g, const monster& m, tessera::Point p);
// Rebuilds the cells of the player's sight that monsters in view see, and the player's hidden,
// unhidden and light statuses.
void ComputeMonsterLOS(game& g);
// The cells of the player's sight that m sees, for examination.
void ComputeMonsterCone(game& g, const monster& m);

// Remembers the terrain old at p before the rules change it out of the player's sight, unless a
// remembered value is already there.
void RememberTerrain(game& g, tessera::Point p, cell old);

}  // namespace sundrelin
