/*
 * Carries out the effect of the stone under the player and then spends it. ActivateStone finds the
 * stone, stoneEffect picks the effect by kind, and UseStone makes it inert once no error came
 * back. An effect that can fail therefore looks for its targets before it prints or changes
 * anything. Effects that strike several creatures first gather indices into `g.Monsters` and act
 * on them afterwards, so the choice is complete before the first creature changes. Distances and
 * map searches use workspaces held by the game, so their results are read or copied before other
 * work can reuse them.
 */
#include "sundrelin/magic/stones.h"

#include <array>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "sundrelin/monsters/attacks.h"
#include "sundrelin/monsters/monster.h"
#include "sundrelin/perception/los.h"
#include "sundrelin/perception/noise.h"
#include "sundrelin/perception/path.h"
#include "sundrelin/rules/events.h"
#include "sundrelin/rules/game.h"
#include "sundrelin/rules/log.h"
#include "sundrelin/rules/player.h"
#include "sundrelin/rules/settings.h"
#include "tessera/paths/distance.h"

namespace sundrelin {

namespace {

using tessera::Error;
using tessera::Point;
using tessera::paths::DistanceManhattan;

constexpr int32_t fogStoneRadius = 4;
constexpr int32_t queenNoise = 10;
// Inclusive limit, in steps, on how far confusion takes hold; it is separate from the loudness
// passed to MakeNoise and also sets the size of the drawn waves.
constexpr int32_t queenReach = 15;
// The waves of the night and tree stones cover the player's ordinary sight.
constexpr int32_t sightWaveRadius = 12;

// The wave table's colours.
constexpr int waveSound = 0;
constexpr int waveLignification = 4;
constexpr int waveSleep = 5;

constexpr std::string_view noMonsters = "There are no suitable monsters in sight.";

// The indices of the living monsters the player sees that pass keep, in monster order.
template <class Keep>
std::vector<size_t> monstersInSight(const game& g, Keep keep) {
  // Dead monsters remain in `g.Monsters`, so they have to be skipped explicitly; the indices kept
  // here refer to that vector directly.
  std::vector<size_t> out;
  for (size_t i = 0; i < g.Monsters.size(); ++i) {
    const monster& m = g.Monsters[i];
    if (!m.Dead && Sees(g.Player, m.P) && keep(m)) out.push_back(i);
  }
  return out;
}

// Effects that cannot fail return an empty Error, which the caller takes as success. InertStone
// has no case of its own and lands in the default, so a spent stone cannot be used again.
Error stoneEffect(game& g, stone s) {
  switch (s) {
    case BarrelStone:
      return TeleportToBarrel(g);
    case FogStone:
      Print(g, "The stone releases fog.");
      Fog(g, g.Player.P, fogStoneRadius);
      return {};
    case QueenStone:
      ActivateQueenStone(g);
      return {};
    case NightStone:
      return ActivateNightStone(g);
    case TreeStone:
      return ActivateTreeStone(g);
    case TeleportStone:
      return ActivateTeleportStone(g);
    case MappingStone:
      MagicMapping(g, StoneAwarenessRange);
      return {};
    case SensingStone:
      Sensing(g);
      return {};
    case SealStone:
      BarrierStone(g);
      return {};
    default:
      return Error("The stone is inert.");
  }
}

}  // namespace

Error ActivateStone(game& g) {
  const Point p = g.Player.P;
  const auto it = g.Objects.Stones.find(p);
  if (it == g.Objects.Stones.end()) return Error("No stone to activate here.");
  if (Error err = stoneEffect(g, it->second)) return err;
  // Uses the position saved before the effect, because the barrel stone, or a reflected teleport,
  // may have moved the player off the stone by now.
  UseStone(g, p);
  return {};
}

void UseStone(game& g, Point p) {
  const auto it = g.Objects.Stones.find(p);
  if (it == g.Objects.Stones.end()) return;
  // Logged before the overwrite below, or the story would name the inert stone instead of the one
  // used.
  StoryPrintf(g, "Activated %s", String(it->second));
  it->second = InertStone;
  ++g.Stats.UsedStones;
  Print(g, "The stone becomes inert.");
}

Error TeleportToBarrel(game& g) {
  std::vector<Point> barrels;
  // An entry may be present with a false flag, so the flag decides rather than the key.
  for (const auto& [p, present] : g.Objects.Barrels) {
    if (present) barrels.push_back(p);
  }
  // Once every barrel of the level has burnt or been dug away, the stone refuses and stays usable.
  if (barrels.empty()) return Error("There is no barrel left to teleport into.");
  Print(g, "The stone teleports you away.");
  const Point to =
      barrels[static_cast<size_t>(ProcessRand().IntN(static_cast<int>(barrels.size())))];
  Print(g, "You teleport away.");
  // The animation starts from the player's current cell and so has to run before PlacePlayerAt.
  UI(g).TeleportAnimation(g.Player.P, to, false);
  PlacePlayerAt(g, to);
  return {};
}

void ActivateQueenStone(game& g) {
  // The noise comes before the hearers are picked, so a resting monster that it wakes counts as
  // awake and can be confused too.
  MakeNoise(g, queenNoise, g.Player.P);
  noisePath np(g);
  const std::array<Point, 1> sources = {g.Player.P};
  // Distances follow the ways that noise can take, not a straight line: a monster 5 cells off
  // behind a wall may be 17 steps away and stay unaffected.
  g.Distances.Compute(np, sources, queenReach);
  // Confusion searches nothing, but the distances are read before anything changes.
  const std::vector<size_t> hearers = [&] {
    std::vector<size_t> out;
    for (size_t i = 0; i < g.Monsters.size(); ++i) {
      const monster& m = g.Monsters[i];
      if (!m.Dead && m.State != Resting && g.Distances.At(m.P) <= queenReach) {
        out.push_back(i);
      }
    }
    return out;
  }();
  Print(g, "The stone releases confusing sounds.");
  UI(g).LOSWavesAnimation(queenReach, waveSound, g.Player.P);
  for (const size_t i : hearers) EnterConfusion(g, g.Monsters[i]);
}

Error ActivateNightStone(game& g) {
  // Monsters already resting are no targets, so when the player sees only sleepers the stone fails
  // and is kept.
  const std::vector<size_t> targets =
      monstersInSight(g, [](const monster& m) { return m.State != Resting; });
  if (targets.empty()) return Error(std::string(noMonsters));
  Print(g, "The stone releases hypnotic harmonies.");
  UI(g).LOSWavesAnimation(sightWaveRadius, waveSleep, g.Player.P);
  for (const size_t i : targets) {
    monster& m = g.Monsters[i];
    Printf(g, "%s falls asleep.", Definite(m.Kind, true));
    PutToSleep(g, m);
  }
  return {};
}

Error ActivateTreeStone(game& g) {
  // Only the kind matters here, so resting monsters are targets as well.
  const std::vector<size_t> targets =
      monstersInSight(g, [](const monster& m) { return !ResistsLignification(m.Kind); });
  if (targets.empty()) return Error(std::string(noMonsters));
  Print(g, "The stone releases magical spores.");
  UI(g).LOSWavesAnimation(sightWaveRadius, waveLignification, g.Player.P);
  for (const size_t i : targets) EnterLignification(g, g.Monsters[i]);
  return {};
}

Error ActivateTeleportStone(game& g) {
  const std::vector<size_t> targets = monstersInSight(g, [](const monster&) { return true; });
  if (targets.empty()) return Error(std::string(noMonsters));
  Print(g, "The stone releases oric teleport energies.");
  for (const size_t i : targets) {
    monster& m = g.Monsters[i];
    // A door-opening monster comes back to search where it vanished.
    if (CanOpenDoors(m.Kind) && !valid(m.Search)) m.Search = m.P;
    // `m.Search` has to be set before this call, which changes `m.P`. A true result means the
    // energies were reflected and ends the effect: with a guard before a blinking frog both are
    // sent away, but with the frog first the guard stays.
    if (TeleportAwayReflected(g, m)) break;
  }
  return {};
}

void MagicMapping(game& g, int32_t distance) {
  mappingPath mp(g);
  const std::array<Point, 1> sources = {g.Player.P};
  // Copied out: announcing an object searches a path in the same workspace.
  const std::span<const tessera::paths::Node> reached = g.PR.BreadthFirstMap(mp, sources, distance);
  const std::vector<tessera::paths::Node> nodes(reached.begin(), reached.end());
  // Breadth-first order lists the cells by increasing distance.
  for (size_t first = 0; first < nodes.size();) {
    // Each pass handles the run of nodes sharing one cost. For costs 0, 1, 1, 2 the runs start at
    // indices 0, 1 and 3.
    const int cost = nodes[first].Cost;
    size_t end = first;
    bool exploredAny = false;
    for (; end < nodes.size() && nodes[end].Cost == cost; ++end) {
      const Point p = nodes[end].P;
      const cell c = g.Dungeon.Cell(p);
      // Known cells are not announced again, and a distance with nothing new gets no animation
      // frame.
      if (explored(c)) continue;
      g.Dungeon.SetExplored(p);
      SeeNotable(g, c, p);
      exploredAny = true;
    }
    if (exploredAny) {
      g.AutoexploreMapRebuild = true;
      UI(g).MagicMappingAnimation();
    }
    // `end` has moved at least one past `first`, since the first node matches its own cost, so the
    // loop advances.
    first = end;
  }
  Print(g, "You feel aware of your surroundings..");
}

void Sensing(game& g) {
  for (monster& m : g.Monsters) {
    if (m.Dead || Sees(g.Player, m.P)) continue;
    // Manhattan distance ignores walls, so monsters in closed rooms are sensed too; 32 is within
    // range and 33 is not.
    if (DistanceManhattan(m.P, g.Player.P) <= StoneAwarenessRange) RememberAt(g, m, m.P);
  }
  Print(g, "You briefly sense monsters around.");
}

void BarrierStone(game& g) {
  if (g.Depth == ArtifactDepth) {
    // Bound by reference so that the assignment changes the map itself; on this level the stairs
    // are left as they are.
    for (auto& [p, s] : g.Objects.Story) {
      if (s == StoryArtifactSealed) s = StoryArtifact;
    }
  } else {
    for (auto& [p, s] : g.Objects.Stairs) {
      if (s == BlockedStair) s = NormalStair;
    }
  }
  Print(g, "You feel oric energies dissipating.");
}

}  // namespace sundrelin
