// Which monsters in view stop or refuse the player's automatic movement (exploration, runs and
// travel): every one, unless the player chose to go on among harmless monsters out of reach.
#pragma once

#include "tessera/grid.h"

namespace sundrelin {

struct game;
struct monster;

// Whether m, standing at p in the player's view, holds up automatic movement. With the choice
// made, a peaceful kind or a monster that cannot move does not, unless it stands next to the
// player or is one that cannot move but strikes from afar and sees the player.
bool HoldsUpAuto(const game& g, const monster& m, tessera::Point p);
// The same where m stands.
bool HoldsUpAuto(const game& g, const monster& m);

// The first living monster in the player's view that holds up automatic movement; null when none.
const monster* MonsterHoldingUpAuto(const game& g);

}  // namespace sundrelin
