// The effects of the magara kinds, one per kind: each acts for the player or refuses with the
// reason, in which case nothing happened.
#pragma once

#include "tessera/error.h"

namespace sundrelin {

struct game;

// Moving the player.
tessera::Error EvokeBlink(game& g);
tessera::Error EvokeTeleport(game& g);

// Statuses of the player.
tessera::Error EvokeDig(game& g);
tessera::Error EvokeSwiftness(game& g);
tessera::Error EvokeLevitation(game& g);
tessera::Error EvokeShadows(game& g);
tessera::Error EvokeTransparencyMagara(game& g);
tessera::Error EvokeDisguiseMagara(game& g);
tessera::Error EvokeDispersalMagara(game& g);

// Energy and delayed magic.
tessera::Error EvokeEnergyMagara(game& g);
tessera::Error EvokeDelayedNoiseMagara(game& g);
tessera::Error EvokeOricExplosionMagara(game& g);

// Magic on the monsters in sight.
tessera::Error EvokeConfusion(game& g);
tessera::Error EvokeParalysis(game& g);
tessera::Error EvokeSleeping(game& g);
tessera::Error EvokeLignification(game& g);
tessera::Error EvokeTeleportOther(game& g);
tessera::Error EvokeSwapping(game& g);

// Terrain, clouds and sounds.
tessera::Error EvokeFog(game& g);
tessera::Error EvokeFire(game& g);
tessera::Error EvokeObstruction(game& g);
tessera::Error EvokeNoise(game& g);

}  // namespace sundrelin
