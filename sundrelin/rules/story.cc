/*
 * Tells from the terrain of one cell on the winning level whether the rescue is still to be made,
 * and books the reward into the player's inventory, magara slots and achievements.
 */
#include "sundrelin/rules/story.h"

#include "sundrelin/rules/achievements.h"
#include "sundrelin/rules/game.h"
#include "sundrelin/rules/log.h"

namespace sundrelin {

bool RuduradImprisoned(const game& g) {
  return g.Depth == WinDepth && terrain(g.Dungeon.Cell(g.Places.Rudurad)) == StoryCell;
}

void RescueRudurad(game& g, tessera::Rand& rd) {
  player& p = g.Player;
  p.Inventory.Misc = NoItem;
  PrintStyled(g, "You equip the new magara in the artifact's old place.", logSpecial);
  const magaraKind kind = rd.IntN(2) == 1 ? DelayedOricExplosionMagara : DispersalMagara;
  p.Magaras.push_back(magara{kind, RescueMagaraCharges});
  Get(g, RescuedRudurad);
}

}  // namespace sundrelin
