/*
 * Records an achievement's turn with try_emplace, whose failed insertion on a repeat keeps the
 * first turn and skips both messages.
 */
#include "sundrelin/persist/achievements.h"

#include <string>

#include "sundrelin/interface/log.h"
#include "sundrelin/rules/game.h"

namespace sundrelin {

void Get(game& g, achievement a) {
  const auto [it, added] = g.Stats.Achievements.try_emplace(std::string(a), g.Turn);
  if (!added) return;
  PrintfStyled(g, "Achievement: %s.", logSpecial, a);
  StoryPrintf(g, "Achievement: %s", a);
}

}  // namespace sundrelin
