#include "sundrelin/dungeon/levelgen.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "sundrelin/dungeon/levelgen_builder.h"
#include "sundrelin/rules/game.h"
#include "sundrelin/testing/levelgen_testing.h"
#include "sundrelin/testing/testlevel.h"
#include "tessera/error.h"
#include "tessera/log.h"

namespace sundrelin {
namespace {

using tessera::Point;

TEST(LayoutForDepthTest, LayoutSharesByDepth) {
  const struct {
    int32_t depth;
    std::map<maplayout, double> shares;
  } cases[] = {
      {2, {{LayoutNaturalCave, 1.0 / 3}, {LayoutWalkCave, 2.0 / 3}}},
      {7, {{LayoutNaturalCave, 1.0 / 3}, {LayoutWalkCave, 2.0 / 3}}},
      {4, {{LayoutTownCave, 1.0 / 4}, {LayoutTreeCave, 3.0 / 4}}},
      {10, {{LayoutTownCave, 1.0 / 4}, {LayoutTreeCave, 3.0 / 4}}},
      {11, {{LayoutTownCave, 1.0 / 2}, {LayoutTreeCave, 1.0 / 2}}},
      {9, {{LayoutNaturalCave, 1.0 / 4}, {LayoutWalkCave, 1.0 / 4}, {LayoutAutomataCave, 0.5}}},
      {1, {{LayoutTownCave, 0.1}, {LayoutNaturalCave, 0.09}, {LayoutAutomataCave, 0.81}}},
      {8, {{LayoutTownCave, 0.1}, {LayoutNaturalCave, 0.09}, {LayoutAutomataCave, 0.81}}},
  };
  for (const auto& c : cases) {
    tessera::Rand rd(static_cast<uint64_t>(c.depth));
    std::map<maplayout, int> counts;
    constexpr int n = 4000;
    for (int i = 0; i < n; ++i) ++counts[LayoutForDepth(c.depth, rd)];
    for (const auto& [layout, count] : counts) {
      ASSERT_TRUE(c.shares.contains(layout)) << "depth " << c.depth << " layout " << layout;
      EXPECT_NEAR(static_cast<double>(count) / n, c.shares.at(layout), 0.03)
          << "depth " << c.depth << " layout " << layout;
    }
  }
}

TEST(LayoutForDepthTest, DrawCountByDepth) {
  // Each draw of IntN advances the generator once, so a copy advanced by the same number of
  // draws is back in step.
  const struct {
    int32_t depth;
    int draws;
  } cases[] = {{2, 1}, {6, 1}, {4, 1}, {10, 1}, {11, 2}, {9, 1}};
  for (const auto& c : cases) {
    for (uint64_t seed = 0; seed < 50; ++seed) {
      tessera::Rand rd(seed);
      tessera::Rand copy(seed);
      LayoutForDepth(c.depth, rd);
      for (int i = 0; i < c.draws; ++i) copy.IntN(2);
      EXPECT_EQ(rd.Uint64(), copy.Uint64()) << "depth " << c.depth << " seed " << seed;
    }
  }
}

TEST(OrdinaryRoomCountsTest, BigAndSmallRoomsByDepthAndLayout) {
  const struct {
    int32_t depth;
    maplayout layout;
    bool special;
    int big, small;
  } cases[] = {
      {1, LayoutAutomataCave, false, 3, 6}, {5, LayoutTownCave, true, 6, 10},
      {8, LayoutNaturalCave, true, 5, 2},   {11, LayoutNaturalCave, true, 3, 2},
      {2, LayoutWalkCave, true, 1, 4},      {3, LayoutTreeCave, false, 5, 7},
  };
  for (const auto& c : cases) {
    const roomCounts n = OrdinaryRoomCounts(c.depth, c.layout, c.special);
    EXPECT_EQ(n.big, c.big) << c.depth << " " << c.layout;
    EXPECT_EQ(n.small, c.small) << c.depth << " " << c.layout;
  }
}

struct builderTest : testing::Test {
  tessera::Rand processRand{5};
  dgen b{LayoutAutomataCave, processRand, 9};
  game g;

