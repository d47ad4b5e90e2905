/*
 * Tests how rooms are chosen, fitted and dug into a level, working up from single places and
 * entries to whole batches of rooms. Digging tests write small templates straight into a builder
 * with addRoom, then read back the cells, the places and entries of the last room, and the story
 * positions. Fitting tests call NewRoom and HasSpace with hand-picked positions around the limits,
 * and the last test lets GenRooms choose positions itself. Seeds are fixed, and checks on random
 * outcomes use either a forced choice or a tolerance.
 */
#include "sundrelin/dungeon/rooms.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "sundrelin/dungeon/levelgen_builder.h"
#include "sundrelin/testing/levelgen_testing.h"
#include "tessera/error.h"
#include "tessera/log.h"

namespace sundrelin {
namespace {

using tessera::Point;

room roomWithPlaces(std::vector<place> places) {
  room r;
  r.places = std::move(places);
  return r;
}

// With the first stairs place already used, index 2 is the only candidate, so the result does not
// depend on the seed.
TEST(RoomPlacesTest, RandomPlacePicksAnUnusedPlaceOfTheKind) {
  room r = roomWithPlaces({{{1, 1}, PlaceStairs, true},
                           {{2, 1}, PlaceItem, false},
                           {{3, 1}, PlaceStairs, false},
                           {{4, 1}, PlaceStone, false}});
  tessera::Rand rd(1);
  EXPECT_EQ(RandomPlace(r, PlaceStairs, rd), (Point{3, 1}));
  EXPECT_TRUE(r.places[2].used);

  // None left: the invalid position, without a draw.
  tessera::Rand before = rd;
  // The copy taken above has the same state, so equal next numbers show that the failed pick
  // consumed nothing from the generator.
  EXPECT_EQ(RandomPlace(r, PlaceStairs, rd), (Point{-1, -1}));
  EXPECT_EQ(rd.Uint64(), before.Uint64());

  // The order of the kinds is a preference: no stairs are left, so the stone at (4, 1) wins over
  // the item at (2, 1), which is also free.
  EXPECT_EQ(RandomPlaces(r, {PlaceStairs, PlaceStone, PlaceItem}, rd), (Point{4, 1}));
  // The stone was used up by the call before. The item is still free but is not among the kinds
  // asked for.
  EXPECT_EQ(RandomPlaces(r, {PlaceStairs, PlaceStone}, rd), (Point{-1, -1}));
}

TEST(RoomPlacesTest, UnusedEntryPrefersUnusedEntries) {
  room r;
  r.entries = {{{1, 0}, true, false}, {{2, 0}, false, false}, {{3, 0}, true, false}};
  tessera::Rand rd(3);
  for (int i = 0; i < 20; ++i) EXPECT_EQ(UnusedEntry(r, rd), 1);
  // Once all three entries are used the choice falls back to used ones, so every index should turn
  // up in 60 draws.
  r.entries[1].used = true;
  std::map<int, int> seen;
  for (int i = 0; i < 60; ++i) ++seen[UnusedEntry(r, rd)];
  EXPECT_EQ(seen.size(), 3u);
  EXPECT_EQ(UnusedEntry(room{}, rd), -1);
}

// Members are initialised in order of declaration, so processRand must stay above b, whose
// constructor takes it. Each test gets its own fixture and so starts with a new builder.
struct builderFixture : testing::Test {
  tessera::Rand processRand{7};
  dgen b{LayoutAutomataCave, processRand, 11};
};

using RoomDigTest = builderFixture;

TEST_F(RoomDigTest, EachCharacterMakesItsTerrainAndMarks) {
  // Sets a known cell under the '?' beforehand, so the check below can tell that digging left it
  // alone.
  b.d.SetCell({3, 2}, RubbleCell);
  addRoom(b, {3, 2},
          "?#+-.P_\n"
          ">!G|TWl\n"
          "π\",~cqS\n"
          "MAΔ.#..");
  const dungeon& d = b.d;
  // The character in column x and row y of the template lands at (3 + x, 2 + y): 'T' is in column
  // 4 of row 1 and so digs (7, 3).
  const std::vector<std::pair<Point, cell>> terrainAt = {
      {{3, 2}, RubbleCell},  // '?' keeps the cave
      {{4, 2}, WallCell},     {{5, 2}, WallCell},   {{6, 2}, GroundCell},    {{7, 2}, GroundCell},
      {{8, 2}, GroundCell},   {{9, 2}, GroundCell}, {{3, 3}, GroundCell},    {{4, 3}, GroundCell},
      {{5, 3}, GroundCell},   {{6, 3}, GroundCell}, {{7, 3}, TreeCell},      {{8, 3}, WindowCell},
      {{9, 3}, CampfireCell}, {{3, 4}, TableCell},  {{4, 4}, FoliageCell},   {{5, 4}, CavernCell},
      {{6, 4}, WaterCell},    {{7, 4}, ChasmCell},  {{8, 4}, QueenRockCell}, {{9, 4}, StoryCell},
      {{3, 5}, StoryCell},    {{4, 5}, StoryCell},  {{5, 5}, StoryCell},
  };
  for (const auto& [p, kind] : terrainAt) EXPECT_EQ(d.Cell(p), kind) << p.String();
  EXPECT_FALSE(b.roomCells.Has({3, 2}));
  EXPECT_TRUE(b.roomCells.Has({4, 2}));

  const room& r = b.rooms.back();
  ASSERT_EQ(r.entries.size(), 2u);
  EXPECT_EQ(r.entries[0].p, (Point{5, 2}));
  EXPECT_FALSE(r.entries[0].isVirtual);
  EXPECT_EQ(r.entries[1].p, (Point{6, 2}));
  // The only difference between the two kinds of entry in the room's list: '-' is virtual, '+' is
  // not.
  EXPECT_TRUE(r.entries[1].isVirtual);

  std::vector<std::pair<Point, placeKind>> places;
  for (const place& pl : r.places) places.push_back({pl.p, pl.kind});
  const std::vector<std::pair<Point, placeKind>> want = {
      {{8, 2}, PlacePatrol}, {{9, 2}, PlaceStone}, {{3, 3}, PlaceStairs}, {{4, 3}, PlaceItem},
      {{5, 3}, PlaceGuard},  {{6, 3}, PlaceDoor},  {{9, 4}, PlaceStory},  {{3, 5}, PlaceStory},
      {{4, 5}, PlaceStory},  {{5, 5}, PlaceStory},
  };
  // Compares order as well as content: places are listed row by row, from left to right.
  EXPECT_EQ(places, want);
  EXPECT_EQ(b.spl.Rudurad, (Point{9, 4}));
  // M sets Zurezod and not the monolith, whose position comes from Δ.
  EXPECT_EQ(b.spl.Zurezod, (Point{3, 5}));
  EXPECT_EQ(b.spl.Artifact, (Point{4, 5}));
  EXPECT_EQ(b.spl.Monolith, (Point{5, 5}));
}

TEST_F(RoomDigTest, EntriesOnTheBorderAreNotKept) {
  addRoom(b, {0, 0},
          "#+#\n"
          "+.+\n"
          "#+#");
  const room& r = b.rooms.back();
  // Of the four entries, those at (1, 0) and (0, 1) lie on the level's border and are dropped. The
  // dropped one at (1, 0) is still dug as wall.
  ASSERT_EQ(r.entries.size(), 2u);
  EXPECT_EQ(r.entries[0].p, (Point{2, 1}));
  EXPECT_EQ(r.entries[1].p, (Point{1, 2}));
  EXPECT_EQ(b.d.Cell({1, 0}), WallCell);
}

TEST_F(RoomDigTest, RandomObstaclesFollowTheirShares) {
  const std::string line(78, 'B');
  std::string tmpl;
  for (int y = 0; y < 19; ++y) tmpl += line + (y < 18 ? "\n" : "");
  addRoom(b, {1, 1}, tmpl);
  std::map<cell, int> counts;
  tessera::Range{{1, 1}, {79, 20}}.Iter([&](Point p) { ++counts[b.d.Cell(p)]; });
  // 1482 cells, so a share of 2/9 means about 329 of them, and the tolerance of 0.03 allows about
  // 44 either way.
  const int n = 78 * 19;
  const std::map<cell, double> shares = {
      {TreeCell, 2.0 / 9},   {GroundCell, 2.0 / 9},     {WallCell, 2.0 / 9},
      {TableCell, 1.0 / 6},  {QueenRockCell, 1.0 / 18}, {CampfireCell, 1.0 / 18},
      {ChasmCell, 1.0 / 18},
  };
  int total = 0;
  for (const auto& [kind, share] : shares) {
    EXPECT_NEAR(static_cast<double>(counts[kind]) / n, share, 0.03) << kind;
    total += counts[kind];
  }
  EXPECT_EQ(total, n);  // never water, foliage, doors or anything else
}

TEST_F(RoomDigTest, UnknownCharacterStopsTheProgram) {
  room r;
  // Parsing accepts the unknown character; only digging rejects it. Position and size are filled
  // in by hand because the panic message quotes them.
  ASSERT_FALSE(r.vault.Parse("#x#"));
  r.p = {5, 6};
  r.w = 3;
  r.h = 1;
  try {
    b.Dig(r);
    FAIL() << "no panic";
  } catch (const tessera::PanicError& e) {
    EXPECT_STREQ(e.what(), "Invalid terrain: x for room w:3 h:1 pos:(5,6)\n#x#");
  }
}

using NewRoomTest = builderFixture;

// A template of the given size with its entry in the middle.
parsedVault sized(int w, int h) {
  // For sides of three or more the middle entry is off the room's edge however the room is turned,
  // so it cannot be lost to the level's border.
  std::string s;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) s += x == w / 2 && y == h / 2 ? "+" : ".";
    if (y < h - 1) s += "\n";
  }
  return parsedVault(s);
}

