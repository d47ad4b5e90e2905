// The player's line of sight and the level's light: the game's cost model for the vision and
// light maps, the sight computation that intersects them with symmetric shadow casting, and what
// seeing a position changes (explored map, remembered terrain, announcements, stopping travel).
#pragma once

#include <cstdint>
#include <vector>

#include "sundrelin/dungeon/cells.h"
#include "sundrelin/perception/sight.h"
#include "sundrelin/rules/pos.h"
#include "tessera/grid.h"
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

// Foliage, holed walls, clouds, closed doors and squeezed diagonals make sight progressively
// opaque; from a tree top foliage does not hinder. A computation asks about every cell several
// times, so Read takes in a range once; cells outside it are looked up in the game.
class lighter final : public tessera::rl::Lighter {
 public:
  lighter(raystyle rs, const game& g) : rs(rs), g(g) {}
  void Read(const tessera::Range& rg);
  int Cost(tessera::Point src, tessera::Point from, tessera::Point to) const override;
  int MaxCost(tessera::Point src) const override;
  sightClass ClassAt(tessera::Point p) const {
    const sightClass c = valid(p) ? classes[static_cast<size_t>(idx(p))] : sightClass::unread;
    return c != sightClass::unread ? c : SightClass(g, p);
  }
  diagonalOpacity Diagonal(tessera::Point from, tessera::Point to) const;
  const sightCells& Cells() const { return classes; }

  raystyle rs;
  const game& g;

 private:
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
