/*
 * Applies a monster's hit to the player and records monsters' deaths, keeping statistics, story
 * and screen effects in step.
 */
#include "sundrelin/rules/combat.h"

#include <string>

#include "sundrelin/monsters/monster.h"
#include "sundrelin/perception/los.h"
#include "sundrelin/rules/achievements.h"
#include "sundrelin/rules/game.h"
#include "sundrelin/rules/log.h"

namespace sundrelin {

void InflictDamage(game& g, const monster& m, int32_t dmg, int32_t threshold) {
  ++g.Stats.ReceivedHits;
  g.Stats.Damage += dmg;
  if (g.Depth >= 0 && g.Depth <= MaxDepth) g.Stats.DDamage[static_cast<size_t>(g.Depth)] += dmg;
  player& pl = g.Player;
  const int32_t before = pl.HP;
  pl.HPbonus -= dmg;
  // A hit of 5 on a bonus of 3 leaves -2, which is taken from HP before the bonus returns to 0.
  if (pl.HPbonus < 0) {
    pl.HP += pl.HPbonus;
    pl.HPbonus = 0;
  }
  UI(g).WoundedAnimation();
  const std::string name(String(m.Kind));
  // Only the hit that crosses the threshold warns; later ones start at or below it and take the
  // other branches.
  if (before > threshold && pl.HP <= threshold) {
    StoryPrintf(g, "Critical hit by %s (HP: %d)", name, pl.HP);
    UI(g).WoundedAnimation();
    UI(g).CriticalHPWarning();
  } else if (pl.HP < 1) {
    StoryPrintf(g, "Killed by %s", name);
  } else {
    StoryPrintf(g, "Hit by %s (HP: %d)", name, pl.HP);
  }
  // Magic grows by one per hit, up to 6, and only for a survivor.
  if (pl.Inventory.Body == CloakConversion && pl.HP > 0 && pl.MP < 6) ++pl.MP;
}

void HandleKill(game& g, monster& m) {
  ++g.Stats.Killed;
  ++g.Stats.KilledMons[m.Kind];
  if (Sees(g.Player, m.P)) Get(g, Assassin);
  if (terrain(g.Dungeon.Cell(m.P)) == DoorCell) ComputeLOS(g);
  StoryPrint(g, "Death of " + Indefinite(m.Kind, false));
}

}  // namespace sundrelin
