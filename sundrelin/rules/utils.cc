/*
 * Small lookups shared by the rules: compass directions between cells, the living monster at a
 * cell, what lies on a cell, and whether a status is running. The lookups leave the game
 * unchanged, and a missing entry yields null, false or a site without an object.
 */
#include "sundrelin/rules/utils.h"

#include <array>
#include <cstdlib>
#include <utility>

#include "sundrelin/rules/game.h"

namespace sundrelin {

namespace {

constexpr int sign(int v) { return (v > 0) - (v < 0); }

}  // namespace

tessera::Point dirnorm(tessera::Point from, tessera::Point to) {
  const int dx = to.X - from.X;
  const int dy = to.Y - from.Y;
  // Only an exact diagonal gives a diagonal step; otherwise the longer axis wins. An offset of (3,
  // 3) gives (1, 1), (5, 1) gives (1, 0), and equal points give (0, 0).
  if (std::abs(dx) == std::abs(dy)) return {sign(dx), sign(dy)};
  if (std::abs(dx) > std::abs(dy)) return {sign(dx), 0};
  return {0, sign(dy)};
}

bool inViewCone(tessera::Point dir, tessera::Point from, tessera::Point to) {
  // The same cell and orthogonal neighbours are in view whatever the facing.
  if (std::abs(to.X - from.X) + std::abs(to.Y - from.Y) < 2) return true;
  const tessera::Point d = dirnorm(from, to);
  const int g = d.X;
  const int h = d.Y;
  if (dir == d) return true;
  if (g != 0 && h != 0) {
    // The two directions 45 degrees either side of a diagonal: for (1, 1) they are (1, 0) and (0,
    // 1). The sums are 0 or ±2, so halving is exact.
    return dir == tessera::Point{(g + h) / 2, (h - g) / 2} ||
           dir == tessera::Point{(g - h) / 2, (g + h) / 2};
  }
  // For a straight direction the neighbours are diagonals: (1, 0) gives (1, -1) and (1, 1).
  return dir == tessera::Point{g + h, h - g} || dir == tessera::Point{g - h, g + h};
}

std::string_view dirString(tessera::Point d) {
  static constexpr std::array<std::pair<tessera::Point, std::string_view>, 8> names = {{
      {{1, 0}, "E"},
      {{1, -1}, "NE"},
      {{0, -1}, "N"},
      {{-1, -1}, "NW"},
      {{-1, 0}, "W"},
      {{-1, 1}, "SW"},
      {{0, 1}, "S"},
      {{1, 1}, "SE"},
  }};
  for (const auto& [dir, name] : names) {
    if (dir == d) return name;
  }
  // A point that is no unit direction, such as (0, 0), gives an empty name.
  return {};
}

// Over draws 0 to 5, east and west get two each, south and north one each.
tessera::Point stepOfDraw(tessera::Point p, int draw) {
  switch (draw) {
    case 0:
    case 1:
      return p.Shift(1, 0);
    case 2:
    case 3:
      return p.Shift(-1, 0);
    case 4:
      return p.Shift(0, 1);
    default:
      return p.Shift(0, -1);
  }
}

const monster* livingMonsterAt(const game& g, tessera::Point p) {
  // A cache of another size than the level cannot be indexed by cell, so it counts as holding no
  // monsters.
  if (!valid(p) || g.MonstersPosCache.size() != DungeonNCells) return nullptr;
  // The cache stores the monster's index plus one: 3 means Monsters[2], and 0 means none.
  const int32_t i = g.MonstersPosCache[static_cast<size_t>(idx(p))] - 1;
  if (i < 0 || static_cast<size_t>(i) >= g.Monsters.size()) return nullptr;
  const monster& m = g.Monsters[static_cast<size_t>(i)];
  return m.Dead ? nullptr : &m;
}

monster* livingMonsterAt(game& g, tessera::Point p) {
  // std::as_const selects the const overload; without it this function would call itself forever.
  // Casting the result back is valid because g itself is not const.
  return const_cast<monster*>(livingMonsterAt(std::as_const(g), p));
}

namespace {

template <class Map>
const typename Map::mapped_type* objectAt(const Map& m, tessera::Point p) {
  const auto it = m.find(p);
  return it == m.end() ? nullptr : &it->second;
}

template <class T>
void nameSite(cellSite& site, T object, std::string name, std::string shortDesc, std::string desc) {
  site.Object = static_cast<int>(object);
  site.ObjectName = std::move(name);
  site.ObjectShortDesc = std::move(shortDesc);
  site.ObjectDesc = std::move(desc);
}

}  // namespace

cellSite SiteAt(const game& g, tessera::Point p) {
  cellSite site{.Depth = g.Depth};
  const objects& o = g.Objects;
  // The terrain decides which object map is searched, so an entry under a different terrain is
  // ignored. Stairs and scrolls fill in only the object number, not the texts.
  switch (terrain(g.Dungeon.Cell(p))) {
    case StairCell:
      if (const stair* s = objectAt(o.Stairs, p)) site.Object = *s;
      break;
    case ScrollCell:
      if (const scroll* s = objectAt(o.Scrolls, p)) site.Object = *s;
      break;
    case StoneCell:
      if (const stone* s = objectAt(o.Stones, p)) {
        nameSite(site, *s, std::string(String(*s)), ShortDesc(*s), std::string(Desc(*s)));
      }
      break;
    case MagaraCell:
      if (const magara* m = objectAt(o.Magaras, p)) {
        nameSite(site, m->Kind, m->String(), m->ShortDesc(), m->Desc());
      }
      break;
    case StoryCell:
      if (const story* s = objectAt(o.Story, p)) {
        nameSite(site, *s, std::string(String(*s)), std::string(String(*s)), std::string(Desc(*s)));
      }
      break;
    case ItemCell:
      if (const item* it = objectAt(o.Items, p)) {
        nameSite(site, *it, std::string(String(*it)), ShortDesc(*it), Desc(*it));
      }
      break;
    case PotionCell:
      if (const potion* pt = objectAt(o.Potions, p)) {
        nameSite(site, *pt, std::string(String(*pt)), ShortDesc(*pt), std::string(Desc(*pt)));
      }
      break;
    default:
      break;
  }
  return site;
}

std::string CellShortDesc(const game& g, tessera::Point p) {
  return ShortDesc(g.Dungeon.Cell(p), SiteAt(g, p));
}

// An entry with a count of 0 is not running, and find avoids adding one.
bool playerHas(const game& g, status s) {
  const auto it = g.Player.Statuses.find(s);
  return it != g.Player.Statuses.end() && it->second > 0;
}

}  // namespace sundrelin
