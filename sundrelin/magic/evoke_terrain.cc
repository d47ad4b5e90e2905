// The evocations that change the ground around the player or what monsters hear: fog, fire,
// magical barriers and illusory sounds.
#include <array>
#include <span>
#include <vector>

#include "sundrelin/magic/evocations.h"
#include "sundrelin/monsters/monster.h"
#include "sundrelin/perception/los.h"
#include "sundrelin/perception/neighbors.h"
#include "sundrelin/perception/path.h"
#include "sundrelin/rules/events.h"
#include "sundrelin/rules/game.h"
#include "sundrelin/rules/log.h"
#include "sundrelin/rules/utils.h"

namespace sundrelin {

using tessera::Error;
using tessera::Point;

namespace {

// How far the magical sounds reach, and the farthest monster they lure.
constexpr int32_t illusionRange = 23;
constexpr int32_t lureRange = 12;

// The place farthest from the player that m reaches by always stepping to a farther neighbour:
// the best of its neighbours by the last distances, first among equals.
Point farthestPlace(game& g, const monster& m) {
  monPath mp(g, m);
  Point at = m.P;
  int32_t best = g.Distances.At(at);
  for (;;) {
    Point next = at;
    for (const Point q : mp.Neighbors(at)) {
      const int32_t d = g.Distances.At(q);
      if (d <= illusionRange && d > best) {
        best = d;
        next = q;
      }
    }
    if (next == at) return at;
    at = next;
  }
}

}  // namespace

Error EvokeFog(game& g) {
  Fog(g, g.Player.P, 3);
  Print(g, "You are surrounded by a dense fog.");
  UI(g).EffectAtPPAnimation();
  return {};
}

Error EvokeFire(game& g) {
  const std::span<const Point> around = flammableNeighbors(g, g.Player.P);
  // Burning lists neighbours of its own: the list is copied first.
  const std::vector<Point> flammable(around.begin(), around.end());
  if (flammable.empty()) return Error("You are not surrounded by any flammable terrain.");
  Print(g, "Sparks emanate from the magara.");
  UI(g).EffectAtPPAnimation();
  for (const Point p : flammable) Burn(g, p);
  return {};
}

Error EvokeObstruction(game& g) {
  std::vector<Point> beams;
  for (const monster& m : g.Monsters) {
    if (m.Dead || !Sees(g.Player, m.P)) continue;
    const std::vector<Point> ray = Ray(g, m.P);
    // The ray runs from the monster to the cell next to the player.
    for (size_t i = 1; i < ray.size(); ++i) {
      if (livingMonsterAt(g, ray[i]) != nullptr) continue;
      MagicalBarrierAt(g, ray[i]);
      beams.insert(beams.end(), ray.begin() + static_cast<std::ptrdiff_t>(i), ray.end());
      break;
    }
  }
  if (beams.empty()) return Error("No targetable monsters in view.");
  Print(g, "Magical barriers emerged.");
  UI(g).BeamsAnimation(beams, 2);
  return {};
}

Error EvokeNoise(game& g) {
  noisePath np(g);
  const std::array<Point, 1> sources = {g.Player.P};
  g.Distances.Compute(np, sources, illusionRange);
  g.NoiseIllusion = {};
  std::vector<Point> lured;
  for (monster& m : g.Monsters) {
    if (m.Dead || g.Distances.At(m.P) > lureRange) continue;
    if (Sees(g, m, g.Player.P) && Sees(g.Player, m.P)) continue;
    const Point t = farthestPlace(g, m);
    if (m.State == Hunting) {
      m.Target = t;
    } else {
      MakeWanderAt(m, t);
    }
    g.NoiseIllusion[t] = true;
    lured.push_back(t);
  }
  UI(g).NoiseAnimation(lured);
  Print(g, "Monsters are tricked by magical sounds.");
  return {};
}

}  // namespace sundrelin
