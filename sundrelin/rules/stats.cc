/*
 * Turns play into counters in g.Stats and awards achievements when those counters reach fixed
 * marks. TurnStats and Reach count while a level is played; LevelStats then stores that level's
 * percentages under g.Depth, and DescentAchievements reads the rest, magara and alert counts. The
 * explorer awards look back at entries stored by earlier LevelStats calls, so it has to run on
 * each level before g.Depth or the dungeon changes.
 */
#include "sundrelin/rules/stats.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "sundrelin/perception/los.h"
#include "sundrelin/rules/achievements.h"
#include "sundrelin/rules/game.h"

namespace sundrelin {

namespace {

// A level counts as explored above this percentage.
constexpr int32_t exploredEnough = 93;
// Fewer alerts than this on a level are stealthy.
constexpr int32_t stealthyAlerts = 3;

// The statistics arrays' index of depth d; depths outside 0..11 share the nearest entry, so
// that a stray depth never reads or writes past the arrays.
size_t depthIndex(int32_t d) { return static_cast<size_t>(std::clamp(d, 0, MaxDepth)); }

// Whether counts[from..to] are all below limit, for depths that exist.
bool allBelow(const depthCounts& counts, int32_t from, int32_t to, int32_t limit) {
  for (int32_t d = from; d <= to; ++d) {
    if (counts[depthIndex(d)] >= limit) return false;
  }
  return true;
}

// The mark itself is not enough: 93 fails and 94 passes. A level never measured still holds 0 and
// fails.
bool exploredFrom(const stats& st, int32_t from, int32_t to) {
  for (int32_t d = from; d <= to; ++d) {
    if (st.DExplPerc[depthIndex(d)] <= exploredEnough) return false;
  }
  return true;
}

bool monsterInSight(const game& g) {
  return std::any_of(g.Monsters.begin(), g.Monsters.end(),
                     [&g](const monster& m) { return !m.Dead && Sees(g.Player, m.P); });
}

}  // namespace

void TurnStats(game& g) {
  stats& st = g.Stats;
  ++st.Turns;
  ++g.DepthPlayerTurn;
  const bool wounded = g.Player.HP < g.Player.HPMax();
  if (wounded) ++st.TWounded;
  if (monsterInSight(g)) {
    ++st.TMonsLOS;
    if (wounded) ++st.TMWounded;
  }
}

void LevelStats(game& g) {
  stats& st = g.Stats;
  const int32_t d = g.Depth;
  const size_t i = depthIndex(d);
  int32_t counted = 0;
  int32_t seen = 0;
  for (int32_t y = 0; y < DungeonHeight; ++y) {
    for (int32_t x = 0; x < DungeonWidth; ++x) {
      const cell c = g.Dungeon.Cell({x, y});
      if (terrain(c) == WallCell || terrain(c) == ChasmCell) continue;
      ++counted;
      if (explored(c)) ++seen;
    }
  }
  // The division rounds down, so 15 of 16 cells gives 93 and misses the mark. The guard covers a
  // level with nothing to explore.
  st.DExplPerc[i] = counted > 0 ? seen * 100 / counted : 0;
  if (st.DExplPerc[i] > exploredEnough) Get(g, NoviceExplorer);
  // Relies on the entry stored just above, since the range ends at d: depth 5 reads 3, 4 and 5.
  if (d > 4 && exploredFrom(st, d - 2, d)) Get(g, InitiateExplorer);
  if (d > 7 && exploredFrom(st, d - 4, d)) Get(g, MasterExplorer);

  const auto m = static_cast<int32_t>(g.Monsters.size());
  // With no monsters the divisions below would be by zero; the three entries keep their values.
  if (m == 0) return;
  int32_t sleeping = 0;
  int32_t dead = 0;
  for (const monster& mons : g.Monsters) {
    if (mons.Dead) {
      ++dead;
    } else if (mons.State == Resting) {
      ++sleeping;
    }
  }
  st.DSleepingPerc[i] = sleeping * 100 / m;
  st.DKilledPerc[i] = dead * 100 / m;
  st.DUSpottedPerc[i] = st.DUSpotted[i] * 100 / m;
}

void Reach(game& g, tessera::Point p) {
  stats& st = g.Stats;
  // Positions are stored without their depth, so the set must be emptied for a new level, or the
  // same coordinates would not count again.
  if (!st.AtNotablePos.insert(p).second) return;
  switch (terrain(g.Dungeon.Cell(p))) {
    case DoorCell:
      // Equality gives the award at the crossing only; a counter that skipped 100 would miss it.
      if (++st.DoorsOpened == 100) Get(g, DoorOpener);
      break;
    case BarrelCell:
      if (++st.BarrelHides == 20) Get(g, BarrelEnthousiast);
      break;
    case TableCell:
      if (++st.TableHides == 12) Get(g, UnderTableGawalt);
      break;
    case TreeCell:
      if (++st.ClimbedTree == 12) Get(g, TreeClimber);
      break;
    case HoledWallCell:
      if (++st.HoledWallsCrawled == 12) Get(g, HoleCrawler);
      break;
    default:
      break;
  }
}

void DescentAchievements(game& g) {
  const stats& st = g.Stats;
  const int32_t d = g.Depth;
  const bool unseen = st.DUSpotted[depthIndex(d)] < stealthyAlerts;
  if (unseen) Get(g, StealthNovice);
  if (d >= 3 && allBelow(st.DRests, d - 1, d, 1)) Get(g, InsomniaNovice);
  if (d >= 5 && allBelow(st.DRests, d - 3, d, 1)) Get(g, InsomniaInitiate);
  if (d >= 8 && allBelow(st.DRests, d - 5, d, 1)) Get(g, InsomniaMaster);
  if (d >= 3 && allBelow(st.DMagaraUses, d - 1, d, 1)) Get(g, AntimagicNovice);
  if (d >= 5 && allBelow(st.DMagaraUses, d - 3, d, 1)) Get(g, AntimagicInitiate);
  if (d >= 8 && allBelow(st.DMagaraUses, d - 5, d, 1)) Get(g, AntimagicMaster);
  // The level being left is judged by DUSpotted, the older ones by DSpotted: at depth 5, entries 3
  // and 4.
  if (d >= 5 && unseen && allBelow(st.DSpotted, d - 2, d - 1, stealthyAlerts)) {
    Get(g, StealthInitiate);
  }
  // At depth 8, DUSpotted covers 8 and 7, DSpotted 6 and 5.
  if (d >= 8 && unseen && st.DUSpotted[depthIndex(d - 1)] < stealthyAlerts &&
      allBelow(st.DSpotted, d - 3, d - 2, stealthyAlerts)) {
    Get(g, StealthMaster);
  }
}

}  // namespace sundrelin
