// Using the player's magaras: evoking a slot and swapping a slot with the magara on the floor.
#pragma once

#include <cstdint>

#include "tessera/error.h"

namespace sundrelin {

struct game;

// Evokes slot i: the checks, the kind's effect, then the charge and magic spent. An error costs
// nothing and no turn.
tessera::Error UseMagara(game& g, int32_t i);

// Swaps slot i with the magara lying under the player.
void EquipMagara(game& g, int32_t i);

}  // namespace sundrelin
