// The objects used where they lie: magical stones, equipment items and potions.
#pragma once

#include "tessera/error.h"
#include "tessera/grid.h"

namespace sundrelin {

struct game;

// Activates the stone under the player; an error leaves the stone as it was and costs no turn.
tessera::Error ActivateStone(game& g);

// Puts on the cloak or amulet under the player, leaving the one worn before in its place.
tessera::Error EquipItem(game& g);

// The player moved onto the potion at p.
void DrinkPotion(game& g, tessera::Point p);

}  // namespace sundrelin
