// Awarding achievements: each is entered once, with the turn, and announced.
#pragma once

#include "sundrelin/rules/stats.h"

namespace sundrelin {

struct game;

// Awards a once: a second award changes nothing and says nothing.
void Get(game& g, achievement a);

}  // namespace sundrelin
