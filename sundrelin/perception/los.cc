#include "sundrelin/perception/los.h"

#include <algorithm>
#include <array>
#include <bitset>
#include <cstddef>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "fmt/format.h"
#include "sundrelin/interface/log.h"
#include "sundrelin/perception/path.h"
#include "sundrelin/rules/game.h"
#include "sundrelin/rules/utils.h"
#include "tessera/paths/distance.h"

namespace sundrelin {

namespace {

using tessera::Point;
using tessera::paths::DistanceManhattan;

// The cost below which the player sees a position without light.
constexpr int sightLimit = 13;
// Beyond sightLimit, a tree top shows lit positions up to this cost.
constexpr int treeSightLimit = 51;
constexpr int treeSightRadius = VisionRadius;
constexpr int normalSightRadius = 12;
// Light sources farther than this from the player light nothing that matters, unless the player
// looks from a tree top.
constexpr int lightSourceReach = 18;
// A lit position is one whose light cost is at most this.
constexpr int lightRadius = 6;

// Most levels are free of clouds most of the time; sight asks this of every step.
bool hasCloud(const game& g, Point p) { return !g.Clouds.empty() && g.Clouds.contains(p); }

cell kindAt(const game& g, Point p) { return terrain(g.Dungeon.Cell(p)); }

bool onTree(const game& g) { return kindAt(g, g.Player.P) == TreeCell; }

// The list of light sources of one computation. Levels hold a handful; the inline room keeps the
// usual case off the heap.
class sourceList {
 public:
  void push(Point p) {
    if (n < inlined.size()) {
      inlined[n++] = p;
      return;
    }
    if (more.empty()) more.assign(inlined.begin(), inlined.end());
    more.push_back(p);
  }
  std::span<const Point> points() const {
    if (!more.empty()) return more;
    return {inlined.data(), n};
  }

