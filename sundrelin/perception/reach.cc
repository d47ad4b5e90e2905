/*
 * Labels the level's cells by connected component for a set of terrain kinds, and answers from the
 * labels whether one position leads to another. Each request compares the stored terrain with the
 * level, drops the labellings if it differs, and labels a set of kinds only when it is first asked
 * for. Neighbour counts kept per component let a caller replay the random draws of a search it did
 * not run. All this holds only while the kinds given for a monster match what its pather accepts.
 */
#include "sundrelin/perception/reach.h"

#include <algorithm>
#include <span>

#include "sundrelin/dungeon/cells.h"
#include "sundrelin/monsters/monster.h"
#include "sundrelin/rules/game.h"
#include "tessera/paths/neighbors.h"

namespace sundrelin {

namespace {

using tessera::Point;
using namespace cellkinds;

bool stepsOnto(uint32_t kinds, cell c) { return inSet(kinds, c); }

// Cardinal steps between cells of the given kinds, as the labelling walks them.
class kindPather final : public tessera::paths::Pather {
 public:
  kindPather(const dungeon& d, uint32_t kinds) : d(d), kinds(kinds) {}
  std::span<const Point> Neighbors(Point p) override {
    // Without this test an impassable cell would join the components around it.
    if (!passes(p)) return {};
    return nb.Cardinal(p, [this](Point q) { return passes(q); });
  }
  bool passes(Point p) const { return valid(p) && stepsOnto(kinds, d.Cell(p)); }

 private:
  const dungeon& d;
  uint32_t kinds;
  tessera::paths::Neighbors nb;
};

int passableNeighbors(const kindPather& kp, Point p) {
  int n = 0;
  for (Point d : tessera::paths::CardinalOffsets) n += kp.passes(p.Add(d)) ? 1 : 0;
  return n;
}

// Whether the cache was made on the present terrain; the explored marks do not count. Asked
// before every search, so it reads the level row by row without a branch.
bool current(const reachCache& c, const dungeon& d) {
  const size_t n = static_cast<size_t>(DungeonWidth * DungeonHeight);
  // The size test also catches a cache not yet filled, and the loop below relies on both sizes.
  if (c.terrain.size() != n || d.Grid.Size() != Point{DungeonWidth, DungeonHeight}) return false;
  int32_t differ = 0;
  for (int32_t y = 0; y < DungeonHeight; ++y) {
    const int32_t* row = c.terrain.data() + idx({0, y});
    for (int32_t x = 0; x < DungeonWidth; ++x) {
      // The exclusive or leaves the bits that differ and the mask drops the explored one; a
      // difference once found stays in the total.
      differ |= (row[x] ^ d.Grid.AtU({x, y})) & ~ExploredBit;
    }
  }
  return differ == 0;
}

void retake(reachCache& c, const dungeon& d) {
  c.terrain.resize(static_cast<size_t>(DungeonWidth * DungeonHeight));
  for (int32_t y = 0; y < DungeonHeight; ++y) {
    for (int32_t x = 0; x < DungeonWidth; ++x) {
      c.terrain[static_cast<size_t>(idx({x, y}))] = terrain(d.Cell({x, y}));
    }
  }
  // Labels of the old terrain go with it, and references handed out earlier end here.
  c.byKinds.clear();
}

reachLabels label(reachCache& c, const dungeon& d, uint32_t kinds) {
  // Labelling runs in the cache's own path range, made on first use, and not in the one the game
  // searches with.
  if (c.pr.Range() != LevelRange) c.pr = tessera::paths::NewPathRange(LevelRange);
  kindPather kp(d, kinds);
  c.pr.CCMapAll(kp);
  reachLabels r;
  r.kinds = kinds;
  r.component.resize(static_cast<size_t>(DungeonWidth * DungeonHeight));
  for (int32_t y = 0; y < DungeonHeight; ++y) {
    for (int32_t x = 0; x < DungeonWidth; ++x) {
      const Point p{x, y};
      if (!kp.passes(p)) {
        r.component[static_cast<size_t>(idx(p))] = -1;
        continue;
      }
      const int32_t id = c.pr.CCMapAt(p);
      r.component[static_cast<size_t>(idx(p))] = id;
      if (static_cast<size_t>(id) >= r.degrees.size())
        r.degrees.resize(static_cast<size_t>(id) + 1);
      // A cell with 3 passable neighbours counts in slot 2. One with none is left out, as
      // shuffling an empty list draws nothing.
      if (const int k = passableNeighbors(kp, p); k > 0)
        ++r.degrees[static_cast<size_t>(id)][k - 1];
    }
  }
  return r;
}

int32_t componentAt(const reachLabels& r, Point p) {
  return valid(p) ? r.component[static_cast<size_t>(idx(p))] : -1;
}

}  // namespace

// Must agree with monsterPassable kind by kind: a kind missing here would make APath refuse goals
// that a search could reach, and one too many would send it searching in vain.
uint32_t MonsterStepKinds(const monster& m) {
  uint32_t kinds = passable;
  if (CanOpenDoors(m.Kind)) kinds |= kindsOf({DoorCell});
  if (Size(m.Kind) == MonsSmall) kinds |= kindsOf({HoledWallCell});
  if (CanFly(m.Kind)) kinds |= kindsOf({ChasmCell});
  if (CanFly(m.Kind) || CanSwim(m.Kind)) kinds |= kindsOf({WaterCell});
  if (m.Kind == MonsEarthDragon) kinds |= destructible;
  return kinds;
}

const reachLabels& ReachLabels(game& g, uint32_t kinds) {
  reachCache& c = g.reach;
  if (!current(c, g.Dungeon)) retake(c, g.Dungeon);
  const auto it = std::find_if(c.byKinds.begin(), c.byKinds.end(),
                               [kinds](const reachLabels& r) { return r.kinds == kinds; });
  if (it != c.byKinds.end()) return *it;
  // Adding a labelling may move the others in the vector, so a returned reference is good only
  // until the next call.
  return c.byKinds.emplace_back(label(c, g.Dungeon, kinds));
}

bool Reachable(const reachLabels& r, Point from, Point to) {
  const int32_t target = componentAt(r, to);
  if (target < 0) return false;
  // An impassable start has no component of its own, but a search still steps off it, so the cells
  // beside it are asked instead.
  if (const int32_t start = componentAt(r, from); start >= 0) return start == target;
  return std::ranges::any_of(tessera::paths::CardinalOffsets,
                             [&](Point d) { return componentAt(r, from.Add(d)) == target; });
}

std::array<int32_t, 4> SearchDegrees(const reachLabels& r, Point from) {
  if (const int32_t start = componentAt(r, from); start >= 0) {
    return r.degrees[static_cast<size_t>(start)];
  }
  // An impassable start is left once, to each component beside it.
  std::array<int32_t, 4> ns{};
  std::array<int32_t, 4> seen{};
  int k = 0;
  for (Point d : tessera::paths::CardinalOffsets) {
    const int32_t id = componentAt(r, from.Add(d));
    if (id < 0) continue;
    // A component touching the start on two sides is added once, while k counts every passable
    // side. With two sides in component 0 and one in component 1, both are added once and k ends
    // at 3, so the start itself adds one shuffle of 3.
    if (std::find(seen.begin(), seen.begin() + k, id) == seen.begin() + k) {
      for (size_t i = 0; i < ns.size(); ++i) ns[i] += r.degrees[static_cast<size_t>(id)][i];
    }
    seen[static_cast<size_t>(k++)] = id;
  }
  if (k > 0) ++ns[static_cast<size_t>(k - 1)];
  return ns;
}

}  // namespace sundrelin
