// Our field of view against libtcod 1.18 on the same maps: symmetric shadow casting from every
// floor cell (unlimited and radius 8), light maps of 20 and 50 sources of radius 6 against as many
// libtcod fields of view with accumulation (its fastest algorithm for them, FOV_SHADOW, as the
// peer; the others for reference, with how their lit cells differ from ours), and, without a peer,
// the cost-propagating vision map and rays. Every "ours" benchmark reports heap allocations per
// call once warm. Before timing, the visible floor sets of both sides are compared; the program
// aborts on a real difference. By default it runs 9 interleaved repetitions and ends with the
// ratios of the medians; on a busy machine one pair at a time interleaves tighter, e.g.
//   --benchmark_filter='^ssc/(ours|tcod)/open/unlimited$' --benchmark_repetitions=31
//   --benchmark_min_time=0.05
#include <libtcod/fov.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "bench/alloc_counter.h"
#include "bench/bench_maps.h"
#include "bench/ratio_table.h"
#include "benchmark/benchmark.h"
#include "tessera/rand.h"
#include "tessera/rl/fov.h"

using benchsupport::allocations;

namespace tessera {
namespace {

constexpr int lightRadius = 6;
constexpr int sightRadius = 13;
constexpr int unlimited = 1 << 20;
constexpr ptrdiff_t maxSources = 2000;

struct tcodMapDeleter {
  void operator()(TCOD_Map* m) const { TCOD_map_delete(m); }
};

// One map on both sides, built once outside every timed loop.
struct fixture {
  bench::Map Map;
  std::vector<Point> Floor;
  std::vector<Point> Sources;  // every floor cell, or a fixed sample of a large map
  std::unique_ptr<TCOD_Map, tcodMapDeleter> Tcod;
  std::vector<Point> Lights;  // the floor in a fixed shuffled order

  bool TcodSees(Point p) const { return Tcod->cells[p.Y * Map.W + p.X].fov; }
  Range Bounds() const { return {{0, 0}, {Map.W, Map.H}}; }
  // Captures what it reads by value, as a caller that cares for speed writes it.
  auto Passable() const {
    return [floor = Map.Floor.data(), w = Map.W](Point p) { return floor[p.Y * w + p.X] != 0; };
  }
};

std::vector<fixture>& fixtures() {
  static std::vector<fixture> all = [] {
    std::vector<bench::Map> maps = bench::LevelMaps();
    // A wall across an open room shows nothing about sight that the other shapes do not.
    std::erase_if(maps, [](const bench::Map& m) { return m.Name == "split"; });
    maps.push_back(bench::LargeCave());
    std::vector<fixture> out;
    for (bench::Map& m : maps) {
      fixture f;
      for (int32_t y = 0; y < m.H; ++y) {
        for (int32_t x = 0; x < m.W; ++x) {
          if (m.Passable({x, y})) f.Floor.push_back({x, y});
        }
      }
      f.Tcod.reset(TCOD_map_new(m.W, m.H));
      for (int32_t y = 0; y < m.H; ++y) {
        for (int32_t x = 0; x < m.W; ++x) {
          const bool floor = m.Passable({x, y});
          TCOD_map_set_properties(f.Tcod.get(), x, y, floor, floor);
        }
      }
      f.Lights = f.Floor;
      Rand rng(42);
      for (size_t i = 0; i < f.Lights.size(); ++i) {
        std::swap(
            f.Lights[i],
            f.Lights[i + static_cast<size_t>(rng.IntN(static_cast<int>(f.Lights.size() - i)))]);
      }
      f.Sources = f.Floor.size() <= static_cast<size_t>(maxSources)
                      ? f.Floor
                      : std::vector<Point>(f.Lights.begin(), f.Lights.begin() + maxSources);
      f.Map = std::move(m);
      out.push_back(std::move(f));
    }
    return out;
  }();
  return all;
}

// Light leaving a wall costs the whole radius, as the game's light sources do. It reads the map
// through a plain pointer and selects without a branch, as a caller that cares for speed writes
// it; walls and floor alternate too irregularly for a branch to be predicted.
class blockingLighter final : public rl::Lighter {
 public:
  blockingLighter(const bench::Map& m, int radius)
      : floor(m.Floor.data()), w(m.W), radius(radius) {}
  int Cost(Point, Point from, Point) const override {
    const int wall = floor[from.Y * w + from.X] == 0;
    return 1 + wall * (radius - 1);
  }
  int MaxCost(Point) const override { return radius; }

