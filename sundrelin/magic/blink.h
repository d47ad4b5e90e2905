// The player's short teleport within sight, also triggered by the blinking frog's hit.
#pragma once

#include "tessera/grid.h"

namespace sundrelin {

struct game;

// A far-looking cell of the player's sight that a creature could stand on: the best of five
// draws by distance from the player, ground a creature can walk on when passableOnly;
// (-1, -1) when there is none. The player's own cell is a candidate.
tessera::Point BlinkPos(game& g, bool passableOnly);

// The player blinks to BlinkPos; false when lignified or when there was no cell.
bool Blink(game& g);

}  // namespace sundrelin
