// The player's sight computation on three kinds of level (open ground, a cave, a town of walled
// houses with doors, foliage, trees and campfires), from the ground, from a tree top and walking
// step by step, with heap allocations per computation once warm.
#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

#include "bench/alloc_counter.h"
#include "bench/bench_maps.h"
#include "benchmark/benchmark.h"
#include "sundrelin/perception/los.h"
#include "sundrelin/rules/game.h"
#include "tessera/paths/pathrange.h"

using benchsupport::allocations;

namespace sundrelin {
namespace {

using tessera::Point;

game emptyLevel() {
  game g;
  g.Dungeon = NewDungeon();
  g.MonstersPosCache.assign(DungeonNCells, 0);
  g.PR = tessera::paths::NewPathRange(LevelRange);
  g.Depth = 3;
  g.AutoTarget = {-1, -1};
  return g;
}

game fromMap(const bench::Map& m, cell floor) {
  game g = emptyLevel();
  for (int32_t y = 0; y < DungeonHeight; ++y) {
    for (int32_t x = 0; x < DungeonWidth; ++x) {
      g.Dungeon.SetCell({x, y}, m.Passable({x, y}) ? floor : WallCell);
    }
  }
  return g;
}

void addMonster(game& g, monsterKind k, Point p) {
  monster m;
  m.Kind = k;
  m.Index = static_cast<int32_t>(g.Monsters.size());
  m.P = p;
  m.LastKnownPos = {-1, -1};
  g.Monsters.push_back(m);
  g.MonstersPosCache[static_cast<size_t>(idx(p))] = m.Index + 1;
}

// Rows of houses (walls with a door each) over paved ground, foliage between them, banana trees,
// campfires in the streets and a few guards and kerejats.
game town() {
  game g = fromMap(bench::OpenRoom(DungeonWidth, DungeonHeight), GroundCell);
  for (int32_t top : {2, 12}) {
    for (int32_t left = 3; left + 9 < DungeonWidth; left += 13) {
      for (int32_t y = top; y < top + 6; ++y) {
        for (int32_t x = left; x < left + 9; ++x) {
          const bool edge = y == top || y == top + 5 || x == left || x == left + 8;
          g.Dungeon.SetCell({x, y}, edge ? WallCell : GroundCell);
        }
      }
      g.Dungeon.SetCell({left + 4, top + 5}, DoorCell);
      g.Dungeon.SetCell({left + 2, top + 2}, TableCell);
      g.Dungeon.SetCell({left + 10, top + 1}, FoliageCell);
      g.Dungeon.SetCell({left + 11, top + 1}, FoliageCell);
      g.Dungeon.SetCell({left + 10, top + 2}, FoliageCell);
      g.Dungeon.SetCell({left + 11, top + 4}, TreeCell);
    }
  }
  for (const Point fire : {Point{8, 9}, Point{33, 9}, Point{60, 10}, Point{75, 19}}) {
    g.Dungeon.SetCell(fire, CampfireCell);
    g.Objects.Lights[fire] = true;
  }
  addMonster(g, MonsGuard, {20, 9});
  addMonster(g, MonsGuard, {50, 10});
  addMonster(g, MonsKerejat, {44, 19});
  return g;
}

// The positions the player is placed at in turn: floor cells spread over the level.
std::vector<Point> viewpoints(const game& g, cell kind) {
  std::vector<Point> ps;
  for (int32_t y = 1; y < DungeonHeight - 1; y += 3) {
    for (int32_t x = 2; x < DungeonWidth - 2; x += 7) {
      if (terrain(g.Dungeon.Cell({x, y})) == kind) ps.push_back({x, y});
    }
  }
  return ps;
}

void run(benchmark::State& state, game& g, const std::vector<Point>& points) {
  for (Point p : points) {  // warm: every buffer and position map at its size
    g.Player.P = p;
    ComputeLOS(g);
  }
  size_t i = 0;
  const long before = allocations.load();
  for (auto _ : state) {
    g.Player.P = points[i++ % points.size()];
    ComputeLOS(g);
    benchmark::DoNotOptimize(g.Player.LOS.size());
  }
  state.counters["allocs/op"] = benchmark::Counter(static_cast<double>(allocations.load() - before),
                                                   benchmark::Counter::kAvgIterations);
  state.counters["seen"] = static_cast<double>(g.Player.LOS.size());
}

void BM_ComputeLOSOpen(benchmark::State& state) {
  game g = fromMap(bench::OpenRoom(DungeonWidth, DungeonHeight), GroundCell);
  run(state, g, viewpoints(g, GroundCell));
}

void BM_ComputeLOSCave(benchmark::State& state) {
  game g = fromMap(bench::Cave(DungeonWidth, DungeonHeight, 7), CavernCell);
  run(state, g, viewpoints(g, CavernCell));
}

void BM_ComputeLOSTown(benchmark::State& state) {
  game g = town();
  run(state, g, viewpoints(g, GroundCell));
}

void BM_ComputeLOSTownTreeTop(benchmark::State& state) {
  game g = town();
  std::vector<Point> trees;
  for (int32_t y = 0; y < DungeonHeight; ++y) {
    for (int32_t x = 0; x < DungeonWidth; ++x) {
      if (terrain(g.Dungeon.Cell({x, y})) == TreeCell) trees.push_back({x, y});
    }
  }
  run(state, g, trees);
}

// A walk along the town's street and back, one step per computation, as in play.
void BM_ComputeLOSTownWalk(benchmark::State& state) {
  game g = town();
  std::vector<Point> walk;
  for (int32_t x = 2; x < DungeonWidth - 2; ++x) walk.push_back({x, 9});
  for (int32_t x = DungeonWidth - 3; x > 2; --x) walk.push_back({x, 9});
  run(state, g, walk);
}

BENCHMARK(BM_ComputeLOSOpen);
BENCHMARK(BM_ComputeLOSCave);
BENCHMARK(BM_ComputeLOSTown);
BENCHMARK(BM_ComputeLOSTownTreeTop);
BENCHMARK(BM_ComputeLOSTownWalk);

}  // namespace
}  // namespace sundrelin

BENCHMARK_MAIN();
