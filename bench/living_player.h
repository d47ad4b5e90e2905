// The game's benchmarks time the turns they name, and those are a living player's: once the
// player is dead the end of a turn does almost nothing, and a benchmark that went on timing such
// turns would report their cost as a turn's.
#pragma once

#include "benchmark/benchmark.h"
#include "sundrelin/rules/game.h"

namespace benchsupport {

// Whether the player of g lives; if not, the benchmark ends with an error saying so, and the
// caller leaves its loop.
inline bool PlayerLives(benchmark::State& state, const sundrelin::game& g) {
  if (g.Player.HP >= 1) return true;
  state.SkipWithError("the player died: the turns timed are not a living player's");
  return false;
}

}  // namespace benchsupport
