// Maps for the grid benchmarks: the shapes of an 80 x 21 level (open room, rooms and corridors,
// cellular cave, scattered obstacles, maze, a map split in two) and a 256 x 256 cave for scaling,
// all built from fixed seeds so that every run measures the same work.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tessera/grid.h"
#include "tessera/rand.h"

namespace bench {

using tessera::Point;

struct Map {
  std::string Name;
  int W = 0;
  int H = 0;
  std::vector<uint8_t> Floor;  // row-major, 1 where a creature can stand (and see through)

  // Negative coordinates wrap past the sides as unsigned numbers.
  bool In(Point p) const {
    return (static_cast<uint32_t>(p.X) < static_cast<uint32_t>(W)) &
           (static_cast<uint32_t>(p.Y) < static_cast<uint32_t>(H));
  }
  bool Passable(Point p) const { return In(p) && Floor[index(p)] != 0; }
  void Set(Point p, bool floor) { Floor[index(p)] = floor ? 1 : 0; }
  size_t index(Point p) const { return static_cast<size_t>(p.Y) * W + p.X; }

  // The 4-connected component of every cell, -1 on walls.
  std::vector<int> Components() const {
    std::vector<int> label(Floor.size(), -1);
    std::vector<Point> stack;
    int next = 0;
    for (int y = 0; y < H; ++y) {
      for (int x = 0; x < W; ++x) {
        if (!Passable({x, y}) || label[index({x, y})] >= 0) continue;
        label[index({x, y})] = next;
        stack.push_back({x, y});
        while (!stack.empty()) {
          const Point p = stack.back();
          stack.pop_back();
          for (const Point d : {Point{-1, 0}, Point{0, -1}, Point{1, 0}, Point{0, 1}}) {
            const Point q = p.Add(d);
            if (Passable(q) && label[index(q)] < 0) {
              label[index(q)] = next;
              stack.push_back(q);
            }
          }
        }
        ++next;
      }
    }
    return label;
  }
};

inline Map blankMap(std::string name, int w, int h, bool floor) {
  return {std::move(name), w, h, std::vector<uint8_t>(static_cast<size_t>(w) * h, floor ? 1 : 0)};
}

// A floor with a wall all around.
inline Map OpenRoom(int w, int h) {
  Map m = blankMap("open", w, h, false);
  for (int y = 1; y < h - 1; ++y) {
    for (int x = 1; x < w - 1; ++x) m.Set({x, y}, true);
  }
  return m;
}

// Non-overlapping rectangular rooms joined in placement order by L-shaped corridors.
inline Map RoomsAndCorridors(int w, int h, uint64_t seed) {
  tessera::Rand rng(seed);
  Map m = blankMap("rooms", w, h, false);
  struct room {
    int x0, y0, x1, y1;
  };
  std::vector<room> rooms;
  for (int tries = 0; tries < 400 && rooms.size() < 10; ++tries) {
    const int rw = 4 + rng.IntN(9);
    const int rh = 3 + rng.IntN(4);
    const room r{1 + rng.IntN(w - rw - 1), 1 + rng.IntN(h - rh - 1), 0, 0};
    const room c{r.x0, r.y0, r.x0 + rw, r.y0 + rh};
    const bool overlaps = std::any_of(rooms.begin(), rooms.end(), [&](const room& o) {
      return c.x0 <= o.x1 && o.x0 <= c.x1 && c.y0 <= o.y1 && o.y0 <= c.y1;
    });
    if (!overlaps) rooms.push_back(c);
  }
  for (const room& r : rooms) {
    for (int y = r.y0; y < r.y1; ++y) {
      for (int x = r.x0; x < r.x1; ++x) m.Set({x, y}, true);
    }
  }
  for (size_t i = 1; i < rooms.size(); ++i) {
    const Point a{(rooms[i - 1].x0 + rooms[i - 1].x1) / 2, (rooms[i - 1].y0 + rooms[i - 1].y1) / 2};
    const Point b{(rooms[i].x0 + rooms[i].x1) / 2, (rooms[i].y0 + rooms[i].y1) / 2};
    const bool horizontalFirst = rng.IntN(2) == 0;
    const Point corner = horizontalFirst ? Point{b.X, a.Y} : Point{a.X, b.Y};
    for (const auto& [p, q] : {std::pair{a, corner}, std::pair{corner, b}}) {
      for (int x = std::min(p.X, q.X); x <= std::max(p.X, q.X); ++x) m.Set({x, p.Y}, true);
      for (int y = std::min(p.Y, q.Y); y <= std::max(p.Y, q.Y); ++y) m.Set({p.X, y}, true);
    }
  }
  return m;
}

// A cellular-automaton cave: 45 % random walls smoothed four times by the majority of each
// 3 x 3 block, with a wall all around.
inline Map Cave(int w, int h, uint64_t seed) {
  tessera::Rand rng(seed);
  Map m = blankMap(w > 80 ? "cave256" : "cave", w, h, false);
  for (int y = 1; y < h - 1; ++y) {
    for (int x = 1; x < w - 1; ++x) m.Set({x, y}, rng.IntN(100) >= 45);
  }
  for (int round = 0; round < 4; ++round) {
    Map next = m;
    for (int y = 1; y < h - 1; ++y) {
      for (int x = 1; x < w - 1; ++x) {
        int walls = 0;
        for (int dy = -1; dy <= 1; ++dy) {
          for (int dx = -1; dx <= 1; ++dx) walls += m.Passable({x + dx, y + dy}) ? 0 : 1;
        }
        next.Set({x, y}, walls < 5);
      }
    }
    m = std::move(next);
  }
  return m;
}

// An open room with wallPercent of its inner cells turned into single obstacles.
inline Map Scattered(int w, int h, int wallPercent, uint64_t seed) {
  tessera::Rand rng(seed);
  Map m = OpenRoom(w, h);
  m.Name = "scattered";
  for (int y = 1; y < h - 1; ++y) {
    for (int x = 1; x < w - 1; ++x) {
      if (rng.IntN(100) < wallPercent) m.Set({x, y}, false);
    }
  }
  return m;
}

// A perfect maze carved by a depth-first backtracker over the cells of odd coordinates.
inline Map Maze(int w, int h, uint64_t seed) {
  tessera::Rand rng(seed);
  Map m = blankMap("maze", w, h, false);
  std::vector<Point> stack{{1, 1}};
  m.Set({1, 1}, true);
  while (!stack.empty()) {
    const Point p = stack.back();
    Point options[4];
    int n = 0;
    for (const Point d : {Point{-2, 0}, Point{0, -2}, Point{2, 0}, Point{0, 2}}) {
      const Point q = p.Add(d);
      if (q.X > 0 && q.X < w - 1 && q.Y > 0 && q.Y < h - 1 && !m.Passable(q)) options[n++] = q;
    }
    if (n == 0) {
      stack.pop_back();
      continue;
    }
    const Point q = options[rng.IntN(n)];
    m.Set({(p.X + q.X) / 2, (p.Y + q.Y) / 2}, true);
    m.Set(q, true);
    stack.push_back(q);
  }
  return m;
}

// An open room cut in two by a wall from top to bottom: no path crosses it.
inline Map Split(int w, int h) {
  Map m = OpenRoom(w, h);
  m.Name = "split";
  for (int y = 0; y < h; ++y) m.Set({w / 2, y}, false);
  return m;
}

// The six level shapes at the game's level size.
inline std::vector<Map> LevelMaps() {
  return {OpenRoom(80, 21), RoomsAndCorridors(80, 21, 3),
          Cave(80, 21, 5),  Scattered(80, 21, 25, 7),
          Maze(80, 21, 11), Split(80, 21)};
}

inline Map LargeCave() { return Cave(256, 256, 13); }

struct Pair {
  Point From;
  Point To;
};

// Up to n distinct-ended pairs of floor cells, within one component when reachable, else in
// different ones; fewer when the map has no such pairs.
inline std::vector<Pair> Pairs(const Map& m, int n, bool reachable, uint64_t seed) {
  tessera::Rand rng(seed);
  const std::vector<int> label = m.Components();
  std::vector<Point> floor;
  for (int y = 0; y < m.H; ++y) {
    for (int x = 0; x < m.W; ++x) {
      if (m.Passable({x, y})) floor.push_back({x, y});
    }
  }
  std::vector<Pair> pairs;
  if (floor.size() < 2) return pairs;
  const int size = static_cast<int>(floor.size());
  for (int tries = 0; tries < 100 * n && static_cast<int>(pairs.size()) < n; ++tries) {
    const Point a = floor[static_cast<size_t>(rng.IntN(size))];
    const Point b = floor[static_cast<size_t>(rng.IntN(size))];
    if (a == b || (label[m.index(a)] == label[m.index(b)]) != reachable) continue;
    pairs.push_back({a, b});
  }
  return pairs;
}

}  // namespace bench