  // The builder works on the level of the picture.
  void level(std::string_view picture) {
    ASSERT_FALSE(BuildTestLevel(g, picture));
    b.d = g.Dungeon;
  }
  std::string picture() const { return TestLevelPicture(g); }
  cell at(Point p) const { return terrain(g.Dungeon.Cell(p)); }
};

constexpr std::string_view smallRoom =
    "#+#\n"
    "+P+\n"
    "#+#";

using ConnectRoomsTest = builderTest;

TEST_F(ConnectRoomsTest, SortsRoomsAndConnectsEveryOne) {
  level("");
  addRoom(b, {2, 2}, smallRoom);
  addRoom(b, {38, 9}, smallRoom);
  addRoom(b, {70, 15}, smallRoom, true);
  addRoom(b, {20, 12}, smallRoom);
  b.ConnectRooms();
  std::vector<Point> order;
  for (const room& r : b.rooms) order.push_back(r.p);
  EXPECT_EQ(order, (std::vector<Point>{{70, 15}, {38, 9}, {20, 12}, {2, 2}}));
  for (const room& r : b.rooms) EXPECT_GT(r.tunnels, 0) << r.p.String();

  // Tunnels and doors join every room to every other.
  b.PutDoors(g);
  b.PR = tessera::paths::NewPathRange(LevelRange);
  g.Player.P = {3, 3};
  b.ClearUnconnected(g);
  for (const room& r : b.rooms) EXPECT_EQ(at(Center(r)), GroundCell) << r.p.String();
}

TEST_F(ConnectRoomsTest, TunnelsGoRoundRoomsAndWindows) {
  level("");
  room& left = addRoom(b, {5, 10}, "###\n#.+\n###");
  room& right = addRoom(b, {40, 10}, "###\n+.#\n###");
  (void)left;
  (void)right;
  // A room and a wall of windows lie across the straight way.
  addRoom(b, {20, 8}, "#####\n#...#\n#...#\n#...#\n#####");
  for (int32_t y = 2; y < 19; ++y) g.Dungeon.SetCell({30, y}, WindowCell);
  ASSERT_TRUE(b.ConnectRoomsShortestPath(0, 1));
  EXPECT_FALSE(b.ConnectRoomsShortestPath(1, 1));
  for (int32_t y = 8; y < 13; ++y) {
    for (int32_t x = 20; x < 25; ++x)
      EXPECT_FALSE(b.tunnelCells.Has({x, y})) << Point{x, y}.String();
  }
  for (int32_t y = 2; y < 19; ++y) EXPECT_EQ(at({30, y}), WindowCell);
  EXPECT_TRUE(b.rooms[0].entries[0].used);
  EXPECT_TRUE(b.rooms[1].entries[0].used);
  EXPECT_EQ(b.rooms[0].tunnels, 1);
  EXPECT_EQ(at({7, 11}), GroundCell);  // the entry is dug
  EXPECT_TRUE(b.tunnelCells.Has({7, 11}));
}

TEST_F(ConnectRoomsTest, PutDoorsOnUsedEntriesAndDoorMarks) {
  level("");
  room& r = addRoom(b, {10, 5}, "#+#-#\n#.|.#\n#####");
  r.entries[0].used = true;  // '+'
  r.entries[1].used = true;  // '-': an opening without a door
  b.PutDoors(g);
  EXPECT_EQ(at({11, 5}), DoorCell);
  EXPECT_EQ(at({13, 5}), GroundCell);
  EXPECT_EQ(at({12, 6}), DoorCell);
  int doorPlaces = 0;
  for (const place& pl : r.places) doorPlaces += pl.kind == PlaceDoor ? 1 : 0;
  EXPECT_EQ(doorPlaces, 4);  // each door mark once more
}

using ClearUnconnectedTest = builderTest;

TEST_F(ClearUnconnectedTest, KeepsWhatThePlayerReachesAndTheWindowsAndChasmsAtItsEdge) {
  level(R"(
##########
#@.+≈π♣Π.#
#.######.#
#Θ#..#◊◊.#
##########
#..#.....#)");
  room& r = addRoom(b, {0, 8}, "#_#\n#>#");
  g.Player.P = {1, 1};
  b.ClearUnconnected(g);
  EXPECT_EQ(picture(), wholeLevelPicture(R"(
##########
#@.+≈π♣Π.#
#.######.#
#Θ####◊◊.#)"));
  // Marks in rock are taken: nothing is put there any more.
  EXPECT_TRUE(r.places[0].used);
  EXPECT_TRUE(r.places[1].used);
}

using LevelTerrainTest = builderTest;

TEST_F(LevelTerrainTest, HoledWallCandidates) {
  const struct {
    std::string_view picture;
    Point p;
    bool candidate;
  } cases[] = {
      {"#.#\n###\n#.#", {1, 1}, true},  // across a wall between north and south
      {"###\n.#.\n###", {1, 1}, true},  // between west and east
      {"#)#\n###\n#.#", {1, 1}, true},  // anything passable counts as open
      {"#.#\n##.\n#.#", {1, 1}, false}, {"#+#\n###\n#.#", {1, 1}, false},  // a door is not open
      {"#.#\n#.#\n#.#", {1, 1}, false},                                    // not a wall
      {".#.\n###", {1, 0}, false},  // nothing above the top row
      {"#..\n#..", {0, 0}, false},  // nothing left of the first column
  };
  for (const auto& c : cases) {
    level(c.picture);
    EXPECT_EQ(HoledWallCandidate(g, c.p), c.candidate) << c.picture;
  }
}

TEST_F(LevelTerrainTest, TooManyWallNeighbors) {
  const struct {
    std::string_view picture;
    Point p;
    bool tooMany;
  } cases[] = {
      {"...\n...\n...", {1, 1}, false},
      {"#..\n...\n...", {1, 1}, false},
      {"#..\n...\n..#", {1, 1}, true},
      {"+..\n...\n..π", {1, 1}, true},  // doors and tables are not passable
      {"...\n...", {1, 0}, true},       // three neighbours off the level
  };
  for (const auto& c : cases) {
    level(c.picture);
    EXPECT_EQ(b.HasTooManyWallNeighbors(c.p), c.tooMany) << c.picture;
  }
}

// Ground where a lake may start, whatever its window: columns 10 to 70 and rows 5 to 16; walls
// around it.
std::string lakeWindowOfGround() {
  std::string s;
  for (int32_t y = 0; y < DungeonHeight; ++y) {
    for (int32_t x = 0; x < DungeonWidth; ++x)
      s += x >= 10 && x <= 70 && y >= 5 && y <= 16 ? '.' : '#';
    s += '\n';
  }
  return s;
}

TEST_F(LevelTerrainTest, LakesStartAwayFromTheBorder) {
  // Walls only outside the widest window where a lake may start: no start for a lake.
  level(lakeWindowOfGround());
  tessera::Rand copy = b.rand;
  b.GenLake(WaterCell);
  EXPECT_EQ(picture(), lakeWindowOfGround());
  copy.IntN(5);
  copy.IntN(3);
  EXPECT_EQ(b.rand.Uint64(), copy.Uint64());  // only the two draws of the start window
}

TEST_F(LevelTerrainTest, LakesFillRockOutsideRooms) {
  level("");
  addRoom(b, {30, 5}, "#####\n#...#\n#...#\n#####");
  b.GenLake(ChasmCell);
  int lake = 0;
  LevelRange.Iter([&](Point p) {
    if (at(p) != ChasmCell) return;
    ++lake;
    EXPECT_FALSE(b.roomCells.Has(p)) << p.String();
  });
  EXPECT_GT(lake, 30);
  EXPECT_LT(lake, 400);
}

TEST_F(LevelTerrainTest, CaveGroundAndQueenRock) {
  level(R"(
.......
..#....)");
  addRoom(b, {3, 0}, "..");
  b.tunnelCells.Add({5, 0});
  b.PutCavernCells();
  EXPECT_EQ(picture(), wholeLevelPicture(R"(
,,,...,
,,#,,,,)"));

  b.GenQueenRock();
  int queen = 0;
  LevelRange.Iter([&](Point p) { queen += at(p) == QueenRockCell ? 1 : 0; });
  EXPECT_GT(queen, 0);
  EXPECT_EQ(at({3, 0}), GroundCell);

  level("...");
  b.GenQueenRock();  // no cave ground: nothing
  EXPECT_EQ(picture(), wholeLevelPicture("..."));
}

TEST_F(LevelTerrainTest, HoledWallsAndWindowsOnlyInRoomWalls) {
  level(R"(
.........
.........
.........)");
  addRoom(b, {1, 0}, "#.#\n#.#\n#.#");
  g.Dungeon.SetCell({6, 1}, WallCell);  // a candidate outside the rooms
  b.PutHoledWalls(g, 1);
  b.PutWindows(g, 1);
  int holed = 0;
  int windows = 0;
  LevelRange.Iter([&](Point p) {
    holed += at(p) == HoledWallCell ? 1 : 0;
    windows += at(p) == WindowCell ? 1 : 0;
  });
  EXPECT_GT(holed, 0);
  EXPECT_GT(windows, 0);
  EXPECT_EQ(at({6, 1}), WallCell);
  EXPECT_TRUE(b.roomCells.Has({1, 1}) && b.roomCells.Has({3, 1}));
  for (Point p : {Point{1, 0}, Point{3, 0}, Point{1, 2}, Point{3, 2}}) EXPECT_EQ(at(p), WallCell);
}

TEST(LevelMaskTest, RectangleTestAgreesWithTheCells) {
  // Members around the word boundary of a row (x = 63, 64) and on the level's edges.
  levelMask m;
  for (Point p : {Point{63, 3}, Point{64, 7}, Point{0, 0}, Point{79, 20}, Point{40, 10}}) m.Add(p);
  m.Add({80, 5});  // off the level: never a member
  EXPECT_FALSE(m.Has({80, 5}));
  tessera::Rand rd(7);
  for (int i = 0; i < 5000; ++i) {
    const Point min{rd.IntN(DungeonWidth + 4) - 2, rd.IntN(DungeonHeight + 4) - 2};
    const Point max = min.Add({rd.IntN(30), rd.IntN(8)});
    bool any = false;
    tessera::Range{min, max}.Iter([&](Point p) { any = any || m.Has(p); });
    ASSERT_EQ(m.AnyIn({min, max}), any) << min.String() << " " << max.String();
  }
}

TEST(LevelMaskTest, FillAgreesWithAStepByStepWalk) {
  // Random areas from sparse to full, so that runs reach the word boundary and the row ends.
  tessera::Rand rd(11);
  for (int i = 0; i < 300; ++i) {
    const int density = 30 + rd.IntN(71);
    levelMask within;
    LevelRange.Iter([&](Point p) {
      if (rd.IntN(100) < density) within.Add(p);
    });
    levelMask seeds;
    for (int k = rd.IntN(3); k >= 0; --k)
      seeds.Add({rd.IntN(DungeonWidth), rd.IntN(DungeonHeight)});
    levelMask want;
    std::vector<Point> stack;
    seeds.ForEach([&](Point p) {
      if (within.Has(p)) stack.push_back(p);
    });
    while (!stack.empty()) {
      const Point p = stack.back();
      stack.pop_back();
      if (want.Has(p)) continue;
      want.Add(p);
      for (Point d : tessera::paths::CardinalOffsets) {
        if (within.Has(p.Add(d)) && !want.Has(p.Add(d))) stack.push_back(p.Add(d));
      }
    }
    const levelMask got = FillWithin(seeds, within);
    LevelRange.Iter([&](Point p) { ASSERT_EQ(got.Has(p), want.Has(p)) << i << " " << p.String(); });
  }
}

TEST(GenDungeonTest, SameSeedsSameLevel) {
  const auto build = [](uint64_t levelSeed) {
    game g = newGameAt(3, 6);
    tessera::Rand processRand(4);
    GenDungeon(g, processRand, levelSeed);
    return TestLevelPicture(g);
  };
  EXPECT_EQ(build(10), build(10));
  EXPECT_NE(build(10), build(11));
}

TEST(GenDungeonTest, StartsOverAfterAnInternalErrorAndStopsAfterTen) {
  // Every lore text is taken: placing one always fails, if nothing else failed before.
  game g = newGameAt(3, 3);
  g.Params.Lore[3] = true;
  for (int32_t i = 0; i < LoreTextCount; ++i) g.GeneratedLore[i] = true;
  const size_t magaras = g.GeneratedMagaras.size();
  std::FILE* log = std::tmpfile();
  tessera::LogToFile(log);
  tessera::Rand processRand(8);
  try {
    GenDungeon(g, processRand, 1);
    ADD_FAILURE() << "no panic";
  } catch (const tessera::PanicError& e) {
    EXPECT_TRUE(std::string(e.what()).starts_with("PutLore")) << e.what();
  }
  tessera::LogToStderr();
  // Each attempt starts from the game as it was: only the last one's magara is recorded.
  EXPECT_EQ(g.GeneratedMagaras.size(), magaras + 1);
  std::rewind(log);
  int failures = 0;
  char line[256];
  while (std::fgets(line, sizeof line, log) != nullptr) {
    failures += std::string(line).find(" PutLore") != std::string::npos ? 1 : 0;
  }
  std::fclose(log);
  EXPECT_EQ(failures, 10);
}

}  // namespace
}  // namespace sundrelin
