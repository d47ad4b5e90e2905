// A saved game worth resuming in a test: the first level of a fixed game with the player beside
// its first guard, awake and facing the player, so that a few waits bring the guard's attacks.
#pragma once

#include "sundrelin/monsters/monster.h"
#include "sundrelin/perception/los.h"
#include "sundrelin/rules/game.h"
#include "sundrelin/rules/settings.h"
#include "sundrelin/rules/utils.h"
#include "tessera/grid.h"

namespace e2e {

// Builds that level into g and returns the guard's position, (-1, -1) when no guard has free
// ground beside it.
inline tessera::Point GuardBesidePlayer(sundrelin::game& g) {
  using namespace sundrelin;
  using tessera::Point;
  ProcessRand().Seed(2026);
  InitLevel(g, 2026);
  for (monster& m : g.Monsters) {
    if (m.Dead || m.Kind != MonsGuard) continue;
    for (Point d : {Point{-1, 0}, Point{1, 0}, Point{0, -1}, Point{0, 1}}) {
      const Point q = m.P.Add(d);
      if (!valid(q) || terrain(g.Dungeon.Cell(q)) != GroundCell || livingMonsterAt(g, q)) continue;
      g.Player.P = q;
      m.State = Wandering;
      m.Dir = dirnorm(m.P, q);
      ComputeLOS(g);
      return m.P;
    }
  }
  return {-1, -1};
}

}  // namespace e2e