 private:
  std::array<Point, 64> inlined{};
  size_t n = 0;
  std::vector<Point> more;
};

}  // namespace

int lighter::Cost(Point src, Point from, Point to) const {
  const int m = MaxCostOf(rs);
  const int step = DistanceManhattan(from, to);
  if (from == src) {
    const diagonalOpacity o = DiagonalOpaque(g, src, to);
    if (o.blocked) return m;
    return rs == TreeRay || !o.clear ? step : m - 1;
  }
  const cell c = kindAt(g, from);
  if (c == WallCell || hasCloud(g, from)) return m;
  const diagonalOpacity o = DiagonalOpaque(g, from, to);
  if (o.blocked) return m;
  switch (c) {
    case DoorCell:
      // Only a creature standing in a doorway keeps the door open.
      if (livingMonsterAt(g, from) == nullptr && g.Player.P != from) return m;
      break;
    case FoliageCell:
      if (rs != TreeRay) return m + step - 3;
      break;
    case HoledWallCell:
      return m + step - 3;
    default:
      break;
  }
  const int d = DistanceManhattan(from, src);
  if (rs != TreeRay && o.clear) return std::max(m - d - 1, 1);
  // A far window leaves only the budget for lit positions beyond it. The step stays positive, so
  // that a window never brings what lies behind it nearer than the window itself.
  if (rs == TreeRay && c == WindowCell && d >= 12) return std::max(m - d - 1, 1);
  return step;
}

int lighter::MaxCost(Point) const { return MaxCostOf(rs); }

diagonalOpacity DiagonalOpaque(const game& g, Point from, Point to) {
  const Point d = to.Sub(from);
  if (std::abs(d.X) != 1 || std::abs(d.Y) != 1) return {};
  diagonalOpacity o{.blocked = true, .clear = true};
  for (const Point side : {from.Shift(d.X, 0), from.Shift(0, d.Y)}) {
    const cell c = kindAt(g, side);
    if (hasCloud(g, side) || c == WallCell || c == HoledWallCell) continue;
    if (c == FoliageCell) {
      o.blocked = false;
    } else if (c == WindowCell) {
      o.clear = false;
    } else {
      return {};
    }
  }
  return o;
}

bool blocksSSCLOS(const game& g, Point p) { return kindAt(g, p) != WallCell; }

void ComputeLights(game& g) {
  if (g.LightFOV.Rg().Empty()) g.LightFOV = tessera::rl::NewFOV(LevelRange);
  const bool tree = onTree(g);
  const Point pp = g.Player.P;
  auto inReach = [&](Point p) { return tree || DistanceManhattan(p, pp) <= lightSourceReach; };
  sourceList sources;
  for (const auto& [p, lit] : g.Objects.Lights) {
    if (lit && inReach(p)) sources.push(p);
  }
  for (const monster& m : g.Monsters) {
    if (m.Dead || m.Kind != MonsKerejat) continue;
    if (m.Statuses[MonsConfused] > 0 || m.Statuses[MonsParalysed] > 0) continue;
    if (inReach(m.P)) sources.push(m.P);
  }
  g.LightFOV.LightMap(lighter(LightRay, g), sources.points());
}

bool Lighted(const game& g, Point p) {
  const auto [cost, ok] = g.LightFOV.At(p);
  return ok && cost <= lightRadius;
}

namespace {

// From a tree top a lit wall shows only beside a lit floor that is nearly in sight.
bool litWallInView(const game& g, Point p) {
  for (int dy = -1; dy <= 1; ++dy) {
    for (int dx = -1; dx <= 1; ++dx) {
      const Point q = p.Shift(dx, dy);
      if (q == p || !valid(q) || !Lighted(g, q) || kindAt(g, q) == WallCell) continue;
      const auto [cost, ok] = g.Player.FOV.At(q);
      if (ok && cost < treeSightLimit - 1) return true;
    }
  }
  return false;
}

void seeMonsters(game& g) {
  for (monster& m : g.Monsters) {
    if (m.Dead || !Sees(g.Player, m.P)) continue;
    ComputeLOS(g, m);
    if (const auto it = g.LastMonsterKnownAt.find(m.P); it != g.LastMonsterKnownAt.end()) {
      const auto other = static_cast<size_t>(it->second);
      if (it->second != m.Index && other < g.Monsters.size() && !g.Monsters[other].Dead) {
        g.Monsters[other].LastKnownPos = {-1, -1};
      }
    }
    if (valid(m.LastKnownPos)) g.LastMonsterKnownAt.erase(m.LastKnownPos);
    g.LastMonsterKnownAt[m.P] = m.Index;
    m.LastKnownState = m.State;
    m.LastKnownPos = m.P;
    if (!m.Seen) {
      m.Seen = true;
      Print(g, fmt::format("You see {} ({}).", Indefinite(m.Kind, false), String(m.State)));
      if (Notable(m.Kind)) StoryPrint(g, fmt::format("Saw {}", String(m.Kind)));
    }
    StopAuto(g);
  }
}

}  // namespace

void ComputeLOS(game& g) {
  ComputeLights(g);
  player& pl = g.Player;
  const bool tree = onTree(g);
  const lighter lt(tree ? TreeRay : NormalRay, g);
  const int radius = tree ? treeSightRadius : normalSightRadius;
  pl.FOV.SetRange(visionRange(pl.P, radius));
  const std::span<const tessera::rl::LightNode> nodes = pl.FOV.VisionMap(lt, pl.P);
  pl.FOV.SSCVisionMap(
      pl.P, radius, [&g](Point p) { return blocksSSCLOS(g, p); }, false);
  std::bitset<DungeonNCells> seen;
  for (const tessera::rl::LightNode& n : nodes) {
    if (!valid(n.P) || !pl.FOV.Visible(n.P)) continue;
    if (n.Cost < sightLimit || (tree && n.Cost < treeSightLimit && Lighted(g, n.P) &&
                                (kindAt(g, n.P) != WallCell || litWallInView(g, n.P)))) {
      seen.set(static_cast<size_t>(idx(n.P)));
    }
  }
  // The map is rebuilt in place: positions seen before and now keep their entries, so that a step
  // of the player allocates only for the positions that came into view.
  std::erase_if(pl.LOS, [&seen](const auto& entry) {
    return !valid(entry.first) || !seen.test(static_cast<size_t>(idx(entry.first)));
  });
  for (const tessera::rl::LightNode& n : nodes) {
    if (valid(n.P) && seen.test(static_cast<size_t>(idx(n.P)))) pl.LOS[n.P] = true;
  }
  for (const auto& [p, in] : pl.LOS) SeePosition(g, p);
  seeMonsters(g);
}

void SeePosition(game& g, Point p) {
  const cell c = g.Dungeon.Cell(p);
  const auto kit = g.TerrainKnowledge.find(p);
  const bool known = kit != g.TerrainKnowledge.end();
  if (explored(c)) {
    if (known && kit->second == WallCell && terrain(c) != WallCell) {
      Print(g, "There is no longer a wall there.");
      StopAuto(g);
      g.AutoexploreMapRebuild = true;
    }
    const auto cloud = g.Clouds.find(p);
    if (cloud != g.Clouds.end() && cloud->second == CloudFire && known &&
        (kit->second == FoliageCell || kit->second == DoorCell)) {
      Print(g, "There are flames there.");
      StopAuto(g);
      g.AutoexploreMapRebuild = true;
    }
  } else {
    if (IsNotable(c)) {
      Print(g, fmt::format("You {} {}.", "see", CellShortDesc(g, p)));
      StopAuto(g);
    }
    g.Dungeon.SetExplored(p);
    SeeNotable(g, c, p);
    g.AutoexploreMapRebuild = true;
  }
  if (known) {
    g.TerrainKnowledge.erase(kit);
    switch (terrain(c)) {
      case WallCell:
      case BarrierCell:
      case WindowCell:
      case ChasmCell:
        break;
      default:
        g.MagicalBarriers.erase(p);
    }
  }
  if (const auto it = g.LastMonsterKnownAt.find(p); it != g.LastMonsterKnownAt.end()) {
    const auto i = static_cast<size_t>(it->second);
    monster* m = i < g.Monsters.size() ? &g.Monsters[i] : nullptr;
    if (m == nullptr || m->Dead || m->P != p) {
      g.LastMonsterKnownAt.erase(it);
      if (m != nullptr && !m->Dead) m->LastKnownPos = {-1, -1};
    }
  }
  g.NoiseIllusion.erase(p);
  const auto st = g.Objects.Story.find(p);
  if (st != g.Objects.Story.end() && st->second == StoryRudurad && !g.LiberatedRudurad) {
    const Point pp = g.Player.P;
    const bool near = DistanceManhattan(pp, p) <= 1 ||
                      DistanceManhattan(pp, g.Places.Zurezod) <= 1 ||
                      DistanceManhattan(pp, g.Places.Monolith) <= 1;
    if (near && pp != g.Places.Zurezod && pp != g.Places.Monolith) {
      PushEventFirst(g, playerEvent{StorySequence}, g.Turn);
      g.LiberatedRudurad = true;
    }
  }
}

void SeeNotable(game& g, cell c, Point p) {
  std::string name;
  switch (terrain(c)) {
    case StairCell:
      if (const auto it = g.Objects.Stairs.find(p); it != g.Objects.Stairs.end()) {
        name = "Discovered " + std::string(String(it->second));
      }
      break;
    case MagaraCell:
      if (const auto it = g.Objects.Magaras.find(p); it != g.Objects.Magaras.end()) {
        name = "Spotted " + it->second.String();
      }
      break;
    case ItemCell:
      if (const auto it = g.Objects.Items.find(p); it != g.Objects.Items.end()) {
        name = "Spotted " + std::string(String(it->second));
      }
      break;
    case FakeStairCell:
      name = "Discovered stairs downwards";
      break;
    case StoryCell:
      if (const auto it = g.Objects.Story.find(p);
          it != g.Objects.Story.end() && it->second == StoryArtifactSealed) {
        name = "Discovered Portal Moon Gem Artifact";
      }
      break;
    default:
      break;
  }
  if (name.empty()) return;
  mappingPath mp(g);
  const size_t n = g.PR.AstarPath(mp, g.Player.P, p).size();
  StoryPrint(g, n > 0 ? fmt::format("{} (distance: {})", name, n) : name);
}

std::vector<Point> Ray(game& g, Point p) {
  const lighter lt(onTree(g) ? TreeRay : NormalRay, g);
  const std::span<const tessera::rl::LightNode> ray = g.Player.FOV.Ray(lt, p);
  std::vector<Point> ps;
  if (ray.empty()) return ps;
  ps.reserve(ray.size() - 1);
  for (size_t i = ray.size() - 1; i > 0; --i) ps.push_back(ray[i].P);
  return ps;
}

void StopAuto(game& g) {
  if (g.Autoexploring && !g.AutoHalt) {
    Print(g, "You stop exploring.");
  } else if (g.AutoDir != Point{} || valid(g.AutoTarget)) {
    Print(g, "You stop.");
  }
  g.AutoHalt = true;
  g.AutoDir = {};
  g.AutoTarget = {-1, -1};
}

bool Sees(const player& pl, Point p) {
  const auto it = pl.LOS.find(p);
  return it != pl.LOS.end() && it->second;
}

void RememberTerrain(game& g, Point p, cell old) {
  if (Sees(g.Player, p) || g.TerrainKnowledge.contains(p)) return;
  g.TerrainKnowledge[p] = terrain(old);
}

}  // namespace sundrelin
