// Field of view and light of a fixed radius over ranges of growing area: a computation that looks
// at the cells within its radius should cost about the same on a 1024 x 1024 range as on a
// 256 x 256 one.
#include <memory>
#include <span>
#include <vector>

#include "benchmark/benchmark.h"
#include "tessera/rand.h"
#include "tessera/rl/fov.h"

namespace {

using tessera::Point;

constexpr int radius = 8;

// Scattered walls, a quarter of the cells.
struct scatteredMap {
  explicit scatteredMap(int side) : Side(side), Walls(static_cast<size_t>(side) * side) {
    tessera::Rand rng(static_cast<uint64_t>(side));
    for (size_t i = 0; i < Walls.size(); ++i) Walls[i] = rng.IntN(4) == 0;
  }
  bool Passable(Point p) const { return !Walls[static_cast<size_t>(p.Y) * Side + p.X]; }

  int Side;
  std::vector<bool> Walls;
};

class floorLighter final : public tessera::rl::Lighter {
 public:
  explicit floorLighter(const scatteredMap& m) : m(m) {}
  int Cost(Point, Point from, Point) const override { return m.Passable(from) ? 1 : radius + 1; }
  int MaxCost(Point) const override { return radius; }

 private:
  const scatteredMap& m;
};

// Sources spread over the whole range, the same number on every size.
std::vector<Point> sources(int side) {
  tessera::Rand rng(7);
  std::vector<Point> out;
  for (int i = 0; i < 64; ++i) out.push_back({rng.IntN(side), rng.IntN(side)});
  return out;
}

void visionMap(benchmark::State& st) {
  const int side = static_cast<int>(st.range(0));
  const scatteredMap m(side);
  const floorLighter lt(m);
  tessera::rl::FOV fov = tessera::rl::NewFOV({{0, 0}, {side, side}});
  const std::vector<Point> srcs = sources(side);
  size_t i = 0;
  for (auto _ : st) benchmark::DoNotOptimize(fov.VisionMap(lt, srcs[i++ % srcs.size()]).size());
}

// Light from 20 of the sources at once, which clears and lists only their windows.
void lightMap(benchmark::State& st) {
  const int side = static_cast<int>(st.range(0));
  const scatteredMap m(side);
  const floorLighter lt(m);
  tessera::rl::FOV fov = tessera::rl::NewFOV({{0, 0}, {side, side}});
  const std::vector<Point> all = sources(side);
  const std::span<const Point> srcs(all.data(), 20);
  for (auto _ : st) benchmark::DoNotOptimize(fov.LightMap(lt, srcs).size());
}

void shadowCasting(benchmark::State& st) {
  const int side = static_cast<int>(st.range(0));
  const scatteredMap m(side);
  tessera::rl::FOV fov = tessera::rl::NewFOV({{0, 0}, {side, side}});
  const std::vector<Point> srcs = sources(side);
  const auto pass = [&m](Point p) { return m.Passable(p); };
  size_t i = 0;
  for (auto _ : st) {
    benchmark::DoNotOptimize(fov.SSCVisionMap(srcs[i++ % srcs.size()], radius, pass, false).size());
  }
}

BENCHMARK(visionMap)->Arg(64)->Arg(256)->Arg(1024)->Unit(benchmark::kMicrosecond);
BENCHMARK(lightMap)->Arg(64)->Arg(256)->Arg(1024)->Unit(benchmark::kMicrosecond);
BENCHMARK(shadowCasting)->Arg(64)->Arg(256)->Arg(1024)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
