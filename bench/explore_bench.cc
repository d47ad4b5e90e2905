// Auto-exploration of whole first levels through the game's model: each iteration is one
// automatic step (the end of the turn, the next step, the map information) and the drawing of the
// screen that follows it, without the 25 ms pause between steps. The monsters are removed so
// that exploration covers the level; objects seen on the way halt it, and "o" resumes it. Reports
// the steps a level takes and the median time of a step.
#include <algorithm>
#include <array>
#include <chrono>
#include <string_view>
#include <vector>

#include "bench/living_player.h"
#include "benchmark/benchmark.h"
#include "sundrelin/interface/model.h"
#include "sundrelin/persist/settings.h"
#include "sundrelin/rules/game.h"

namespace sundrelin {
namespace {

using clock = std::chrono::steady_clock;

// A new first level of the seed without its monsters, ready for play.
void newLevel(model& md, uint64_t seed) {
  md.g = game{};
  md.g.md = &md;
  ProcessRand().Seed(seed);
  InitLevel(md.g, seed);
  for (monster& m : md.g.Monsters) m.Dead = true;
  std::fill(md.g.MonstersPosCache.begin(), md.g.MonstersPosCache.end(), 0);
  md.UpdateMapInfo();
  md.mode = modeNormal;
  md.automatic = false;
}

// Whether the last message says that exploration has nothing more to do on the level.
bool explorationOver(const game& g) {
  static constexpr std::array<std::string_view, 5> endings = {
      "You finished exploring.", "You could not safely reach some places.",
      "Nothing left to explore.", "You cannot reach safely some places.",
      "Some excluded places remain unexplored."};
  if (g.Log.empty()) return false;
  return std::find(endings.begin(), endings.end(), g.Log.back().Text) != endings.end();
}

void BM_AutoexploreFirstLevel(benchmark::State& state) {
  model md(tessera::NewGrid(80, 24));
  uint64_t seed = 1;
  newLevel(md, seed);
  std::vector<double> stepMicros;
  std::vector<double> drawMicros;
  long steps = 0;
  long levels = 0;
  long levelSteps = 0;
  for (auto _ : state) {
    const clock::time_point start = clock::now();
    if (md.automatic) {
      md.Update(msgAutoStep{md.g.Turn});
    } else {
      md.Update(tessera::MsgKeyDown{"o", {}, {}});
    }
    const clock::time_point drawn = clock::now();
    benchmark::DoNotOptimize(md.Draw());
    const clock::time_point end = clock::now();
    stepMicros.push_back(std::chrono::duration<double, std::micro>(end - start).count());
    drawMicros.push_back(std::chrono::duration<double, std::micro>(end - drawn).count());
    ++levelSteps;
    if (!benchsupport::PlayerLives(state, md.g)) break;
    // A level that exploration cannot finish still ends: nothing on it takes this many steps.
    if (!md.automatic && (explorationOver(md.g) || levelSteps > 20000)) {
      state.PauseTiming();
      steps += levelSteps;
      ++levels;
      levelSteps = 0;
      newLevel(md, ++seed);
      state.ResumeTiming();
    }
  }
  std::sort(stepMicros.begin(), stepMicros.end());
  std::sort(drawMicros.begin(), drawMicros.end());
  state.counters["median_step_us"] = stepMicros[stepMicros.size() / 2];
  state.counters["p99_step_us"] = stepMicros[stepMicros.size() * 99 / 100];
  state.counters["median_draw_us"] = drawMicros[drawMicros.size() / 2];
  state.counters["levels"] = static_cast<double>(levels);
  state.counters["steps_per_level"] =
      levels > 0 ? static_cast<double>(steps) / static_cast<double>(levels) : 0.0;
}

BENCHMARK(BM_AutoexploreFirstLevel)->Unit(benchmark::kMicrosecond)->MinTime(3.0);

}  // namespace
}  // namespace sundrelin

BENCHMARK_MAIN();
