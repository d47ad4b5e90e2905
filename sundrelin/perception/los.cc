#include "sundrelin/perception/los.h"

#include <algorithm>
#include <array>
#include <bitset>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "fmt/format.h"
#include "sundrelin/perception/harmless.h"
#include "sundrelin/perception/path.h"
#include "sundrelin/rules/game.h"
#include "sundrelin/rules/log.h"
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

sightClass SightClass(const game& g, Point p) {
  const cell kind = kindAt(g, p);
  if (hasCloud(g, p)) return kind == WallCell ? sightClass::cloudedWall : sightClass::cloud;
  const sightClass c = TerrainSightClass(kind);
  // Only a creature standing in a doorway keeps the door open.
  if (c == sightClass::closedDoor && (livingMonsterAt(g, p) != nullptr || g.Player.P == p)) {
    return sightClass::open;
  }
  return c;
}

void lighter::Read(const tessera::Range& rg) {
  const bool clouds = !g.Clouds.empty();
  for (int32_t y = rg.Min.Y; y < rg.Max.Y; ++y) {
    for (int32_t x = rg.Min.X; x < rg.Max.X; ++x) {
      classes[static_cast<size_t>(idx({x, y}))] =
          SightClassOf(g, {x, y}, kindAt(g, {x, y}), clouds);
    }
  }
}

diagonalOpacity DiagonalOpaque(const game& g, Point from, Point to) {
  return lighter(NormalRay, g).Diagonal(from, to);
}

bool blocksSSCLOS(const game& g, Point p) { return kindAt(g, p) != WallCell; }

namespace {

// The cells light can reach from src, with their border.
tessera::Range lightWindow(Point src) {
  constexpr int32_t reach = MaxCostOf(LightRay) + 1;
  return {{std::max(src.X - reach, 0), std::max(src.Y - reach, 0)},
          {std::min(src.X + reach + 1, DungeonWidth), std::min(src.Y + reach + 1, DungeonHeight)}};
}

// What a light map reads: the classes of the window of each source, source by source.
void readLightViews(const game& g, std::span<const Point> sources, std::vector<sightClass>& view) {
  const bool clouds = !g.Clouds.empty();
  view.clear();
  for (const Point src : sources) {
    const tessera::Range rg = lightWindow(src);
    for (int32_t y = rg.Min.Y; y < rg.Max.Y; ++y) {
      for (int32_t x = rg.Min.X; x < rg.Max.X; ++x) {
        view.push_back(SightClassOf(g, {x, y}, kindAt(g, {x, y}), clouds));
      }
    }
  }
}

}  // namespace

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
  // Without sources the map comes out empty: when the last one was empty too (its last source
  // unlit), it is left as it is.
  if (sources.points().empty() && !g.LightFOV.At(g.LightFOV.Src()).second) return;
  lightMemo& memo = g.lights;
  readLightViews(g, sources.points(), memo.next);
  if (memo.valid && std::ranges::equal(memo.sources, sources.points()) && memo.next == memo.view) {
    return;
  }
  lighter lt(LightRay, g);
  // The views just read are the windows, source by source, row by row.
  const sightClass* read = memo.next.data();
  for (const Point src : sources.points()) {
    const tessera::Range rg = lightWindow(src);
    for (int32_t y = rg.Min.Y; y < rg.Max.Y; ++y) {
      for (int32_t x = rg.Min.X; x < rg.Max.X; ++x) lt.Set({x, y}, *read++);
    }
  }
  g.LightFOV.LightMap(lt, sources.points());
  memo.valid = true;
  memo.sources.assign(sources.points().begin(), sources.points().end());
  memo.view.swap(memo.next);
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

bool sameCells(const sightCells& a, const sightCells& b) {
  return std::memcmp(a.data(), b.data(), sizeof(a)) == 0;
}

// The player's line of sight from the vision map and the shadow casting of the view lt has read.
void castSight(game& g, const lighter& lt, int radius, bool tree) {
  player& pl = g.Player;
  const std::span<const tessera::rl::LightNode> nodes = pl.FOV.VisionMap(lt, pl.P);
  auto passable = [&lt](Point p) {
    const sightClass c = lt.ClassAt(p);
    return c != sightClass::wall && c != sightClass::cloudedWall;
  };
  std::bitset<DungeonNCells> visible;
  for (const Point p : pl.FOV.SSCVisionMap(pl.P, radius, passable, false)) {
    visible.set(static_cast<size_t>(idx(p)));
  }
  pl.LOS.clear();
  for (const tessera::rl::LightNode& n : nodes) {
    if (!valid(n.P) || !visible.test(static_cast<size_t>(idx(n.P)))) continue;
    if (n.Cost < sightLimit || (tree && n.Cost < treeSightLimit && Lighted(g, n.P) &&
                                (kindAt(g, n.P) != WallCell || litWallInView(g, n.P)))) {
      pl.LOS[n.P] = true;
    }
  }
}

void seeMonsters(game& g) {
  for (monster& m : g.Monsters) {
    if (m.Dead || !Sees(g.Player, m.P)) continue;
    ComputeLOS(g, m);
    RememberAt(g, m, m.P);
    if (!m.Seen) {
      m.Seen = true;
      Print(g, fmt::format("You see {} ({}).", Indefinite(m.Kind, false), String(m.State)));
      if (Notable(m.Kind)) StoryPrint(g, fmt::format("Saw {}", String(m.Kind)));
    }
    if (HoldsUpAuto(g, m)) StopAuto(g);
  }
}

}  // namespace

void ComputeLOS(game& g) {
  ComputeLights(g);
  player& pl = g.Player;
  const bool tree = onTree(g);
  lighter lt(tree ? TreeRay : NormalRay, g);
  const int radius = tree ? treeSightRadius : normalSightRadius;
  pl.FOV.SetRange(visionRange(pl.P, radius));
  lt.Read(pl.FOV.Rg());
  sightMemo& memo = pl.sight;
  // The workspace must still hold the last computation: a fresh one has no cost at the source.
  const bool unchanged = !tree && memo.valid && memo.from == pl.P && memo.rg == pl.FOV.Rg() &&
                         pl.FOV.Src() == pl.P && pl.FOV.At(pl.P).second &&
                         sameCells(memo.cells, lt.Cells());
  if (unchanged) {
    pl.LOS.clear();
    for (const Point p : memo.seen) pl.LOS[p] = true;
  } else {
    castSight(g, lt, radius, tree);
    memo.valid = !tree;
    memo.from = pl.P;
    memo.rg = pl.FOV.Rg();
    memo.cells = lt.Cells();
    memo.seen.clear();
    for (const auto& [p, in] : pl.LOS) memo.seen.insert(p);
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
