// Saving and resuming a game: encoding and compression, decoding, and the whole round trip
// through the data directory (temporary file, flush to disk, rename, directory flush, read back),
// at depth 1 and at depth 11, and at depth 11 with the message log at its capacity, with the size
// of the file. Each case takes two arguments: the depth and whether the log is full.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "benchmark/benchmark.h"
#include "fmt/format.h"
#include "sundrelin/persist/encoding.h"
#include "sundrelin/persist/io.h"
#include "sundrelin/rules/game.h"
#include "sundrelin/rules/log.h"
#include "sundrelin/rules/settings.h"
#include "sundrelin/testing/testhome.h"
#include "tessera/rand.h"

namespace sundrelin {
namespace {

// Turns of a long game until the log holds as many entries as it keeps: a few messages a turn,
// most of them the game's usual texts, some repeated within the turn, some naming a number.
void fillLog(game& g) {
  constexpr std::array<std::string_view, 16> usual = {
      "You hear a noise.",
      "Tap-tap.",
      "You feel hit.",
      "You hide yourself inside the barrel.",
      "You hide yourself under the table.",
      "You climb to the top.",
      "You crawl under the wall.",
      "The guard is no longer paralysed.",
      "The haze cat falls asleep.",
      "You stand over a banana.",
      "You take the magara of fog.",
      "Crack!",
      "Bang!",
      "You jump over the guard.",
      "The door opens.",
      "*** CRITICAL HP WARNING ***",
  };
  tessera::Rand rd(7);
  while (g.Log.size() < LogCapacity) {
    g.LogNextTick = g.LogIndex;
    for (int i = rd.IntN(4); i > 0; --i) {
      const auto style = static_cast<logStyle>(rd.IntN(LogStyleCount));
      if (rd.IntN(8) == 0) {
        PrintStyled(g, fmt::format("You hear {} footsteps.", rd.IntN(40)), style);
      } else {
        PrintStyled(g, usual[static_cast<size_t>(rd.IntN(static_cast<int>(usual.size())))], style);
      }
    }
  }
}

// A game from fixed seeds, taken down the stairs to the given depth.
game newGame(int32_t depth, bool fullLog) {
  game g;
  ProcessRand().Seed(42);
  InitLevel(g, 42);
  for (uint64_t seed = 43; g.Depth < depth; ++seed) Descend(g, false, seed);
  if (fullLog) fillLog(g);
  return g;
}

game& gameOf(const benchmark::State& state) {
  static std::array<game, 2 * (MaxDepth + 1)> games;
  const auto depth = static_cast<int32_t>(state.range(0));
  const bool fullLog = state.range(1) != 0;
  game& g = games[static_cast<size_t>(2 * depth + (fullLog ? 1 : 0))];
  if (g.Depth == 0) g = newGame(depth, fullLog);
  return g;
}

void sizes(benchmark::State& state, const game& g) {
  state.counters["file bytes"] = static_cast<double>(GameSave(g).Bytes.size());
  state.counters["record bytes"] = static_cast<double>(EncodeGame(g).size());
}

void BM_GameSave(benchmark::State& state) {
  const game& g = gameOf(state);
  for (auto _ : state) benchmark::DoNotOptimize(GameSave(g).Bytes.data());
  sizes(state, g);
}

void BM_DecodeGameSave(benchmark::State& state) {
  const game& g = gameOf(state);
  const std::vector<uint8_t> bytes = GameSave(g).Bytes;
  for (auto _ : state) benchmark::DoNotOptimize(DecodeGameSave(bytes).Game.Depth);
  sizes(state, g);
}

// Save writes "save" as the game does on quitting; Load reads it back as the next start does.
void BM_SaveAndLoad(benchmark::State& state) {
  const testHome home;
  game& g = gameOf(state);
  for (auto _ : state) {
    if (Save(g)) state.SkipWithError("save failed");
    game resumed;
    if (!Load(resumed).Loaded) state.SkipWithError("load failed");
    benchmark::DoNotOptimize(resumed.Depth);
  }
  sizes(state, g);
}

void cases(benchmark::internal::Benchmark* b) {
  b->ArgNames({"depth", "fullLog"})->Args({1, 0})->Args({11, 0})->Args({11, 1});
  b->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_GameSave)->Apply(cases);
BENCHMARK(BM_DecodeGameSave)->Apply(cases);
BENCHMARK(BM_SaveAndLoad)->Apply(cases);

}  // namespace
}  // namespace sundrelin

BENCHMARK_MAIN();
