// Map-generation primitives working in place on an integer grid: a random-walk cave digger, a
// cellular-automaton cave with wall counts at distances 1 and 2 (after Jim Babcock's cellular
// automata method for cave-like levels, RogueBasin), a pruner keeping one connected component,
// and Vault, a hand-drawn room template to validate, mirror and turn before stamping it.
#pragma once

#include <algorithm>
#include <concepts>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "tessera/error.h"
#include "tessera/grid.h"
#include "tessera/paths/pathrange.h"
#include "tessera/rand.h"
#include "tessera/rl/grid.h"
#include "tessera/utf8.h"

namespace tessera::rl {

// Where a digging walker goes next from p; it may leave the grid.
class RandomWalker {
 public:
  virtual ~RandomWalker() = default;
  virtual Point Neighbor(Point p) = 0;
};

// One rule of the cellular automaton. A cell becomes wall when it has at least WCutoff1 walls
// within distance 1 or at most WCutoff2 walls within distance 2; a WCutoff2 above 24 switches
// the second test off and a WCutoff1 of 0 or less the first.
struct CellularAutomataRule {
  int WCutoff1 = 0;
  int WCutoff2 = 0;
  bool WallsOutOfRange = false;  // positions outside the grid count as walls
  int Reps = 0;                  // applications in a row
};

// Generators over one grid view; every draw advances the caller's generator.
struct MapGen {
  tessera::Rand* Rand = nullptr;
  rl::Grid Grid;

  // Digs with the walker until the share fillp (clamped to 0.01..0.9) of the grid holds c, in
  // walks of about equal length; returns how many cells it changed to c. A walker of a final
  // class has its steps inlined.
  template <std::derived_from<RandomWalker> W>
  int RandomWalkCave(W& walker, Cell c, double fillp, int walks);
  // Fills the grid at random (winit, clamped to 0.1..0.9, is the share of walls), then applies
  // the rules in order; returns the number of ground cells at the end.
  int CellularAutomataCave(Cell wall, Cell ground, double winit,
                           std::span<const CellularAutomataRule> rules);
  // Keeps the component of p in the last component labelling of pr, made by the caller over
  // the grid's area, and walls every other cell; returns the component's size (0 and an
  // all-wall grid when p has no label).
  int KeepCC(const paths::PathRange& pr, Point p, Cell wall);
};

// Defined here so that users of the other generators and of Vault need not link path finding.
inline int MapGen::KeepCC(const paths::PathRange& pr, Point p, Cell wall) {
  const int id = pr.CCMapAt(p);
  if (id == -1) {
    Grid.Fill(wall);
    return 0;
  }
  int count = 0;
  Grid.Map([&](Point q, Cell c) {
    if (pr.CCMapAt(q) != id) return wall;
    ++count;
    return c;
  });
  return count;
}

template <std::derived_from<RandomWalker> W>
int MapGen::RandomWalkCave(W& walker, Cell c, double fillp, int walks) {
  fillp = std::max(std::min(fillp, 0.9), 0.01);
  const Point size = Grid.Size();
  int count = Grid.Count(c);
  const int start = count;
  const int fill = static_cast<int>(static_cast<double>(size.X * size.Y) * fillp);
  int maxWalk = fill - count;
  if (walks > 0) maxWalk /= walks;
  // A walk out of the grid is pulled back after this many steps outside at most.
  constexpr int maxOuts = 150;
  while (count < fill) {
    Point pos;
    pos.X = Rand->IntN(size.X);
    pos.Y = Rand->IntN(size.Y);
    if (Grid.AtU(pos) == c) continue;
    Grid.Set(pos, c);
    ++count;
    Point last = pos;  // the last position inside the grid
    int steps = 1;
    int outs = 0;
    while (count < fill && steps <= maxWalk) {
      const Point next = walker.Neighbor(pos);
      const bool nextIn = Grid.Contains(next);
      // A walker outside may come back only through a cell already dug.
      if (!Grid.Contains(pos) && nextIn && Grid.AtU(next) != c) {
        pos = last;
        continue;
      }
      if (nextIn) {
        if (Grid.AtU(next) != c) {
          Grid.Set(next, c);
          ++count;
          ++steps;
        }
        last = next;
      } else {
        ++outs;
      }
      if (outs > maxWalk || outs > maxOuts) {
        outs = 0;
        pos = last;
      } else {
        pos = next;
      }
    }
  }
  return count - start;
}

// A rectangular text template: lines of equal length separated by newlines.
class Vault {
 public:
  // The characters a template may contain; empty allows any.
  void SetRunes(std::string_view s) { runes = s; }
  const std::string& Runes() const { return runes; }

  // Checks and stores s without its surrounding white space; on error the vault is unchanged.
  Error Parse(std::string_view s);
  const std::string& Content() const { return content; }
  Point Size() const { return size; }

  // Calls fn(p, r) for every character r but newlines, p being its (column, line), line by
  // line, left to right.
  template <class Fn>
  void Iter(Fn&& fn) const {
    Point p;
    std::string_view rest = content;
    while (!rest.empty()) {
      const DecodedRune d = DecodeUTF8(rest);
      rest.remove_prefix(d.Size);
      if (d.Rune == '\n') {
        p = {0, p.Y + 1};
        continue;
      }
      fn(p, d.Rune);
      ++p.X;
    }
  }

  // Mirrors left to right.
  void Reflect();
  // Turns by n quarter turns counter-clockwise; n is taken modulo 4.
  void Rotate(int n);

 private:
  void quarterTurn();
  void halfTurn();

  std::string content;
  std::string runes;
  Point size;
};

}  // namespace tessera::rl
