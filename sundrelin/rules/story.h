// Rudurad's rescue as rules: whether she is still imprisoned, and what freeing her gives.
#pragma once

#include <cstdint>

#include "tessera/rand.h"

namespace sundrelin {

struct game;

// The magaras that Rudurad hands over: 5 charges each, whatever the kind's default.
inline constexpr int32_t RescueMagaraCharges = 5;

// Whether the current level is Rudurad's prison and she is still in her cell.
bool RuduradImprisoned(const game& g);

// The reward of the rescue: a new last magara slot holding a magara of oric explosion or of
// dispersal (a draw from rd in 0..1), in the place of the Moon Portal Artifact, which the escape
// portal used up; and the achievement.
void RescueRudurad(game& g, tessera::Rand& rd);

}  // namespace sundrelin
