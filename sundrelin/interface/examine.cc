// Examination and targeting: the examined position with the path to it, the cycles through
// monsters, stairs and objects, the information box, travel targets and exclusion zones, and the
// actions of travel and exploration that go with them.
#include <algorithm>
#include <array>
#include <string>
#include <utility>

#include "fmt/format.h"
#include "fmt/printf.h"
#include "sundrelin/interface/colors.h"
#include "sundrelin/interface/draw.h"
#include "sundrelin/interface/model.h"
#include "sundrelin/interface/monsterinfo.h"
#include "sundrelin/monsters/monster.h"
#include "sundrelin/perception/los.h"
#include "sundrelin/perception/path.h"
#include "sundrelin/rules/travel.h"
#include "sundrelin/rules/utils.h"
#include "tessera/paths/distance.h"
#include "tessera/ui/box.h"

namespace sundrelin {

namespace {

using tessera::Color;
using tessera::Error;
using tessera::Point;

// The cursor directions of the move actions, west, south, north, east.
constexpr std::array<Point, 4> cursorDirections = {{{-1, 0}, {0, 1}, {0, -1}, {1, 0}}};
// Used only by the run keys during keyboard examination; moveCursor cuts the jump short at the
// map's edge.
constexpr int32_t bigCursorMove = 5;
// How near an object must lie for keyboard examination to start on it.
constexpr int32_t nearObject = 16;
// The information box: a half of the screen beside the divide at column 40, down to row 22.
constexpr int32_t boxWidth = 39;
constexpr int32_t boxTop = 2;
constexpr int32_t boxBottom = 23;
// Two columns of the box width are left for its sides, so text is wrapped at 37.
constexpr int32_t boxTextWidth = boxWidth - 2;
constexpr Color zudColor = 5;

// An absent position and one stored as false both count as unmarked. The lookup goes through find,
// so asking adds no entry to the map.
template <class Map>
bool markedAt(const Map& m, Point p) {
  const auto it = m.find(p);
  return it != m.end() && static_cast<bool>(it->second);
}

// What the player believes about a cell wins over the dungeon's real terrain, so the box and the
// travel checks do not give away a change the player has not noticed.
cell knownKind(const game& g, Point p) {
  const auto it = g.TerrainKnowledge.find(p);
  return it != g.TerrainKnowledge.end() ? terrain(it->second) : terrain(g.Dungeon.Cell(p));
}

const std::shared_ptr<const tessera::ui::MarkupTable>& infoMarkups() {
  static const std::shared_ptr<const tessera::ui::MarkupTable> table =
      std::make_shared<const tessera::ui::MarkupTable>(
          tessera::ui::MarkupTable{{'h', {.Fg = 7}}, {'s', {.Fg = 3}}});
  return table;
}

// The heading becomes the title of a drawn box in the given color; the text may hold the @h, @s
// and @N markups, which drawPosInfo resolves through infoMarkups.
struct infoBlock {
  std::string heading;
  Color color = 0;
  std::string text;
};

// The positions of the level's objects of every family, in the families' order.
std::vector<Point> objectPositions(const game& g) {
  std::vector<Point> ps;
  const objects& o = g.Objects;
  // These maps hold an object wherever they have a key, so the value is not looked at. The maps
  // read by the other lambda may keep a false entry where no object counts.
  auto all = [&ps](const auto& m) {
    for (const auto& entry : m) ps.push_back(entry.first);
  };
  auto marked = [&ps](const PointMap<bool>& m) {
    for (const auto& [p, on] : m) {
      if (on) ps.push_back(p);
    }
  };
  all(o.Stairs);
  marked(o.FakeStairs);
  all(o.Stones);
  marked(o.Barrels);
  all(o.Magaras);
  marked(o.Bananas);
  all(o.Items);
  all(o.Scrolls);
  all(o.Potions);
  return ps;
}

infoBlock terrainBlock(const game& g, const posInfo& info) {
  std::vector<std::string> notes;
  if (info.Sees && !info.Cloud.empty()) notes.push_back(info.Cloud);
  if (info.Lighted) notes.emplace_back("lighted");
  if (info.Noise) notes.emplace_back("noise");
  // An unexplored cell is noted as such and does not also get "seen", which stands for a cell
  // explored earlier but out of sight now.
  if (info.Unknown) {
    notes.emplace_back("unexplored");
  } else if (!info.Sees) {
    notes.emplace_back("seen");
  }
  infoBlock b{.heading = "unknown", .color = ColorFgUnknown, .text = {}};
  // Terrain name and description are looked up only for an explored cell; otherwise the box would
  // reveal what lies there.
  if (!info.Unknown) {
    const cellSite site = SiteAt(g, info.P);
    b.heading = ShortString(info.Cell, site);
    b.text = Desc(info.Cell, site);
  } else {
    b.text = "You do not know what is in there.";
  }
  if (!notes.empty()) b.heading += fmt::format(" ({})", fmt::join(notes, ", "));
  return b;
}

// The caller must have checked that info.Monster is a valid index, as drawPosInfo does. The less
// the player knows of the monster, the less the block tells.
infoBlock monsterBlock(const game& g, const posInfo& info) {
  const monster& m = g.Monsters[static_cast<size_t>(info.Monster)];
  if (!m.Seen) {
    return {"unknown monster", RememberedMonsterColor(m), "You sensed a monster there."};
  }
  // Out of sight, only facts about the kind are given. State, direction and statuses would betray
  // what the monster is doing now.
  if (!info.Sees) {
    return {fmt::sprintf("%s (seen)", String(m.Kind)), RememberedMonsterColor(m),
            "@hTraits:@N " + Traits(m.Kind) + "\n" + MonsterAbilities(m.Kind)};
  }
  std::vector<std::string> statuses;
  for (int32_t s = 0; s < MonsterStatusCount; ++s) {
    const int32_t turns = m.Statuses[static_cast<size_t>(s)];
    if (turns > 0) {
      // The turns left are wrapped in markup, so three turns of confusion give "confused(@s3@N)",
      // drawn as "confused(3)".
      statuses.push_back(fmt::sprintf("%s(@s%d@N)", String(static_cast<monsterStatus>(s)), turns));
    }
  }
  std::string text;
  if (!statuses.empty()) text = fmt::format("@hStatuses:@N {}\n", fmt::join(statuses, ", "));
  text += "@hTraits:@N " + Traits(m.Kind) + "\n" + MonsterAbilities(m.Kind);
  return {fmt::sprintf("%s (%s %s)", String(m.Kind), String(m.State), dirString(m.Dir)),
          MonsterColor(g, m), text};
}

}  // namespace

// Only the position is made invalid here. The stored info, which drawPosInfo reads, stays until
// updatePosInfo runs again.
void model::HideCursor() { targ.ex.p = {-1, -1}; }

// An invalid position leaves the former examination untouched. Otherwise the position is set
// first, because updatePosInfo reads it from targ.ex.p.
void model::examine(Point p) {
  if (!valid(p)) return;
  targ.ex.p = p;
  PointMap<bool> path;
  // The path includes both ends: a target 8 steps away highlights 9 cells. When there is no path
  // the highlight is replaced by an empty one, so the old path does not linger.
  for (const Point q : PlayerPath(g, g.Player.P, p)) path[q] = true;
  g.Highlight = std::move(path);
  const monster* m = livingMonsterAt(std::as_const(g), p);
  if (m != nullptr && Sees(g.Player, p)) {
    ComputeMonsterCone(g, *m);
  } else {
    // Without this the cone of the monster examined before would stay on the map.
    g.MonsterTargLOS.reset();
  }
  updatePosInfo();
  targ.ex.scroll = false;
}

// Builds the info afresh from targ.ex.p. For an invalid position it stores one whose P is invalid
// too, which makes drawPosInfo draw nothing.
void model::updatePosInfo() {
  const Point p = targ.ex.p;
  posInfo info;
  info.P = p;
  if (!valid(p)) {
    targ.ex.info = info;
    return;
  }
  info.Unknown = !explored(g.Dungeon.Cell(p));
  info.Noise = markedAt(g.Noise, p) || markedAt(g.NoiseIllusion, p);
  info.Sees = Sees(g.Player, p);
  info.Player = p == g.Player.P;
  const monster* here = livingMonsterAt(std::as_const(g), p);
  // A living monster in sight comes first. Failing that, the remembered position is used, so a
  // monster standing here unseen is reported only if the player remembers one at this place.
  if (info.Sees && here != nullptr) {
    info.Monster = here->Index;
  } else if (const auto it = g.LastMonsterKnownAt.find(p); it != g.LastMonsterKnownAt.end()) {
    const auto i = static_cast<size_t>(it->second);
    if (it->second >= 0 && i < g.Monsters.size() && !g.Monsters[i].Dead) info.Monster = it->second;
  }
  info.Cell = knownKind(g, p);
  // A cloud is reported only while the cell is in sight, since it may have changed unnoticed.
  if (const auto it = g.Clouds.find(p); info.Sees && it != g.Clouds.end()) {
    info.Cloud = std::string(String(it->second));
  }
  info.Lighted = info.Sees && Lighted(g, p) && LightShows(info.Cell);
  targ.ex.info = std::move(info);
}

// Joins monsters in sight, at their real positions, with remembered ones, at the positions where
// they were last known.
std::vector<monsterTarget> model::targetMonsters() const {
  std::vector<monsterTarget> ts;
  for (const monster& m : g.Monsters) {
    if (!m.Dead && Sees(g.Player, m.P)) ts.push_back({m.Index, m.P, true});
  }
  for (const auto& [p, i] : g.LastMonsterKnownAt) {
    const auto k = static_cast<size_t>(i);
    if (i < 0 || k >= g.Monsters.size()) continue;
    const monster& m = g.Monsters[k];
    // The test uses the monster's real position: one now in sight is already listed by the first
    // loop and must not appear again at its old place.
    if (!m.Dead && !Sees(g.Player, m.P)) ts.push_back({m.Index, p, false});
  }
  const Point from = g.Player.P;
  // Sight outranks distance. With the player at (1,1), guards in sight at (7,3) and (8,3),
  // distances 8 and 9, come before one remembered at (5,1), distance 4. Ties keep their order in
  // the list.
  std::stable_sort(ts.begin(), ts.end(), [from](const monsterTarget& a, const monsterTarget& b) {
    if (a.InSight != b.InSight) return a.InSight;
    return tessera::paths::DistanceManhattan(a.P, from) <
           tessera::paths::DistanceManhattan(b.P, from);
  });
  return ts;
}

void model::nextMonster(std::string_view direction) {
  const std::vector<monsterTarget> ts = targetMonsters();
  if (ts.empty()) return;
  const auto n = static_cast<int32_t>(ts.size());
  int32_t& i = targ.ex.nmonster;
  // The cycle goes on from the examined monster, wherever the list now puts it: turns may have
  // passed since it was chosen (a travel from examination), and monsters come into view or go.
  // From any other position, "+" starts with the nearest monster in sight.
  const auto at = std::find_if(ts.begin(), ts.end(),
                               [this](const monsterTarget& t) { return t.P == targ.ex.p; });
  if (at != ts.end()) {
    i = static_cast<int32_t>(at - ts.begin());
  } else if (i < 0 || i >= n || ts[static_cast<size_t>(i)].P != targ.ex.p) {
    // These starts make the step below land on an end of the list: "+" goes from -1 to 0, the
    // first target, and "-" goes from 0 to -1, which wraps to the last.
    i = direction == "-" ? 0 : -1;
  }
  // In C++ the remainder of a negative number is not positive, hence the added n: with three
  // targets, -1 becomes 2.
  i = ((i + (direction == "-" ? -1 : 1)) % n + n) % n;
  const Point p = ts[static_cast<size_t>(i)].P;
  if (p != targ.ex.p) examine(p);
}

void model::nextStair() {
  examination& ex = targ.ex;
  // The order is fixed at the first use within an examination, by distance from where the player
  // stood then. KeyboardExamine drops it by resetting targ.ex.
  if (!ex.sortedStairs) ex.sortedStairs = SortedNearestTo(g, StairsSlice(g), g.Player.P);
  if (ex.sortedStairs->empty()) return;
  if (ex.stairIndex >= static_cast<int32_t>(ex.sortedStairs->size())) ex.stairIndex = 0;
  const Point p = (*ex.sortedStairs)[static_cast<size_t>(ex.stairIndex)];
  if (p != ex.p) examine(p);
  // The index moves on even if the cursor was already on these stairs; the check above wraps it at
  // the next call.
  ++ex.stairIndex;
}

// Returns the next explored object in order of distance and moves nobject past it, or an invalid
// position when there is none.
Point model::findNextObject() {
  examination& ex = targ.ex;
  if (!ex.objects) ex.objects = SortedNearestTo(g, objectPositions(g), g.Player.P);
  const auto n = static_cast<int32_t>(ex.objects->size());
  // Goes round the list at most once: with three objects and nobject at 2 it tries 2, 0, 1. An
  // empty list skips the loop, so there is no remainder by zero.
  for (int32_t tried = 0; tried < n; ++tried) {
    const int32_t i = (ex.nobject + tried) % n;
    const Point p = (*ex.objects)[static_cast<size_t>(i)];
    // Checked at each call and not when the list is sorted, so an object whose cell is explored
    // later can still be reached.
    if (!explored(g.Dungeon.Cell(p))) continue;
    ex.nobject = (i + 1) % n;
    return p;
  }
  return {-1, -1};
}

void model::nextObject() {
  const Point p = findNextObject();
  if (valid(p) && p != targ.ex.p) examine(p);
}

void model::KeyboardExamine() {
  targ.kbTargeting = true;
  // Clears the cached lists and counters of the last examination, so that distances are measured
  // from the player's present position. It must come before findNextObject, which fills them
  // again.
  targ.ex = examination{};
  const std::vector<monsterTarget> ts = targetMonsters();
  if (!ts.empty()) {
    // With no monster in sight, the front of the list is the nearest remembered one.
    examine(ts.front().P);
    return;
  }
  Point start = g.Player.P;
  // This call also advances nobject, so the next-object key continues with the object after this
  // one.
  const Point object = findNextObject();
  if (valid(object) && tessera::paths::DistanceManhattan(object, g.Player.P) <= nearObject)
    start = object;
  examine(start);
}

// Checks the examined position and sets AutoTarget only if every check passes; on an error the
// former target stays. It does not move the player.
Error model::target() {
  const Point q = targ.ex.p;
  if (!valid(q) || !explored(g.Dungeon.Cell(q))) return Error("You do not know this place.");
  const bool wall = knownKind(g, q) == WallCell;
  // The dig status only lets a wall through to the path check. A wall is still refused below, with
  // another message.
  if (wall && !playerHas(g, StatusDig)) return Error("You cannot travel into a wall.");
  if (PlayerPath(g, g.Player.P, q).empty()) return Error("There is no safe path to this place.");
  if (wall) return Error("Invalid destination.");
  g.AutoTarget = q;
  return {};
}

void model::excludeZone(Point p) {
  if (!valid(p)) return;
  if (!explored(g.Dungeon.Cell(p))) {
    Print(g, "You cannot choose an unexplored cell for exclusion.");
    return;
  }
  ComputeExclusion(g, p);
}

// Unlike excludeZone, this asks only for a valid position, not an explored one.
void model::clearExcludeZone(Point p) {
  if (valid(p)) ClearExclusion(g, p);
}

void model::drawPosInfo() {
  const posInfo& info = targ.ex.info;
  if (!valid(info.P)) return;
  std::vector<infoBlock> blocks;
  // The info is a snapshot from the last updatePosInfo, so the monster is checked again: it may
  // have died since.
  const bool monsterThere = info.Monster >= 0 &&
                            info.Monster < static_cast<int32_t>(g.Monsters.size()) &&
                            !g.Monsters[static_cast<size_t>(info.Monster)].Dead;
  const bool second = info.Player || monsterThere;
  // Scrolling leaves the terrain out to give the second block the whole height. When terrain is
  // the only block it stays.
  if (!second || !targ.ex.scroll) blocks.push_back(terrainBlock(g, info));
  if (info.Player) {
    blocks.push_back({"Zud", zudColor, "This is you, the monkey named Zud."});
  } else if (monsterThere) {
    blocks.push_back(monsterBlock(g, info));
  }
  // The box goes on the half away from the cursor: columns 41 to 79 for a position left of column
  // 40, otherwise 0 to 38.
  const int32_t left = info.P.X < 40 ? 41 : 0;
  int32_t row = boxTop;
  // A copy of the description label: the menus keep their own text in it.
  tessera::ui::Label label = description;
  for (const infoBlock& b : blocks) {
    if (row >= boxBottom) break;
    label.Content = tessera::ui::Text(b.text).WithMarkups(infoMarkups()).Format(boxTextWidth);
    tessera::ui::Box box;
    box.Title = tessera::ui::NewStyledText(b.heading, {.Fg = b.color});
    // The 2 counts the top and bottom of the box, so the footer appears from 22 lines of text on.
    if (label.Content.Size().Y + 2 > boxBottom) {
      box.Footer = tessera::ui::Text("scroll/page down for more...");
    }
    label.Box = box;
    // The next block starts right under the height just drawn, and the slice keeps each one above
    // boxBottom.
    row += label.Draw(gd.Slice({{left, row}, {left + boxWidth, boxBottom}})).Size().Y;
  }
}

void model::moveCursor(Point d, int32_t cells) {
  const Point from = valid(targ.ex.p) ? targ.ex.p : g.Player.P;
  Point to = from;
  // Stops at the last valid cell instead of refusing the move: five cells north from (10,3) ends
  // at (10,0).
  for (int32_t i = 0; i < cells && valid(to.Add(d)); ++i) to = to.Add(d);
  if (to != targ.ex.p) examine(to);
}

// Sorts the stairs anew instead of using the examination's cached list, which may date from
// another position of the player.
actionResult model::goToStairs() {
  const std::vector<Point> stairs = SortedNearestTo(g, StairsSlice(g), g.Player.P);
  if (stairs.empty()) return {true, nullptr, Error("You cannot go to any stairs.")};
  if (stairs.front() == g.Player.P) {
    return {true, nullptr, Error("You are already on the stairs.")};
  }
  // target() takes its destination from targ.ex.p, so the stairs have to be examined first.
  examine(stairs.front());
  if (target()) return {true, nullptr, Error("There is no safe path to the nearest stairs.")};
  const Point before = g.Player.P;
  const bool used = MoveToTarget(g);
  // A free step (swiftness) keeps the target: the travel goes on within the turn.
  if (!used && g.Player.P == before) {
    g.AutoTarget = {-1, -1};
    return {true, nullptr, Error("You could not move toward stairs.")};
  }
  // The first field is true when no turn was used, as in the error results above.
  return {!used, nullptr, {}};
}

actionResult model::goToTarget() {
  if (Error err = target()) return {true, nullptr, std::move(err)};
  const Point before = g.Player.P;
  const bool used = MoveToTarget(g);
  // A free step (swiftness) keeps the target: the travel goes on within the turn.
  if (!used && g.Player.P == before) g.AutoTarget = {-1, -1};
  // Notes whether this travel began in keyboard examination; a click on the map travels with
  // kbTargeting false.
  examinedTravel = targ.kbTargeting;
  return {!used, nullptr, {}};
}

// Returns nothing for an action not handled here, which differs from a default result: that one
// means the action was carried out.
std::optional<actionResult> model::travelAction(action a) {
  switch (a) {
    case ActionW:
    case ActionS:
    case ActionN:
    case ActionE:
      if (!targ.kbTargeting) return std::nullopt;
      // The subtraction relies on the four move actions being consecutive in the order west,
      // south, north, east of cursorDirections; the run actions below need the same.
      moveCursor(cursorDirections[static_cast<size_t>(a - ActionW)], 1);
      return actionResult{};
    case ActionRunW:
    case ActionRunS:
    case ActionRunN:
    case ActionRunE: {
      const Point d = cursorDirections[static_cast<size_t>(a - ActionRunW)];
      // The run keys serve two modes: a long cursor move while examining, a run of the player
      // otherwise.
      if (targ.kbTargeting) {
        moveCursor(d, bigCursorMove);
        return actionResult{};
      }
      bumpResult run = GoToDir(g, d);
      return actionResult{run.again, nullptr, std::move(run.err)};
    }
    case ActionGoToStairs:
      return goToStairs();
    case ActionExplore: {
      bumpResult explore = Autoexplore(g);
      return actionResult{explore.again, nullptr, std::move(explore.err)};
    }
    case ActionExamine:
      KeyboardExamine();
      return actionResult{};
    case ActionPreviousMonster:
    case ActionNextMonster:
      nextMonster(a == ActionPreviousMonster ? "-" : "+");
      return actionResult{};
    case ActionNextObject:
      nextObject();
      return actionResult{};
    case ActionNextStairs:
      nextStair();
      return actionResult{};
    case ActionTarget:
      return goToTarget();
    case ActionExclude:
      // With nothing examined the position is invalid, and excludeZone returns without a message.
      excludeZone(targ.ex.p);
      return actionResult{};
    case ActionClearExclude:
      clearExcludeZone(targ.ex.p);
      return actionResult{};
    default:
      return std::nullopt;
  }
}

}  // namespace sundrelin
