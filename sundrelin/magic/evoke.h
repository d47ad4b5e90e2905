// Using the player's magaras: evoking a slot and swapping a slot with the magara on the floor,
// and the helpers that evocations share with stones and monsters.
#pragma once

#include <cstdint>
#include <vector>

#include "tessera/error.h"

namespace sundrelin {

struct game;
struct monster;

// Evokes slot i: the checks, the kind's effect, then the charge and magic spent. An error costs
// nothing and no turn.
tessera::Error UseMagara(game& g, int32_t i);

// Swaps slot i with the magara lying under the player.
void EquipMagara(game& g, int32_t i);

// The living monsters that the player sees, in random order (process-wide generator).
std::vector<monster*> MonstersInLOS(game& g);
// The same, restricted to the player's row and column.
std::vector<monster*> MonstersInCardinalLOS(game& g);

// The player and m trade places; a player who lands on a chasm falls at the start of the coming
// events.
void SwapWithMonster(game& g, monster& m);

}  // namespace sundrelin
