// The frame computation of the application loop on an 80x24 screen: nothing changed, one cell
// changed, and a full refresh, with heap allocations per frame once warm.
#include <atomic>
#include <cstdlib>
#include <new>

#include "bench/alloc_counter.h"
#include "benchmark/benchmark.h"
#include "tessera/framediff.h"
#include "tessera/grid.h"

using benchsupport::allocations;

namespace tessera {
namespace {

Grid screen() {
  Grid gd = NewGrid(80, 24);
  gd.Range().Iter([&](Point p) { gd.Set(p, Cell{'a' + (p.X + p.Y) % 26, {1, 2, 0}}); });
  return gd;
}

void runFrames(benchmark::State& state, bool changeOne, bool full) {
  frameDiff diff;
  Grid gd = screen();
  diff.computeFrame(gd, true);  // warm: the copy and the cell list reach their largest size
  int32_t i = 0;
  const long before = allocations.load();
  for (auto _ : state) {
    if (changeOne) gd.Set({i % 80, i / 80 % 24}, Cell{'0' + i % 10, {3, 0, 0}});
    ++i;
    const Frame& frame = diff.computeFrame(gd, full);
    benchmark::DoNotOptimize(frame.Cells.data());
  }
  state.counters["allocs/frame"] = benchmark::Counter(
      static_cast<double>(allocations.load() - before) / static_cast<double>(state.iterations()));
}

void BM_FrameUnchanged(benchmark::State& state) { runFrames(state, false, false); }
void BM_FrameOneCell(benchmark::State& state) { runFrames(state, true, false); }
void BM_FrameFullRefresh(benchmark::State& state) { runFrames(state, false, true); }

BENCHMARK(BM_FrameUnchanged);
BENCHMARK(BM_FrameOneCell);
BENCHMARK(BM_FrameFullRefresh);

}  // namespace
}  // namespace tessera

BENCHMARK_MAIN();
