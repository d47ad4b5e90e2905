// The end of a turn on a level where a field of foliage burns and fog banks drift, from the
// player's action to the player's next turn, with heap allocations and burnt cells per turn; and
// the same with the fog banks alone as the baseline.
#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

#include "bench/alloc_counter.h"
#include "bench/living_player.h"
#include "benchmark/benchmark.h"
#include "sundrelin/perception/los.h"
#include "sundrelin/persist/settings.h"
#include "sundrelin/rules/events.h"
#include "sundrelin/rules/game.h"
#include "tessera/paths/pathrange.h"

using benchsupport::allocations;

namespace sundrelin {
namespace {

using tessera::Point;

// Walls around paved ground, a field of foliage over most of it, the player at its edge.
std::vector<cell> fieldTerrain() {
  std::vector<cell> cells(DungeonNCells, WallCell);
  for (int32_t y = 1; y < DungeonHeight - 1; ++y) {
    for (int32_t x = 1; x < DungeonWidth - 1; ++x) {
      const bool field = x >= 10 && x < 70 && y >= 3 && y < 18;
      cells[static_cast<size_t>(idx({x, y}))] = field ? FoliageCell : GroundCell;
    }
  }
  return cells;
}

game level() {
  game g;
  g.Dungeon = NewDungeon();
  g.MonstersPosCache.assign(DungeonNCells, 0);
  g.PR = tessera::paths::NewPathRange(LevelRange);
  g.Depth = 3;
  g.AutoTarget = {-1, -1};
  g.Player.HP = DefaultHealth;
  g.Player.P = {5, 10};
  g.Player.FOV = tessera::rl::NewFOV(visionRange(g.Player.P, VisionRadius));
  return g;
}

// Puts the level back as it was before the fire, with fresh fog banks and a new fire at the
// field's centre when burning.
void reset(game& g, const std::vector<cell>& terrain, bool burning) {
  for (int32_t i = 0; i < DungeonNCells; ++i) {
    g.Dungeon.Grid.Set({i % DungeonWidth, i / DungeonWidth}, terrain[static_cast<size_t>(i)]);
  }
  g.Clouds.clear();
  g.TerrainKnowledge.clear();
  g.Events.Filter([](const event&) { return false; });  // emptied, keeping its room
  g.Player.Statuses.clear();
  g.Log.clear();
  for (const Point bank : {Point{4, 4}, Point{20, 2}, Point{74, 16}}) Fog(g, bank, 3);
  if (burning) Burn(g, {40, 10});
  ComputeLOS(g);
}

// Every turn is timed; the level is reset, untimed, every cycle turns: by then the fire is out
// and the fog banks are gone.
void run(benchmark::State& state, bool burning, int cycle) {
  ProcessRand().Seed(1);
  const std::vector<cell> terrain = fieldTerrain();
  game g = level();
  reset(g, terrain, burning);
  for (int i = 0; i < cycle; ++i) EndTurn(g);  // warm: queue and workspaces at their size
  reset(g, terrain, burning);
  long allocs = 0;
  int turns = 0;
  const int32_t burnsBefore = g.Stats.Burns;
  for (auto _ : state) {
    const long before = allocations.load(std::memory_order_relaxed);
    EndTurn(g);
    allocs += allocations.load(std::memory_order_relaxed) - before;
    if (!benchsupport::PlayerLives(state, g)) break;
    if (++turns == cycle) {
      state.PauseTiming();
      reset(g, terrain, burning);
      turns = 0;
      state.ResumeTiming();
    }
  }
  state.counters["allocs/turn"] =
      benchmark::Counter(static_cast<double>(allocs), benchmark::Counter::kAvgIterations);
  state.counters["burns/turn"] = benchmark::Counter(
      static_cast<double>(g.Stats.Burns - burnsBefore), benchmark::Counter::kAvgIterations);
}

void BM_EndTurnBurningFoliageAndFog(benchmark::State& state) { run(state, true, 40); }
// Fog lasts 15 to 21 turns.
void BM_EndTurnFogOnly(benchmark::State& state) { run(state, false, 21); }

BENCHMARK(BM_EndTurnBurningFoliageAndFog);
BENCHMARK(BM_EndTurnFogOnly);

}  // namespace
}  // namespace sundrelin

BENCHMARK_MAIN();
