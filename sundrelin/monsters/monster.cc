#include "sundrelin/monsters/monster.h"

#include "sundrelin/rules/events.h"
#include "sundrelin/rules/game.h"

namespace sundrelin {

void HandleTurn(game& g, monster& m) {
  if (!m.Dead) PushEventD(g, monsterTurnEvent{m.Index}, 1);
}

bool CanPass(const game& g, const monster& m, tessera::Point p) {
  if (!valid(p)) return false;
  const cell c = g.Dungeon.Cell(p);
  if (IsPassable(c)) return true;
  switch (terrain(c)) {
    case DoorCell:
      return CanOpenDoors(m.Kind);
    case HoledWallCell:
      return Size(m.Kind) == MonsSmall;
    default:
      return (IsLevitatePassable(c) && CanFly(m.Kind)) ||
             (IsSwimPassable(c) && (CanSwim(m.Kind) || CanFly(m.Kind)));
  }
}

void ComputePath(game&, monster&) {}

bool EnterConfusion(game&, monster&) { return false; }

bool PutStatus(game&, monster&, monsterStatus, int32_t) { return false; }

void HearNoise(game&, monster&, tessera::Point) {}

void MakeMonstersAware(game&) {}

void ComputeMonsterLOS(game&) {}

}  // namespace sundrelin
