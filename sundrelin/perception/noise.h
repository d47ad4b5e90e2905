// Noise: what the monsters hear of a noise made somewhere on the level, and what the player
// hears of the monsters moving out of sight.
#pragma once

#include <cstdint>

#include "tessera/grid.h"

namespace sundrelin {

struct game;

// A noise of the given level at p: it spreads level steps around walls, and the monsters that
// are not hunting and hear it notice the player or set off toward p.
void MakeNoise(game& g, int32_t level, tessera::Point p);

// The player hears the hunting and wandering monsters out of sight within 12 steps.
void ComputeNoise(game& g);

}  // namespace sundrelin
