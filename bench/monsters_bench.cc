// The end of a turn on fully populated levels at depths 1, 6 and 11, from the player's action to
// the refreshed noise and sight of the next turn: for a waiting player, and for a player walking
// to and fro in view of a patrolling guard. The player's health is put back before every turn,
// so that no monster's blows add up to a death: every turn timed is a living player's, and the
// benchmark fails if one is not. Heap allocations are counted per turn; the monsters' sight (each
// monster in view, then the union of what they see) is also timed alone, for its share of a turn.
#include <array>
#include <atomic>
#include <vector>

#include "bench/alloc_counter.h"
#include "bench/living_player.h"
#include "benchmark/benchmark.h"
#include "sundrelin/dungeon/levelgen.h"
#include "sundrelin/monsters/monster.h"
#include "sundrelin/perception/los.h"
#include "sundrelin/perception/noise.h"
#include "sundrelin/perception/path.h"
#include "sundrelin/persist/settings.h"
#include "sundrelin/rules/events.h"
#include "sundrelin/rules/game.h"
#include "sundrelin/rules/player.h"
#include "sundrelin/rules/utils.h"
#include "tessera/log.h"

using benchsupport::allocations;
using benchsupport::PlayerLives;

namespace sundrelin {
namespace {

using tessera::Point;

// More than the monsters of a level deal in one turn.
constexpr int32_t benchHealth = 1000;

// A level of the depth, populated as in a game, with the monsters' turns queued.
game populated(int32_t depth) {
  tessera::LogDiscard();
  ProcessRand().Seed(static_cast<uint64_t>(depth));
  game g;
  InitFirstLevel(g, ProcessRand());
  g.rand.emplace(static_cast<uint64_t>(depth));
  g.Depth = depth;
  g.Player.HP = benchHealth;
  InitLevelStructures(g);
  GenDungeon(g, ProcessRand(), 1000 + static_cast<uint64_t>(depth));
  g.Events = tessera::rl::NewEventQueue<event>();
  for (const monster& m : g.Monsters) PushEvent(g, monsterTurnEvent{m.Index}, g.Turn);
  ComputeLOS(g);
  MakeMonstersAware(g);
  ComputeMonsterLOS(g);
  return g;
}

// Heap allocations made by the monsters' turns themselves, apart from the sight refresh.
long turnAllocations = 0;

// What the interface does after the turn: noise, sight and the monsters' sight. The player's
// health is restored first (one store).
void turn(game& g) {
  g.Player.HP = benchHealth;
  const long before = allocations.load(std::memory_order_relaxed);
  EndTurn(g);
  turnAllocations += allocations.load(std::memory_order_relaxed) - before;
  ComputeNoise(g);
  ComputeLOS(g);
  ComputeMonsterLOS(g);
}

// Puts the player four steps from the first patrolling guard, on free ground, and returns the
// two cells it walks between; the guard faces the player.
std::array<Point, 2> besidePatrol(game& g) {
  for (monster& m : g.Monsters) {
    const bandInfo& b = g.Bands[static_cast<size_t>(m.Band)];
    if (m.Dead || m.Kind != MonsGuard || b.Beh != BehPatrol) continue;
    noisePath np(g);
    const std::array<Point, 1> sources = {m.P};
    for (const tessera::paths::Node& n : g.PR.BreadthFirstMap(np, sources, 4)) {
      if (n.Cost != 4 || terrain(g.Dungeon.Cell(n.P)) != GroundCell) continue;
      for (Point d : {Point{-1, 0}, Point{1, 0}, Point{0, -1}, Point{0, 1}}) {
        const Point q = n.P.Add(d);
        if (!valid(q) || terrain(g.Dungeon.Cell(q)) != GroundCell) continue;
        if (livingMonsterAt(g, n.P) || livingMonsterAt(g, q)) continue;
        g.Player.P = n.P;
        m.State = Wandering;
        m.Dir = dirnorm(m.P, n.P);
        ComputeLOS(g);
        return {n.P, q};
      }
    }
  }
  return {g.Player.P, g.Player.P};
}

void run(benchmark::State& state, bool walking) {
  game g = populated(static_cast<int32_t>(state.range(0)));
  std::array<Point, 2> walk = {g.Player.P, g.Player.P};
  if (walking) walk = besidePatrol(g);
  int step = 0;
  auto act = [&] {
    if (walking) {
      step ^= 1;
      const bumpResult r = PlayerBump(g, walk[static_cast<size_t>(step)]);
      // A monster in the way: the player waits instead.
      (void)r;
    }
    turn(g);
  };
  for (int i = 0; i < 50; ++i) act();  // warm: paths, maps and workspaces at their size
  long allocs = 0;
  turnAllocations = 0;
  for (auto _ : state) {
    const long before = allocations.load(std::memory_order_relaxed);
    act();
    allocs += allocations.load(std::memory_order_relaxed) - before;
    if (!PlayerLives(state, g)) break;
  }
  long living = 0;
  for (const monster& m : g.Monsters) living += m.Dead ? 0 : 1;
  state.counters["allocs/turn"] =
      benchmark::Counter(static_cast<double>(allocs), benchmark::Counter::kAvgIterations);
  state.counters["monster allocs/turn"] =
      benchmark::Counter(static_cast<double>(turnAllocations), benchmark::Counter::kAvgIterations);
  state.counters["monsters"] = static_cast<double>(living);
}

void BM_EndTurnWaiting(benchmark::State& state) { run(state, false); }
void BM_EndTurnWalkingByAPatrol(benchmark::State& state) { run(state, true); }

// The monsters' part of the sight refresh of a turn, on the walking player's level.
void BM_MonsterSight(benchmark::State& state) {
  game g = populated(static_cast<int32_t>(state.range(0)));
  besidePatrol(g);
  for (int i = 0; i < 50; ++i) turn(g);
  if (!PlayerLives(state, g)) return;
  long inView = 0;
  for (auto _ : state) {
    inView = 0;
    for (monster& m : g.Monsters) {
      if (m.Dead || !Sees(g.Player, m.P)) continue;
      ComputeLOS(g, m);
      ++inView;
    }
    ComputeMonsterLOS(g);
  }
  state.counters["in view"] = static_cast<double>(inView);
}

BENCHMARK(BM_EndTurnWaiting)->Arg(1)->Arg(6)->Arg(11)->Repetitions(5)->ReportAggregatesOnly();
BENCHMARK(BM_EndTurnWalkingByAPatrol)
    ->Arg(1)
    ->Arg(6)
    ->Arg(11)
    ->Repetitions(5)
    ->ReportAggregatesOnly();
BENCHMARK(BM_MonsterSight)->Arg(1)->Arg(6)->Arg(11)->Repetitions(5)->ReportAggregatesOnly();

}  // namespace
}  // namespace sundrelin

BENCHMARK_MAIN();
