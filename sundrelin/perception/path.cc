#include "sundrelin/perception/path.h"

#include <algorithm>
#include <utility>

#include "sundrelin/rules/game.h"
#include "sundrelin/rules/player.h"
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

std::span<const Point> dungeonPath::Neighbors(Point p) { return nb.Cardinal(p, valid); }

int dungeonPath::Cost(Point, Point to) {
  if (terrain(Dungeon.Cell(to)) != WallCell) return 1;
  return wcost < 1 ? 4 : wcost;
}

int dungeonPath::Estimation(Point from, Point to) { return DistanceManhattan(from, to); }

std::span<const Point> gridPath::Neighbors(Point p) { return nb.Cardinal(p, valid); }

int gridPath::Cost(Point, Point) { return 1; }

int gridPath::Estimation(Point from, Point to) { return DistanceManhattan(from, to); }

std::span<const Point> mappingPath::Neighbors(Point p) {
  if (terrain(g.Dungeon.Cell(p)) == WallCell) return {};
  return nb.Cardinal(p, valid);
}

int mappingPath::Cost(Point, Point) { return 1; }

int mappingPath::Estimation(Point from, Point to) { return DistanceManhattan(from, to); }

std::span<const Point> playerPath::Neighbors(Point p) {
  const std::span<const Point> accepted =
      nb.Cardinal(p, [this](Point q) { return ppPassable(g, q); });
  // Reversed, then sorted stably: the later cardinal neighbour comes first among equally near ones.
  std::reverse_copy(accepted.begin(), accepted.end(), sorted.begin());
  const std::span<Point> ns(sorted.data(), accepted.size());
  std::stable_sort(ns.begin(), ns.end(), [this](Point a, Point b) {
    return DistanceChebyshev(a, goal) < DistanceChebyshev(b, goal);
  });
  return ns;
}

int playerPath::Cost(Point from, Point to) {
  return !excluded(g, from) && excluded(g, to) ? 9999 : 1;
}

int playerPath::Estimation(Point from, Point to) { return DistanceManhattan(from, to); }

std::span<const Point> jumpPath::Neighbors(Point p) {
  const std::span<const Point> passable =
      nb.Cardinal(p, [this](Point q) { return PlayerCanPass(g, q); });
  std::copy(passable.begin(), passable.end(), shuffled.begin());
  const std::span<Point> ns(shuffled.data(), passable.size());
  ShufflePos(g, ns);
  return ns;
}

int jumpPath::Cost(Point, Point) { return 1; }

int jumpPath::Estimation(Point from, Point to) { return DistanceManhattan(from, to); }

std::span<const Point> noisePath::Neighbors(Point p) {
  return nb.Cardinal(
      p, [this](Point q) { return valid(q) && terrain(g.Dungeon.Cell(q)) != WallCell; });
}

int noisePath::Cost(Point, Point) { return 1; }

int noisePath::Estimation(Point from, Point to) { return DistanceManhattan(from, to); }

std::span<const Point> autoexplorePath::Neighbors(Point p) {
  if (excluded(g, p)) return {};
  return nb.Cardinal(p, [this](Point q) {
    if (knownFire(g, q) || !valid(q) || blocksPlayer(g.Dungeon.Cell(q))) return false;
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
  const cell known = k != nullptr ? terrain(*k) : terrain(g.Dungeon.Cell(p));
  if (!blocksPlayer(known)) return true;
  if (playerHas(g, StatusLevitation) && (known == BarrierCell || known == ChasmCell)) return true;
  return playerHas(g, StatusDig) &&
         (known == WallCell || known == HoledWallCell || known == WindowCell);
}

std::vector<Point> PlayerPath(game& g, Point from, Point to) {
  if (!excluded(g, from) && excluded(g, to)) {
    playerPath pp(g, to);
    const std::span<const Point> path = g.PR.AstarPath(pp, from, to);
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
  if (!g.rand) g.rand.emplace(tessera::ClockSeed());
  const int n = static_cast<int>(ps.size());
  for (int i = 0; i < n; ++i) {
    const int j = i + g.rand->IntN(n - i);
    std::swap(ps[static_cast<size_t>(i)], ps[static_cast<size_t>(j)]);
  }
}

}  // namespace sundrelin
