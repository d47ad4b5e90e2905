/*
 * Decides which steps the searches may take and what they cost, and runs the path queries built on
 * them. A monster's query first compares connected components, then tries jump-point search when
 * nothing that matters is near, and otherwise uses A*. The player's queries go by remembered
 * terrain before the real cell, and use A* only to enter an exclusion from outside. Monster
 * searches and position shuffles draw from one generator in the game, so a query refused early
 * still makes the draws its search would have made.
 */
#include "sundrelin/perception/path.h"

#include <algorithm>
#include <utility>

#include "sundrelin/perception/reach.h"
#include "sundrelin/rules/game.h"
#include "sundrelin/rules/player.h"
#include "sundrelin/rules/settings.h"
#include "sundrelin/rules/utils.h"
#include "tessera/paths/distance.h"

namespace sundrelin {

namespace {

using tessera::Point;
using tessera::paths::DistanceChebyshev;
using tessera::paths::DistanceManhattan;

// Kinds that stop the player whatever its statuses.
bool blocksPlayer(cell c) {
  switch (terrain(c)) {
    case WallCell:
    case BarrierCell:
    case WindowCell:
    case ChasmCell:
      return true;
    default:
      return false;
  }
}

// Null when nothing is remembered at p; the callers then rely on the real cell.
const cell* knowledgeAt(const game& g, Point p) {
  const auto it = g.TerrainKnowledge.find(p);
  return it == g.TerrainKnowledge.end() ? nullptr : &it->second;
}

// A fire the player knows of: the remembered foliage or door burns unseen.
bool knownFire(const game& g, Point p) {
  const auto it = g.Clouds.find(p);
  if (it == g.Clouds.end() || it->second != CloudFire) return false;
  const cell* k = knowledgeAt(g, p);
  return k == nullptr || (*k != FoliageCell && *k != DoorCell);
}

}  // namespace

std::span<const Point> simplePath::Neighbors(Point p) {
  if (!passable(p)) return {};
  return nb.Cardinal(p, passable);
}

noisePath::noisePath(const game& g) : cardinalPath({g.Dungeon}) {}

bool playerPassable::operator()(Point p) const { return PlayerCanPass(g, p); }

bool monsterPassable::operator()(Point p) const {
  // The dragon's own test goes first, so a destructible cell is accepted whatever CanPass says of
  // it; valid guards the cell read.
  if (m.Kind == MonsEarthDragon && valid(p) && IsDestructible(g.Dungeon.Cell(p))) return true;
  return CanPass(g, m, p);
}

int dungeonPath::Cost(Point, Point to) {
  if (terrain(Dungeon.Cell(to)) != WallCell) return 1;
  return wcost < 1 ? 4 : wcost;
}

std::span<const Point> mappingPath::Neighbors(Point p) {
  if (terrain(g.Dungeon.Cell(p)) == WallCell) return {};
  return cardinalPath::Neighbors(p);
}

std::span<const Point> playerPath::Neighbors(Point p) {
  const std::span<const Point> accepted =
      nb.Cardinal(p, [this](Point q) { return ppPassable(g, q); });
  // Reversed, then sorted stably: the later cardinal neighbour comes first among equally near ones.
  std::reverse_copy(accepted.begin(), accepted.end(), sorted.begin());
  // With south, east, north, west after the reversal and a goal three cells due east, the
  // distances are 3, 2, 3 and 4, which gives east, south, north, west. The span points into the
  // member array, so the next call overwrites it.
  const std::span<Point> ns(sorted.data(), accepted.size());
  std::stable_sort(ns.begin(), ns.end(), [this](Point a, Point b) {
    return DistanceChebyshev(a, goal) < DistanceChebyshev(b, goal);
  });
  return ns;
}

int playerPath::Cost(Point from, Point to) {
  // Only the step into a zone is dear; steps within it or out of it cost 1. A way that crosses in
  // once therefore beats one that crosses in twice unless it is about ten thousand steps longer.
  return !excluded(g, from) && excluded(g, to) ? 9999 : 1;
}

int playerPath::Estimation(Point from, Point to) { return DistanceManhattan(from, to); }

int monPath::Cost(Point, Point to) {
  const game& g = pass.g;
  const monster& m = pass.m;
  // The first test that matches sets the price, so an occupied cell costs 6 or 8 whatever its
  // terrain. A way around that replaces it with five free steps costs 5 and still wins over the 6.
  if (const monster* n = livingMonsterAt(g, to)) return n->Statuses[MonsLignified] > 0 ? 8 : 6;
  if (m.Kind == MonsEarthDragon && m.Statuses[MonsConfused] == 0 &&
      IsDestructible(g.Dungeon.Cell(to))) {
    return 5;
  }
  if ((m.Kind == MonsKerejat || m.Kind == MonsCrazyImp) && to == g.Player.P) return 4;
  if (Patrolling(m.Kind) && m.State != Hunting && !IsNormalPatrolWay(g.Dungeon.Cell(to))) return 4;
  return 1;
}

// Stricter than Cost, which lets a patrol leave its ways at a price: here such cells are refused
// outright.
bool monPath::CanPatrolPass(Point p) const {
  return CanPass(pass.g, pass.m, p) && IsNormalPatrolWay(pass.g.Dungeon.Cell(p));
}

// Advances the game's shuffle generator as a monster search that settled every cell it could reach
// from `from` would: one shuffle of k neighbours for each cell listed in ns[k - 1].
void skipSearchShuffles(game& g, const std::array<int32_t, 4>& ns) {
  // Created on first use just as in ShufflePos, so either may come first.
  if (!g.rand) g.rand.emplace(NextSeed());
  tessera::Rand rd = *g.rand;
  for (int k = 1; k <= 4; ++k) {
    for (int32_t c = 0; c < ns[static_cast<size_t>(k - 1)]; ++c) {
      for (int i = 0; i < k; ++i) rd.IntN(k - i);
    }
  }
  *g.rand = rd;
}

std::span<const Point> APath(game& g, const monster& m, Point from, Point to) {
  // A goal out of reach is known from the level's components, and the search that would have
  // found nothing leaves only its shuffles' draws behind.
  if (from != to && valid(from) && valid(to) && g.PR.Range() == LevelRange) {
    // The components span the whole level, so they can stand for a search only when its range is
    // the level too. Equal ends and ends off the level are left to the search itself.
    const reachLabels& r = ReachLabels(g, MonsterStepKinds(m));
    if (!Reachable(r, from, to)) {
      skipSearchShuffles(g, SearchDegrees(r, from));
      return {};
    }
  }
  // Sight of the player or of the goal calls for the exact costs of A*.
  constexpr int nearby = 12;
  // Distances are measured from the start alone: a player 9 columns and 4 rows away is 13 steps
  // off and no longer near.
  const bool near = m.State == Hunting || DistanceManhattan(g.Player.P, from) <= nearby ||
                    DistanceManhattan(to, from) <= nearby;
  monPath mp(g, m);
  // The predicates below ask CanPass, which monsterPassable has to widen for digging, so an earth
  // dragon goes straight to A*.
  if (!near && m.Kind != MonsEarthDragon) {
    std::span<const Point> path;
    if (Patrolling(m.Kind)) {
      path = g.PR.JPSPath(
          g.mpath, from, to, [&mp](Point q) { return mp.CanPatrolPass(q); }, false);
    } else {
      path = g.PR.JPSPath(
          g.mpath, from, to, [&g, &m](Point q) { return CanPass(g, m, q); }, false);
    }
    // An empty result is not yet a refusal: for a patrolling kind, A* may still find a way that
    // leaves the patrol ways.
    if (!path.empty()) return path;
  }
  return g.PR.AstarPath(mp, from, to);
}

std::span<const Point> autoexplorePath::Neighbors(Point p) {
  // An excluded position offers no step, so exploration cannot lead on from inside a zone.
  if (excluded(g, p)) return {};
  return nb.Cardinal(p, [this](Point q) {
    if (knownFire(g, q) || !valid(q) || blocksPlayer(g.Dungeon.Cell(q))) return false;
    // The real cell has passed by now, but memory is asked as well: a wall remembered where none
    // stands any more still blocks.
    const cell* k = knowledgeAt(g, q);
    return (k == nullptr || *k != WallCell) && !excluded(g, q);
  });
}

int autoexplorePath::Cost(Point, Point) { return 1; }

bool excluded(const game& g, Point p) {
  const auto it = g.ExclusionsMap.find(p);
  return it != g.ExclusionsMap.end() && it->second;
}

bool ppPassable(const game& g, Point p) {
  if (knownFire(g, p)) return false;
  if (!valid(p) || !explored(g.Dungeon.Cell(p))) return false;
  const cell* k = knowledgeAt(g, p);
  // Memory wins over the real cell, so a change the player has not seen does not alter the path
  // while the old terrain is remembered.
  const cell known = k != nullptr ? terrain(*k) : terrain(g.Dungeon.Cell(p));
  if (!blocksPlayer(known)) return true;
  // Each status opens its own kinds only: levitation does not help against a wall, nor digging
  // against a chasm.
  if (playerHas(g, StatusLevitation) && (known == BarrierCell || known == ChasmCell)) return true;
  return playerHas(g, StatusDig) &&
         (known == WallCell || known == HoledWallCell || known == WindowCell);
}

std::vector<Point> PlayerPath(game& g, Point from, Point to) {
  if (!excluded(g, from) && excluded(g, to)) {
    playerPath pp(g, to);
    const std::span<const Point> path = g.PR.AstarPath(pp, from, to);
    // Copied out because the span lasts only until the game's next path search.
    return {path.begin(), path.end()};
  }
  std::vector<Point> path;
  g.PR.JPSPath(
      path, from, to, [&g](Point q) { return ppPassable(g, q); }, false);
  return path;
}

std::vector<Point> SortedNearestTo(game& g, std::span<const Point> points, Point p) {
  posSlice ps;
  ps.reserve(points.size());
  dungeonPath dp(g.Dungeon, 9999);
  for (Point q : points) {
    // Walls cost 9999 in the search, but the sort key is the number of cells on the path: a point
    // walled off with a path of 5 cells comes before one with an open path of 20. Points without a
    // path are dropped, and ties keep the order given.
    const size_t n = g.PR.AstarPath(dp, q, p).size();
    if (n > 0) ps.push_back({q, static_cast<int>(n)});
  }
  std::stable_sort(ps.begin(), ps.end(),
                   [](const posCost& a, const posCost& b) { return a.cost < b.cost; });
  std::vector<Point> sorted;
  sorted.reserve(ps.size());
  for (const posCost& pc : ps) sorted.push_back(pc.p);
  return sorted;
}

void ShufflePos(game& g, std::span<Point> ps) {
  if (!g.rand) g.rand.emplace(NextSeed());
  const int n = static_cast<int>(ps.size());
  for (int i = 0; i < n; ++i) {
    // Four positions draw IntN(4), IntN(3), IntN(2) and IntN(1). skipSearchShuffles repeats this
    // sequence, the last draw included, so the two must change together.
    const int j = i + g.rand->IntN(n - i);
    std::swap(ps[static_cast<size_t>(i)], ps[static_cast<size_t>(j)]);
  }
}

}  // namespace sundrelin
