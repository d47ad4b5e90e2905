// The objects used where they lie: magical stones, equipment items and potions.
#pragma once

#include <cstdint>
#include <string>

#include "tessera/error.h"
#include "tessera/grid.h"

namespace sundrelin {

struct game;

// The reach of the mapping and sensing stones, in cardinal steps.
inline constexpr int32_t StoneAwarenessRange = 32;

// Activates the stone under the player; an error leaves the stone as it was and costs no turn.
tessera::Error ActivateStone(game& g);
// The stone at p has been used: it turns inert.
void UseStone(game& g, tessera::Point p);

// The stones' effects; an error means that nothing happened.
tessera::Error TeleportToBarrel(game& g);
void ActivateQueenStone(game& g);
tessera::Error ActivateNightStone(game& g);
tessera::Error ActivateTreeStone(game& g);
tessera::Error ActivateTeleportStone(game& g);
// Explores the map within distance cardinal steps, up to the first wall of each way.
void MagicMapping(game& g, int32_t distance);
// The player learns where the unseen monsters within StoneAwarenessRange are.
void Sensing(game& g);
// Opens the sealed stairs, or the artifact's seal on the artifact's level.
void BarrierStone(game& g);

// Puts on the cloak or amulet under the player, leaving the one worn before in its place.
tessera::Error EquipItem(game& g);

// The player moved onto the potion at p: drunk, or left where it lies, with a word, while the
// gauge it fills is full.
void DrinkPotion(game& g, tessera::Point p);
// What the player is told of the potion at p that a full gauge leaves untouched; empty when there
// is no such potion there.
std::string PotionLeftForLater(const game& g, tessera::Point p);

}  // namespace sundrelin
