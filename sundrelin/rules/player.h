// The player's actions: moving, hiding, jumping over creatures and off walls, resting, falling
// into chasms, the short effects that creatures and magic trigger on the player, and picking up
// what lies on the ground.
#pragma once

#include <cstdint>

#include "sundrelin/rules/status.h"
#include "tessera/error.h"
#include "tessera/grid.h"

namespace sundrelin {

struct game;
struct monster;

// The result of an action that may leave the turn to the player: again is true when the turn was
// not used up. An error never uses it up.
struct bumpResult {
  bool again = false;
  tessera::Error err;
};

// What one step of automatic play did: nothing more is to follow, or another step is to follow
// the turn that this one used, or one within the same turn, after a step that cost no turn
// (swiftness).
enum autoMove : int8_t { AutoStopped, AutoTurn, AutoFree };

// The player tries to go to the adjacent position p.
bumpResult PlayerBump(game& g, tessera::Point p);

// The player pushes off the wall at p and jumps the other way.
tessera::Error WallJump(game& g, tessera::Point p);

// Where the player lands when jumping over m is blocked: the nearest cell to m, within 10 steps
// the player could take, that is free; (-1, -1) when there is none.
tessera::Point FindJumpTarget(game& g, const monster& m);

// Where a creature that cannot stand on the player's cell makes way for a swap: the nearest cell
// to m, within 10 of its own steps, that it can stand on and that is free; (-1, -1) when none.
tessera::Point LeaveRoomForPlayer(game& g, const monster& m);

// Bumping into a living monster: the player changes places with a peaceful one, else jumps over
// the line of creatures in its way.
bumpResult Jump(game& g, monster& m);

// Moves the player to p, swapping with a monster standing there, and updates what follows.
void PlacePlayerAt(game& g, tessera::Point p);

// Reacts to what lies under the player.
void CollectGround(game& g);

// Starts a rest in a barrel.
tessera::Error Rest(game& g);

// Teleports the player at least 15 steps away.
void Teleportation(game& g);
// A burst of smoke around the player and a short swiftness.
void SwiftFog(game& g);
void Confusion(game& g);
void EnterLignification(game& g);

enum fallCause : int32_t {
  FallJumped = 1,       // a confirmed jump into the abyss
  FallInvoluntary = 2,  // levitation ended over a chasm, pushed or swapped onto one
};

void FallAbyss(game& g, fallCause how);
// Refuses at the deep chasms, else asks for confirmation.
tessera::Error AbyssJump(game& g);
void AbyssJumpConfirmation(game& g);

// Puts out the campfire under the player.
tessera::Error ExtinguishFire(game& g);

// Whether the player can stand on p, by its present terrain and the player's statuses.
bool PlayerCanPass(const game& g, tessera::Point p);
// Whether a jump can pass over p.
bool PlayerCanJumpPass(const game& g, tessera::Point p);

}  // namespace sundrelin
