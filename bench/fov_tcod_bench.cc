// Our field of view against libtcod 1.18 on the same maps: symmetric shadow casting from every
// floor cell (unlimited and radius 8), light maps of 20 and 50 sources of radius 6 against as many
// libtcod fields of view with accumulation, and, without a peer, the cost-propagating vision map
// and rays. libtcod's light maps are written as a caller who cares for speed writes them: each
// light on a map of its own 13×13 window, so that libtcod clears and scans that window only (its
// fastest algorithm for them, FOV_SHADOW, as the peer; the others, and FOV_SHADOW on the whole
// map, for reference). Ours is given a lighter whose costs depend on the cell left alone, as
// bytes, which is libtcod's model of a map too. Before timing, the lit cells of both sides are
// counted: those both light, and those one side lights alone. Every "ours" benchmark reports
// heap allocations per call once warm. Before timing, the visible floor sets of both sides are
// compared; the program aborts on a real difference. By default it runs 9 interleaved repetitions
// and ends with the ratios of the medians; on a busy machine one pair at a time interleaves
// tighter, e.g.
//   --benchmark_filter='^ssc/(ours|tcod)/open/unlimited$' --benchmark_repetitions=31
//   --benchmark_min_time=0.05
#include <libtcod/fov.h>
#include <libtcod/version.h>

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
using tcodMap = std::unique_ptr<TCOD_Map, tcodMapDeleter>;

// One map on both sides, built once outside every timed loop.
struct fixture {
  bench::Map Map;
  std::vector<Point> Floor;
  std::vector<Point> Sources;  // every floor cell, or a fixed sample of a large map
  tcodMap Tcod;
  std::vector<Point> Lights;  // the floor in a fixed shuffled order
  // The floor bordered by lightRadius cells of wall on every side, so that a light's window
  // never leaves it.
  std::vector<uint8_t> Padded;
  int32_t PaddedW = 0;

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
      f.PaddedW = m.W + 2 * lightRadius;
      f.Padded.assign(static_cast<size_t>(f.PaddedW * (m.H + 2 * lightRadius)), 0);
      for (const Point p : f.Floor) {
        f.Padded[static_cast<size_t>((p.Y + lightRadius) * f.PaddedW + p.X + lightRadius)] = 1;
      }
      f.Map = std::move(m);
      out.push_back(std::move(f));
    }
    return out;
  }();
  return all;
}

// Light leaving a wall costs the whole radius, as the game's light sources do. The cost of
// leaving each cell is looked up in a table made once from the map, as a caller that cares for
// speed writes it (as libtcod's windows are filled from a map padded once); walls and floor
// alternate too irregularly for a branch to be predicted.
class blockingLighter final : public rl::Lighter {
 public:
  blockingLighter(const bench::Map& m, int radius) : costs(m.Floor.size()), w(m.W), radius(radius) {
    for (size_t i = 0; i < costs.size(); ++i) {
      costs[i] = static_cast<uint8_t>(m.Floor[i] != 0 ? 1 : radius);
    }
  }
  int Cost(Point, Point from, Point) const override { return CellCost(from); }
  uint8_t CellCost(Point from) const { return costs[static_cast<size_t>(from.Y * w + from.X)]; }
  int MaxCost(Point) const override { return radius; }

 private:
  std::vector<uint8_t> costs;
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

// The cells that n lights light, each with the Chebyshev distance to its nearest light. A cell
// is lit when its stamp is the current computation's, and the lit cells are listed, so that
// nothing is cleared across the whole map between two computations.
class litCells {
 public:
  explicit litCells(const fixture& f)
      : w(f.Map.W), stamp(static_cast<size_t>(f.Map.W * f.Map.H), 0), dist(stamp.size()) {
    lit.reserve(stamp.size());
  }
  void Start() {
    ++now;
    lit.clear();
  }
  void Light(Point p, int d) {
    const size_t i = static_cast<size_t>(p.Y * w + p.X);
    if (stamp[i] != now) {
      stamp[i] = now;
      dist[i] = d;
      lit.push_back(i);
    } else {
      dist[i] = std::min(dist[i], d);
    }
  }
  bool Lit(Point p) const { return stamp[static_cast<size_t>(p.Y * w + p.X)] == now; }
  const std::vector<size_t>& Cells() const { return lit; }

 private:
  int32_t w;
  uint32_t now = 0;
  std::vector<uint32_t> stamp;
  std::vector<int> dist;
  std::vector<size_t> lit;
};

int chebyshev(Point a, Point b) { return std::max(std::abs(a.X - b.X), std::abs(a.Y - b.Y)); }

// libtcod on a map of one light's window, (2r+1)² cells around it, filled from the level for
// each light; cells beyond the level's edge are walls. The filling is part of the work timed: a
// light map is computed again when the level changes, and its windows must then be filled again.
class tcodWindow {
 public:
  tcodWindow() : map(TCOD_map_new(side, side)) {}

  void Light(const fixture& f, Point s, TCOD_fov_algorithm_t fov, litCells& lit) {
    TCOD_MapCell* cells = map->cells;
    // The window's top left corner in the padded floor is the light's own position there less
    // the radius.
    const uint8_t* floor = f.Padded.data() + s.Y * f.PaddedW + s.X;
    for (int32_t y = 0; y < side; ++y) {
      for (int32_t x = 0; x < side; ++x) cells[y * side + x].transparent = floor[x] != 0;
      floor += f.PaddedW;
    }
    TCOD_map_compute_fov(map.get(), lightRadius, lightRadius, lightRadius, true, fov);
    for (int32_t y = 0; y < side; ++y) {
      for (int32_t x = 0; x < side; ++x) {
        const Point p = s.Shift(x - lightRadius, y - lightRadius);
        if (cells[y * side + x].fov && p.X >= 0 && p.Y >= 0 && p.X < f.Map.W && p.Y < f.Map.H) {
          lit.Light(p, chebyshev(p, s));
        }
      }
    }
  }

