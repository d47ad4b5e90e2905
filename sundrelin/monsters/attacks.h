// What a monster does to the player once it reaches or targets it: the melee hit and its side
// effects by kind, the amulets' answer at the last hit point, the ranged and smiting attacks,
// the explosive nadre, the monster's blink, and lignification of monsters.
#pragma once

#include <cstdint>
#include <vector>

#include "tessera/grid.h"

namespace sundrelin {

struct game;
struct monster;

// The monster acts against the orthogonally adjacent player; false when it exploded instead.
bool AttackAction(game& g, monster& m);
// The basic hit, its side effect and, at the last hit point, the reaction of the amulet worn.
void HitPlayer(game& g, monster& m);
void HitSideEffects(game& g, monster& m);
// Throws the player up to count cells away from the monster, over creatures, short of walls.
void PushPlayer(game& g, monster& m, int32_t count);

// A ranged kind's turn against a player in mutual sight: aiming first, then firing; true when
// the turn was used.
bool RangedAttack(game& g, monster& m);
// Whether something stands between the monster and the player, or the player does not see it.
bool RangeBlocked(game& g, const monster& m);
bool ThrowAcid(game& g, monster& m);
bool NixeAttraction(game& g, monster& m);
bool ThrowJavelin(game& g, monster& m);
bool VampireSpit(game& g, monster& m);
bool ThrowSpores(game& g, monster& m);

// A smiting kind's turn: magic at the player's position, after a turn of aiming.
bool SmitingAttack(game& g, monster& m);
bool AbsorbMana(game& g, monster& m);
bool CreateBarrier(game& g, monster& m);
bool Illuminate(game& g, monster& m);
// Where an oric celmist's barrier may rise around the player at p when the celmist looks along
// d: behind the player first, else to a side.
std::vector<tessera::Point> BarrierCandidates(game& g, tessera::Point p, tessera::Point d);

// Acid eats the player's magara charges.
void Corrode(game& g, const monster& m);
// The explosive nadre bursts, confusing creatures, hurting the player and breaking walls around.
void Explode(game& g, monster& m);
// The monster's short teleport within the player's sight.
void Blink(game& g, monster& m);
void EnterLignification(game& g, monster& m);

}  // namespace sundrelin
