#include "sundrelin/magic/stones.h"

namespace sundrelin {

tessera::Error ActivateStone(game&) { return tessera::Error("Stones cannot be activated yet."); }

tessera::Error EquipItem(game&) { return tessera::Error("Items cannot be equipped yet."); }

void DrinkPotion(game&, tessera::Point) {}

}  // namespace sundrelin
