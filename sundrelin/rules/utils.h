// Small helpers shared by the player's actions and by perception: directions between positions,
// the view cone of a creature, the living monster on a cell and what a position's object says
// about the cell there.
#pragma once

#include <string>
#include <string_view>

#include "sundrelin/dungeon/cells.h"
#include "sundrelin/rules/pos.h"
#include "sundrelin/rules/status.h"
#include "tessera/grid.h"

namespace sundrelin {

struct game;
struct monster;

// The unit step from `from` towards `to`: diagonal when the differences are equal in size, else
// along the axis of the larger one; (0, 0) for equal positions.
tessera::Point dirnorm(tessera::Point from, tessera::Point to);

// Whether a creature at `from` facing dir sees towards `to`: a 135° cone, plus everything within
// Manhattan distance 1.
bool inViewCone(tessera::Point dir, tessera::Point from, tessera::Point to);

// The neighbour of p that a draw in 0..5 picks: east for 0 and 1, west for 2 and 3, south for 4,
// north for 5. Walks across the level go sideways twice as often, the level being much wider
// than high.
tessera::Point stepOfDraw(tessera::Point p, int draw);

// "E", "NE", "N", … for the eight unit directions; empty for anything else.
std::string_view dirString(tessera::Point d);

// The living monster standing at p, or none.
monster* livingMonsterAt(game& g, tessera::Point p);
const monster* livingMonsterAt(const game& g, tessera::Point p);

// The object-dependent part of the names and looks of the cell at p: the current depth and the
// object of the family that the cell's kind names.
cellSite SiteAt(const game& g, tessera::Point p);

// The cell at p with its article, as the log names it ("a barrel", "stairs downwards").
std::string CellShortDesc(const game& g, tessera::Point p);

// Whether the player's status s is running.
bool playerHas(const game& g, status s);

}  // namespace sundrelin
