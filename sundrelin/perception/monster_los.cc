// What monsters see: each monster's line of sight through the shared vision workspace, whether
// it spots the player at a position (view cone, darkness, hiding places and the player's magic),
// and the union of what the monsters in view see.
#include <algorithm>
#include <span>
#include <vector>

#include "sundrelin/monsters/monster.h"
#include "sundrelin/perception/los.h"
#include "sundrelin/rules/game.h"
#include "sundrelin/rules/utils.h"
#include "tessera/paths/distance.h"

namespace sundrelin {

namespace {

using tessera::Point;
using tessera::paths::DistanceManhattan;

constexpr int monsterSightRadius = 12;
// Costs are compared with this using >=, so a cell at cost 12 is still seen and one at 13 is not.
constexpr int monsterSightLimit = 13;

bool hasSight(monsterKind k) {
  return k != MonsEarthDragon && k != MonsKerejat && k != MonsCrazyImp;
}

bool litHere(const game& g, Point p) { return Lighted(g, p); }

// How far the monster sees the player in the dark.
int darkRange(const game& g, const monster& m) {
  if (playerHas(g, StatusShadows)) return 1;
  // A haze cat gets 12 steps and other kinds 4; the cloak then takes one off, leaving 11 or 3. The
  // shadows status has already returned 1 above, whatever the kind or cloak.
  int r = m.Kind == MonsHazeCat ? 12 : 4;
  if (g.Player.Inventory.Body == CloakShadows) --r;
  return r;
}

}  // namespace

void mfovSetCenter(game& g, Point p) {
  const tessera::Range rg = visionRange(p, monsterSightRadius);
  if (g.mfov.Rg().Empty()) {
    g.mfov = tessera::rl::NewFOV(rg);
  } else {
    g.mfov.SetRange(rg);
  }
}

namespace {

struct viewBounds {
  int32_t x0, y0, x1, y1;
};

// rg with its border, on the level.
viewBounds withBorder(const tessera::Range& rg) {
  return {std::max(rg.Min.X - 1, 0), std::max(rg.Min.Y - 1, 0),
          std::min(rg.Max.X + 1, DungeonWidth), std::min(rg.Max.Y + 1, DungeonHeight)};
}

// What the sight computation from the centre of rg reads: the class and kind of every cell of rg
// and of its border (where diagonal squeezes look).
void readView(const game& g, const tessera::Range& rg, std::vector<uint16_t>& view) {
  const bool clouds = !g.Clouds.empty();
  const auto [x0, y0, x1, y1] = withBorder(rg);
  view.resize(static_cast<size_t>(std::max(x1 - x0, 0) * std::max(y1 - y0, 0)));
  uint16_t* out = view.data();
  for (int32_t y = y0; y < y1; ++y) {
    for (int32_t x = x0; x < x1; ++x) {
      const cell kind = terrain(g.Dungeon.Cell({x, y}));
      const sightClass c = SightClassOf(g, {x, y}, kind, clouds);
      *out++ = static_cast<uint16_t>(kind << 4 | static_cast<uint16_t>(c));
    }
  }
}

// Gives lt the classes of the view readView has just read of rg, border included.
void setView(lighter& lt, const tessera::Range& rg, const std::vector<uint16_t>& view) {
  const auto [x0, y0, x1, y1] = withBorder(rg);
  const uint16_t* in = view.data();
  for (int32_t y = y0; y < y1; ++y) {
    for (int32_t x = x0; x < x1; ++x) lt.Set({x, y}, static_cast<sightClass>(*in++ & 0xf));
  }
}

void castMonsterSight(game& g, const lighter& lt, monster& m, std::vector<Point>& seen) {
  const std::span<const tessera::rl::LightNode> nodes = g.mfov.VisionMap(lt, m.P);
  g.mfov.SSCVisionMap(
      m.P, monsterSightRadius, [&g](Point p) { return blocksSSCLOS(g, p); }, false);
  seen.clear();
  seen.push_back(m.P);
  for (const tessera::rl::LightNode& n : nodes) {
    if (n.P == m.P || !valid(n.P) || n.Cost >= monsterSightLimit || !g.mfov.Visible(n.P)) {
      continue;
    }
    if (terrain(g.Dungeon.Cell(n.P)) == BarrelCell) continue;
    // Nobody is seen just behind a cell that hides.
    if (const auto [parent, ok] = g.mfov.From(lt, n.P); ok && Hides(g.Dungeon.Cell(parent.P))) {
      continue;
    }
    seen.push_back(n.P);
  }
}

}  // namespace

void ComputeLOS(game& g, monster& m) {
  if (!hasSight(m.Kind)) return;
  m.LOS.clear();
  if (!valid(m.P)) return;
  mfovSetCenter(g, m.P);
  const auto i = static_cast<size_t>(m.Index);
  if (g.msight.size() <= i) g.msight.resize(i + 1);
  monsterSightMemo& memo = g.msight[i];
  readView(g, g.mfov.Rg(), memo.next);
  if (!memo.valid || memo.from != m.P || memo.next != memo.view) {
    lighter lt(MonsterRay, g);
    setView(lt, g.mfov.Rg(), memo.next);
    castMonsterSight(g, lt, m, memo.seen);
    memo.valid = true;
    memo.from = m.P;
    memo.view.swap(memo.next);
  }
  for (const Point p : memo.seen) m.LOS[p] = true;
}

// The stored LOS must be current for the monster's place, while direction, state, light and the
// player's statuses are read at the call. Turning a monster therefore changes the answer without
// another ComputeLOS.
bool Sees(const game& g, const monster& m, Point p) {
  const auto it = m.LOS.find(p);
  if (it == m.LOS.end() || !it->second) return false;
  if (m.Kind != MonsSpider && !inViewCone(m.Dir, m.P, p)) return false;
  const int d = DistanceManhattan(m.P, p);
  if (m.State == Resting && d > 1) return false;
  const bool lit = litHere(g, p);
  const bool dark = !lit && !playerHas(g, StatusIllumination);
  // Illumination lifts only the darkness half: a cell that is not illuminable keeps the short
  // range even when lit. A guard 8 steps from a lit tree fails, as 8 > 4.
  if (dark || !IsIlluminable(g.Dungeon.Cell(p))) {
    if (d > darkRange(g, m)) return false;
  }
  if (terrain(g.Dungeon.Cell(p)) == TableCell && d > 1) return false;
  if (playerHas(g, StatusTransparency) && lit && d > 1) return false;
  return true;
}

// Unlike Sees, this ignores darkness, tables and the player's statuses, and it holds spiders to
// the view cone too.
bool SeesLight(const game&, const monster& m, Point p) {
  const auto it = m.LOS.find(p);
  if (it == m.LOS.end() || !it->second || !inViewCone(m.Dir, m.P, p)) return false;
  return m.State != Resting || DistanceManhattan(m.P, p) <= 1;
}

void ComputeMonsterLOS(game& g) {
  g.MonsterLOS.clear();
  for (const monster& m : g.Monsters) {
    if (m.Dead || !Sees(g.Player, m.P)) continue;
    for (const auto& [p, in] : g.Player.LOS) {
      if (in && Sees(g, m, p)) g.MonsterLOS[p] = true;
    }
  }
  // Only monsters the player sees were counted, so the hidden status says nothing of watchers out
  // of view.
  player& pl = g.Player;
  const auto it = g.MonsterLOS.find(pl.P);
  const bool spotted = it != g.MonsterLOS.end() && it->second;
  pl.Statuses[StatusUnhidden] = spotted ? 1 : 0;
  pl.Statuses[StatusHidden] = spotted ? 0 : 1;
  pl.Statuses[StatusLight] = litHere(g, pl.P) && IsIlluminable(g.Dungeon.Cell(pl.P)) ? 1 : 0;
}

void ComputeMonsterCone(game& g, const monster& m) {
  PointMap<bool> cone;
  for (const auto& [p, in] : g.Player.LOS) {
    if (in && Sees(g, m, p)) cone[p] = true;
  }
  // Assigned even when the cone is empty, so the optional then holds an empty map.
  g.MonsterTargLOS = std::move(cone);
}

}  // namespace sundrelin