 private:
  const uint8_t* floor;
  int w;
  int radius;
};

// Whether the centre line from s to b passes exactly through the middle of the side shared by
// two cells of a row (or column) on the way, one of them a wall: the only lines whose visibility
// depends on how a shadow-casting implementation rounds ties.
bool grazesWall(const bench::Map& m, Point s, Point b) {
  auto along = [&](bool rows) {
    const int64_t depth = std::abs(rows ? b.Y - s.Y : b.X - s.X);
    const int64_t col = rows ? b.X - s.X : b.Y - s.Y;
    const int32_t step = (rows ? b.Y - s.Y : b.X - s.X) > 0 ? 1 : -1;
    if (depth == 0 || std::abs(col) > depth) return false;
    for (int64_t d = 1; d < depth; ++d) {
      const int64_t twice = 2 * col * d;  // twice the line's column at depth d, times depth
      if (twice % depth != 0 || (twice / depth) % 2 == 0) continue;
      const int64_t left = (twice / depth - 1) / 2;  // exact: twice / depth is odd
      for (const int64_t c : {left, left + 1}) {
        const auto dd = static_cast<int32_t>(d) * step;
        const auto cc = static_cast<int32_t>(c);
        if (!m.Passable(rows ? s.Shift(cc, dd) : s.Shift(dd, cc))) return true;
      }
    }
    return false;
  };
  return along(true) || along(false);
}

// Compares the visible floor of both sides from every source, our diagonal-gap rule off; aborts
// on any difference that is not a rounding tie. With the rule on, the differences are counted
// only, to show that the option without it is the one that matches.
void checkAgreement() {
  for (fixture& f : fixtures()) {
    rl::FOV fov = rl::NewFOV(f.Bounds());
    for (const int radius : {0, 8}) {
      long pairs = 0, oursOnly = 0, tcodOnly = 0, gapRuleDiffers = 0;
      for (const Point s : f.Sources) {
        TCOD_map_compute_fov(f.Tcod.get(), s.X, s.Y, radius, true, FOV_SYMMETRIC_SHADOWCAST);
        const int depth = radius == 0 ? unlimited : radius;
        // libtcod's radius is a disc: squared distance below radius squared.
        auto inDisc = [&](Point b) {
          const Point d = b.Sub(s);
          return radius == 0 || d.X * d.X + d.Y * d.Y < radius * radius;
        };
        fov.SSCVisionMap(s, depth, f.Passable(), false);
        for (const Point b : f.Floor)
          gapRuleDiffers += (fov.Visible(b) && inDisc(b)) != f.TcodSees(b);
        fov.SSCVisionMap(s, depth, f.Passable(), true);
        for (const Point b : f.Floor) {
          ++pairs;
          const bool ours = fov.Visible(b) && inDisc(b);
          if (ours == f.TcodSees(b)) continue;
          if (!grazesWall(f.Map, s, b)) {
            std::fprintf(stderr, "%s radius %d: from %s, %s is %s by us only\n", f.Map.Name.c_str(),
                         radius, s.String().c_str(), b.String().c_str(), ours ? "seen" : "hidden");
            std::abort();
          }
          ++(ours ? oursOnly : tcodOnly);
        }
      }
      std::printf(
          "agreement %-9s radius %d: %ld source-floor pairs; on tie lines %ld seen by us only, "
          "%ld by libtcod only; with the gap rule %ld differ\n",
          f.Map.Name.c_str(), radius, pairs, oursOnly, tcodOnly, gapRuleDiffers);
    }
  }
}

void setAllocs(benchmark::State& state, long before, double callsPerIteration) {
  state.counters["allocs/call"] = static_cast<double>(allocations.load() - before) /
                                  (static_cast<double>(state.iterations()) * callsPerIteration);
}

void oursShadowCasting(benchmark::State& state, const fixture& f, int radius) {
  rl::FOV fov = rl::NewFOV(f.Bounds());
  for (const Point s : f.Sources) fov.SSCVisionMap(s, radius, f.Passable(), true);
  const long before = allocations.load();
  for (auto _ : state) {
    for (const Point s : f.Sources) {
      benchmark::DoNotOptimize(fov.SSCVisionMap(s, radius, f.Passable(), true).data());
    }
  }
  setAllocs(state, before, static_cast<double>(f.Sources.size()));
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(f.Sources.size()));
}

void tcodShadowCasting(benchmark::State& state, const fixture& f, int radius) {
  for (auto _ : state) {
    for (const Point s : f.Sources) {
      TCOD_map_compute_fov(f.Tcod.get(), s.X, s.Y, radius, true, FOV_SYMMETRIC_SHADOWCAST);
      benchmark::DoNotOptimize(f.Tcod->cells);
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(f.Sources.size()));
}

void oursLights(benchmark::State& state, const fixture& f, size_t n) {
  rl::FOV fov = rl::NewFOV(f.Bounds());
  const blockingLighter lt(f.Map, lightRadius);
  const std::span<const Point> srcs(f.Lights.data(), n);
  fov.LightMap(lt, srcs);
  const long before = allocations.load();
  for (auto _ : state) benchmark::DoNotOptimize(fov.LightMap(lt, srcs).data());
  setAllocs(state, before, 1);
}

// The cells that n libtcod fields of view of algorithm fov light, each with the Chebyshev
// distance to its nearest light (INT_MAX where unlit), in lit.
void tcodLit(const fixture& f, size_t n, TCOD_fov_algorithm_t fov, std::vector<int>& lit) {
  std::fill(lit.begin(), lit.end(), INT_MAX);
  for (size_t k = 0; k < n; ++k) {
    const Point s = f.Lights[k];
    TCOD_map_compute_fov(f.Tcod.get(), s.X, s.Y, lightRadius, true, fov);
    for (int32_t y = std::max(0, s.Y - lightRadius); y <= std::min(f.Map.H - 1, s.Y + lightRadius);
         ++y) {
      for (int32_t x = std::max(0, s.X - lightRadius);
           x <= std::min(f.Map.W - 1, s.X + lightRadius); ++x) {
        const size_t i = static_cast<size_t>(y * f.Map.W + x);
        if (f.Tcod->cells[i].fov) {
          lit[i] = std::min(lit[i], std::max(std::abs(x - s.X), std::abs(y - s.Y)));
        }
      }
    }
  }
}

void tcodLights(benchmark::State& state, const fixture& f, size_t n, TCOD_fov_algorithm_t fov) {
  std::vector<int> lit(static_cast<size_t>(f.Map.W * f.Map.H));
  for (auto _ : state) {
    tcodLit(f, n, fov, lit);
    benchmark::DoNotOptimize(lit.data());
  }
}

// libtcod's algorithms for the light maps, fastest first on short radii as measured here;
// the first is the peer of the ratio table. Restrictive shadow casting comes close to it on open
// ground and caves, lighting nearly our set there, and falls behind where walls are many.
const std::vector<std::pair<std::string, TCOD_fov_algorithm_t>> lightPeers = {
    {"tcod", FOV_SHADOW},
    {"tcod_restrictive", FOV_RESTRICTIVE},
    {"tcod_basic", FOV_BASIC},
    {"tcod_diamond", FOV_DIAMOND},
    {"tcod_ssc", FOV_SYMMETRIC_SHADOWCAST},
};

// How the lit cells of our light map (those within the radius in cost) differ from those of
// each libtcod algorithm, over the 50-light sets.
void compareLitSets() {
  for (const fixture& f : fixtures()) {
    rl::FOV fov = rl::NewFOV(f.Bounds());
    const blockingLighter lt(f.Map, lightRadius);
    const size_t n = std::min<size_t>(50, f.Lights.size());
    fov.LightMap(lt, std::span<const Point>(f.Lights.data(), n));
    std::vector<int> lit(static_cast<size_t>(f.Map.W * f.Map.H));
    for (const auto& [name, algorithm] : lightPeers) {
      tcodLit(f, n, algorithm, lit);
      long both = 0, oursOnly = 0, theirsOnly = 0;
      for (int32_t y = 0; y < f.Map.H; ++y) {
        for (int32_t x = 0; x < f.Map.W; ++x) {
          const auto [cost, ok] = fov.At({x, y});
          const bool ours = ok && cost <= lightRadius;
          const bool theirs = lit[static_cast<size_t>(y * f.Map.W + x)] != INT_MAX;
          both += ours && theirs;
          oursOnly += ours && !theirs;
          theirsOnly += theirs && !ours;
        }
      }
      std::printf("lit cells %-9s 50 lights vs %-12s: %ld both, %ld ours only, %ld theirs only\n",
                  f.Map.Name.c_str(), name.c_str(), both, oursOnly, theirsOnly);
    }
  }
}

void oursVisionMap(benchmark::State& state, const fixture& f) {
  rl::FOV fov = rl::NewFOV(f.Bounds());
  const blockingLighter lt(f.Map, sightRadius);
  for (const Point s : f.Sources) fov.VisionMap(lt, s);
  const long before = allocations.load();
  for (auto _ : state) {
    for (const Point s : f.Sources) benchmark::DoNotOptimize(fov.VisionMap(lt, s).data());
  }
  setAllocs(state, before, static_cast<double>(f.Sources.size()));
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(f.Sources.size()));
}

// Rays from one viewer to every cell of its vision map.
void oursRays(benchmark::State& state, const fixture& f) {
  rl::FOV fov = rl::NewFOV(f.Bounds());
  const blockingLighter lt(f.Map, sightRadius);
  const Point viewer = f.Lights[0];
  const auto lighted = fov.VisionMap(lt, viewer);
  const std::vector<rl::LightNode> targets(lighted.begin(), lighted.end());
  for (const rl::LightNode& n : targets) fov.Ray(lt, n.P);
  const long before = allocations.load();
  for (auto _ : state) {
    for (const rl::LightNode& n : targets) benchmark::DoNotOptimize(fov.Ray(lt, n.P).data());
  }
  setAllocs(state, before, static_cast<double>(targets.size()));
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(targets.size()));
}

