// What examination tells about a monster kind beyond its traits: how dangerous it is, how it
// attacks and what its attacks do, and how it notices the player.
#pragma once

#include <string>

#include "sundrelin/monsters/monster.h"

namespace sundrelin {

// Lines in the information box's markup ("@h" headings): danger, attack and perception.
std::string MonsterAbilities(monsterKind k);

}  // namespace sundrelin
