/*
 * Moves the player step by step in three modes whose state lives in the game: exploration
 * (Autoexploring), travel (a valid AutoTarget) and runs (a nonzero AutoDir). Autoexplore and
 * GoToDir make a first step and set their state; AutoTravel then continues whichever mode is set,
 * tested in that order. PlayerBump makes the move, and its result together with the player's
 * position decides whether another step follows. Exploration descends a distance map, which has to
 * be built from the current sources before NextAuto reads it.
 */
#include "sundrelin/rules/travel.h"

#include <algorithm>
#include <array>

#include "sundrelin/perception/harmless.h"
#include "sundrelin/perception/los.h"
#include "sundrelin/perception/path.h"
#include "sundrelin/rules/game.h"
#include "sundrelin/rules/log.h"
#include "sundrelin/rules/pos.h"
#include "tessera/paths/neighbors.h"

namespace sundrelin {

namespace {

using tessera::Error;
using tessera::Point;
using tessera::paths::CardinalOffsets;

// The reach of exploration's distance map; farther cells count as unreached.
constexpr int exploreMaxCost = 9999;
// How far an exclusion zone reaches from its centre.
constexpr int exclusionRadius = 12;

// A wall that only walls (or the level's edge) surround: nothing to explore there.
bool interiorWall(const game& g, Point p) {
  if (terrain(g.Dungeon.Cell(p)) != WallCell) return false;
  // Diagonals do not count: a wall that touches floor at a corner alone is still enclosed, so
  // AllExplored does not wait for it.
  return std::all_of(CardinalOffsets.begin(), CardinalOffsets.end(), [&g, p](Point d) {
    const Point q = p.Add(d);
    return !valid(q) || terrain(g.Dungeon.Cell(q)) == WallCell;
  });
}

bool bananaAt(const game& g, Point p) {
  const auto it = g.Objects.Bananas.find(p);
  return it != g.Objects.Bananas.end() && it->second;
}

// Rows grow downwards, so facing east (1, 0) the left is (0, -1), north, and the right is (0, 1),
// south.
constexpr Point leftOf(Point d) { return {d.Y, -d.X}; }
constexpr Point rightOf(Point d) { return {-d.Y, d.X}; }

// At a dead end of a run from n, takes the free side, left first.
void turnAtDeadEnd(game& g, Point n) {
  const Point d = g.AutoDir;
  if (PlayerCanPass(g, n.Add(leftOf(d)))) {
    g.AutoDir = leftOf(d);
    g.autoDirChanged = true;
  } else if (PlayerCanPass(g, n.Add(rightOf(d)))) {
    g.AutoDir = rightOf(d);
    g.autoDirChanged = true;
  }
  // Retaken for the direction just chosen, as AutoToDir compares the next cell's sides with it.
  // With both sides blocked the direction stays, and the next step ends the run at the wall.
  g.autoDirNeighbors = dirNeighbors(g, n, g.AutoDir);
}

// Games made before their exploration workspace existed get one on first use.
tessera::paths::PathRange& exploreRange(game& g) {
  if (g.PRauto.Range() != LevelRange) g.PRauto = tessera::paths::NewPathRange(LevelRange);
  return g.PRauto;
}

void buildExploreMap(game& g) {
  autoexplorePath ap(g);
  const std::vector<Point>& sources = AutoexploreSources(g);
  exploreRange(g).BreadthFirstMap(ap, sources, exploreMaxCost);
  // Until the flag is set again, continueExploring walks down this same map without rescanning the
  // level.
  g.AutoexploreMapRebuild = false;
}

autoMove stopExploring(game& g) {
  g.Autoexploring = false;
  return AutoStopped;
}

// What a bump of an automatic activity leaves to do: another step after the turn it used, or one
// within the same turn after a step that cost none (swiftness); a free bump that went nowhere
// ends the activity, as an error does.
autoMove afterBump(const game& g, const bumpResult& bump, Point before) {
  if (bump.err) return AutoStopped;
  if (!bump.again) return AutoTurn;
  return g.Player.P != before ? AutoFree : AutoStopped;
}

autoMove continueExploring(game& g) {
  if (g.AutoHalt) return stopExploring(g);
  if (g.AutoexploreMapRebuild) {
    if (AllExplored(g)) {
      Print(g, "You finished exploring.");
      return stopExploring(g);
    }
    buildExploreMap(g);
  }
  const autoStep next = NextAuto(g);
  // A step that brings the player no nearer would only lead back and forth.
  if (!valid(next.p) || next.stuck) {
    Print(g,
          AllExplored(g) ? "You finished exploring." : "You could not safely reach some places.");
    return stopExploring(g);
  }
  const Point before = g.Player.P;
  const bumpResult bump = PlayerBump(g, next.p);
  if (bump.err) Print(g, bump.err.Text());
  const autoMove step = afterBump(g, bump, before);
  return step == AutoStopped ? stopExploring(g) : step;
}

}  // namespace

bool AllExplored(const game& g) {
  for (int32_t y = 0; y < DungeonHeight; ++y) {
    for (int32_t x = 0; x < DungeonWidth; ++x) {
      const Point p{x, y};
      if (!explored(g.Dungeon.Cell(p)) && !interiorWall(g, p)) return false;
    }
  }
  return true;
}

const std::vector<Point>& AutoexploreSources(game& g) {
  std::vector<Point>& sources = g.autosources;
  sources.clear();
  const bool wantsBananas = g.Player.Bananas < MaxBananas;
  for (int32_t y = 0; y < DungeonHeight; ++y) {
    for (int32_t x = 0; x < DungeonWidth; ++x) {
      const Point p{x, y};
      if (interiorWall(g, p) || excluded(g, p)) continue;
      if (!explored(g.Dungeon.Cell(p)) || (wantsBananas && bananaAt(g, p))) sources.push_back(p);
    }
  }
  return sources;
}

autoStep NextAuto(game& g) {
  const tessera::paths::PathRange& pr = exploreRange(g);
  // Above 9999 the player's own cell was not reached from a source, so there is no way to follow.
  const int here = pr.BreadthFirstMapAt(g.Player.P);
  if (here > exploreMaxCost) return {};
  autoexplorePath ap(g);
  autoStep best;
  int bestCost = 0;
  for (const Point q : ap.Neighbors(g.Player.P)) {
    const int c = pr.BreadthFirstMapAt(q);
    // The first neighbour is taken whatever its cost, later ones if strictly nearer, so the
    // earlier wins a tie: costs 6, 4, 4 pick the second.
    if (!valid(best.p) || c < bestCost) {
      best.p = q;
      bestCost = c;
    }
  }
  // From a cell at 5, a best neighbour at 4 is progress and one at 5 or 6 is not. On a source the
  // cost is 0, which no neighbour can undercut.
  best.stuck = valid(best.p) && bestCost >= here;
  return best;
}

bumpResult Autoexplore(game& g) {
  if (MonsterHoldingUpAuto(g) != nullptr) {
    return {true, Error("You cannot auto-explore while there are monsters in view.")};
  }
  if (excluded(g, g.Player.P)) {
    return {true, Error("You cannot auto-explore while in an excluded area.")};
  }
  if (AllExplored(g)) return {true, Error("Nothing left to explore.")};
  // Something is unexplored at this point, so an empty list means that exclusions cover what
  // remains.
  if (AutoexploreSources(g).empty()) {
    return {true, Error("Some excluded places remain unexplored.")};
  }
  buildExploreMap(g);
  const autoStep next = NextAuto(g);
  if (!valid(next.p) || next.stuck) {
    return {true, Error("You cannot reach safely some places.")};
  }
  g.Autoexploring = true;
  // Cleared before the step: a halt left from earlier would end exploration at its first
  // continuation, while one raised during the step is kept.
  g.AutoHalt = false;
  const Point before = g.Player.P;
  bumpResult bump = PlayerBump(g, next.p);
  // Only a step that went somewhere is followed by automatic ones.
  if (afterBump(g, bump, before) == AutoStopped) g.Autoexploring = false;
  return bump;
}

// A corridor gives 3, a wall on the left alone 1, open ground 0.
int32_t dirNeighbors(const game& g, Point p, Point d) {
  int32_t h = 0;
  if (!PlayerCanPass(g, p.Add(leftOf(d)))) h |= 1;
  if (!PlayerCanPass(g, p.Add(rightOf(d)))) h |= 2;
  return h;
}

bumpResult GoToDir(game& g, Point d) {
  if (MonsterHoldingUpAuto(g) != nullptr) {
    g.AutoDir = {};
    return {true, Error("You cannot travel while there are monsters in view.")};
  }
  const Point n = g.Player.P.Add(d);
  if (!PlayerCanPass(g, n)) return {true, Error("You cannot move in that direction.")};
  const Point before = g.Player.P;
  bumpResult bump = PlayerBump(g, n);
  if (afterBump(g, bump, before) == AutoStopped) return bump;
  g.AutoDir = d;
  g.autoDirChanged = false;
  const int32_t h = dirNeighbors(g, n, d);
  // Blocked ahead with both sides free (h is 0) offers no single way to turn, so the direction
  // stays and AutoToDir stops at the obstacle.
  if (PlayerCanPass(g, n.Add(d)) || h == 0) {
    g.autoDirNeighbors = h;
  } else {
    turnAtDeadEnd(g, n);
  }
  return bump;
}

autoMove AutoToDir(game& g) {
  const Point d = g.AutoDir;
  const Point n = g.Player.P.Add(d);
  const int32_t h = dirNeighbors(g, n, d);
  const bool ahead = PlayerCanPass(g, n.Add(d));
  // The run enters n if its sides match the recorded ones, if n is a bend or dead end with a side
  // blocked, or if n is corridor right after a turn or after corridor. Running east along a
  // corridor (3) to a corner open to the north, h is 2 with nothing ahead: it follows and turns.
  // The next cell north has 3 against a recorded 2, and autoDirChanged lets it pass. A room's
  // mouth, 0 against 3 with free ground ahead, stops the run before it.
  const bool follows = h == g.autoDirNeighbors || (h != 0 && !ahead) ||
                       (h == 3 && (g.autoDirChanged || dirNeighbors(g, g.Player.P, d) == 3));
  autoMove step = AutoStopped;
  if (MonsterHoldingUpAuto(g) == nullptr && PlayerCanPass(g, n) && follows) {
    const Point before = g.Player.P;
    const bumpResult bump = PlayerBump(g, n);
    if (bump.err) Print(g, bump.err.Text());
    step = afterBump(g, bump, before);
  }
  if (step == AutoStopped) {
    g.AutoDir = {};
    return AutoStopped;
  }
  // Reset before turnAtDeadEnd, which may set it again. The recorded sides stay as they were on a
  // straight step, so past a bend it is the look at the player's own cell that keeps the run
  // going.
  g.autoDirChanged = false;
  if (!ahead && h != 0) turnAtDeadEnd(g, n);
  return step;
}

bool MoveToTarget(game& g) {
  const Point target = g.AutoTarget;
  if (!valid(target)) return false;
  const std::vector<Point> path = PlayerPath(g, g.Player.P, target);
  // The target is dropped, but the step along the path found above is still made.
  if (MonsterHoldingUpAuto(g) != nullptr) g.AutoTarget = {-1, -1};
  if (path.empty()) {
    g.AutoTarget = {-1, -1};
    return false;
  }
  bool used = true;
  // The path starts with the player's own cell: a length of 1 means the target is underfoot, and
  // path[1] is the next cell.
  if (path.size() == 1) {
    ++g.Stats.Waits;
  } else {
    const Point next = path[1];
    const bumpResult bump = PlayerBump(g, next);
    if (excluded(g, next)) g.AutoTarget = {-1, -1};
    if (bump.err) {
      Print(g, bump.err.Text());
      g.AutoTarget = {-1, -1};
      return false;
    }
    used = !bump.again;
  }
  if (g.Player.P == target) g.AutoTarget = {-1, -1};
  return used;
}

void ComputeExclusion(game& g, Point p) {
  mfovSetCenter(g, p);
  for (const Point q : g.mfov.SSCVisionMap(
           p, exclusionRadius, [&g](Point r) { return blocksSSCLOS(g, r); }, false)) {
    if (valid(q)) g.ExclusionsMap[q] = true;
  }
}

void ClearExclusion(game& g, Point p) {
  // The square is cut at the level's edges: around (7, 1) it covers columns 0 to 19 and rows 0 to
  // 13. Marks from other centres inside it go too.
  for (int32_t y = std::max(p.Y - exclusionRadius, 0);
       y <= std::min(p.Y + exclusionRadius, DungeonHeight - 1); ++y) {
    for (int32_t x = std::max(p.X - exclusionRadius, 0);
         x <= std::min(p.X + exclusionRadius, DungeonWidth - 1); ++x) {
      g.ExclusionsMap.erase({x, y});
    }
  }
}

autoMove AutoTravel(game& g) {
  if (g.Autoexploring) return continueExploring(g);
  if (!valid(g.AutoTarget)) {
    if (g.AutoDir == Point{}) return AutoStopped;
    return AutoToDir(g);
  }
  const Point before = g.Player.P;
  if (MoveToTarget(g)) return AutoTurn;
  // A free step leaves the target set unless it was reached or given up.
  if (valid(g.AutoTarget) && g.Player.P != before) return AutoFree;
  g.AutoTarget = {-1, -1};
  return AutoStopped;
}

bool AutoUnderWay(const game& g) {
  return g.Autoexploring || valid(g.AutoTarget) || g.AutoDir != Point{};
}

}  // namespace sundrelin
