/*
 * Enters an achievement under its name with the current turn, and announces it only if that entry
 * is new.
 */
#include "sundrelin/rules/achievements.h"

#include <string>

#include "sundrelin/rules/game.h"
#include "sundrelin/rules/log.h"

namespace sundrelin {

void Get(game& g, achievement a) {
  const auto [it, added] = g.Stats.Achievements.try_emplace(std::string(a), g.Turn);
  if (!added) return;
  PrintfStyled(g, "Achievement: %s.", logSpecial, a);
  StoryPrintf(g, "Achievement: %s", a);
}

}  // namespace sundrelin
