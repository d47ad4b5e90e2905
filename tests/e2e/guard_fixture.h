// For end-to-end tests that need a monster's attack: the first level of a fixed game with the
// player beside its first guard.
#pragma once

#include "sundrelin/monsters/monster.h"
#include "sundrelin/perception/los.h"
#include "sundrelin/rules/game.h"
#include "sundrelin/rules/utils.h"
#include "tessera/geometry.h"

namespace e2e {

// The first level of the game of seed 2026, with the player moved beside its first guard, which
// is awake and faces the player. Returns the guard's position, or (-1, -1) without such a guard.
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
