#include "sundrelin/monsters/monster.h"

#include "sundrelin/rules/events.h"
#include "sundrelin/rules/game.h"

namespace sundrelin {

void HandleTurn(game& g, monster& m) {
  if (!m.Dead) PushEventD(g, monsterTurnEvent{m.Index}, 1);
}

void ComputePath(game&, monster&) {}

bool EnterConfusion(game&, monster&) { return false; }

bool PutStatus(game&, monster&, monsterStatus, int32_t) { return false; }

void HearNoise(game&, monster&, tessera::Point) {}

void MakeMonstersAware(game&) {}

void ComputeMonsterLOS(game&) {}

}  // namespace sundrelin
