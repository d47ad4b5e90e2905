// What happens to the player when a monster hits it: temporary hit points go first, every hit
// enters the story, the last hit point before death raises the critical warning, and the cloak
// of conversion turns wounds into magic.
#pragma once

#include <cstdint>

namespace sundrelin {

struct game;
struct monster;

// A hit of dmg points by m. threshold is the hit point count at or below which one more such hit
// would kill: crossing it raises the critical warning.
void InflictDamage(game& g, const monster& m, int32_t dmg, int32_t threshold);

}  // namespace sundrelin
