// Fixtures of the paths tests: maps drawn as ASCII pictures or at random, a uniform-cost pather
// over them, and a check that a path walks the map.
#pragma once

#include <span>
#include <string>
#include <utility>
#include <vector>

#include "tessera/grid.h"
#include "tessera/paths/astar.h"
#include "tessera/paths/distance.h"
#include "tessera/paths/neighbors.h"
#include "tessera/rand.h"

namespace tessera::paths {

// '#' is a wall; any other character is floor. The picture's top-left cell sits at origin.
class asciiMap {
 public:
  explicit asciiMap(std::vector<std::string> picture, Point origin = {})
      : rows(std::move(picture)),
        rg{origin, origin.Shift(rows.empty() ? 0 : static_cast<int>(rows[0].size()),
                                static_cast<int>(rows.size()))} {}

  Range Rg() const { return rg; }
  char At(Point p) const { return p.In(rg) ? rows[p.Y - rg.Min.Y][p.X - rg.Min.X] : '#'; }
  bool Passable(Point p) const { return At(p) != '#'; }
  void Set(Point p, char c) { rows[p.Y - rg.Min.Y][p.X - rg.Min.X] = c; }

  // The first cell holding c, row by row.
  Point Find(char c) const {
    for (int y = rg.Min.Y; y < rg.Max.Y; ++y) {
      for (int x = rg.Min.X; x < rg.Max.X; ++x) {
        if (At({x, y}) == c) return {x, y};
      }
    }
    return {-1, -1};
  }

  // A random floor cell, or (-1, -1) on a map without floor.
  Point RandomFloor(Rand& rng) const {
    for (int tries = 0; tries < 1000; ++tries) {
      const Point p{rg.Min.X + rng.IntN(rg.Size().X), rg.Min.Y + rng.IntN(rg.Size().Y)};
      if (Passable(p)) return p;
    }
    return {-1, -1};
  }

 private:
  std::vector<std::string> rows;
  Range rg;
};

// Scattered walls and random wall segments, so that maps have both noise and corridors.
inline asciiMap randomMap(Rand& rng, int w, int h, int wallPercent, Point origin = {}) {
  std::vector<std::string> rows(static_cast<size_t>(h), std::string(static_cast<size_t>(w), '.'));
  for (auto& row : rows) {
    for (char& c : row) {
      if (rng.IntN(100) < wallPercent) c = '#';
    }
  }
  const int segments = rng.IntN(4);
  for (int i = 0; i < segments; ++i) {
    const bool vertical = rng.IntN(2) == 0;
    const int x = rng.IntN(w);
    const int y = rng.IntN(h);
    const int len = 1 + rng.IntN(vertical ? h : w);
    for (int k = 0; k < len; ++k) {
      const int cx = vertical ? x : x + k;
      const int cy = vertical ? y + k : y;
      if (cx < w && cy < h && rng.IntN(8) != 0)
        rows[static_cast<size_t>(cy)][static_cast<size_t>(cx)] = '#';
    }
  }
  return asciiMap(std::move(rows), origin);
}

// Unit steps between floor cells, four or eight directions; estimates by the matching distance.
class gridPather : public Astar {
 public:
  explicit gridPather(const asciiMap& m, bool eight = false) : m(m), eight(eight) {}

  std::span<const Point> Neighbors(Point p) override {
    const auto floor = [this](Point q) { return m.Passable(q); };
    return eight ? nb.All(p, floor) : nb.Cardinal(p, floor);
  }
  int Cost(Point, Point) override { return 1; }
  int Estimation(Point from, Point to) override {
    return eight ? DistanceChebyshev(from, to) : DistanceManhattan(from, to);
  }

 private:
  const asciiMap& m;
  bool eight;
  paths::Neighbors nb;
};

// Whether path goes from `from` to `to` over floor cells in single steps, orthogonal ones only
// unless eight.
inline bool walksMap(std::span<const Point> path, const asciiMap& m, Point from, Point to,
                     bool eight) {
  if (path.empty() || path.front() != from || path.back() != to) return false;
  for (size_t i = 0; i < path.size(); ++i) {
    if (!m.Passable(path[i])) return false;
    if (i == 0) continue;
    const int step =
        eight ? DistanceChebyshev(path[i - 1], path[i]) : DistanceManhattan(path[i - 1], path[i]);
    if (step != 1) return false;
  }
  return true;
}

}  // namespace tessera::paths
