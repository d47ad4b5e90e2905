/*
 * Runs the pathers, the path queries built on them and the neighbour helpers on small drawn levels
 * and compares the results with values worked out by hand. After drawing a level, the tests alter
 * single cells, remembered terrain, clouds, statuses or exclusions to show which of them decides a
 * step. Positions are column first, so {3, 1} is the fourth cell of the second row. Neighbours
 * come back as spans, which list and sortedList copy into vectors to compare, the latter for
 * pathers that shuffle.
 */
#include "sundrelin/perception/path.h"

#include <algorithm>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "gtest/gtest.h"
#include "sundrelin/perception/los.h"
#include "sundrelin/perception/neighbors.h"
#include "sundrelin/rules/game.h"
#include "sundrelin/testing/testgame.h"
#include "sundrelin/testing/testlevel.h"
#include "tessera/utf8.h"

namespace sundrelin {
namespace {

using tessera::Point;

// Marks every position of the level explored, as after a mapping.
void exploreAll(game& g) {
  for (int32_t y = 0; y < DungeonHeight; ++y) {
    for (int32_t x = 0; x < DungeonWidth; ++x) g.Dungeon.SetExplored({x, y});
  }
}

std::vector<Point> list(std::span<const Point> ps) { return {ps.begin(), ps.end()}; }

// What the player remembers outranks the real cell: rubble remembered as a wall is refused, and a
// wall remembered as ground is accepted.
TEST(PathTest, PPPassableFollowsWhatThePlayerKnows) {
  struct tc {
    std::string name;
    cell c;
    std::function<void(game&, Point)> setup;
    bool want;
  };
  const auto none = [](game&, Point) {};
  const auto levitating = [](game& g, Point) { g.Player.Statuses[StatusLevitation] = 3; };
  const auto digging = [](game& g, Point) { g.Player.Statuses[StatusDig] = 3; };
  for (const tc& c : std::vector<tc>{
           {"ground", GroundCell, none, true},
           {"unexplored ground", GroundCell,
            [](game&g, Point p) { g.Dungeon.Grid.Set(p, GroundCell); }, false},
           {"wall", WallCell, none, false},
           {"window", WindowCell, none, false},
           {"chasm", ChasmCell, none, false},
           {"barrier", BarrierCell, none, false},
           {"holed wall", HoledWallCell, none, true},
           {"chasm while levitating", ChasmCell, levitating, true},
           {"barrier while levitating", BarrierCell, levitating, true},
           {"wall while levitating", WallCell, levitating, false},
           {"wall while digging", WallCell, digging, true},
           {"window while digging", WindowCell, digging, true},
           {"chasm while digging", ChasmCell, digging, false},
           {"remembered wall dug out of sight", RubbleCell,
            [](game&g, Point p) { g.TerrainKnowledge[p] = WallCell; }, false},
           {"remembered ground walled out of sight", WallCell,
            [](game&g, Point p) { g.TerrainKnowledge[p] = GroundCell; }, true},
           {"visible fire", GroundCell, [](game&g, Point p) { g.Clouds[p] = CloudFire; }, false},
           {"fog", GroundCell, [](game&g, Point p) { g.Clouds[p] = CloudFog; }, true},
           {"remembered door burning unseen", GroundCell,
            [](game&g, Point p) {
              // With an entry in TerrainKnowledge the fire counts as unseen and the remembered
              // door decides; the visible fire row has no such entry and is refused.
              g.Clouds[p] = CloudFire;
              g.TerrainKnowledge[p] = DoorCell;
            },
            true},
       }) {
    // A new level for each row keeps statuses, clouds and remembered terrain of one case out of
    // the next.
    game g = levelOf({"@."});
    exploreAll(g);
    const Point p{1, 0};
    g.Dungeon.SetCell(p, c.c);
    c.setup(g, p);
    EXPECT_EQ(ppPassable(g, p), c.want) << c.name;
  }
  const game g = levelOf({"@."});
  EXPECT_FALSE(ppPassable(g, {-1, 0}));
}

TEST(PathTest, PlayerPathPlansOverKnownTerrain) {
  game g = levelOf({
      "@.#...",
      "..#.#.",
      "....#.",
  });
  exploreAll(g);
  const std::vector<Point> path = PlayerPath(g, {0, 0}, {3, 0});
  ASSERT_FALSE(path.empty());
  EXPECT_EQ(path.front(), (Point{0, 0}));
  EXPECT_EQ(path.back(), (Point{3, 0}));
  // Four steps lead to (2, 2), one across to (3, 2) and two up to (3, 0): seven steps, hence eight
  // points with both ends.
  EXPECT_EQ(path.size(), 8u);  // around the wall's foot
  for (size_t i = 1; i < path.size(); ++i) {
    EXPECT_EQ(tessera::paths::DistanceManhattan(path[i - 1], path[i]), 1);
    EXPECT_TRUE(ppPassable(g, path[i]));
  }
  EXPECT_TRUE(PlayerPath(g, {0, 0}, {5, 0}).size() > 0);
  g.Dungeon.SetCell({3, 2}, WallCell);  // the only way closes
  EXPECT_TRUE(PlayerPath(g, {0, 0}, {3, 0}).empty());
  g.Player.Statuses[StatusDig] = 3;
  EXPECT_FALSE(PlayerPath(g, {0, 0}, {3, 0}).empty()) << "digging through known walls";
}

// The cell at (2, 0) is already rubble, but the memory of a wall there keeps the one-row corridor
// shut. Once ComputeLOS has let the player see it, the straight way of five points opens.
TEST(PathTest, RememberedWallBlocksTravelUntilSeen) {
  game g = levelOf({"@.#..."});
  exploreAll(g);
  g.Dungeon.SetCell({2, 0}, RubbleCell);
  g.TerrainKnowledge[{2, 0}] = WallCell;
  EXPECT_TRUE(PlayerPath(g, {0, 0}, {4, 0}).empty());
  ComputeLOS(g);
  EXPECT_EQ(PlayerPath(g, {0, 0}, {4, 0}).size(), 5u);
}

// Column 3 is excluded in both rows, so the zone has to be entered. The straight way costs four
// steps of 1 and one of 9999, 10003 in all; slipping out to (4, 1) and back would pay 9999 twice.
TEST(PathTest, TravelIntoAnExclusionZone) {
  game g = levelOf({
      "@.....",
      "......",
  });
  exploreAll(g);
  for (const Point p : {Point{3, 0}, Point{4, 0}, Point{5, 0}, Point{3, 1}}) {
    g.ExclusionsMap[p] = true;
  }
  playerPath pp(g, {5, 0});
  EXPECT_EQ(pp.Cost({2, 0}, {3, 0}), 9999);
  EXPECT_EQ(pp.Cost({3, 0}, {4, 0}), 1);
  EXPECT_EQ(pp.Cost({1, 0}, {2, 0}), 1);
  const std::vector<Point> path = PlayerPath(g, {0, 0}, {5, 0});
  ASSERT_FALSE(path.empty());
  EXPECT_EQ(path.back(), (Point{5, 0}));
  // One entry into the zone: every later step stays inside it.
  int entries = 0;
  for (size_t i = 1; i < path.size(); ++i) {
    entries += !excluded(g, path[i - 1]) && excluded(g, path[i]) ? 1 : 0;
  }
  EXPECT_EQ(entries, 1);
}

// From (1, 1), the goal (2, 2) is one step from the east and south neighbours and three from the
// others. The second goal is itself the west neighbour, at distance 0, so it leads the list.
TEST(PathTest, PlayerPathNeighboursNearestToTheGoalFirst) {
  game g = levelOf({"...", "...", "..."});
  exploreAll(g);
  struct tc {
    Point goal;
    std::vector<Point> want;
  };
  for (const tc& c : {
           // East and south are equally near: the later of the cardinal order first.
           tc{{2, 2}, {{1, 2}, {2, 1}, {1, 0}, {0, 1}}},
           tc{{0, 1}, {{0, 1}, {1, 2}, {1, 0}, {2, 1}}},
       }) {
    playerPath pp(g, c.goal);
    EXPECT_EQ(list(pp.Neighbors({1, 1})), c.want) << c.goal.X << "," << c.goal.Y;
  }
}

TEST(PathTest, PatherNeighbours) {
  game g = levelOf({
      "#◊.",
      "+@Θ",
      ".#.",
  });
  g.Player.P = {2, 2};
  const Point p{1, 1};
  noisePath np(g);
  EXPECT_EQ(list(np.Neighbors(p)), (std::vector<Point>{{0, 1}, {1, 0}, {2, 1}}));
  gridPath gp(g.Dungeon);
  EXPECT_EQ(list(gp.Neighbors(p)), (std::vector<Point>{{0, 1}, {1, 0}, {2, 1}, {1, 2}}));
  EXPECT_EQ(list(gp.Neighbors({0, 0})), (std::vector<Point>{{1, 0}, {0, 1}}));
  mappingPath mp(g);
  EXPECT_EQ(list(mp.Neighbors(p)), (std::vector<Point>{{0, 1}, {1, 0}, {2, 1}, {1, 2}}));
  EXPECT_TRUE(mp.Neighbors({1, 2}).empty()) << "walls are entered, never left";
  dungeonPath dp(g.Dungeon, 0);
  EXPECT_EQ(dp.Cost(p, {1, 2}), 4);
  EXPECT_EQ(dp.Cost(p, {0, 1}), 1);
  EXPECT_EQ(dungeonPath(g.Dungeon, 9999).Cost(p, {1, 2}), 9999);
  // Neighbours of an edge position can lie off the level, so valid has to come before the cell is
  // read. Doors fail this bare cell test, though jumpPath below accepts one.
  simplePath sp([&g](Point q) { return valid(q) && IsPassable(g.Dungeon.Cell(q)); });
  EXPECT_EQ(list(sp.Neighbors({2, 0})), (std::vector<Point>{}));
  EXPECT_TRUE(sp.Neighbors({0, 0}).empty());

  // The span points into the temporary jumpPath, which lives only until the end of this statement,
  // so list must copy it here. The order is random, hence the sort.
  std::vector<Point> jumps = list(jumpPath(g).Neighbors(p));
  std::sort(jumps.begin(), jumps.end(),
            [](Point a, Point b) { return std::pair(a.Y, a.X) < std::pair(b.Y, b.X); });
  EXPECT_EQ(jumps, (std::vector<Point>{{0, 1}}));
}

// The four neighbours of (2, 1) are a chasm, a fire, a remembered wall and plain unexplored
// ground, of which only the last may be entered.
TEST(PathTest, AutoexploreFilter) {
  game g = levelOf({
      ".....",
      ".....",
      ".....",
  });
  const Point p{2, 1};
  g.Dungeon.SetCell({1, 1}, ChasmCell);
  g.Clouds[{2, 0}] = CloudFire;
  g.TerrainKnowledge[{3, 1}] = WallCell;
  autoexplorePath ap(g);
  EXPECT_EQ(list(ap.Neighbors(p)), (std::vector<Point>{{2, 2}})) << "unexplored is fine";
  // Remembered foliage hides the fire from the player's knowledge, so (2, 0) opens although it
  // still burns.
  g.TerrainKnowledge[{2, 0}] = FoliageCell;
  EXPECT_EQ(list(ap.Neighbors(p)), (std::vector<Point>{{2, 0}, {2, 2}}));
  g.ExclusionsMap[{2, 2}] = true;
  EXPECT_EQ(list(ap.Neighbors(p)), (std::vector<Point>{{2, 0}}));
  g.ExclusionsMap[p] = true;
  EXPECT_TRUE(ap.Neighbors(p).empty());
}

TEST(PathTest, SortedNearestTo) {
  game g = levelOf({
      "..........",
      "####.#####",
      "..........",
  });
  const std::vector<Point> points = {{9, 2}, {0, 0}, {5, 0}, {4, 2}};
  // Path lengths from (4, 0) are 1 for (5, 0), 2 for (4, 2) through the gap, 4 for (0, 0) and 7
  // for (9, 2).
  EXPECT_EQ(SortedNearestTo(g, points, {4, 0}),
            (std::vector<Point>{{5, 0}, {4, 2}, {0, 0}, {9, 2}}));
  EXPECT_TRUE(SortedNearestTo(g, std::vector<Point>{{-1, 0}}, {4, 0}).empty());
}

// Two games from levelOf start with equal generators and so shuffle alike; the sort then shows
// that no point was lost or doubled.
TEST(PathTest, ShufflePosUsesTheGamesGenerator) {
  std::vector<Point> a = {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}, {6, 0}, {7, 0}};
  std::vector<Point> b = a;
  game g1 = levelOf({});
  game g2 = levelOf({});
  ShufflePos(g1, a);
  ShufflePos(g2, b);
  EXPECT_EQ(a, b);
  auto byX = [](Point p, Point q) { return p.X < q.X; };
  std::sort(b.begin(), b.end(), byX);
  EXPECT_EQ(b,
            (std::vector<Point>{{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}, {6, 0}, {7, 0}}));
  game unseeded;
  ShufflePos(unseeded, a);
  EXPECT_TRUE(unseeded.rand.has_value()) << "created on first use";
}

// playerPassableNeighbors looks at diagonals too, hence (0, 0) and (0, 2), while nonWallNeighbors
// takes cardinal steps only and so leaves out the foliage at (0, 0).
TEST(NeighborsTest, Helpers) {
  game g = levelOf({
      "\"#◊",
      "&@Θ",
      ".πΞ",
  });
  const Point p{1, 1};
  EXPECT_EQ(list(playerPassableNeighbors(g, p)),
            (std::vector<Point>{{0, 0}, {0, 1}, {0, 2}, {1, 2}}));
  EXPECT_EQ(list(nonWallNeighbors(g, p)), (std::vector<Point>{{0, 1}, {2, 1}, {1, 2}}));
  EXPECT_EQ(list(flammableNeighbors(g, p)), (std::vector<Point>{{0, 1}, {1, 2}}));
  EXPECT_EQ(list(nonWallNeighbors(g, {0, 0})), (std::vector<Point>{{0, 1}}));
}

}  // namespace
}  // namespace sundrelin

