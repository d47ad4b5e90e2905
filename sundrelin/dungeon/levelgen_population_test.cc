/*
 * Checks the steps that put things into a finished map: the start cell and its message, stairs,
 * barrels, stones, campfires, bananas and lore. A test draws a small map from a picture, adds
 * rooms whose template characters mark places, runs a builder step and compares the game's object
 * maps with the dungeon's cells. The order matters: a new builder first, then the picture, then
 * the rooms, since replacing the builder drops its rooms and the picture gives it its cells.
 */
#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "sundrelin/dungeon/levelgen_builder.h"
#include "sundrelin/rules/game.h"
#include "sundrelin/testing/levelgen_testing.h"
#include "sundrelin/testing/testlevel.h"

namespace sundrelin {
namespace {

using tessera::Point;

struct populationTest : testing::Test {
  tessera::Rand processRand{21};
  // Held in an optional so that reset can construct a new builder in place; processRand is not
  // reseeded, so in a loop it carries on from the round before.
  std::optional<dgen> builder{std::in_place, LayoutAutomataCave, processRand, 22};
  game g = newGameAt(1, 2);

  dgen& b() { return *builder; }
  void reset(uint64_t seed) { builder.emplace(LayoutAutomataCave, processRand, seed); }

  void level(std::string_view picture) {
    ASSERT_FALSE(BuildTestLevel(g, picture));
    // Builder steps write through d while the tests read g.Dungeon, so this must be done again
    // after every reset.
    b().d = g.Dungeon;
  }
  cell at(Point p) const { return terrain(g.Dungeon.Cell(p)); }

