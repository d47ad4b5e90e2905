/*
 * Checks the event queue, the event handlers and the terrain and cloud rules on small levels drawn
 * as text. Most tests set up a state, queue an event and call EndTurn, then read the turn counter,
 * the log, the clouds and what is still queued; others call Handle directly to test one handler
 * without waiting for its turn. Ranks in the queue are absolute turns, so the bounds expected
 * there are the starting turn plus a delay. Where chance plays a part, several tests seed
 * ProcessRand before the level is built and expect ranges or properties that hold for every seed
 * tried. Tests that change terrain or the player's position by hand call ComputeLOS before they
 * rely on sight.
 */
#include "sundrelin/rules/events.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "sundrelin/perception/los.h"
#include "sundrelin/rules/game.h"
#include "sundrelin/rules/log.h"
#include "sundrelin/rules/settings.h"
#include "sundrelin/testing/testturns.h"
#include "tessera/error.h"

namespace sundrelin {
namespace {

using tessera::Point;
using testing::Contains;
using testing::ElementsAre;
using testing::Not;

// The cell value also carries the explored mark, so terrain is taken out of it before the
// comparison; comparing the raw value with a terrain constant would mix the two.
cell kindAt(const game& g, Point p) { return terrain(g.Dungeon.Cell(p)); }

// Player statuses.

struct statusEndCase {
  // Serves both as the index into the player's statuses and as the payload of the queued event;
  // the two must agree for the countdown to reach the right counter.
  status s;
  std::string message;
};

class StatusEndTest : public testing::TestWithParam<statusEndCase> {};

// With the turn at 10 and a delay of 1, the event is due at turn 11. Its handler takes the counter
// from 1 to 0, logs the message and queues nothing further, so the queue ends up empty.
TEST_P(StatusEndTest, AStatusOfOneTurnEndsBeforeThePlayersNextTurn) {
  game g = exploredLevel({"@."});
  g.Turn = 10;
  g.Player.Statuses[GetParam().s] = 1;
  PushEventD(g, statusEvent{GetParam().s}, 1);
  EndTurn(g);
  EXPECT_EQ(g.Turn, 11);
  EXPECT_EQ(g.Player.Statuses[GetParam().s], 0);
  EXPECT_THAT(logTexts(g), ElementsAre(GetParam().message));
  EXPECT_EQ(g.Log[0].Style, logStatus);
  EXPECT_TRUE(g.Events.Empty());
}

INSTANTIATE_TEST_SUITE_P(
    Messages, StatusEndTest,
    testing::Values(statusEndCase{StatusExhaustion, "You no longer feel exhausted."},
                    statusEndCase{StatusSwiftness, "You no longer feel speedy."},
                    statusEndCase{StatusLignification,
                                  "You no longer feel attached to the ground."},
                    statusEndCase{StatusConfusion, "You no longer feel confused."},
                    statusEndCase{StatusDig, "You no longer feel like an earth dragon."},
                    statusEndCase{StatusLevitation, "You no longer levitate."},
                    statusEndCase{StatusShadows, "You are no longer surrounded by shadows."},
                    statusEndCase{StatusIllumination, "You are no longer illuminated."},
                    statusEndCase{StatusTransparency, "You are no longer transparent."},
                    statusEndCase{StatusDisguise, "You are no longer disguised."},
                    statusEndCase{StatusDispersal, "You are no longer unstable."}));

// A status event lowers the counter by one and comes back on the next turn while some is left: 3
// becomes 1 after two turns, without a message. Only the end of lignification touches the bonus,
// which falls from 5 to 1.
TEST(EventsTest, AStatusRunsDownOneTurnAtATime) {
  game g = exploredLevel({"@."});
  g.Player.Statuses[StatusLignification] = 3;
  g.Player.HPbonus = 5;
  PushEventD(g, statusEvent{StatusLignification}, 1);
  EndTurn(g);
  EndTurn(g);
  EXPECT_EQ(g.Player.Statuses[StatusLignification], 1);
  EXPECT_TRUE(g.Log.empty());
  EndTurn(g);
  EXPECT_EQ(g.Player.Statuses[StatusLignification], 0);
  EXPECT_EQ(g.Player.HPbonus, 1);
  // The first countdown has ended and left no event behind, so a new one needs both the counter
  // and a fresh event. Starting from a bonus of 1, the same reduction has to stop at 0.
  g.Player.Statuses[StatusLignification] = 1;
  PushEventD(g, statusEvent{StatusLignification}, 1);
  EndTurn(g);
  EXPECT_EQ(g.Player.HPbonus, 0) << "the bonus never goes below 0";
}

TEST(EventsTest, EventsDueLaterWaitForTheirTurn) {
  game g = exploredLevel({"@."});
  PushEventD(g, posEvent{.P = {1, 0}, .Action = CloudEnd}, 2);
  // Setting the cloud after queuing its end makes no difference, because the handler looks at the
  // clouds only when the event comes due at turn 2.
  g.Clouds[{1, 0}] = CloudFog;
  EndTurn(g);
  EXPECT_TRUE(g.Clouds.contains({1, 0}));
  EXPECT_EQ(g.Turn, 1);
  EndTurn(g);
  EXPECT_FALSE(g.Clouds.contains({1, 0}));
  EXPECT_EQ(g.Turn, 2);
}

// With no health left, EndTurn must return before it handles the event due at turn 1: the cloud
// stays and the turn counter remains 0.
TEST(EventsTest, TheTurnLoopStopsWhenThePlayerDies) {
  game g = exploredLevel({"@."});
  g.Player.HP = 0;
  g.Clouds[{1, 0}] = CloudFog;
  PushEventD(g, posEvent{.P = {1, 0}, .Action = CloudEnd}, 1);
  EndTurn(g);
  EXPECT_TRUE(g.Clouds.contains({1, 0}));
  EXPECT_EQ(g.Turn, 0);
}

// Monster statuses.

TEST(EventsTest, AMonsterStatusEndsWithAMessageWhenSeen) {
  // The wall row between the two guards hides the lower one from the player. Both statuses run out
  // on the same turn, yet only the guard in sight may produce a message; the two assertions on
  // sight make sure the map really gives this contrast.
  game g = exploredLevel({"@.g", "###", "..g"});
  for (monster& m : g.Monsters) m.Statuses[MonsParalysed] = 2;
  ASSERT_TRUE(Sees(g.Player, g.Monsters[0].P));
  ASSERT_FALSE(Sees(g.Player, g.Monsters[1].P));
  PushEventD(g, monsterStatusEvent{0, MonsParalysed}, 1);
  PushEventD(g, monsterStatusEvent{1, MonsParalysed}, 1);
  EndTurn(g);
  EXPECT_EQ(g.Monsters[0].Statuses[MonsParalysed], 1);
  EXPECT_TRUE(g.Log.empty());
  EndTurn(g);
  EXPECT_EQ(g.Monsters[0].Statuses[MonsParalysed], 0);
  EXPECT_EQ(g.Monsters[1].Statuses[MonsParalysed], 0);
  EXPECT_THAT(logTexts(g), ElementsAre("The guard is no longer paralysed."));
  EXPECT_TRUE(g.Events.Empty());
}

// Events name monsters by index and can outlast them, so the handlers have to check both the range
// and the Dead flag. Index 7 lies beyond this list of one monster. None of the three events may
// log or queue itself again.
TEST(EventsTest, ADeadMonstersEventsEndSilently) {
  game g = exploredLevel({"@.g"});
  g.Monsters[0].Dead = true;
  g.Monsters[0].Statuses[MonsConfused] = 1;
  PushEventD(g, monsterStatusEvent{0, MonsConfused}, 1);
  PushEventD(g, monsterTurnEvent{0}, 1);
  PushEventD(g, monsterTurnEvent{7}, 1);  // no such monster
  EndTurn(g);
  EXPECT_TRUE(g.Log.empty());
  EXPECT_TRUE(g.Events.Empty());
}

// Fire.

struct burnCase {
  // The map character of the terrain placed at {2, 0}, two steps from the player and in plain
  // sight, so that the message can be logged.
  char kind;
  std::string message;  // empty for none
};

class BurnTest : public testing::TestWithParam<burnCase> {};

TEST_P(BurnTest, FlammableTerrainBurnsIntoGround) {
  game g = exploredLevel({std::string("@.") + GetParam().kind});
  const Point p{2, 0};
  Burn(g, p);
  EXPECT_EQ(kindAt(g, p), GroundCell);
  EXPECT_EQ(g.Clouds.at(p), CloudFire);
  EXPECT_EQ(g.Stats.Burns, 1);
  EXPECT_FALSE(g.Objects.Barrels.contains(p));
  EXPECT_TRUE(explored(g.Dungeon.Cell(p)));
  EXPECT_EQ(logTexts(g), GetParam().message.empty() ? std::vector<std::string>{}
                                                    : std::vector<std::string>{GetParam().message});
  // Burning queues exactly one event, due on the next turn; that event later spreads the fire and
  // ends it.
  EXPECT_THAT(queuedEvents(g), ElementsAre(std::pair<event, int>{
                                   posEvent{.P = p, .Action = FireProgression}, g.Turn + 1}));
}

INSTANTIATE_TEST_SUITE_P(Kinds, BurnTest,
                         testing::Values(burnCase{'+', "The door vanishes in magical flames."},
                                         burnCase{'B', "The barrel vanishes in magical flames."},
                                         burnCase{'T', "The table vanishes in magical flames."},
                                         burnCase{'&', "The tree vanishes in magical flames."},
                                         burnCase{'"', ""}));

// Ground, wall and the cell drawn as ~ do not burn. The foliage at {3, 0} would, but the fog
// already there blocks the fire, since a cell holds one cloud at a time.
TEST(EventsTest, BurnLeavesAloneWhatCannotBurnAndWhatHasACloud) {
  game g = exploredLevel({"@.#\"~"});
  g.Clouds[{3, 0}] = CloudFog;
  for (Point p : {Point{1, 0}, Point{2, 0}, Point{3, 0}, Point{4, 0}}) Burn(g, p);
  EXPECT_EQ(kindAt(g, {3, 0}), FoliageCell);
  EXPECT_EQ(g.Clouds.at({3, 0}), CloudFog);
  EXPECT_EQ(g.Clouds.size(), 1u);
  EXPECT_EQ(g.Stats.Burns, 0);
  EXPECT_TRUE(g.Events.Empty());
}

// The wall at {2, 0} hides the fire, so the map the player remembers must keep showing foliage
// although the cell is now ground.
TEST(EventsTest, AnUnseenFireIsRememberedAsTheOldTerrain) {
  game g = exploredLevel({"@.#\""});
  ASSERT_FALSE(Sees(g.Player, {3, 0}));
  Burn(g, {3, 0});
  EXPECT_EQ(g.TerrainKnowledge.at({3, 0}), FoliageCell);
}

// A field of foliage around a burning cell, fenced by walls and with ground to its right.
TEST(EventsTest, FireSpreadsThroughFoliageOnlyAndBurnsOutIntoNightFog) {
  // Spreading is random, so the same properties are checked for five seeds.
  for (uint64_t seed = 1; seed <= 5; ++seed) {
    ProcessRand().Seed(seed);
    game g = exploredLevel({
        "#########",
        "#\"\"\"\"\"..#",
        "#\"\"\"\"\"..#",
        "#\"\"\"\"\"..#",
        "#######.#",
        "......@..",
    });
    Burn(g, {3, 2});
    int turns = 0;
    const auto burning = [&g] {
      return std::count_if(g.Clouds.begin(), g.Clouds.end(),
                           [](const auto& c) { return c.second == CloudFire; });
    };
    std::vector<Point> burnt;
    // The foliage has 5 by 3 cells and a burnt cell turns into ground, so a fire can last at most
    // 15 turns. The limit of 20 only keeps a failing test from looping forever.
    while (burning() > 0 && turns < 20) {
      // The burning cells are collected before EndTurn, because that call replaces their fire and
      // may light new cells, which the next pass collects.
      for (const auto& [p, c] : g.Clouds) {
        if (c == CloudFire) burnt.push_back(p);
      }
      EndTurn(g);
      ++turns;
      for (Point p : burnt) {
        EXPECT_NE(g.Clouds.at(p), CloudFire) << "a cell burns one turn only";
      }
    }
    EXPECT_EQ(burning(), 0);
    // Sorting by cell index puts equal points next to each other, so adjacent_find detects a cell
    // that burned twice.
    std::sort(burnt.begin(), burnt.end(), [](Point a, Point b) { return idx(a) < idx(b); });
    EXPECT_EQ(std::adjacent_find(burnt.begin(), burnt.end()), burnt.end());
    EXPECT_EQ(g.Stats.Burns, static_cast<int32_t>(burnt.size()));
    EXPECT_GT(burnt.size(), 1u) << "9 times out of 10 a neighbour catches fire";
    for (Point p : burnt) {
      EXPECT_TRUE(p.X >= 1 && p.X <= 5 && p.Y >= 1 && p.Y <= 3) << "only foliage burns";
      EXPECT_EQ(kindAt(g, p), GroundCell);
    }
  }
}

// The fire cloud is what proves that the fire still burns. With it gone, the queued progression
// must not light the foliage on either side, lay night fog or queue anything more.
TEST(EventsTest, AFireWhoseCloudWasRemovedDoesNothing) {
  game g = exploredLevel({"\"\"\"", "...", "..@"});
  Burn(g, {1, 0});
  g.Clouds.erase({1, 0});
  EndTurn(g);
  EXPECT_EQ(kindAt(g, {0, 0}), FoliageCell);
  EXPECT_EQ(kindAt(g, {2, 0}), FoliageCell);
  EXPECT_TRUE(g.Clouds.empty());
  EXPECT_TRUE(g.Events.Empty());
}

// Night fog.

TEST(EventsTest, NightFogSkipsCloudsAndLastsFifteenTurns) {
  game g = exploredLevel({
      "#.#",
      ".@.",
      "#.#",
  });
  // Of the five cells within one step of the centre, these two are already taken, which leaves
  // three for night fog.
  g.Clouds[{0, 1}] = CloudFire;
  g.Clouds[{1, 0}] = CloudFog;
  NightFog(g, {1, 1}, 1);
  EXPECT_EQ(g.Clouds.at({0, 1}), CloudFire);
  EXPECT_EQ(g.Clouds.at({1, 0}), CloudFog);
  for (Point p : {Point{1, 1}, Point{2, 1}, Point{1, 2}}) EXPECT_EQ(g.Clouds.at(p), CloudNight);
  EXPECT_EQ(g.Player.Statuses[StatusConfusion], 5);
  EXPECT_THAT(logTexts(g), ElementsAre("The clouds of night confuse you."));
  // These two clouds were set by hand and have no event to end them. Removing them lets the size
  // of the map count night fog alone.
  g.Clouds.erase({0, 1});
  g.Clouds.erase({1, 0});
  for (int turn = 1; turn <= 15; ++turn) {
    EndTurn(g);
    ASSERT_EQ(g.Clouds.size(), 3u) << "turn " << turn;
  }
  // The fog laid at turn 0 survives fifteen calls and goes on the sixteenth. The third confusion,
  // begun at turn 11 with 5 turns, also ends at turn 16, so the last message belongs to this call.
  EndTurn(g);
  EXPECT_TRUE(g.Clouds.empty());
  // Confused at turns 0, 6 and 11, each time once the last confusion has run out: the fog that
  // confuses again at turn 6 is queued behind the new confusion's countdown from then on.
  EXPECT_THAT(logTexts(g),
              ElementsAre("The clouds of night confuse you.", "You no longer feel confused.",
                          "The clouds of night confuse you.", "You no longer feel confused.",
                          "The clouds of night confuse you.", "You no longer feel confused."));
  EXPECT_EQ(g.Player.Statuses[StatusConfusion], 0);
}

// Sleep also clears the direction of movement, hence the nonzero Dir beforehand. The second call
// targets an empty cell and must leave the log at its two lines.
TEST(EventsTest, NightFogPutsAWanderingMonsterToSleep) {
  game g = exploredLevel({"@.g"});
  g.Monsters[0].Dir = {1, 0};
  MakeCreatureSleep(g, {2, 0});
  EXPECT_EQ(g.Monsters[0].State, Resting);
  EXPECT_EQ(g.Monsters[0].Dir, (Point{0, 0}));
  EXPECT_THAT(logTexts(g), ElementsAre("The guard looks confused.", "The guard falls asleep."));
  EXPECT_GT(g.Monsters[0].Statuses[MonsConfused], 0);
  EXPECT_GT(g.Monsters[0].Statuses[MonsExhausted], 0);
  MakeCreatureSleep(g, {1, 0});  // nobody there
  EXPECT_EQ(g.Log.size(), 2u);
}

// Fog.

TEST(EventsTest, FogCoversWhatAllowsItAroundWallsUntilItsEnd) {
  ProcessRand().Seed(3);
  game g = exploredLevel({
      "@.#..",
      "..W..",
      "..#..",
  });
  // Night fog set by hand holds its cell against the new fog, and without a queued event it
  // outlasts this test.
  g.Clouds[{0, 1}] = CloudNight;
  Fog(g, {1, 1}, 2);
  std::vector<Point> fog;
  for (const auto& [p, c] : g.Clouds) {
    if (c == CloudFog) fog.push_back(p);
  }
  EXPECT_EQ(g.Clouds.at({0, 1}), CloudNight);
  // Fog passes the window without lying on it.
  EXPECT_THAT(fog, testing::UnorderedElementsAre(Point{0, 0}, Point{1, 0}, Point{1, 1}, Point{0, 2},
                                                 Point{1, 2}, Point{3, 1}));
  for (const auto& [ev, rank] : queuedEvents(g)) {
    EXPECT_EQ(std::get<posEvent>(ev).Action, CloudEnd);
    EXPECT_GE(rank, 15);
    EXPECT_LE(rank, 21);
  }
  // The earliest end is at turn 15, so after 14 turns the six fog clouds and the night cloud make
  // 7. Seven more turns reach turn 21, the latest end, and only the night cloud is left.
  for (int i = 0; i < 14; ++i) EndTurn(g);
  EXPECT_EQ(g.Clouds.size(), 7u);
  for (int i = 0; i < 7; ++i) EndTurn(g);
  EXPECT_EQ(g.Clouds.size(), 1u);
}

// Magical barriers.

TEST(EventsTest, ABarrierReplacesTheTerrainUntilItsEnd) {
  ProcessRand().Seed(4);
  game g = exploredLevel({"@.\"#"});
  g.Clouds[{2, 0}] = CloudFog;
  MagicalBarrierAt(g, {2, 0});
  // A repeated call must change nothing: otherwise the remembered terrain would become the barrier
  // itself, the foliage could not be given back, and a second end event would be queued.
  MagicalBarrierAt(g, {2, 0});  // already a barrier
  MagicalBarrierAt(g, {3, 0});  // a wall
  EXPECT_EQ(kindAt(g, {2, 0}), BarrierCell);
  EXPECT_EQ(kindAt(g, {3, 0}), WallCell);
  EXPECT_TRUE(explored(g.Dungeon.Cell({2, 0})));
  EXPECT_EQ(g.MagicalBarriers.at({2, 0}), FoliageCell);
  EXPECT_FALSE(g.Clouds.contains({2, 0}));
  const auto q = queuedEvents(g);
  ASSERT_EQ(q.size(), 1u);
  EXPECT_EQ(std::get<posEvent>(q[0].first), (posEvent{.P = {2, 0}, .Action = ObstructionEnd}));
  EXPECT_GE(q[0].second, 15);
  EXPECT_LE(q[0].second, 21);
  while (!g.Events.Empty()) EndTurn(g);
  EXPECT_EQ(kindAt(g, {2, 0}), FoliageCell);
  EXPECT_FALSE(g.MagicalBarriers.contains({2, 0}));
}

struct barrierEndCase {
  const char* name;
  bool seen;
  bool remembered;  // TerrainKnowledge holds the ground the barrier replaced
  // False when something else has changed the cell before the barrier's end, here into rubble,
  // which the end must not overwrite with the old terrain.
  bool stillBarrier;
  bool wantKnowledge;
  bool wantBarrierEntry;
};

class BarrierEndTest : public testing::TestWithParam<barrierEndCase> {};

TEST_P(BarrierEndTest, WhatThePlayerRemembers) {
  const barrierEndCase& c = GetParam();
  // The barrier's cell is seen through the opening, or hidden behind the wall.
  game g = exploredLevel({c.seen ? "@.." : "@#."});
  const Point p{2, 0};
  CreateMagicalBarrierAt(g, p);
  // The barrier has just changed the terrain, so sight is computed afresh before the handler asks
  // whether the player sees the cell.
  ComputeLOS(g);
  if (c.remembered) g.TerrainKnowledge[p] = GroundCell;
  if (!c.stillBarrier) g.Dungeon.SetCell(p, RubbleCell);
  Handle(g, posEvent{.P = p, .Action = ObstructionEnd});
  EXPECT_EQ(kindAt(g, p), c.stillBarrier ? GroundCell : RubbleCell);
  EXPECT_EQ(g.TerrainKnowledge.contains(p), c.wantKnowledge);
  if (c.wantKnowledge) {
    // An unseen end keeps an older memory as it is; with none, it records the barrier, since that
    // is what the player would still expect to find there.
    EXPECT_EQ(g.TerrainKnowledge.at(p), c.remembered ? GroundCell : BarrierCell);
  }
  EXPECT_EQ(g.MagicalBarriers.contains(p), c.wantBarrierEntry);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BarrierEndTest,
    testing::Values(barrierEndCase{"SeenForgetsEverything", true, true, true, false, false},
                    barrierEndCase{"UnseenKeepsTheBarrierInMind", false, false, true, true, true},
                    barrierEndCase{"UnseenKeepsOlderKnowledge", false, true, true, true, true},
                    barrierEndCase{"AnUnseenChangedCellStaysAsItIs", false, false, false, false,
                                   true}),
    [](const testing::TestParamInfo<barrierEndCase>& info) { return info.param.name; });

TEST(EventsTest, AnUnstableLevelRaisesBarriersOnFreeCells) {
  for (uint64_t seed = 1; seed <= 4; ++seed) {
    ProcessRand().Seed(seed);
    game g = openLevel();
    g.Turn = 3;
    // The position is left empty because the handler draws a free cell itself.
    Handle(g, posEvent{.P = {}, .Action = ObstructionProgression});
    std::vector<Point> barriers;
    for (int32_t i = 0; i < DungeonNCells; ++i) {
      const Point p{i % DungeonWidth, i / DungeonWidth};
      if (kindAt(g, p) == BarrierCell) barriers.push_back(p);
    }
    ASSERT_EQ(barriers.size(), 1u);
    EXPECT_NE(barriers[0], g.Player.P);
    // Both sides are truth values: the message must appear when the new barrier is in sight and
    // must be missing when it is not.
    EXPECT_EQ(
        logTexts(g) == std::vector<std::string>{"You see an oric barrier appear out of thin air."},
        Sees(g.Player, barriers[0]));
    int next = 0;
    for (const auto& [ev, rank] : queuedEvents(g)) {
      if (std::get<posEvent>(ev).Action != ObstructionProgression) continue;
      ++next;
      // The level's next barrier comes 15 to 17 turns after turn 3, that is at 18 to 20. The loop
      // skips other events, such as the end of the barrier just raised.
      EXPECT_GE(rank, 18);
      EXPECT_LE(rank, 20);
    }
    EXPECT_EQ(next, 1);
  }
}

// Nothing on this map counts as free: the player and a guard hold two cells, and the other two
// cannot be stood on. The draw has to give up with an error instead of searching forever.
TEST(EventsTest, FreePassableCellStopsTheProgramWhenThereIsNone) {
  game g = exploredLevel({"@g~:"});
  EXPECT_THROW(FreePassableCell(g), tessera::PanicError);
}

TEST(EventsTest, AMistLevelLaysFogOnFreeCells) {
  ProcessRand().Seed(6);
  game g = openLevel();
  Handle(g, posEvent{.P = {}, .Action = MistProgression});
  EXPECT_GE(g.Clouds.size(), 3u);
  int mist = 0;
  // Besides the ends of the fog clouds, the handler queues its own successor once. Starting from
  // turn 0, that falls at turns 12 to 14.
  for (const auto& [ev, rank] : queuedEvents(g)) {
    if (std::get<posEvent>(ev).Action != MistProgression) continue;
    ++mist;
    EXPECT_GE(rank, 12);
    EXPECT_LE(rank, 14);
  }
  EXPECT_EQ(mist, 1);
}

// The earthquake.

TEST(EventsTest, AnEarthquakeBreaksOnlyNearWallsBesideOpenGround) {
  const Point center{30, 10};
  for (uint64_t seed = 1; seed <= 4; ++seed) {
    ProcessRand().Seed(seed);
    // Rows 0-9 are rock; the rest is open ground.
    game g = exploredLevel({});
    for (int32_t y = 10; y < DungeonHeight; ++y) {
      for (int32_t x = 0; x < DungeonWidth; ++x) g.Dungeon.SetCell({x, y}, GroundCell);
    }
    g.Player.P = {0, 20};
    ComputeLOS(g);
    Handle(g, posEvent{.P = center, .Action = Earthquake});
    EXPECT_THAT(logTexts(g),
                testing::IsSupersetOf({"The earth suddenly shakes with force!", "Craack!"}));
    EXPECT_EQ(g.Log[0].Style, logSpecial);
    EXPECT_THAT(g.Stats.Story, ElementsAre(testing::EndsWith("| Special event: earthquake!")));
    EXPECT_TRUE(g.NoiseIllusion.at(center));
    int broken = 0;
    for (int32_t y = 0; y < 10; ++y) {
      for (int32_t x = 0; x < DungeonWidth; ++x) {
        const Point p{x, y};
        if (kindAt(g, p) == WallCell) continue;
        ++broken;
        EXPECT_EQ(kindAt(g, p), RubbleCell);
        EXPECT_EQ(y, 9) << "only walls beside open ground break";
        // A wall in row 9 is one row from the centre, so its column may differ by at most 33: x =
        // 63 gives 33 + 1 = 34 and may break, x = 64 gives 35 and may not.
        EXPECT_LT(std::abs(x - center.X) + std::abs(y - center.Y), 35) << x;
        EXPECT_EQ(g.Clouds.at(p), CloudFog);
      }
    }
    // Without this check the loop would also pass if the earthquake broke no wall at all.
    EXPECT_GT(broken, 0);
  }
}

// Delayed magaras.

struct delayCase {
  posAction action;
  // The texts that may be logged; a kind with several passes on whichever one turns up.
  std::vector<std::string> sounds;
};

class DelayTest : public testing::TestWithParam<delayCase> {};

TEST_P(DelayTest, CountsDownInTheDelayStatusThenGoesOff) {
  // Out of the player's sight, where the illusion of the noise stays shown.
  game g = exploredLevel({"@.#............."});
  const Point p{15, 0};
  // Timer 3 is handled at turn 1 and shows 2 in the delay status, then 1 at turn 2, and goes off
  // at turn 3 with the status back at 0. Nothing is logged before that.
  PushEventD(g, posEvent{.P = p, .Action = GetParam().action, .Timer = 3}, 1);
  EndTurn(g);
  EXPECT_EQ(g.Player.Statuses[StatusDelay], 2);
  EndTurn(g);
  EXPECT_EQ(g.Player.Statuses[StatusDelay], 1);
  EXPECT_TRUE(g.Log.empty());
  EndTurn(g);
  EXPECT_EQ(g.Player.Statuses[StatusDelay], 0);
  ASSERT_EQ(g.Log.size(), 1u);
  EXPECT_THAT(GetParam().sounds, Contains(g.Log[0].Text));
  EXPECT_TRUE(g.NoiseIllusion.contains(p));
}

INSTANTIATE_TEST_SUITE_P(Kinds, DelayTest,
                         testing::Values(delayCase{DelayedNoiseEvent, {"Pop!"}},
                                         delayCase{DelayedOricExplosionEvent,
                                                   {"Crack!", "Crash!", "Crunch!", "Creak!"}}));

TEST(EventsTest, AnOricExplosionBlastsWallsWithinSevenSteps) {
  game g = exploredLevel({});
  for (int32_t x = 0; x < 20; ++x) g.Dungeon.SetCell({x, 10}, GroundCell);
  // The window is 5 + 1 = 6 steps from the blast and the holed wall 4 + 1 = 5, so both must turn
  // into rubble like plain wall.
  g.Dungeon.SetCell({5, 9}, WindowCell);
  g.Dungeon.SetCell({6, 9}, HoledWallCell);
  g.Player.P = {0, 10};
  ComputeLOS(g);
  const Point p{10, 10};
  // A timer of 1 makes the explosion happen within this call instead of queuing another step.
  Handle(g, posEvent{.P = p, .Action = DelayedOricExplosionEvent, .Timer = 1});
  int blasted = 0;
  for (int32_t y = 0; y < DungeonHeight; ++y) {
    for (int32_t x = 0; x < DungeonWidth; ++x) {
      const Point q{x, y};
      const int d = std::abs(x - p.X) + std::abs(y - p.Y);
      if (y == 10 && x < 20) continue;
      // The comparison works both ways: a cell within seven steps must be rubble, and one farther
      // away must not be.
      EXPECT_EQ(kindAt(g, q) == RubbleCell, d <= 7) << x << "," << y;
      if (d > 7) continue;
      ++blasted;
      if (!Sees(g.Player, q)) {
        EXPECT_TRUE(g.TerrainKnowledge.contains(q)) << x << "," << y;
      }
    }
  }
  // The cells within seven steps number 113; 15 of them are corridor floor, which leaves 98 digs
  // to be counted.
  EXPECT_EQ(g.Stats.Digs, blasted);
  // Exactly seven steps above the blast and out of sight, this cell is remembered as the wall it
  // was.
  EXPECT_EQ(g.TerrainKnowledge.at({10, 3}), WallCell);
  EXPECT_EQ(g.Clouds.at({10, 9}), CloudFog);
}

// A new level.

TEST(EventsTest, CleanEventsKeepsPlayerStatusesAndRunsWhatIsDueNow) {
  game g = exploredLevel({"@."});
  g.Turn = 20;
  g.Player.Statuses[StatusExhaustion] = 1;
  g.Player.Statuses[StatusSwiftness] = 5;
  // At turn 20 only the exhaustion event is handled, while the monster's turn and the cloud's end
  // are dropped. At turn 21 only swiftness stays, with its rank unchanged.
  PushEvent(g, monsterTurnEvent{0}, 20);
  PushEvent(g, statusEvent{StatusExhaustion}, 20);
  PushEvent(g, posEvent{.P = {1, 0}, .Action = CloudEnd}, 20);
  PushEvent(g, playerEvent{AbyssFall}, 21);
  PushEvent(g, monsterStatusEvent{0, MonsConfused}, 21);
  PushEvent(g, statusEvent{StatusSwiftness}, 21);
  CleanEvents(g);
  EXPECT_EQ(g.Turn, 21);
  EXPECT_EQ(g.Player.Statuses[StatusExhaustion], 0);
  EXPECT_THAT(logTexts(g), ElementsAre("You no longer feel exhausted."));
  EXPECT_THAT(queuedEvents(g),
              ElementsAre(std::pair<event, int>{statusEvent{StatusSwiftness}, 21}));
}

// A level that begins inside EndTurn, when the player falls as levitation runs out.
TEST(EventsTest, CleanEventsKeepsThePlayersTurnThatIsDue) {
  game g = exploredLevel({"@."});
  g.Turn = 5;
  // EndTurn stops at this marker, so it has to survive the change of level. It moves from turn 5
  // to 6 and stays in front; swiftness passes one turn and is queued again at 6, and the new
  // level's monster comes last.
  PushEvent(g, endTurnEvent{}, 5);
  PushEvent(g, statusEvent{StatusSwiftness}, 5);
  g.Player.Statuses[StatusSwiftness] = 2;
  CleanEvents(g);
  PushEvent(g, monsterTurnEvent{0}, g.Turn);
  EXPECT_THAT(queuedEvents(g), ElementsAre(std::pair<event, int>{endTurnEvent{}, 6},
                                           std::pair<event, int>{statusEvent{StatusSwiftness}, 6},
                                           std::pair<event, int>{monsterTurnEvent{0}, 6}));
}

}  // namespace
}  // namespace sundrelin