namespace sundrelin {
namespace {

std::vector<Point> sortedList(std::span<const Point> ps) {
  std::vector<Point> out(ps.begin(), ps.end());
  std::sort(out.begin(), out.end(),
            [](Point a, Point b) { return std::pair(a.Y, a.X) < std::pair(b.Y, b.X); });
  return out;
}

TEST(MonPathTest, NeighboursFollowTheKind) {
  game g = levelOf({
      "#+#",
      "◊g≈",
      "#Π#",
  });
  monster& m = g.Monsters[0];
  const Point p = m.P;
  struct tc {
    monsterKind kind;
    std::vector<Point> want;
  };
  const tc cases[] = {
      {MonsGuard, {{1, 0}}},                      // opens doors only
      {MonsDog, {{2, 1}}},                        // swims
      {MonsTinyHarpy, {{0, 1}, {2, 1}, {1, 2}}},  // flies, small
      {MonsEarthDragon, {{1, 0}, {1, 2}}},        // digs through door and holed wall
      {MonsFarmerWorm, {{1, 2}}},                 // small
  };
  for (const tc& c : cases) {
    m.Kind = c.kind;
    monPath mp(g, m);
    EXPECT_EQ(sortedList(mp.Neighbors(p)), c.want) << String(c.kind);
  }
}

// mp keeps a reference to m, so changes of state, kind and status between the checks take effect
// without a new pather.
TEST(MonPathTest, StepCosts) {
  game g = levelOf({
      "@.\".#",
      ".gb..",
  });
  monster& m = g.Monsters[0];
  monster& other = g.Monsters[1];
  monPath mp(g, m);
  EXPECT_EQ(mp.Cost(m.P, other.P), 6);
  other.Statuses[MonsLignified] = 3;
  EXPECT_EQ(mp.Cost(m.P, other.P), 8);
  EXPECT_EQ(mp.Cost(m.P, {1, 0}), 1);
  EXPECT_EQ(mp.Cost(m.P, {2, 0}), 4) << "foliage is no patrol way";
  m.State = Hunting;
  EXPECT_EQ(mp.Cost(m.P, {2, 0}), 1);
  m.Kind = MonsKerejat;
  EXPECT_EQ(mp.Cost(m.P, g.Player.P), 4);
  m.Kind = MonsEarthDragon;
  EXPECT_EQ(mp.Cost(m.P, {4, 0}), 5);
  EXPECT_EQ(mp.Cost(m.P, g.Player.P), 1);
  m.Statuses[MonsConfused] = 2;
  EXPECT_EQ(mp.Cost(m.P, {4, 0}), 1);
}

// A corridor with a short detour around a creature standing in it.
game corridorLevel() {
  // Between (2, 1) and (6, 1) the corridor takes four steps and the detour by (4, 3) eight. With
  // the second guard at (4, 1) costing 6, as in StepCosts, the corridor comes to 9 and the detour
  // wins.
  return levelOf({
      "###########################",
      "#g..g.....................#",
      "##.###.####################",
      "##.....####################",
      "###########################",
  });
}

TEST(APathTest, FarFromThePlayerMonstersIgnoreEachOther) {
  game g = corridorLevel();
  g.Player.P = {20, 1};
  const Point goal{25, 1};
  const std::span<const Point> path = APath(g, g.Monsters[0], g.Monsters[0].P, goal);
  // Straight from (1, 1) to (25, 1) is 24 steps or 25 points; with the detour it would be 29.
  ASSERT_EQ(path.size(), 25u);
  EXPECT_EQ(path.front(), g.Monsters[0].P);
  EXPECT_EQ(path.back(), goal);
  EXPECT_EQ(path[3], g.Monsters[1].P) << "jump-point search walks through the other guard";
}

// Each round breaks one condition of jump-point search: first the player is near, then the monster
// hunts with the player far off. Either is enough to send it through the detour at (4, 3).
TEST(APathTest, NearThePlayerOrHuntingCreaturesAreObstacles) {
  for (const bool hunting : {false, true}) {
    game g = corridorLevel();
    g.Player.P = hunting ? Point{20, 1} : Point{10, 1};
    g.Monsters[0].State = hunting ? Hunting : Wandering;
    const Point goal{25, 1};
    const std::vector<Point> path = list(APath(g, g.Monsters[0], g.Monsters[0].P, goal));
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(std::count(path.begin(), path.end(), g.Monsters[1].P), 0) << hunting;
    EXPECT_EQ(std::count(path.begin(), path.end(), Point{4, 3}), 1) << hunting;
  }
}

TEST(APathTest, NoWayGivesAnEmptyPath) {
  game g = levelOf({"g#.", "##."});
  EXPECT_TRUE(APath(g, g.Monsters[0], g.Monsters[0].P, {2, 1}).empty());
}

}  // namespace
}  // namespace sundrelin
