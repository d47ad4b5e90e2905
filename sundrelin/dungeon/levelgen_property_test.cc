// Levels of every layout kind at every depth, checked against the rules that every level keeps.
// SUNDRELIN_LONG_LEVELGEN=n builds n levels per depth and layout instead of 200.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "fmt/format.h"
#include "sundrelin/dungeon/levelgen_builder.h"
#include "sundrelin/rules/game.h"
#include "sundrelin/testing/levelgen_testing.h"
#include "sundrelin/testing/testlevel.h"
#include "tessera/log.h"
#include "tessera/paths/distance.h"
#include "tessera/paths/neighbors.h"

namespace sundrelin {
namespace {

using tessera::Point;
using tessera::paths::CardinalOffsets;

int levelsPerCase() { return casesFromEnv("SUNDRELIN_LONG_LEVELGEN", 200); }

// The cells reached from the start cells through cells for which pass holds.
std::vector<bool> flood(const dungeon& d, std::vector<bool> reached, bool (*pass)(cell)) {
  // Breadth first. The start cells stay in the result without being tested against pass, and a
  // cell is marked when it is queued, so it is queued only once. The vector is taken by value,
  // which leaves the caller's start cells as they were.
  std::deque<Point> queue;
  LevelRange.Iter([&](Point p) {
    if (reached[static_cast<size_t>(idx(p))]) queue.push_back(p);
  });
  while (!queue.empty()) {
    const Point p = queue.front();
    queue.pop_front();
    for (Point dir : CardinalOffsets) {
      const Point q = p.Add(dir);
      // The bounds check has to come first, since idx and Cell are used on q right after it.
      if (!valid(q) || reached[static_cast<size_t>(idx(q))] || !pass(d.Cell(q))) continue;
      reached[static_cast<size_t>(idx(q))] = true;
      queue.push_back(q);
    }
  }
  return reached;
}

// The player must stand on a valid cell, because the position is used as an index unchecked;
// checkConnected tests this before its own call.
std::vector<bool> walkable(const game& g) {
  std::vector<bool> start(DungeonNCells, false);
  start[static_cast<size_t>(idx(g.Player.P))] = true;
  return flood(g.Dungeon, std::move(start), IsPlayerPassable);
}

bool bordersWalk(cell c) { return !IsPlayerPassable(c) && !IsWall(c); }

// Every cell but walls can be walked to from the start, or is a window or chasm joined to what
// can be walked.
std::string checkConnected(const game& g) {
  // Also guards the call of walkable below.
  if (!valid(g.Player.P) || !IsPlayerPassable(g.Dungeon.Cell(g.Player.P))) {
    return "player at " + g.Player.P.String();
  }
  const std::vector<bool> walked = walkable(g);
  // Starts from all walked cells but spreads only through cells that are neither passable nor
  // wall. It never steps back onto passable ground, so a cave seen only through a window still
  // counts as unreachable.
  const std::vector<bool> kept = flood(g.Dungeon, walked, bordersWalk);
  std::string err;
  LevelRange.Iter([&](Point p) {
    // Iter runs over the whole level, so only the first fault is kept.
    if (err.empty() && !IsWall(g.Dungeon.Cell(p)) && !kept[static_cast<size_t>(idx(p))]) {
      err = "unreachable cell at " + p.String();
    }
  });
  return err;
}

// The template cells of room a fall outside the margin of room b's rectangle.
bool clearOf(const room& a, const room& b) {
  const tessera::Range margin{b.p.Shift(-1, -1), b.p.Shift(b.w + 1, b.h + 1)};
  bool clear = true;
  a.vault.Iter([&](Point tp, int32_t c) {
    // A '?' in a template does not belong to the room, so another room may lie there.
    if (c != '?' && a.p.Add(tp).In(margin)) clear = false;
  });
  return clear;
}

std::string checkRooms(const game& g, const dgen& b) {
  const std::vector<room>& rooms = b.rooms;
  for (size_t i = 0; i < rooms.size(); ++i) {
    for (size_t j = i + 1; j < rooms.size(); ++j) {
      // One clear direction is enough. A small room set in a '?' corner of a large one lies inside
      // the large one's rectangle, yet the large one's own cells stay out of the small one's
      // margin.
      if (!clearOf(rooms[i], rooms[j]) && !clearOf(rooms[j], rooms[i])) {
        return fmt::format("rooms at {} and {} overlap", rooms[i].p.String(), rooms[j].p.String());
      }
    }
  }
  // PlayerStartCell leaves the start room at the back, so this holds only after Populate.
  const room& start = rooms.back();
  bool onPatrol = false;
  for (const place& pl : start.places)
    onPatrol = onPatrol || (pl.kind == PlacePatrol && pl.p == g.Player.P);
  if (!onPatrol) return "player not on a patrol place of the last room";
  // A special room, if there is one, is at the front, where ConnectRooms sorts it.
  if (rooms.size() > 1 && rooms.front().special) {
    const Point s = rooms.front().p;
    bool farRoom = false;
    for (const room& r : rooms)
      farRoom = farRoom || tessera::paths::DistanceManhattan(r.p, s) >= 30;
    // A near start is a fault only if some room was far enough: with the others 9 and 10 away it
    // passes, with one 40 away it does not.
    if (tessera::paths::DistanceManhattan(start.p, s) < 30 && farRoom)
      return "start room near the special room";
    // Needed besides the distance test, which lets the special room itself pass when no room is
    // far away.
    if (start.special) return "start room is the special room";
  }
  return "";
}

std::string checkStairsAndStory(const game& g) {
  const objects& o = g.Objects;
  if (g.Depth < MaxDepth) {
    if (o.Stairs.size() != 1) return fmt::format("{} stairs", o.Stairs.size());
    const auto& [p, kind] = *o.Stairs.begin();
    // A depth without an entry counts as not sealed, the same as an entry that is false.
    const auto blocked = g.Params.Blocked.find(g.Depth);
    const bool sealed = blocked != g.Params.Blocked.end() && blocked->second;
    if (kind != (sealed ? BlockedStair : NormalStair)) return "wrong stair kind";
    if (!walkable(g)[static_cast<size_t>(idx(p))]) return "stairs unreachable at " + p.String();
  } else if (!o.Stairs.empty()) {
    return "stairs at the bottom";
  }
  // Sealed stairs and the sealed artifact open only by a seal stone the player can walk to.
  const auto blocked = g.Params.Blocked.find(g.Depth);
  // The deepest level has no stairs but holds the sealed artifact, so it needs a seal stone
  // whatever Blocked says.
  if ((blocked != g.Params.Blocked.end() && blocked->second) || g.Depth == MaxDepth) {
    const std::vector<bool> walked = walkable(g);
    const bool reachable = std::ranges::any_of(o.Stones, [&](const auto& entry) {
      return entry.second == SealStone && walked[static_cast<size_t>(idx(entry.first))];
    });
    if (!reachable) return "no seal stone within reach";
  }
  if (g.Depth != WinDepth && g.Depth != ArtifactDepth) return "";
  const places& pl = g.Places;
  // The monolith and Zurezod positions must be present in the map even though they carry NoStory;
  // a missing entry is a fault, not the same as NoStory.
  const std::vector<std::pair<Point, story>> want = {
      {g.Depth == WinDepth ? pl.Rudurad : pl.Artifact,
       g.Depth == WinDepth ? StoryRudurad : StoryArtifactSealed},
      {pl.Monolith, NoStory},
      {pl.Zurezod, NoStory},
  };
  // Together with the lookups below, the equal size rules out extra story positions.
  if (o.Story.size() != want.size()) return fmt::format("{} story positions", o.Story.size());
  for (const auto& [p, s] : want) {
    const auto it = o.Story.find(p);
    if (it == o.Story.end() || it->second != s || terrain(g.Dungeon.Cell(p)) != StoryCell) {
      return "story position " + p.String();
    }
  }
  return "";
}

// Every object lies on a cell of its kind, and every such cell holds one object.
std::string checkObjects(const game& g) {
  const objects& o = g.Objects;
  std::map<cell, size_t> cells;
  LevelRange.Iter([&](Point p) { ++cells[terrain(g.Dungeon.Cell(p))]; });
  std::string err;
  // Checks both directions. Map keys are distinct points, so once every object lies on a cell of
  // its kind, equal counts mean that no such cell is empty: two stones on three stone cells pass
  // the loop but fail the count.
  const auto family = [&](const char* name, const auto& m, cell kind) {
    for (const auto& entry : m) {
      if (err.empty() && terrain(g.Dungeon.Cell(entry.first)) != kind) {
        err = fmt::format("{} at {} on {}", name, entry.first.String(),
                          static_cast<int>(terrain(g.Dungeon.Cell(entry.first))));
      }
    }
    // For a kind that is not on the level, the lookup inserts a zero, which matches an empty
    // object map.
    if (err.empty() && cells[kind] != m.size()) {
      err = fmt::format("{} {} for {} cells", m.size(), name, cells[kind]);
    }
  };
  family("stairs", o.Stairs, StairCell);
  family("fake stairs", o.FakeStairs, FakeStairCell);
  family("barrels", o.Barrels, BarrelCell);
  family("bananas", o.Bananas, BananaCell);
  family("lights", o.Lights, CampfireCell);
  family("stones", o.Stones, StoneCell);
  family("magaras", o.Magaras, MagaraCell);
  family("items", o.Items, ItemCell);
  family("potions", o.Potions, PotionCell);
  family("scrolls", o.Scrolls, ScrollCell);
  if (g.Depth == WinDepth || g.Depth == ArtifactDepth) family("story", o.Story, StoryCell);
  // Lore has no cell kind of its own: it shares its position with a scroll, and family has already
  // checked the scroll's cell.
  for (const auto& [p, text] : o.Lore) {
    const auto it = o.Scrolls.find(p);
    if (err.empty() && (it == o.Scrolls.end() || it->second != ScrollLore)) {
      err = "lore without its message at " + p.String();
    }
  }
  return err;
}

// A wall in any of its forms (windows and holed walls are made from room walls, double doors
// stand side by side in one), or the edge of the level, beside a door.
bool wallAt(const game& g, Point p) {
  if (!valid(p)) return true;
  const cell c = terrain(g.Dungeon.Cell(p));
  return c == WallCell || c == WindowCell || c == HoledWallCell || c == DoorCell;
}

// Every door stands between two walls, west and east or north and south.
std::string checkDoors(const game& g) {
  std::string err;
  LevelRange.Iter([&](Point p) {
    if (!err.empty() || terrain(g.Dungeon.Cell(p)) != DoorCell) return;
    // Both walls must be on the same axis; a wall to the west and one to the north do not hold a
    // door.
    const bool across = wallAt(g, p.Shift(-1, 0)) && wallAt(g, p.Shift(1, 0));
    const bool along = wallAt(g, p.Shift(0, -1)) && wallAt(g, p.Shift(0, 1));
    if (!across && !along) err = "door in the open at " + p.String();
  });
  return err;
}

class LevelPropertyTest : public testing::TestWithParam<std::tuple<int32_t, int32_t>> {
 protected:
  // The log target outlives a single test, so TearDown has to set it back.
  void SetUp() override { tessera::LogDiscard(); }
  void TearDown() override { tessera::LogToStderr(); }
};

TEST_P(LevelPropertyTest, EveryLevelKeepsTheRules) {
  const auto [depth, layoutNumber] = GetParam();
  const auto layout = static_cast<maplayout>(layoutNumber);
  const int n = levelsPerCase();
  std::map<std::string, int> internalErrors;
  int faulty = 0;
  // Stops after three faulty levels, to keep the printed pictures few; levels that throw do not
  // count towards the three.
  for (int i = 0; i < n && faulty < 3; ++i) {
    // Depth 2, layout 1, i = 5 gives 2,000,006 + 100,003 + 5 = 2,100,014. Layouts of one depth
    // share no seeds as long as n stays within 100,003.
    const uint64_t seed = static_cast<uint64_t>(depth) * 1'000'003 +
                          static_cast<uint64_t>(layoutNumber) * 100'003 + static_cast<uint64_t>(i);
    game g = newGameAt(seed, depth);
    // The complement gives the second generator a seed different from the builder's, still derived
    // from the one seed that a failure prints.
    tessera::Rand processRand(~seed);
    dgen b(layout, processRand, seed);
    std::string err;
    try {
      b.LayOut(g);
      // Checked before Populate, so that a broken map is reported as such and not through objects
      // placed on it.
      err = checkConnected(g);
      if (err.empty()) {
        b.Populate(g);
        // All four checks run before the loop starts; the first message in this order is the one
        // reported.
        for (const std::string& e :
             {checkRooms(g, b), checkStairsAndStory(g), checkObjects(g), checkDoors(g)}) {
          if (err.empty()) err = e;
        }
      }
    } catch (const levelGenError& e) {
      // The level is left half built, so none of the checks apply to it; errors are counted by
      // their text.
      ++internalErrors[e.what()];
      continue;
    }
    if (!err.empty()) {
      ++faulty;
      ADD_FAILURE() << "seed " << seed << ": " << err << "\n" << TestLevelPicture(g);
    }
  }
  std::string errors;
  for (const auto& [what, count] : internalErrors) errors += fmt::format(" {}×{}", what, count);
  // GenDungeon would start over after such an error, but here a single one fails the test.
  EXPECT_TRUE(internalErrors.empty()) << "internal errors:" << errors;
}

// The end of testing::Range is excluded, hence MaxDepth + 1, while layouts run from 0 to
// MapLayoutCount - 1.
INSTANTIATE_TEST_SUITE_P(AllDepthsAndLayouts, LevelPropertyTest,
                         testing::Combine(testing::Range(1, MaxDepth + 1),
                                          testing::Range(0, MapLayoutCount)),
                         DepthLayoutName);

}  // namespace
}  // namespace sundrelin