TEST_F(NewRoomTest, WideTemplatesLieOnTheirSideByTheirShape) {
  const struct {
    int w, h;
    double onSide;
  } cases[] = {{17, 5, 1.0 / 4}, {8, 5, 1.0 / 3}, {9, 7, 1.0 / 2}, {5, 9, 1.0 / 2}};
  // No case is square, so a width equal to the template's height identifies a turned room. The
  // long 17 by 5 shape is turned least often, in a quarter of the trials; 9 by 7 and the upright 5
  // by 9 are turned in half.
  for (const auto& c : cases) {
    const parsedVault v = sized(c.w, c.h);
    int onSide = 0;
    constexpr int trials = 2000;
    for (int i = 0; i < trials; ++i) {
      dgen fresh(LayoutAutomataCave, processRand, static_cast<uint64_t>(i));
      room r;
      ASSERT_TRUE(fresh.NewRoom(10, 2, v, r));
      ASSERT_EQ(r.vault.Size(), (Point{r.w, r.h}));
      onSide += r.w == c.h ? 1 : 0;
    }
    EXPECT_NEAR(static_cast<double>(onSide) / trials, c.onSide, 0.04) << c.w << "×" << c.h;
  }
}

TEST_F(NewRoomTest, RefusesRoomsThatDoNotFit) {
  const parsedVault v = sized(5, 5);
  room r;
  EXPECT_FALSE(b.NewRoom(76, 2, v, r));  // 80 - 76 < 5
  // 17 + 5 = 22 is one row too many, while 16 + 5 = 21 in the next check just fits, as does 75 + 5
  // = 80 across.
  EXPECT_FALSE(b.NewRoom(2, 17, v, r));
  EXPECT_TRUE(b.NewRoom(75, 16, v, r));
}

