#include "sundrelin/rules/travel.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "gtest/gtest.h"
#include "sundrelin/perception/harmless.h"
#include "sundrelin/perception/los.h"
#include "sundrelin/perception/path.h"
#include "sundrelin/rules/events.h"
#include "sundrelin/rules/game.h"
#include "sundrelin/testing/testgame.h"
#include "tessera/rl/events.h"

namespace sundrelin {
namespace {

using tessera::Point;

// A level of the test glyphs with its turn queue, the player's first sight taken in.
game travelLevel(const std::vector<std::string_view>& rows) { return playableLevelOf(rows); }

// Ends turns as the model does after an action that used the turn, for as long as automatic play
// asks for more; the player's positions, the first one included.
std::vector<Point> travelPlayOn(game& g) {
  std::vector<Point> visited = {g.Player.P};
  for (int turns = 0; turns < 1000; ++turns) {
    EndTurn(g);
    const bool more = AutoPlayer(g);
    visited.push_back(g.Player.P);
    if (!more) break;
  }
  return visited;
}

bool travelLogged(const game& g, std::string_view text) {
  const std::vector<std::string> texts = logTexts(g);
  return std::find(texts.begin(), texts.end(), text) != texts.end();
}

// Three rooms behind closed doors: nothing beyond a door is seen before the player stands in it.
const std::vector<std::string_view> travelThreeRooms = {
    "##############################",
    "#......#..........#.........##",
    "#.@....+..........+.........##",
    "#......#..........#.........##",
    "#......####+#######.........##",
    "###########.###################",
    "#.........#.#",
    "#.........+.#",
    "#.........###",
    "###########",
};

TEST(TravelTest, ExplorationVisitsEveryRoomAndSaysItHasFinished) {
  game g = travelLevel(travelThreeRooms);
  ASSERT_FALSE(AllExplored(g));
  const Point start = g.Player.P;
  const bumpResult first = Autoexplore(g);
  ASSERT_FALSE(first.err) << first.err.Text();
  ASSERT_FALSE(first.again);
  EXPECT_NE(g.Player.P, start);
  EXPECT_TRUE(g.Autoexploring);

  const int32_t turnBefore = g.Turn;
  const std::vector<Point> visited = travelPlayOn(g);
  EXPECT_TRUE(AllExplored(g));
  EXPECT_TRUE(travelLogged(g, "You finished exploring.")) << testing::PrintToString(logTexts(g));
  EXPECT_FALSE(g.Autoexploring);
  EXPECT_GT(g.Turn - turnBefore, 20);
  // Every automatic step is one orthogonal move: nothing jumps or stands still.
  for (size_t i = 1; i + 1 < visited.size(); ++i) {
    EXPECT_EQ(tessera::paths::DistanceManhattan(visited[i - 1], visited[i]), 1) << i;
  }

  const bumpResult again = Autoexplore(g);
  EXPECT_EQ(again.err.Text(), "Nothing left to explore.");
  EXPECT_TRUE(again.again);
}

TEST(TravelTest, KnownBananasAreSourcesUntilThePlayerCarriesFour) {
  game g = travelLevel({
      "#######",
      "#@..).#",
      "#######",
  });
  ASSERT_TRUE(explored(g.Dungeon.Cell({4, 1})));
  ASSERT_TRUE(AllExplored(g));
  EXPECT_EQ(AutoexploreSources(g), (std::vector<Point>{{4, 1}}));
  g.Player.Bananas = MaxBananas;
  EXPECT_TRUE(AutoexploreSources(g).empty());
}

TEST(TravelTest, ExplorationStopsWhenAMonsterComesIntoView) {
  std::vector<std::string_view> rows = travelThreeRooms;
  rows[2] = "#.@....+..........+......g..##";
  game g = travelLevel(rows);
  ASSERT_FALSE(Autoexplore(g).err);
  travelPlayOn(g);
  ASSERT_NE(MonsterHoldingUpAuto(g), nullptr);
  EXPECT_EQ(MonsterHoldingUpAuto(g)->Kind, MonsGuard);
  EXPECT_TRUE(travelLogged(g, "You stop exploring.")) << testing::PrintToString(logTexts(g));
  EXPECT_FALSE(g.Autoexploring);
  EXPECT_FALSE(AllExplored(g));

  // With the guard in view, exploration does not start again.
  const Point here = g.Player.P;
  const int32_t turn = g.Turn;
  const bumpResult refused = Autoexplore(g);
  EXPECT_EQ(refused.err.Text(), "You cannot auto-explore while there are monsters in view.");
  EXPECT_EQ(g.Player.P, here);
  EXPECT_EQ(g.Turn, turn);
}

TEST(TravelTest, ExplorationKeepsOutOfExcludedPlaces) {
  game g = travelLevel(travelThreeRooms);
  // The room on the right, its door and its walls.
  for (int32_t y = 0; y <= 5; ++y) {
    for (int32_t x = 18; x <= 29; ++x) g.ExclusionsMap[{x, y}] = true;
  }
  ASSERT_FALSE(Autoexplore(g).err);
  const std::vector<Point> visited = travelPlayOn(g);
  for (const Point p : visited) EXPECT_FALSE(excluded(g, p)) << p.String();
  EXPECT_TRUE(travelLogged(g, "You could not safely reach some places."))
      << testing::PrintToString(logTexts(g));
  EXPECT_FALSE(explored(g.Dungeon.Cell({20, 2})));
  EXPECT_TRUE(explored(g.Dungeon.Cell({5, 7})));
  EXPECT_FALSE(g.Autoexploring);
  // Only excluded places are left: nothing to head for, and no start inside an exclusion.
  EXPECT_EQ(Autoexplore(g).err.Text(), "Some excluded places remain unexplored.");
  g.Player.P = {20, 2};
  EXPECT_EQ(Autoexplore(g).err.Text(), "You cannot auto-explore while in an excluded area.");
}

TEST(TravelTest, ExclusionCoversWhatIsSeenFromItsCentreAndClearsAsASquare) {
  game g = travelLevel(travelThreeRooms);
  ComputeExclusion(g, {3, 2});
  EXPECT_TRUE(excluded(g, {3, 2}));
  EXPECT_TRUE(excluded(g, {6, 4}));
  // Only walls stop the view of an exclusion: it reaches through the door, up to 12 cells away.
  EXPECT_TRUE(excluded(g, {7, 2}));
  EXPECT_TRUE(excluded(g, {10, 2}));
  EXPECT_FALSE(excluded(g, {16, 2}));
  EXPECT_FALSE(excluded(g, {5, 7}));
  g.ExclusionsMap[{20, 2}] = true;  // farther than 12 from where the marks are cleared
  ClearExclusion(g, {7, 1});
  EXPECT_FALSE(excluded(g, {3, 2}));
  EXPECT_FALSE(excluded(g, {7, 2}));
  EXPECT_TRUE(excluded(g, {20, 2}));
}

TEST(TravelTest, ARunFollowsABendAndEndsAtTheDeadEnd) {
  game g = travelLevel({
      "##########",
      "#######.##",
      "#######.##",
      "#@......##",
      "##########",
  });
  const bumpResult first = GoToDir(g, {1, 0});
  ASSERT_FALSE(first.err);
  EXPECT_EQ(g.Player.P, (Point{2, 3}));
  EXPECT_EQ(g.AutoDir, (Point{1, 0}));
  const int32_t turn = g.Turn;
  travelPlayOn(g);
  EXPECT_EQ(g.Player.P, (Point{7, 1}));
  EXPECT_EQ(g.AutoDir, (Point{}));
  EXPECT_EQ(g.Turn - turn, 8);  // five steps east, two north, and the turn that found the end
}

TEST(TravelTest, ARunStopsAtTheMouthOfAnOpenRoom) {
  game g = travelLevel({
      "###########",
      "######....#",
      "#@........#",
      "######....#",
      "###########",
  });
  ASSERT_FALSE(GoToDir(g, {1, 0}).err);
  travelPlayOn(g);
  EXPECT_EQ(g.Player.P, (Point{5, 2}));
  EXPECT_EQ(g.AutoDir, (Point{}));
}

TEST(TravelTest, ARunIsRefusedIntoAWallOrWithAMonsterInView) {
  game g = travelLevel({
      "########",
      "#@.....#",
      "########",
  });
  const bumpResult wall = GoToDir(g, {0, -1});
  EXPECT_EQ(wall.err.Text(), "You cannot move in that direction.");
  EXPECT_TRUE(wall.again);
  EXPECT_EQ(g.Player.P, (Point{1, 1}));

  game watched = travelLevel({
      "########",
      "#@....g#",
      "########",
  });
  watched.AutoDir = {1, 0};
  const bumpResult seen = GoToDir(watched, {1, 0});
  EXPECT_EQ(seen.err.Text(), "You cannot travel while there are monsters in view.");
  EXPECT_EQ(watched.AutoDir, (Point{}));
  EXPECT_EQ(watched.Player.P, (Point{1, 1}));
}

TEST(TravelTest, DirNeighborsTellTheBlockedSides) {
  game g = travelLevel({
      "#####",
      "#.#.#",
      "#...#",
      "#####",
  });
  // Facing east at (2, 2): (2, 1) on the left is a wall, (2, 3) on the right too.
  EXPECT_EQ(dirNeighbors(g, {2, 2}, {1, 0}), 3);
  // Facing north at (1, 2): (0, 2) on the left is a wall, (2, 2) on the right is free.
  EXPECT_EQ(dirNeighbors(g, {1, 2}, {0, -1}), 1);
  // Facing south at (3, 2): the left is (4, 2), a wall; the right (2, 2) is free.
  EXPECT_EQ(dirNeighbors(g, {3, 2}, {0, 1}), 1);
  EXPECT_EQ(dirNeighbors(g, {2, 2}, {0, -1}), 0);
}

TEST(TravelTest, TravelReachesItsTargetAndStopsForAMonster) {
  game g = travelLevel({
      "##############",
      "#@...........#",
      "#............#",
      "##############",
  });
  g.AutoTarget = {9, 2};
  ASSERT_TRUE(MoveToTarget(g));
  travelPlayOn(g);
  EXPECT_EQ(g.Player.P, (Point{9, 2}));
  EXPECT_FALSE(valid(g.AutoTarget));

  // A target under the player is a wait.
  g.AutoTarget = g.Player.P;
  const int32_t waits = g.Stats.Waits;
  EXPECT_TRUE(MoveToTarget(g));
  EXPECT_EQ(g.Stats.Waits, waits + 1);
  EXPECT_FALSE(valid(g.AutoTarget));

  game watched = travelLevel({
      "##############################",
      "#@..................#.....g..#",
      "#............................#",
      "##############################",
  });
  ASSERT_EQ(MonsterHoldingUpAuto(watched), nullptr);
  // The player knows the way from an earlier visit.
  for (int32_t x = 1; x < 29; ++x) watched.Dungeon.SetExplored({x, 2});
  watched.AutoTarget = {28, 2};
  ASSERT_TRUE(MoveToTarget(watched));
  travelPlayOn(watched);
  EXPECT_NE(MonsterHoldingUpAuto(watched), nullptr);
  EXPECT_LT(watched.Player.P.X, 20);
  EXPECT_FALSE(valid(watched.AutoTarget));
  EXPECT_TRUE(travelLogged(watched, "You stop.")) << testing::PrintToString(logTexts(watched));
}

TEST(TravelTest, TravelToAnUnknownPlaceHasNoPath) {
  game g = travelLevel({
      "########",
      "#@.#...#",
      "########",
  });
  g.AutoTarget = {5, 1};
  EXPECT_FALSE(MoveToTarget(g));
  EXPECT_FALSE(valid(g.AutoTarget));
  EXPECT_EQ(g.Player.P, (Point{1, 1}));
}

TEST(TravelTest, SwiftStepsKeepARunGoing) {
  game g = travelLevel({"#########", "#@......#", "#########"});
  g.Player.Statuses[StatusSwiftness] = 2;
  const bumpResult first = GoToDir(g, {1, 0});
  EXPECT_FALSE(first.err);
  EXPECT_TRUE(first.again) << "a free step";
  EXPECT_EQ(g.AutoDir, (Point{1, 0})) << "the run is under way";
  EXPECT_TRUE(AutoUnderWay(g));
  EXPECT_EQ(AutoPlayer(g), AutoFree);
  EXPECT_EQ(g.Player.P, (Point{3, 1}));
  EXPECT_EQ(AutoPlayer(g), AutoTurn) << "no longer swift";
  EXPECT_EQ(g.Player.P, (Point{4, 1}));
}

}  // namespace
}  // namespace sundrelin
