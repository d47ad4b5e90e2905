// The player's automatic movement: auto-exploration towards the nearest unexplored place, runs
// along a direction that follow corridors, travel to a chosen target, the automatic step that
// continues whichever of them is under way, and the exclusion zones that they all avoid.
#pragma once

#include <cstdint>
#include <vector>

#include "sundrelin/rules/player.h"
#include "tessera/grid.h"

namespace sundrelin {

struct game;

// Whether every position is explored, walls enclosed by walls excepted.
bool AllExplored(const game& g);

// The places that exploration heads for, row by row: unexplored positions, and known bananas
// while the player has room for more; never excluded positions or enclosed walls. The game's
// buffer, rebuilt on each call.
const std::vector<tessera::Point>& AutoexploreSources(game& g);

struct autoStep {
  tessera::Point p{-1, -1};  // (-1, -1): no step
  bool stuck = false;        // the step brings the player no nearer
};

// The neighbour of the player that the exploration map leads to.
autoStep NextAuto(game& g);

// Starts auto-exploration with its first step.
bumpResult Autoexplore(game& g);

// Bit 1: the player cannot pass the position on the left of p, facing d; bit 2: on the right.
int32_t dirNeighbors(const game& g, tessera::Point p, tessera::Point d);

// Starts a run in direction d with its first step.
bumpResult GoToDir(game& g, tessera::Point d);

// One step of the run under way.
autoMove AutoToDir(game& g);

// One step of travel towards the target; true when the turn was used. A step that cost no turn
// (swiftness) keeps the target.
bool MoveToTarget(game& g);

// Excludes from automatic travel what is visible from p within 12 cells.
void ComputeExclusion(game& g, tessera::Point p);

// Removes the exclusion marks of the square of radius 12 around p.
void ClearExclusion(game& g, tessera::Point p);

// Continues exploration, a run or travel after an ended turn, or after a step that cost no turn.
autoMove AutoTravel(game& g);

// Whether exploration, a run or travel is under way.
bool AutoUnderWay(const game& g);

}  // namespace sundrelin