TEST_F(NewRoomTest, RefusesRoomsWithEveryEntryOnTheBorder) {
  const parsedVault v("+P#");
  ASSERT_FALSE(v.err);
  // Turned any way, a one-cell-thick room in the corner lies wholly on the border.
  for (uint64_t seed = 0; seed < 8; ++seed) {
    dgen fresh(LayoutAutomataCave, processRand, seed);
    room r;
    EXPECT_FALSE(fresh.NewRoom(0, 0, v, r));
    // The same room object is reused after the refusal, so the single entry also shows that
    // nothing was left over from the failed attempt.
    EXPECT_TRUE(fresh.NewRoom(1, 1, v, r));
    EXPECT_EQ(r.entries.size(), 1u);
  }
}

TEST_F(NewRoomTest, BadTemplatesAreLoggedAndMakeNoRoom) {
  const parsedVault v("ab\ncde");
  ASSERT_TRUE(v.err);
  std::FILE* log = std::tmpfile();
  tessera::LogToFile(log);
  room r;
  EXPECT_FALSE(b.NewRoom(2, 2, v, r));
  // Logging moves back to stderr before the file is read and closed, so that later messages do not
  // go to a closed file.
  tessera::LogToStderr();
  std::rewind(log);
  char line[256] = {};
  ASSERT_NE(std::fgets(line, sizeof line, log), nullptr);
  EXPECT_NE(std::string(line).find("bad vault:vault: inconsistent size:"), std::string::npos);
  std::fclose(log);
}