  // A room whose entries tunnels reached: openings and doors.
  room& tunnelledRoom(Point p, std::string_view tmpl) {
    room& r = addRoom(b(), p, tmpl);
    // Does by hand what digging and PutDoors would do: a '+' entry becomes a door, a virtual '-'
    // entry plain ground.
    for (rentry& e : r.entries) {
      e.used = true;
      b().tunnelCells.Add(e.p);
      g.Dungeon.SetCell(e.p, e.isVirtual ? GroundCell : DoorCell);
    }
    return r;
  }
};

constexpr std::string_view cell3 =
    "#-#\n"
    "#P#\n"
    "###";

using PlayerStartCellTest = populationTest;

TEST_F(PlayerStartCellTest, StartRoomMovesAwayFromTheSpecialRoom) {
  // Manhattan distances from {10, 5}: {12, 12} is 2 + 7 = 9 away, {20, 5} is 10 and {50, 5} is 40,
  // so only the last reaches the 30 that checkRooms asks for.
  const struct {
    std::vector<Point> origins;  // the last one is the start room until swapped
    Point start;
  } cases[] = {
      {{{10, 5}, {50, 5}, {12, 12}}, {50, 5}},   // the start room is near: the far one takes over
      {{{10, 5}, {12, 12}, {50, 5}}, {50, 5}},   // already far
      {{{10, 5}, {20, 5}, {12, 12}}, {12, 12}},  // no room is far enough
  };
  for (const auto& c : cases) {
    reset(1);
    level("");
    for (Point p : c.origins) tunnelledRoom(p, cell3);
    const std::vector<Point> special = {{10, 5}};
    b().PlayerStartCell(g, special);
    EXPECT_EQ(b().rooms.back().p, c.start);
    EXPECT_EQ(g.Player.P, c.start.Shift(1, 1));
    std::set<Point, bool (*)(Point, Point)> origins(
        [](Point a, Point z) { return a.Y != z.Y ? a.Y < z.Y : a.X < z.X; });
    // The rooms must be swapped, not overwritten: a lost room would leave another one's origin
    // twice and the set one short.
    for (const room& r : b().rooms) origins.insert(r.p);
    EXPECT_EQ(origins.size(), c.origins.size());
  }
}

TEST_F(PlayerStartCellTest, NeverStartsInAPartThatNoTunnelReaches) {
  for (uint64_t seed = 0; seed < 20; ++seed) {
    reset(seed);
    level("");
    // The opening at {11, 5} leads to the patrol place {11, 6}; the one at {13, 6} is walled in. A
    // pick that ignored this would almost surely show within twenty seeds.
    tunnelledRoom({10, 5}, "#-###\n#P#P#\n#####");
    b().PlayerStartCell(g, {});
    EXPECT_EQ(g.Player.P, (Point{11, 6}));
  }
}

TEST_F(PlayerStartCellTest, MessageNextToThePlayerAtDepthsOneAndFour) {
  const struct {
    int32_t depth;
    int scrolls;
    scroll kind;
  } cases[] = {{1, 1, ScrollStoryIntro}, {4, 1, ScrollStoryForeman}, {2, 0, ScrollStoryIntro}};
  for (const auto& c : cases) {
    g = newGameAt(1, c.depth);
    reset(3);
    level(R"(
.......
.......
.......
.......)");
    // The player lands on {2, 1}. The unmarked ground {2, 2} and the row above the room are next
    // to it and free for the message.
    room& r = tunnelledRoom({1, 1}, "_P!\n-.>");
    b().PlayerStartCell(g, {});
    ASSERT_EQ(g.Objects.Scrolls.size(), static_cast<size_t>(c.scrolls)) << c.depth;
    if (c.scrolls == 0) continue;
    const auto& [p, kind] = *g.Objects.Scrolls.begin();
    EXPECT_EQ(kind, c.kind);
    EXPECT_EQ(at(p), ScrollCell);
    EXPECT_LE(std::max(std::abs(p.X - g.Player.P.X), std::abs(p.Y - g.Player.P.Y)), 1);
    // With unmarked ground at hand, the message leaves the room's places to later steps.
    for (const place& pl : r.places) EXPECT_NE(pl.p, p);
  }
}

TEST_F(PlayerStartCellTest, MessageFallsBackOnAnItemPlace) {
  g = newGameAt(1, 1);
  level("");
  // Around the player at {6, 6} there are only walls, the door {6, 5} and the item place {6, 7},
  // which is places[1] because marks are kept in reading order.
  room& r = tunnelledRoom({5, 5}, "#+#\n#P#\n#!#");
  b().PlayerStartCell(g, {});
  EXPECT_EQ(at({6, 7}), ScrollCell);
  EXPECT_TRUE(r.places[1].used);
}

using LevelStairsTest = populationTest;

TEST_F(LevelStairsTest, StairsGoFarFromThePlayer) {
  level(std::string(20, '.'));
  // The three rooms offer stairs places at x = 2, 5 and 17, with the player at x = 0.
  addRoom(b(), {0, 0}, "P.>");
  addRoom(b(), {5, 0}, ">..");
  addRoom(b(), {15, 0}, "..>");
  g.Player.P = {0, 0};
  b().GenStairs(g, BlockedStair);
  ASSERT_EQ(g.Objects.Stairs.size(), 1u);
  EXPECT_EQ(g.Objects.Stairs.at({17, 0}), BlockedStair);
  EXPECT_EQ(at({17, 0}), StairCell);
  EXPECT_TRUE(b().rooms[2].places[0].used);
}

TEST_F(LevelStairsTest, WithoutStairsPlacesTheFirstFreePlace) {
  level("");
  // Without a '>', the marks are '|' at x = 2, 'S' at 3, 'P' at 4 and '!' at 5; the patrol place
  // comes before the item place.
  addRoom(b(), {1, 1}, "#|SP!#");
  g.Player.P = {40, 10};
  b().GenStairs(g, NormalStair);
  EXPECT_EQ(at({4, 1}), StairCell);  // not the door nor the story position before it
  EXPECT_EQ(at({3, 1}), StoryCell);
}

TEST_F(LevelStairsTest, FakeStairsOnlyWhenPlannedAndAwayFromTheStairs) {
  for (const bool planned : {false, true}) {
    g = newGameAt(1, 5);
    // Drops whatever the new game planned, so that planned alone decides.
    g.Params.FakeStair.clear();
    if (planned) g.Params.FakeStair[5] = true;
    reset(4);
    level(std::string(30, '.'));
    addRoom(b(), {0, 0}, "P..");
    // Two stairs places in one room, so that fake stairs put beside the real ones would be
    // noticed.
    addRoom(b(), {20, 0}, ">.>");
    addRoom(b(), {10, 0}, ">..");
    g.Player.P = {0, 0};
    b().GenStairs(g, NormalStair);
    b().GenFakeStairs(g);
    ASSERT_EQ(g.Objects.Stairs.size(), 1u);
    EXPECT_EQ(g.Objects.FakeStairs.size(), planned ? 1u : 0u);
    if (!planned) continue;
    const Point stairs = g.Objects.Stairs.begin()->first;
    const Point fake = g.Objects.FakeStairs.begin()->first;
    EXPECT_EQ(at(fake), FakeStairCell);
    // The stairs lie in one of the last two rooms, the fake stairs in the other.
    for (const room* r : {&b().rooms[1], &b().rooms[2]}) {
      const bool holdsStairs = stairs.Y == 0 && stairs.X >= r->p.X && stairs.X < r->p.X + 3;
      const bool holdsFake = fake.X >= r->p.X && fake.X < r->p.X + 3;
      // Each room must hold exactly one of the two; with both in the same room, both rooms fail
      // here.
      EXPECT_NE(holdsStairs, holdsFake);
    }
    for (const room& r : b().rooms) {
      for (const place& pl : r.places) {
        if (pl.p == fake) {
          EXPECT_TRUE(pl.used);
        }
      }
    }
  }
}

TEST_F(LevelStairsTest, FourOrFiveBarrelsOnStairsPlaces) {
  std::set<size_t> counts;
  for (uint64_t seed = 0; seed < 40; ++seed) {
    g = newGameAt(1, 2);
    reset(seed);
    level("");
    // Eight stairs places, more than the five barrels at most, so the count comes from the draw
    // and not from a lack of room.
    addRoom(b(), {2, 2}, ">>>>>>>>P");
    b().PutBarrels(g);
    counts.insert(g.Objects.Barrels.size());
    for (const auto& [p, barrel] : g.Objects.Barrels) EXPECT_EQ(at(p), BarrelCell);
  }
  EXPECT_EQ(counts, (std::set<size_t>{4, 5}));

  // Without stairs places the barrels are given up.
  g = newGameAt(1, 2);
  reset(1);
  level("");
  // A patrol place will not do for barrels, though GenStairs falls back on one.
  addRoom(b(), {2, 2}, "P.");
  b().PutBarrels(g);
  EXPECT_TRUE(g.Objects.Barrels.empty());
}

using LevelObjectsTest = populationTest;

TEST_F(LevelObjectsTest, StoneKinds) {
  // The game is at depth 2, so the first call hands out the planned stone and erases the entry; if
  // it stayed, MappingStone would turn up in the set below.
  g.Params.MappingStone = {{2, true}};
  EXPECT_EQ(b().RandomInStone(g), MappingStone);
  EXPECT_FALSE(g.Params.MappingStone.contains(2));
  std::set<stone> inside;
  std::set<stone> outside;
  for (int i = 0; i < 400; ++i) {
    inside.insert(b().RandomInStone(g));
    outside.insert(b().RandomOutStone());
  }
  EXPECT_EQ(inside, (std::set<stone>{BarrelStone, FogStone, QueenStone, TreeStone, TeleportStone,
                                     SensingStone}));
  EXPECT_EQ(outside, (std::set<stone>{BarrelStone, FogStone, QueenStone, NightStone, TreeStone,
                                      TeleportStone, SensingStone}));
}

TEST_F(LevelObjectsTest, TreesNeverCoverBananasOrPotions) {
  std::string field;
  // Fills the whole level, leaving no cell to choose; the answer is then a point off the level.
  for (int y = 0; y < DungeonHeight; ++y)
    field += std::string(DungeonWidth, y % 2 ? ')' : '!') + "\n";
  level(field);
  EXPECT_EQ(b().OutsideCavernMiddleCell(g), (Point{-1, -1}));

  // Cells on the rim have at least three neighbours in rock or off the level, which leaves only
  // {1, 1} to {3, 1}.
  level(",,,,,\n,,,,,\n,,,,,");
  const Point p = b().OutsideCavernMiddleCell(g);
  EXPECT_TRUE(p.Y == 1 && p.X >= 1 && p.X <= 3) << p.String();  // open on every side
}

TEST_F(LevelObjectsTest, BananasLieOnGroundOutsideRooms) {
  const std::string row(DungeonWidth, '.');
  level(row + "\n" + row);
  addRoom(b(), {0, 0}, row);
  b().GenBanana(g);
  ASSERT_EQ(g.Objects.Bananas.size(), 1u);
  const Point p = g.Objects.Bananas.begin()->first;
  EXPECT_EQ(p.Y, 1);
  EXPECT_EQ(at(p), BananaCell);

  reset(2);
  // The room now covers all the ground there is, so no banana can be placed and the step throws.
  level(row);
  addRoom(b(), {0, 0}, row);
  EXPECT_THROW(b().GenBanana(g), levelGenError);
}

TEST_F(LevelObjectsTest, CampfiresOfTemplatesAreLightsToo) {
  level("......");
  addRoom(b(), {0, 0}, "l_>");
  b().GenLight(g);
  EXPECT_TRUE(g.Objects.Lights.at({0, 0}));
  int campfires = 0;
  LevelRange.Iter([&](Point p) { campfires += at(p) == CampfireCell ? 1 : 0; });
  EXPECT_EQ(static_cast<size_t>(campfires), g.Objects.Lights.size());
  EXPECT_GE(campfires, 3);  // the template's, the outside ones, and the places of the room
}

TEST_F(LevelObjectsTest, LoreMessageTakesAnUnusedText) {
  level("");
  addRoom(b(), {3, 3}, "!!P");
  // Leaves text 17 as the only one not yet taken, which makes the random choice certain.
  for (int32_t i = 0; i < LoreTextCount; ++i) g.GeneratedLore[i] = i != 17;
  b().PutLore(g);
  ASSERT_EQ(g.Objects.Lore.size(), 1u);
  const auto& [p, text] = *g.Objects.Lore.begin();
  EXPECT_EQ(text, 17);
  EXPECT_TRUE(g.GeneratedLore.at(17));
  EXPECT_EQ(g.Objects.Scrolls.at(p), ScrollLore);
  EXPECT_EQ(at(p), ScrollCell);

  g.GeneratedLore[17] = true;
  // The room has more places than the one message took, so what runs out here is the texts.
  EXPECT_THROW(b().PutLore(g), levelGenError);
}

}  // namespace
}  // namespace sundrelin
