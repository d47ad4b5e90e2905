/*
 * Sound works in both directions here, over walks that only walls stop. For a noise, distances
 * from its source are computed once, the monsters near enough are collected, and those still not
 * hunting are alerted or sent toward the source along with their band. For the player, a
 * breadth-first walk from its position finds monsters moving out of sight, logs a line for those
 * heard and marks their positions in the game's noise map, which is emptied at the start of each
 * such walk.
 */
#include "sundrelin/perception/noise.h"

#include <array>
#include <string_view>
#include <utility>
#include <vector>

#include "sundrelin/monsters/monster.h"
#include "sundrelin/perception/los.h"
#include "sundrelin/perception/path.h"
#include "sundrelin/rules/game.h"
#include "sundrelin/rules/log.h"
#include "sundrelin/rules/settings.h"
#include "sundrelin/rules/utils.h"

namespace sundrelin {

namespace {

using tessera::Point;

constexpr int32_t hearingRange = 12;

// What the player hears of a monster of kind k; empty for the silent ones.
std::string_view footsteps(monsterKind k, bool cloakOfHearing) {
  switch (k) {
    case MonsYack:
    case MonsEarthDragon:
    case MonsTreeMushroom:
      return "You hear heavy footsteps.";
    case MonsSatowalgaPlant:
    case MonsKerejat:
      return {};
    case MonsBlinkingFrog:
    case MonsDog:
    case MonsSpider:
    case MonsCrazyImp:
    case MonsHazeCat:
      return "You hear light footsteps.";
    case MonsFarmerWorm:
    case MonsAcidMound:
      return "You hear a creep noise.";
    case MonsMirrorSpecter:
      return cloakOfHearing ? "You hear an imperceptible air movement." : std::string_view{};
    case MonsTinyHarpy:
    case MonsWingedMilfid:
      return "You hear the flapping of wings.";
    default:
      return "You hear footsteps.";
  }
}

}  // namespace

void MakeNoise(game& g, int32_t level, Point p) {
  noisePath np(g);
  const std::array<Point, 1> sources = {p};
  g.Distances.Compute(np, sources, level);
  // A reaction may compute distances again: every distance is read first.
  std::vector<std::pair<size_t, int32_t>> hearers;
  for (size_t i = 0; i < g.Monsters.size(); ++i) {
    const monster& m = g.Monsters[i];
    if (m.Dead || m.State == Hunting) continue;
    const int32_t d = g.Distances.At(m.P);
    if (d > level) continue;
    if (m.State == Resting) {
      // Comparing three times the distance with twice the level wakes a sleeper within two thirds
      // of the level, or within one third when it is exhausted: at level 12 that is 8 steps or 4.
      const int32_t reach = m.Statuses[MonsExhausted] > 0 ? level : 2 * level;
      if (3 * d > reach) continue;
    }
    hearers.push_back({i, d});
  }
  for (const auto& [i, d] : hearers) {
    monster& m = g.Monsters[i];
    // The state is tested again because the reactions of earlier hearers run in between and may
    // have changed it.
    if (m.Dead || m.State == Hunting) continue;
    if (Sees(g, m, g.Player.P) && Sees(g.Player, m.P)) {
      MakeAware(g, m);
    } else {
      MakeWanderAt(m, p);
    }
    GatherBand(g, m);
  }
}

void ComputeNoise(game& g) {
  noisePath np(g);
  const std::array<Point, 1> sources = {g.Player.P};
  const std::span<const tessera::paths::Node> nodes =
      g.PR.BreadthFirstMap(np, sources, hearingRange);
  g.Noise.clear();
  const bool cloak = g.Player.Inventory.Body == CloakHear;
  bool heard = false;
  for (const tessera::paths::Node& n : nodes) {
    if (Sees(g.Player, n.P)) continue;
    const monster* m = livingMonsterAt(g, n.P);
    if (m == nullptr || (m->State != Hunting && m->State != Wandering)) continue;
    // The draw fails one time in two, or one in four with the cloak, and a monster on a queen rock
    // cell is heard even then. It comes before the kind is looked at, so silent kinds use up a
    // draw too.
    const bool loud = ProcessRand().IntN(cloak ? 4 : 2) != 0;
    if (!loud && terrain(g.Dungeon.Cell(n.P)) != QueenRockCell) continue;
    const std::string_view line = footsteps(m->Kind, cloak);
    if (line.empty()) continue;
    PrintStyled(g, line, logNotable);
    g.Noise[n.P] = true;
    heard = true;
  }
  if (heard) StopAuto(g);
}

}  // namespace sundrelin
