// Path ranges against libtcod: A* and jump-point search against libtcod's A*, full Dijkstra
// maps against libtcod's, and, without a peer, limited Dijkstra maps, breadth-first maps,
// connected components and heap allocations per call once warm. Two parts of our full Dijkstra
// maps are timed alone against libtcod's whole maps: "dijkstra.queue" replays their queue
// operations, the part whose order is fixed, and "dijkstra.pather" the calls of the caller's
// pather (Neighbors of each settled cell, Cost of each step). "dijkstra.minimal" and
// "astar.minimal" are the least a search with the same results must do (minimal_search.h).
// "dijkstra.distancemap" is the distance map over the floor test (ComputeOnFloor), which gives
// the same costs in no fixed order, "dijkstra.distancemap_pather" the same map through the pather,
// and "astar.shortest" the A* of ShortestPath, whose paths are as short in no fixed order of ties.
#include <libtcod/fov.h>
#include <libtcod/path.h>
#include <libtcod/version.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "bench/alloc_counter.h"
#include "bench/bench_maps.h"
#include "bench/minimal_search.h"
#include "bench/ratio_table.h"
#include "benchmark/benchmark.h"
#include "tessera/paths/distance.h"
#include "tessera/paths/distancemap.h"
#include "tessera/paths/pathrange.h"
#include "tessera/paths/shortestpath.h"

using benchsupport::allocations;

namespace {

using tessera::Point;
using tessera::paths::Node;
using tessera::paths::PathRange;

// Unit steps between the orthogonal floor neighbours, the game's way of moving.
class floorPather final : public tessera::paths::Astar {
 public:
  // Keeps only a reference to the map, so the map must outlive the pather. Inside workload this
  // holds because m is declared before pather and is therefore built first and destroyed last.
  explicit floorPather(const bench::Map& m) : m(m) {}
  std::span<const Point> Neighbors(Point p) override {
    return nb.Cardinal(p, [this](Point q) { return m.Passable(q); });
  }
  // The fixed cost of 1 is relied on elsewhere: recordQueueOps writes n.Cost + 1 as the key of a
  // neighbour without asking the pather, so another cost here would make its recorded keys wrong.
  int Cost(Point, Point) override { return 1; }
  // With four-way unit steps the Manhattan distance is the fewest steps that could be left, so it
  // never exceeds the true cost and A* still finds shortest paths. From (1, 2) to (4, 6) it gives
  // 3 + 4 = 7, and walls can only make the way longer.
  int Estimation(Point from, Point to) override {
    return tessera::paths::DistanceManhattan(from, to);
  }

 private:
  const bench::Map& m;
  tessera::paths::Neighbors nb;
};

// One map with its fixed queries, our path range over it and libtcod's structures, built once.
struct workload {
  // Members are initialized in the order of their declaration, so the map has been moved into m
  // before the others read its width and height. The body then draws the queries and copies the
  // floor into libtcod's map.
  explicit workload(bench::Map map, int reachable, int unreachable, int sources)
      : m(std::move(map)),
        pather(m),
        pr(tessera::paths::NewPathRange(tessera::NewRange(0, 0, m.W, m.H))),
        dm(tessera::paths::NewDistanceMap(tessera::NewRange(0, 0, m.W, m.H))),
        shortest(tessera::paths::NewShortestPath(tessera::NewRange(0, 0, m.W, m.H))),
        minimal(m.W, m.H) {
    pairs = bench::Pairs(m, reachable, true, 17);
    for (const bench::Pair& p : bench::Pairs(m, unreachable, false, 19)) pairs.push_back(p);
    for (const bench::Pair& p : bench::Pairs(m, sources, true, 23)) singleSources.push_back(p.From);
    // Asks for five start points per source, which the limited searches take in groups of five: 20
    // sources give 100 points, or 20 groups.
    for (const bench::Pair& p : bench::Pairs(m, sources * 5, true, 29))
      multiSources.push_back(p.From);
    tmap = TCOD_map_new(m.W, m.H);
    for (int y = 0; y < m.H; ++y) {
      // Walkability comes from the same Passable test that the pather uses, so both sides search
      // the same floor. Transparency matters to field of view, not to paths, and is simply set to
      // true.
      for (int x = 0; x < m.W; ++x) TCOD_map_set_properties(tmap, x, y, true, m.Passable({x, y}));
    }
    tpath = TCOD_path_new_using_map(tmap, 0.0f);  // diagonal cost 0: 4-connected
    tdijkstra = TCOD_dijkstra_new(tmap, 0.0f);
  }
  // The path and Dijkstra objects refer to tmap, so the map is deleted after them.
  ~workload() {
    TCOD_dijkstra_delete(tdijkstra);
    TCOD_path_delete(tpath);
    TCOD_map_delete(tmap);
  }
  // A copy would hold the same three libtcod pointers and delete them a second time, and its
  // pather would still refer to the map of the original.
  workload(const workload&) = delete;
  workload& operator=(const workload&) = delete;

