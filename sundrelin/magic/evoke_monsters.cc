// The evocations aimed at the monsters in sight: waves over the whole sight, beams along the
// player's row and column, teleports and swaps.
#include <algorithm>
#include <cstddef>
#include <string_view>
#include <utility>
#include <vector>

#include "sundrelin/magic/evocations.h"
#include "sundrelin/magic/evoke.h"
#include "sundrelin/monsters/attacks.h"
#include "sundrelin/monsters/monster.h"
#include "sundrelin/perception/los.h"
#include "sundrelin/rules/events.h"
#include "sundrelin/rules/game.h"
#include "sundrelin/rules/log.h"
#include "sundrelin/rules/player.h"
#include "sundrelin/rules/settings.h"
#include "sundrelin/rules/utils.h"
#include "tessera/paths/distance.h"

namespace sundrelin {

using tessera::Error;
using tessera::Point;
using tessera::paths::DistanceManhattan;

namespace {

// A monster hit by magic searches around where it was hit once it recovers, unless it already
// has a place to search.
void markSearch(monster& m) {
  if (!valid(m.Search)) m.Search = m.P;
}

// Collects the living monsters in sight that pass keep, as pointers into g.Monsters, so that
// callers change the monsters themselves and not copies.
template <class Keep>
std::vector<monster*> shuffledInSight(game& g, Keep keep) {
  std::vector<monster*> ms;
  for (monster& m : g.Monsters) {
    if (!m.Dead && Sees(g.Player, m.P) && keep(m)) ms.push_back(&m);
  }
  const int n = static_cast<int>(ms.size());
  for (int k = 0; k < n; ++k) {
    // A Fisher-Yates shuffle: place k receives one of the n - k entries not yet placed. With three
    // monsters the draws are from 3, then 2, then 1. Callers that take only the first few thus get
    // a random choice.
    std::swap(ms[static_cast<size_t>(k)], ms[static_cast<size_t>(k + ProcessRand().IntN(n - k))]);
  }
  return ms;
}

// The first n of ms, or all of them.
std::vector<monster*> firstOf(std::vector<monster*> ms, size_t n) {
  // The minimum keeps resize from growing the vector, which would add null pointers.
  ms.resize(std::min(ms.size(), n));
  return ms;
}

// Appends to one list shared by all the targets, so a single animation shows every beam.
void addRay(game& g, std::vector<Point>& beams, const monster& m) {
  const std::vector<Point> ray = Ray(g, m.P);
  beams.insert(beams.end(), ray.begin(), ray.end());
}

// Whether the kind, once swapped away, searches where it stood.
bool searchesAfterSwap(monsterKind k) {
  switch (k) {
    case MonsGuard:
    case MonsMadNixe:
    case MonsOricCelmist:
    case MonsHarmonicCelmist:
    case MonsHighGuard:
    case MonsWingedMilfid:
    case MonsVampire:
      return true;
    default:
      return false;
  }
}

// A wave through the player's sight that hits each monster in view; it fails when it took effect
// on none.
template <class Hit>
Error luminousWave(game& g, Hit hit, std::string_view text, int variant) {
  bool any = false;
  for (monster* m : MonstersInLOS(g)) {
    // hit reports whether the effect took hold. A monster that refuses it gets no place to search
    // and does not count as a success, but the wave goes on to the others.
    if (!hit(*m)) continue;
    markSearch(*m);
    any = true;
  }
  // Returned before the message and the animation, so a wave without effect shows nothing and
  // UseMagara charges nothing.
  if (!any) return Error("No suitable targets in view.");
  Print(g, text);
  UI(g).LOSWavesAnimation(12, variant, g.Player.P);
  return {};
}

}  // namespace

std::vector<monster*> MonstersInLOS(game& g) {
  return shuffledInSight(g, [](const monster&) { return true; });
}

std::vector<monster*> MonstersInCardinalLOS(game& g) {
  const Point p = g.Player.P;
  return shuffledInSight(g, [p](const monster& m) { return m.P.X == p.X || m.P.Y == p.Y; });
}

void SwapWithMonster(game& g, monster& m) {
  Printf(g, "You swap positions with the %s.", String(m.Kind));
  // Runs before the move, while m.P and g.Player.P still hold the two old positions.
  UI(g).SwappingAnimation(m.P, g.Player.P);
  PlacePlayerAt(g, m.P);
  // g.Player.P is by now the cell the monster stood on; a flying monster may have been above a
  // chasm.
  if (terrain(g.Dungeon.Cell(g.Player.P)) == ChasmCell) {
    // Queued ahead of the other events at the current turn, so the fall is handled before monsters
    // or the end of the turn.
    PushEventFirst(g, playerEvent{.Action = AbyssFall}, g.Turn);
  }
}

Error EvokeConfusion(game& g) {
  return luminousWave(
      g, [&g](monster& m) { return EnterConfusion(g, m); },
      "Whoosh! A confusing luminous wave emerges.", 2);
}

Error EvokeParalysis(game& g) {
  return luminousWave(
      g, [&g](monster& m) { return PutStatus(g, m, MonsParalysed, 6); },
      "Whoosh! A slowing luminous wave emerges.", 3);
}

Error EvokeSleeping(game& g) {
  const std::vector<monster*> ms = MonstersInCardinalLOS(g);
  if (ms.empty()) return Error("There are no targetable monsters.");
  // The cut comes before the test for rest, so a sleeper among the three uses up a place. With
  // more than three in line, the choice is random.
  const std::vector<monster*> considered = firstOf(ms, 3);
  std::vector<Point> beams;
  for (monster* m : considered) {
    if (m->State == Resting) continue;
    Printf(g, "%s falls asleep.", Definite(m->Kind, true));
    PutToSleep(g, *m);
    addRay(g, beams, *m);
  }
  // Sleepers add no ray, so an empty list means that nobody was put to sleep.
  if (beams.empty()) return Error("There are no suitable targets.");
  Print(g,
        considered.size() == 1 ? "A beam of sleeping emerges." : "Two beams of sleeping emerge.");
  UI(g).BeamsAnimation(beams, 0);
  return {};
}

Error EvokeLignification(game& g) {
  const std::vector<monster*> ms = MonstersInLOS(g);
  if (ms.empty()) return Error("There are no monsters in view.");
  const std::vector<monster*> considered = firstOf(ms, 2);
  std::vector<Point> beams;
  for (monster* m : considered) {
    // Rooted and resistant monsters are passed over here without a replacement: of two considered,
    // perhaps one is hit.
    if (m->Statuses[MonsLignified] > 0 || ResistsLignification(m->Kind)) continue;
    EnterLignification(g, *m);
    markSearch(*m);
    addRay(g, beams, *m);
  }
  // As with sleep, the rays double as the record of success.
  if (beams.empty()) return Error("There are no suitable targets.");
  Print(g, considered.size() == 1 ? "A beam of lignification emerges."
                                  : "Two beams of lignification emerge.");
  UI(g).BeamsAnimation(beams, 1);
  return {};
}

Error EvokeTeleportOther(game& g) {
  const std::vector<monster*> ms = MonstersInCardinalLOS(g);
  if (ms.empty()) return Error("There are no targetable monsters.");
  for (monster* m : firstOf(ms, 2)) {
    // Must come before the teleport, which changes m.P: the monster is to search the place it was
    // sent from.
    markSearch(*m);
    // A reflection ends the magic at once, so a second target in line stays where it is.
    if (TeleportAwayReflected(g, *m)) break;
  }
  return {};
}

Error EvokeSwapping(game& g) {
  // Refused before a target is chosen, since a swap would move a rooted player.
  if (playerHas(g, StatusLignification)) {
    return Error("You cannot use this magara while lignified.");
  }
  monster* farthest = nullptr;
  for (monster* m : MonstersInLOS(g)) {
    if (m->Statuses[MonsLignified] > 0) continue;
    // Only a strictly greater distance replaces the choice. Among equally far monsters the first
    // in the shuffled order stays, so ties fall at random.
    if (!farthest ||
        DistanceManhattan(m->P, g.Player.P) > DistanceManhattan(farthest->P, g.Player.P)) {
      farthest = m;
    }
  }
  if (!farthest) return Error("No monsters suitable for swapping in view.");
  // Set before the swap, while P is still the old cell. Unlike markSearch this replaces a place
  // the monster already had to search.
  if (searchesAfterSwap(farthest->Kind)) farthest->Search = farthest->P;
  SwapWithMonster(g, *farthest);
  return {};
}

}  // namespace sundrelin
