// Neighbourhoods: the Pather interface through which callers say which positions one step
// reaches, and the Neighbors lister of the four or eight positions around a point.
#pragma once

#include <array>
#include <cstddef>
#include <span>

#include "tessera/grid.h"

namespace tessera::paths {

// Tells a search which positions can be reached in one step from p. The span is the pather's own
// buffer and needs to stay valid only until the next call.
class Pather {
 public:
  virtual ~Pather() = default;
  virtual std::span<const Point> Neighbors(Point p) = 0;
};

// The four orthogonal steps: west, north, east, south.
inline constexpr std::array<Point, 4> CardinalOffsets = {{{-1, 0}, {0, -1}, {1, 0}, {0, 1}}};

// Lists the neighbours of a position that pass a filter, into one reusable buffer: a returned
// span stays valid until the next listing.
class Neighbors {
 public:
  // The eight neighbours, row by row from the top-left one.
  template <class Keep>
  std::span<const Point> All(Point p, Keep&& keep) {
    return list(p, allOffsets, keep);
  }

  // The four orthogonal neighbours: west, north, east, south.
  template <class Keep>
  std::span<const Point> Cardinal(Point p, Keep&& keep) {
    return list(p, CardinalOffsets, keep);
  }

 private:
  static constexpr std::array<Point, 8> allOffsets = {
      {{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}}};

  template <size_t N, class Keep>
  std::span<const Point> list(Point p, const std::array<Point, N>& offsets, Keep& keep) {
    // Every neighbour is written and kept by advancing the count, without a branch: whether a
    // cell passes the filter follows the map, not a pattern a predictor could learn.
    size_t n = 0;
    for (Point d : offsets) {
      const Point q = p.Add(d);
      buf[n] = q;
      n += static_cast<size_t>(static_cast<bool>(keep(q)));
    }
    return {buf.data(), n};
  }

  std::array<Point, 8> buf{};
};

}  // namespace tessera::paths
