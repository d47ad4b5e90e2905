// Saving and resuming a game: encoding and compression, decoding, and the whole round trip
// through the data directory (temporary file, flush to disk, rename, directory flush, read back),
// at depth 1 and at depth 11, with the size of the file.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "benchmark/benchmark.h"
#include "sundrelin/persist/encoding.h"
#include "sundrelin/persist/io.h"
#include "sundrelin/persist/settings.h"
#include "sundrelin/rules/game.h"
#include "sundrelin/testing/testhome.h"

namespace sundrelin {
namespace {

// A game from fixed seeds, taken down the stairs to the given depth.
const game& gameAt(int32_t depth) {
  static game games[MaxDepth + 1];
  game& g = games[depth];
  if (g.Depth == 0) {
    ProcessRand().Seed(42);
    InitLevel(g, 42);
    for (uint64_t seed = 43; g.Depth < depth; ++seed) Descend(g, false, seed);
  }
  return g;
}

void sizes(benchmark::State& state, const game& g) {
  state.counters["file bytes"] = static_cast<double>(GameSave(g).Bytes.size());
  state.counters["record bytes"] = static_cast<double>(EncodeGame(g).size());
}

void BM_GameSave(benchmark::State& state) {
  const game& g = gameAt(static_cast<int32_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(GameSave(g).Bytes.data());
  sizes(state, g);
}

void BM_DecodeGameSave(benchmark::State& state) {
  const game& g = gameAt(static_cast<int32_t>(state.range(0)));
  const std::vector<uint8_t> bytes = GameSave(g).Bytes;
  for (auto _ : state) benchmark::DoNotOptimize(DecodeGameSave(bytes).Game.Depth);
  sizes(state, g);
}

// Save writes "save" as the game does on quitting; Load reads it back as the next start does.
void BM_SaveAndLoad(benchmark::State& state) {
  const testHome home;
  game g;
  ProcessRand().Seed(42);
  InitLevel(g, 42);
  for (uint64_t seed = 43; g.Depth < state.range(0); ++seed) Descend(g, false, seed);
  for (auto _ : state) {
    if (Save(g)) state.SkipWithError("save failed");
    game resumed;
    if (!Load(resumed).Loaded) state.SkipWithError("load failed");
    benchmark::DoNotOptimize(resumed.Depth);
  }
  sizes(state, g);
}

BENCHMARK(BM_GameSave)->Arg(1)->Arg(11)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeGameSave)->Arg(1)->Arg(11)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveAndLoad)->Arg(1)->Arg(11)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace sundrelin

BENCHMARK_MAIN();
