#include "sundrelin/perception/harmless.h"

#include "sundrelin/monsters/monster.h"
#include "sundrelin/perception/los.h"
#include "sundrelin/rules/game.h"
#include "tessera/paths/distance.h"

namespace sundrelin {

namespace {

bool cannotMove(const monster& m) {
  return m.Kind == MonsSatowalgaPlant || m.Statuses[MonsLignified] > 0 ||
         m.Statuses[MonsParalysed] > 0;
}

}  // namespace

bool HoldsUpAuto(const game& g, const monster& m) { return HoldsUpAuto(g, m, m.P); }

bool HoldsUpAuto(const game& g, const monster& m, tessera::Point p) {
  if (!g.autoAmongHarmless) return true;
  // Next to the player even a peaceful monster is in the way, and a rooted one can hit.
  if (tessera::paths::DistanceManhattan(p, g.Player.P) <= 1) return true;
  if (Peaceful(m.Kind)) return false;
  if (!cannotMove(m)) return true;
  return (Ranged(m.Kind) || Smiting(m.Kind)) && Sees(g, m, g.Player.P);
}

const monster* MonsterHoldingUpAuto(const game& g) {
  for (const monster& m : g.Monsters) {
    if (!m.Dead && Sees(g.Player, m.P) && HoldsUpAuto(g, m)) return &m;
  }
  return nullptr;
}

}  // namespace sundrelin