using HasSpaceTest = builderFixture;

TEST_F(HasSpaceTest, RoomsKeepAOneCellMargin) {
  addRoom(b, {10, 5},
          "?#?\n"
          "#.#\n"
          "?#?");
  // (10, 5) is a '?': a room may touch it with its margin, not cover it.
  EXPECT_TRUE(b.HasSpace(5, 1, 5, 4));
  EXPECT_FALSE(b.HasSpace(5, 1, 6, 4));  // the margin reaches the '#' at (11, 5)
  // The margin column at x = 12 meets the '#' at (12, 6); one step further right, at x = 14, the
  // margin is clear.
  EXPECT_FALSE(b.HasSpace(13, 6, 3, 3));
  EXPECT_TRUE(b.HasSpace(14, 6, 3, 3));
  // Here the margin row at y = 7 meets the '#' at (11, 7), and starting at y = 9 clears it.
  EXPECT_FALSE(b.HasSpace(11, 8, 3, 3));
  EXPECT_TRUE(b.HasSpace(11, 9, 3, 3));
}

using GenRoomsTest = builderFixture;

TEST_F(GenRoomsTest, PlacesRoomsByMode) {
  EXPECT_FALSE(b.GenRooms({}, 2, RoomPlacementAny).ok);
  // A square template keeps its size when turned, so the position ranges below hold in either
  // orientation.
  const std::vector<parsedVault> vaults = {sized(5, 5)};
  const genRoomsResult centre = b.GenRooms(vaults, 1, RoomPlacementCenter);
  ASSERT_TRUE(centre.ok);
  ASSERT_EQ(centre.positions.size(), 1u);
  const Point c = centre.positions[0];
  EXPECT_TRUE(c.X >= 36 && c.X <= 40 && c.Y >= 7 && c.Y <= 10) << c.String();
  EXPECT_TRUE(b.rooms.back().special);

  const genRoomsResult edge = b.GenRooms(vaults, 1, RoomPlacementEdge);
  ASSERT_TRUE(edge.ok);
  const Point e = edge.positions[0];
  EXPECT_TRUE((e.X < 20 || e.X >= 59) && e.Y < 20) << e.String();

  const genRoomsResult any = b.GenRooms(vaults, 3, RoomPlacementAny);
  EXPECT_TRUE(any.ok);
  // One centre room, one edge room and three placed anywhere. The count relies on the earlier
  // calls sharing this builder and on the first, with no templates, adding nothing.
  EXPECT_EQ(b.rooms.size(), 5u);
  EXPECT_FALSE(b.rooms.back().special);
  EXPECT_EQ(b.rooms.back().p, any.positions.back());

  // A room wider than the level never fits: every room asked for fails.
  const std::vector<parsedVault> huge = {sized(81, 3)};
  const genRoomsResult none = b.GenRooms(huge, 2, RoomPlacementAny);
  EXPECT_FALSE(none.ok);
  EXPECT_TRUE(none.positions.empty());
}

}  // namespace
}  // namespace sundrelin
