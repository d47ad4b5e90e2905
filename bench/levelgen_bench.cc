// Level generation, one level per iteration, for every layout kind at every depth: the time per
// level and the heap allocations per level.
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

#include "bench/alloc_counter.h"
#include "benchmark/benchmark.h"
#include "sundrelin/dungeon/levelgen.h"
#include "sundrelin/dungeon/levelgen_builder.h"
#include "sundrelin/rules/game.h"
#include "tessera/rand.h"

using benchsupport::allocations;

namespace sundrelin {
namespace {

void BM_GenerateLevel(benchmark::State& state) {
  const auto layout = static_cast<maplayout>(state.range(0));
  const auto depth = static_cast<int32_t>(state.range(1));
  tessera::Rand processRand(42);
  game g;
  InitFirstLevel(g, processRand);
  g.Depth = depth;
  const std::vector<magaraKind> startingMagaras = g.GeneratedMagaras;
  const startParams plan = g.Params;
  uint64_t seed = 1;
  long failures = 0;
  const long before = allocations.load();
  for (auto _ : state) {
    // Every level as the first of its game, so that the lists of what was generated never run
    // out of kinds.
    g.GeneratedMagaras = startingMagaras;
    g.GeneratedCloaks.clear();
    g.GeneratedAmulets.clear();
    g.GeneratedLore.clear();
    g.Params.MappingStone = plan.MappingStone;
    InitLevelStructures(g);
    try {
      GenRoomTunnels(g, layout, processRand, seed++);
    } catch (const levelGenError&) {
      ++failures;
    }
    benchmark::DoNotOptimize(g.Dungeon.Grid.AtU({0, 0}));
  }
  const auto levels = static_cast<double>(state.iterations());
  state.counters["allocs/level"] =
      benchmark::Counter(static_cast<double>(allocations.load() - before) / levels);
  state.counters["failures"] = benchmark::Counter(static_cast<double>(failures));
}

void levelArgs(benchmark::internal::Benchmark* b) {
  for (int64_t layout = 0; layout < MapLayoutCount; ++layout) {
    for (int64_t depth = 1; depth <= MaxDepth; ++depth) b->Args({layout, depth});
  }
  b->ArgNames({"layout", "depth"})->Unit(benchmark::kMicrosecond);
}

BENCHMARK(BM_GenerateLevel)->Apply(levelArgs)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
}  // namespace sundrelin

BENCHMARK_MAIN();
