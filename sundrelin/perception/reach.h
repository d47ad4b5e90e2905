// Which positions the monsters' searches can reach: the connected components of the level under
// each set of terrain kinds a monster may step onto, so that a search for a goal out of reach is
// answered without being made.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "tessera/geometry.h"
#include "tessera/paths/pathrange.h"

namespace sundrelin {

struct game;
struct monster;

// The components of the level under one set of passable kinds.
struct reachLabels {
  uint32_t kinds = 0;              // bit k for kind k
  std::vector<int32_t> component;  // per cell, row-major
  // Per component: how many of its cells have 1, 2, 3 and 4 passable orthogonal neighbours,
  // which is what a search that settles the whole component draws for its shuffles.
  std::vector<std::array<int32_t, 4>> degrees;
};

// The labellings of the current terrain, remade whenever the terrain differs from the one they
// were made on (a level is small enough that comparing it costs less than a search).
struct reachCache {
  std::vector<int32_t> terrain;  // row-major
  std::vector<reachLabels> byKinds;
  tessera::paths::PathRange pr;
};

// The kinds a monster's searches step onto: those it can pass, and for an earth dragon those it
// can dig through.
uint32_t MonsterStepKinds(const monster& m);

// The labelling of the present terrain under kinds.
const reachLabels& ReachLabels(game& g, uint32_t kinds);

// Whether a cardinal walk over cells of the labelled kinds leads from `from` (which may itself be
// impassable) to `to`; both on the level.
bool Reachable(const reachLabels& r, tessera::Point from, tessera::Point to);

// The draws a search from `from` that settles every cell it can reach makes for its shuffles, in
// per-cell order of their number of neighbours; ns[k - 1] cells with k neighbours each.
std::array<int32_t, 4> SearchDegrees(const reachLabels& r, tessera::Point from);

}  // namespace sundrelin
