// Equipping cloaks and amulets, and drinking potions.
#include <string>

#include "sundrelin/magic/stones.h"
#include "sundrelin/rules/achievements.h"
#include "sundrelin/rules/game.h"
#include "sundrelin/rules/log.h"

namespace sundrelin {

using tessera::Error;
using tessera::Point;

// The floor entry and the inventory slot swap contents: Body for a cloak, Neck for an amulet. An
// error returns before anything changes.
Error EquipItem(game& g) {
  const Point p = g.Player.P;
  const auto it = g.Objects.Items.find(p);
  // Only cloaks and amulets lie on the floor; anything else there is not wearable.
  if (it == g.Objects.Items.end() || !(IsCloak(it->second) || IsAmulet(it->second))) {
    return Error("Nothing to equip here.");
  }
  // Copied by value because `it->second` is overwritten or erased below, while the messages still
  // need the item's name.
  const item worn = it->second;
  const bool cloak = IsCloak(worn);
  item& slot = cloak ? g.Player.Inventory.Body : g.Player.Inventory.Neck;
  const item old = slot;
  slot = worn;
  Printf(g, "You equip the %s.", String(worn));
  if (old != NoItem) {
    // The cell stays an item cell because something still lies there; when the slot was empty, the
    // entry and the terrain are cleared together so that they agree.
    it->second = old;
    Printf(g, "You leave the %s.", String(old));
  } else {
    g.Objects.Items.erase(it);
    g.Dungeon.SetCell(p, GroundCell);
  }
  StoryPrintf(g, "Equipped %s", String(worn));
  Get(g, cloak ? DressedGawalt : ProtectiveCharm);
  return {};
}

std::string PotionLeftForLater(const game& g, Point p) {
  const auto it = g.Objects.Potions.find(p);
  if (it == g.Objects.Potions.end()) return "";
  const player& pl = g.Player;
  if (it->second == HealthPotion && pl.HP >= pl.HPMax()) {
    return "Your health is full: you leave the health potion for later.";
  }
  if (it->second == MagicPotion && pl.MP >= pl.MPMax()) {
    return "Your magic is full: you leave the magic potion for later.";
  }
  return "";
}

void DrinkPotion(game& g, Point p) {
  const auto it = g.Objects.Potions.find(p);
  if (it == g.Objects.Potions.end()) {
    g.Dungeon.SetCell(p, GroundCell);
    Print(g, "Unexpected potion.");
    return;
  }
  player& pl = g.Player;
  const potion pt = it->second;
  // The strict comparison and the single point gained keep the gauge from passing its maximum: 4
  // of 5 becomes 5, and 5 of 5 falls through.
  if (pt == HealthPotion && pl.HP < pl.HPMax()) {
    ++pl.HP;
    StoryPrintf(g, "Drank %s (HP: %d).", String(pt), pl.HP);
  } else if (pt == MagicPotion && pl.MP < pl.MPMax()) {
    ++pl.MP;
    StoryPrintf(g, "Drank %s (MP: %d).", String(pt), pl.MP);
  } else {
    // The entry must still exist here, since the text is looked up from it; returning now leaves
    // potion and cell in place.
    Print(g, PotionLeftForLater(g, p));
    return;
  }
  Printf(g, "You drink %s.", ShortDesc(pt));
  UI(g).PlayerGoodEffectAnimation();
  g.Dungeon.SetCell(p, GroundCell);
  g.Objects.Potions.erase(it);
}

}  // namespace sundrelin