void registerAll() {
  auto add = [](const std::string& name, auto run) {
    benchmark::RegisterBenchmark(name.c_str(), run)->Unit(benchmark::kMicrosecond);
  };
  for (const fixture& f : fixtures()) {
    const std::string& name = f.Map.Name;
    for (const int radius : {0, 8}) {
      const std::string suffix = name + (radius == 0 ? "/unlimited" : "/r8");
      const int depth = radius == 0 ? unlimited : radius;
      add("ssc/ours/" + suffix,
          [&f, depth](benchmark::State& st) { oursShadowCasting(st, f, depth); });
      add("ssc/tcod/" + suffix,
          [&f, radius](benchmark::State& st) { tcodShadowCasting(st, f, radius); });
    }
    for (const size_t n : {size_t{20}, size_t{50}}) {
      const std::string suffix = name + "/" + std::to_string(n);
      add("light/ours/" + suffix, [&f, n](benchmark::State& st) { oursLights(st, f, n); });
      for (const auto& [peer, algorithm] : lightPeers) {
        add("light/" + peer + "/" + suffix,
            [&f, n, algorithm](benchmark::State& st) { tcodLights(st, f, n, algorithm); });
      }
    }
    add("vision/ours/" + name, [&f](benchmark::State& st) { oursVisionMap(st, f); });
    add("ray/ours/" + name, [&f](benchmark::State& st) { oursRays(st, f); });
  }
}

}  // namespace
}  // namespace tessera

int main(int argc, char** argv) {
  if (!bench::InitializeInterleaved(argc, argv, 9)) return 1;
  tessera::checkAgreement();
  tessera::compareLitSets();
  tessera::registerAll();
  bench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