  bool floor(Point p) const { return m.Passable(p); }

  bench::Map m;
  floorPather pather;
  PathRange pr;
  tessera::paths::DistanceMap dm;
  tessera::paths::ShortestPath shortest;
  bench::MinimalSearch minimal;
  std::vector<bench::Pair> pairs;  // reachable ones first
  std::vector<Point> singleSources;
  std::vector<Point> multiSources;  // in groups of five
  // The buffer handed to JPSPath, kept here so that its capacity carries over from one call to the
  // next.
  std::vector<Point> path;
  // The pushes (node index and key) and pops (key -1) of the queue of each full Dijkstra map
  // from singleSources, in order, and the cells it settles.
  std::vector<std::vector<std::pair<int, int>>> queueOps;
  std::vector<std::vector<Point>> settledCells;
  // The node storage that the replayed queue works on, indexed by cell. recordQueueOps gives it
  // one node per cell, which must happen before dijkstraQueueAll runs.
  tessera::paths::nodeMap queueNodes;
  tessera::paths::dijkstraQueue queue;
  TCOD_Map* tmap;
  TCOD_path_t tpath;
  TCOD_dijkstra_t tdijkstra;
};

constexpr int limitedCost = 10;
constexpr int breadthFirstLimit = 12;

// Sums the path lengths so that the run has a result that depends on each search. A pair without a
// path adds 0, as check has confirmed against libtcod.
int astarAll(workload& w) {
  int total = 0;
  for (const bench::Pair& p : w.pairs) {
    total += static_cast<int>(w.pr.AstarPath(w.pather, p.From, p.To).size());
  }
  return total;
}

int shortestAll(workload& w) {
  int total = 0;
  for (const bench::Pair& p : w.pairs) {
    total += static_cast<int>(w.shortest.Find(w.pather, p.From, p.To).size());
  }
  return total;
}

int jpsAll(workload& w, bool diags) {
  int total = 0;
  const auto floor = [&w](Point p) { return w.floor(p); };
  for (const bench::Pair& p : w.pairs) {
    total += static_cast<int>(w.pr.JPSPath(w.path, p.From, p.To, floor, diags).size());
  }
  return total;
}

int minimalAstarAll(workload& w) {
  int total = 0;
  for (const bench::Pair& p : w.pairs) {
    total += static_cast<int>(w.minimal.AstarPath(w.pather, p.From, p.To).size());
  }
  return total;
}

// TCOD_path_size counts steps and leaves out the start, while our paths include it, hence the 1
// added: a path of 3 steps counts as 4 cells on both sides. A failed search adds nothing.
int tcodAstarAll(workload& w) {
  int total = 0;
  for (const bench::Pair& p : w.pairs) {
    if (TCOD_path_compute(w.tpath, p.From.X, p.From.Y, p.To.X, p.To.Y)) {
      total += TCOD_path_size(w.tpath) + 1;
    }
  }
  return total;
}

// Each source is passed as a span of one element over the vector's own entry, and INT_MAX lifts
// the cost limit, so the map covers all cells reachable from it.
int dijkstraAll(workload& w) {
  int total = 0;
  for (const Point& s : w.singleSources) {
    total += static_cast<int>(w.pr.DijkstraMap(w.pather, std::span(&s, 1), INT_MAX).size());
  }
  return total;
}

int minimalDijkstraAll(workload& w) {
  int total = 0;
  for (const Point& s : w.singleSources) {
    total += static_cast<int>(w.minimal.DijkstraMap(w.pather, s).size());
  }
  return total;
}

int distanceMapAll(workload& w) {
  int total = 0;
  const auto floor = [&w](Point p) { return w.floor(p); };
  for (const Point& s : w.singleSources) {
    w.dm.ComputeOnFloor(floor, false, std::span(&s, 1), INT_MAX);
    // Reads a single cell, the source, whose distance is 0. The lookup gives the run a result at a
    // cost that doesn't grow with the map, so the time is that of computing the map.
    total += w.dm.At(s);
  }
  return total;
}

int distanceMapPatherAll(workload& w) {
  int total = 0;
  for (const Point& s : w.singleSources) {
    w.dm.Compute(w.pather, std::span(&s, 1), INT_MAX);
    total += w.dm.At(s);
  }
  return total;
}

int tcodDijkstraAll(workload& w) {
  int total = 0;
  for (const Point& s : w.singleSources) {
    TCOD_dijkstra_compute(w.tdijkstra, s.X, s.Y);
    total += static_cast<int>(TCOD_dijkstra_get_distance(w.tdijkstra, s.X, s.Y));
  }
  return total;
}

// Unit steps leave no decrease-key: every cell is pushed once, when the first of its
// neighbours settles, so the settling order gives the queue's operations back.
void recordQueueOps(workload& w) {
  // Numbers the cells row by row: on a map 80 wide, (3, 2) becomes 2 * 80 + 3 = 163.
  const auto index = [&w](Point p) { return p.Y * w.m.W + p.X; };
  for (const Point& s : w.singleSources) {
    std::vector<bool> queued(static_cast<size_t>(w.m.W * w.m.H));
    // The source is pushed before anything is popped, with key 0 as its distance.
    std::vector<std::pair<int, int>> ops = {{index(s), 0}};
    std::vector<Point> settled;
    queued[static_cast<size_t>(index(s))] = true;
    // The nodes come in the order in which they were settled. Each one gives a pop followed by the
    // pushes of its neighbours not yet queued. A source 5 with free neighbours 4 and 6 starts the
    // list (5, 0), (0, -1), (4, 1), (6, 1).
    for (const Node& n : w.pr.DijkstraMap(w.pather, std::span(&s, 1), INT_MAX)) {
      ops.emplace_back(0, -1);
      settled.push_back(n.P);
      for (Point q : w.pather.Neighbors(n.P)) {
        // A cell reached again from a second neighbour was already pushed at a cost no higher,
        // since nodes settle in order of cost, so it isn't recorded twice.
        if (queued[static_cast<size_t>(index(q))]) continue;
        queued[static_cast<size_t>(index(q))] = true;
        ops.emplace_back(index(q), n.Cost + 1);
      }
    }
    w.queueOps.push_back(std::move(ops));
    w.settledCells.push_back(std::move(settled));
  }
  // The node storage and the queue get room for every cell of the map here, outside the timed
  // replay.
  w.queueNodes.allocate(w.m.W * w.m.H);
  w.queue.reserve(static_cast<size_t>(w.m.W * w.m.H));
}

// Replays the recorded operations without any search around them. Each list has as many pops as
// pushes, because without a cost limit every queued cell is settled in the end, so the queue is
// empty again after each list and the replay can be repeated.
int dijkstraQueueAll(workload& w) {
  int total = 0;
  for (const auto& ops : w.queueOps) {
    for (const auto& [node, key] : ops) {
      if (key < 0) {
        total += w.queue.pop(w.queueNodes);
      } else {
        w.queue.push(w.queueNodes, node, key);
      }
    }
  }
  return total;
}

// Makes the pather calls of a full search without queue or node bookkeeping. As steps cost 1, the
// total is the number of steps seen from both ends: two adjacent cells alone give 2.
int dijkstraPatherAll(workload& w) {
  int total = 0;
  for (const auto& cells : w.settledCells) {
    for (const Point p : cells) {
      for (const Point q : w.pather.Neighbors(p)) total += w.pather.Cost(p, q);
    }
  }
  return total;
}

int limitedDijkstraAll(workload& w) {
  int total = 0;
  // The condition i + 5 <= size admits only whole groups: 23 points would give four searches and
  // leave the last three points unused.
  for (size_t i = 0; i + 5 <= w.multiSources.size(); i += 5) {
    total += static_cast<int>(
        w.pr.DijkstraMap(w.pather, std::span(w.multiSources).subspan(i, 5), limitedCost).size());
  }
  return total;
}

int breadthFirstAll(workload& w) {
  int total = 0;
  for (const Point& s : w.singleSources) {
    total += static_cast<int>(w.pr.BreadthFirstMap(w.pather, std::span(&s, 1), INT_MAX).size());
  }
  return total;
}

int limitedBreadthFirstAll(workload& w) {
  int total = 0;
  for (size_t i = 0; i + 5 <= w.multiSources.size(); i += 5) {
    total += static_cast<int>(
        w.pr.BreadthFirstMap(w.pather, std::span(w.multiSources).subspan(i, 5), breadthFirstLimit)
            .size());
  }
  return total;
}

// Labels the components of the whole map, then reads one label as the result. front() needs at
// least one entry in singleSources.
int ccAll(workload& w) {
  w.pr.CCMapAll(w.pather);
  return w.pr.CCMapAt(w.singleSources.front());
}

// Computes one component per source from scratch, so sources that lie in the same component each
// pay for it in full.
int ccOneAll(workload& w) {
  int total = 0;
  for (const Point& s : w.singleSources) total += static_cast<int>(w.pr.CCMap(w.pather, s).size());
  return total;
}

// Ends the program at the first difference. check runs before anything is registered, so no
// timings are printed for sides that disagree.
[[noreturn]] void mismatch(const workload& w, const std::string& what) {
  std::fprintf(stderr, "paths_tcod_bench: %s: %s\n", w.m.Name.c_str(), what.c_str());
  std::abort();
}

// Both sides must do the same work: equal path lengths, equal failures, equal distances.
void check(workload& w) {
  const auto floor = [&w](Point p) { return w.floor(p); };
  for (const bench::Pair& p : w.pairs) {
    const bool found = TCOD_path_compute(w.tpath, p.From.X, p.From.Y, p.To.X, p.To.Y);
    // The expected number of cells, start included, or 0 when libtcod finds no path. All of our
    // searches for this pair are held to it.
    const size_t want = found ? static_cast<size_t>(TCOD_path_size(w.tpath)) + 1 : 0;
    const std::string pair = p.From.String() + " to " + p.To.String();
    const std::span<const Point> ours = w.pr.AstarPath(w.pather, p.From, p.To);
    if (ours.size() != want) mismatch(w, "A* " + pair);
    // The minimal search must return the very same cells, not just a path of equal length, so ties
    // have to be broken alike.
    if (!std::ranges::equal(ours, w.minimal.AstarPath(w.pather, p.From, p.To))) {
      mismatch(w, "minimal A* " + pair);
    }
    const std::span<const Point> shortest = w.shortest.Find(w.pather, p.From, p.To);
    if (shortest.size() != want) mismatch(w, "shortest A* " + pair);
    // This path may differ from the others where several are equally short, so its cells aren't
    // compared with theirs. Instead each cell after the first must be floor and exactly one
    // orthogonal step from the one before.
    for (size_t i = 1; i < shortest.size(); ++i) {
      if (!w.floor(shortest[i]) ||
          tessera::paths::DistanceManhattan(shortest[i - 1], shortest[i]) != 1) {
        mismatch(w, "shortest A* step " + pair);
      }
    }
    // Diagonals are off because libtcod's path was built four-way; with them the lengths wouldn't
    // be comparable.
    if (w.pr.JPSPath(w.path, p.From, p.To, floor, false).size() != want) {
      mismatch(w, "JPS " + pair);
    }
  }
  for (const Point& s : w.singleSources) {
    // Compares the settled nodes in order as well as in content. This run also leaves the map in
    // pr that DijkstraMapAt reads below, so no other Dijkstra map may be computed on pr in
    // between.
    if (!std::ranges::equal(w.pr.DijkstraMap(w.pather, std::span(&s, 1), INT_MAX),
                            w.minimal.DijkstraMap(w.pather, s))) {
      mismatch(w, "minimal Dijkstra from " + s.String());
    }
    TCOD_dijkstra_compute(w.tdijkstra, s.X, s.Y);
    // A second map is needed because w.dm holds the result computed through the pather, and both
    // are read in the same loop.
    tessera::paths::DistanceMap onFloor = tessera::paths::NewDistanceMap(w.dm.Range());
    onFloor.ComputeOnFloor(floor, false, std::span(&s, 1), INT_MAX);
    w.dm.Compute(w.pather, std::span(&s, 1), INT_MAX);
    for (int y = 0; y < w.m.H; ++y) {
      for (int x = 0; x < w.m.W; ++x) {
        const float theirs = TCOD_dijkstra_get_distance(w.tdijkstra, x, y);
        // libtcod reports unreachable cells as a negative distance, ours as INT_MAX. Adding 0.5
        // before the cast rounds to the nearest whole number, so a float of 6.9999 becomes 7 and
        // not 6.
        const int want = theirs < 0 ? INT_MAX : static_cast<int>(theirs + 0.5f);
        if (w.pr.DijkstraMapAt({x, y}) != want)
          mismatch(w, "Dijkstra from " + s.String() + " at " + Point{x, y}.String());
        if (w.dm.At({x, y}) != want)
          mismatch(w, "distance map from " + s.String() + " at " + Point{x, y}.String());
        if (onFloor.At({x, y}) != want)
          mismatch(w, "distance map on floor from " + s.String() + " at " + Point{x, y}.String());
      }
    }
  }
}

// Filled by main before any benchmark is registered. The benchmarks keep plain pointers to the
// workloads, which stay valid when the vector grows because each workload has its own allocation.
std::vector<std::unique_ptr<workload>> workloads;

// The lambda outlives this call, so it captures the pointer and the function by value. The untimed
// first run lets buffers reach their size before the timed loop starts.
void registerTimed(const std::string& name, workload* w, int (*run)(workload&)) {
  benchmark::RegisterBenchmark(name.c_str(), [w, run](benchmark::State& st) {
    run(*w);  // warm
    for (auto _ : st) benchmark::DoNotOptimize(run(*w));
  })->Unit(benchmark::kMicrosecond);
}

// Heap allocations per call of each operation after one warming call, on every map.
void allocationsOnceWarm(benchmark::State& st) {
  // An operation with the name of its counter. The index passed to call picks the query, so the
  // same index repeats the same call.
  struct op {
    const char* name;
    std::function<void(workload&, size_t)> call;
  };
  const std::vector<op> ops = {
      {"AstarPath",
       [](workload& w, size_t i) {
         const bench::Pair& p = w.pairs[i % w.pairs.size()];
         w.pr.AstarPath(w.pather, p.From, p.To);
       }},
      {"ShortestPath",
       [](workload& w, size_t i) {
         const bench::Pair& p = w.pairs[i % w.pairs.size()];
         w.shortest.Find(w.pather, p.From, p.To);
       }},
      {"JPSPath",
       [](workload& w, size_t i) {
         const bench::Pair& p = w.pairs[i % w.pairs.size()];
         // Even indices search with diagonals and odd ones without, so both forms are counted
         // under one name.
         w.pr.JPSPath(
             w.path, p.From, p.To, [&w](Point q) { return w.floor(q); }, i % 2 == 0);
       }},
      {"DijkstraMap",
       [](workload& w, size_t i) {
         w.pr.DijkstraMap(w.pather, std::span(w.multiSources).subspan(i % 20 * 5, 5), i % 3 * 20);
       }},
      {"DistanceMap",
       [](workload& w, size_t i) {
         w.dm.Compute(w.pather, std::span(w.multiSources).subspan(i % 20 * 5, 5), i % 3 * 20);
       }},
      {"DistanceMapOnFloor",
       [](workload& w, size_t i) {
         w.dm.ComputeOnFloor([&w](Point q) { return w.floor(q); }, i % 2 == 0,
                             std::span(w.multiSources).subspan(i % 20 * 5, 5), i % 3 * 20);
       }},
      {"BreadthFirstMap",
       [](workload& w, size_t i) {
         w.pr.BreadthFirstMap(w.pather, std::span(w.multiSources).subspan(i % 20 * 5, 5), i % 30);
       }},
      {"CCMapAll", [](workload& w, size_t) { w.pr.CCMapAll(w.pather); }},
      {"CCMap",
       [](workload& w, size_t i) {
         w.pr.CCMap(w.pather, w.singleSources[i % w.singleSources.size()]);
       }},
  };
  for (auto _ : st) {
    for (const op& o : ops) {
      size_t counted = 0;
      size_t calls = 0;
      for (auto& w : workloads) {
        // Warm with the longest path first, so that the caller's JPS buffer has its size.
        for (size_t i = 0; i < w->pairs.size(); ++i) o.call(*w, i);
        // Read after the warming loop, so only the calls that follow count. Their indices start at
        // 0 again and, given at least 200 pairs, repeat calls already made while warming.
        const size_t before = allocations.load();
        for (size_t i = 0; i < 200; ++i) o.call(*w, i);
        counted += allocations.load() - before;
        calls += 200;
      }
      // One average over all maps: 3 allocations in 600 calls show as 0.005, so any value above 0
      // means that some warm call still allocated.
      st.counters[o.name] = static_cast<double>(counted) / static_cast<double>(calls);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  // Sets five repetitions and a shorter minimum time as defaults. An unknown flag ends the program
  // here, before the costly maps and checks.
  if (!bench::InitializeInterleaved(argc, argv, 5, {"--benchmark_min_time=0.1"})) return 1;
  for (bench::Map& m : bench::LevelMaps()) {
    workloads.push_back(std::make_unique<workload>(std::move(m), 1000, 100, 20));
  }
  workloads.push_back(std::make_unique<workload>(bench::LargeCave(), 200, 20, 5));
  for (auto& w : workloads) {
    // Both steps come before the registrations below. recordQueueOps appends to the lists that the
    // queue and pather benchmarks replay, so it must run exactly once per workload.
    check(*w);
    recordQueueOps(*w);
    std::fprintf(stderr, "%s: %zu pairs, %zu sources, checked\n", w->m.Name.c_str(),
                 w->pairs.size(), w->singleSources.size());
  }
  for (auto& w : workloads) {
    const std::string& n = w->m.Name;
    workload* p = w.get();
    // The names matter to RatioReporter, which replaces "/ours/" with "/tcod/" and cuts the kind
    // at its first dot. Thus "astar.minimal/ours/" is divided by "astar/tcod/" of the same map,
    // and a kind without such a peer, like ccmap, gets no ratio.
    registerTimed("astar/ours/" + n, p, astarAll);
    registerTimed("astar/tcod/" + n, p, tcodAstarAll);
    registerTimed("astar.minimal/ours/" + n, p, minimalAstarAll);
    registerTimed("astar.shortest/ours/" + n, p, shortestAll);
    registerTimed("jps4/ours/" + n, p, [](workload& x) { return jpsAll(x, false); });
    registerTimed("jps8/ours/" + n, p, [](workload& x) { return jpsAll(x, true); });
    registerTimed("dijkstra/ours/" + n, p, dijkstraAll);
    registerTimed("dijkstra/tcod/" + n, p, tcodDijkstraAll);
    registerTimed("dijkstra.minimal/ours/" + n, p, minimalDijkstraAll);
    registerTimed("dijkstra.distancemap/ours/" + n, p, distanceMapAll);
    registerTimed("dijkstra.distancemap_pather/ours/" + n, p, distanceMapPatherAll);
    registerTimed("dijkstra.queue/ours/" + n, p, dijkstraQueueAll);
    registerTimed("dijkstra.pather/ours/" + n, p, dijkstraPatherAll);
    registerTimed("dijkstra_limited/ours/" + n, p, limitedDijkstraAll);
    registerTimed("breadthfirst/ours/" + n, p, breadthFirstAll);
    registerTimed("breadthfirst_limited/ours/" + n, p, limitedBreadthFirstAll);
    registerTimed("ccmapall/ours/" + n, p, ccAll);
    registerTimed("ccmap/ours/" + n, p, ccOneAll);
  }
  // One iteration and one repetition are enough, as the function counts allocations in its own
  // loops and its time is of no interest. The setting here overrides the five repetitions asked
  // for above.
  benchmark::RegisterBenchmark("allocations_once_warm", allocationsOnceWarm)
      ->Iterations(1)
      ->Repetitions(1);
  std::vector<std::string> notes = bench::BuildNotes(TCOD_STRVERSION);
  notes.push_back(
      "astar: ours estimates the distance left with the Manhattan distance, libtcod with the "
      "Euclidean");
  // Takes over the notes and prints them with the ratios once all benchmarks have run, since it
  // needs the median of both sides.
  bench::RatioReporter reporter(std::move(notes));
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