 private:
  static constexpr int32_t side = 2 * lightRadius + 1;
  tcodMap map;
};

// The cells that n libtcod fields of view of algorithm fov light: on each light's window, or on
// the whole map (clearing all of it for each light) when window is null.
void tcodLit(const fixture& f, size_t n, TCOD_fov_algorithm_t fov, tcodWindow* window,
             litCells& lit) {
  lit.Start();
  for (size_t k = 0; k < n; ++k) {
    const Point s = f.Lights[k];
    if (window != nullptr) {
      window->Light(f, s, fov, lit);
      continue;
    }
    TCOD_map_compute_fov(f.Tcod.get(), s.X, s.Y, lightRadius, true, fov);
    for (int32_t y = std::max(0, s.Y - lightRadius); y <= std::min(f.Map.H - 1, s.Y + lightRadius);
         ++y) {
      for (int32_t x = std::max(0, s.X - lightRadius);
           x <= std::min(f.Map.W - 1, s.X + lightRadius); ++x) {
        if (f.TcodSees({x, y})) lit.Light({x, y}, chebyshev({x, y}, s));
      }
    }
  }
}

void tcodLights(benchmark::State& state, const fixture& f, size_t n, TCOD_fov_algorithm_t fov,
                bool windowed) {
  litCells lit(f);
  tcodWindow window;
  for (auto _ : state) {
    tcodLit(f, n, fov, windowed ? &window : nullptr, lit);
    benchmark::DoNotOptimize(lit.Cells().data());
  }
}

// libtcod's algorithms for the light maps, fastest first on short radii as measured here, each
// on the lights' windows; the first is the peer of the ratio table. Restrictive shadow casting
// comes close to it on open ground and caves, lighting nearly our set there, and falls behind
// where walls are many.
const std::vector<std::pair<std::string, TCOD_fov_algorithm_t>> lightPeers = {
    {"tcod", FOV_SHADOW},
    {"tcod_restrictive", FOV_RESTRICTIVE},
    {"tcod_basic", FOV_BASIC},
    {"tcod_diamond", FOV_DIAMOND},
    {"tcod_ssc", FOV_SYMMETRIC_SHADOWCAST},
};

// How the lit cells of our light map (those within the radius in cost) differ from those of
// each libtcod algorithm on the lights' windows, over the 50-light sets, and on how many cells
// the windows and the whole map differ (basic ray casting aims at the map's edge, so its window
// changes what it lights). Aborts where the peer's windows light other cells than its whole map,
// which would make the windowed peer another computation, or where the peer lights a cell that
// ours does not: ours is timed on every cell the peer lights, and a few more.
void compareLitSets() {
  for (const fixture& f : fixtures()) {
    rl::FOV fov = rl::NewFOV(f.Bounds());
    const blockingLighter lt(f.Map, lightRadius);
    const size_t n = std::min<size_t>(50, f.Lights.size());
    fov.LightMap(lt, std::span<const Point>(f.Lights.data(), n));
    litCells lit(f);
    litCells whole(f);
    tcodWindow window;
    for (const auto& [name, algorithm] : lightPeers) {
      tcodLit(f, n, algorithm, &window, lit);
      tcodLit(f, n, algorithm, nullptr, whole);
      long both = 0, oursOnly = 0, theirsOnly = 0, windowDiffers = 0;
      for (int32_t y = 0; y < f.Map.H; ++y) {
        for (int32_t x = 0; x < f.Map.W; ++x) {
          const auto [cost, ok] = fov.At({x, y});
          const bool ours = ok && cost <= lightRadius;
          const bool theirs = lit.Lit({x, y});
          both += ours && theirs;
          oursOnly += ours && !theirs;
          theirsOnly += theirs && !ours;
          windowDiffers += theirs != whole.Lit({x, y});
        }
      }
      std::printf(
          "lit cells %-9s 50 lights vs %-16s: %ld both, %ld ours only, %ld theirs only; %ld lit "
          "otherwise on the whole map\n",
          f.Map.Name.c_str(), name.c_str(), both, oursOnly, theirsOnly, windowDiffers);
      if (algorithm == lightPeers.front().second && (windowDiffers != 0 || theirsOnly != 0)) {
        std::fprintf(stderr,
                     "the peer lights cells that ours does not, or other cells on its "
                     "windows than on its whole map\n");
        std::abort();
      }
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
            [&f, n, algorithm](benchmark::State& st) { tcodLights(st, f, n, algorithm, true); });
      }
      add("light/tcod_whole_map/" + suffix,
          [&f, n](benchmark::State& st) { tcodLights(st, f, n, FOV_SHADOW, false); });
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
  std::vector<std::string> notes = bench::BuildNotes(TCOD_STRVERSION);
  notes.push_back(
      "light: libtcod FOV_SHADOW on each light's own 13x13 window; ours lights every cell it "
      "lights, and some more (the \"lit cells\" lines), with costs of leaving each cell read "
      "from a byte table made once from the map (CellCost)");
  bench::RatioReporter reporter(std::move(notes));
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
