/*
 * Evokes the magaras aimed at monsters on small drawn maps and checks monsters, player, messages,
 * animations and costs. Each magicScene takes the rows of a map, with the player at @, guards at g
 * unless other kinds are given, and walls at #, plus the magara in the slot. Evoke then returns
 * the error of the use, and the scene's ui records the animations asked for. Monsters are numbered
 * in reading order of the map, which the index checks rely on. Cases with a random choice seed the
 * shared generator first.
 */
#include <algorithm>
#include <string>
#include <variant>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "sundrelin/magic/evoke.h"
#include "sundrelin/magic/evoke_testing.h"
#include "sundrelin/rules/game.h"
#include "sundrelin/rules/settings.h"
#include "tessera/paths/distance.h"

namespace sundrelin {
namespace {

using tessera::Point;
using tessera::paths::DistanceManhattan;
using testing::Contains;

// Counts monsters that are resting, face no direction and carry 4 or 5 turns of exhaustion. The
// exhaustion tells sleep caused by the magic from a State that was merely set to Resting.
int asleep(const game& g) {
  return static_cast<int>(std::count_if(g.Monsters.begin(), g.Monsters.end(), [](const monster& m) {
    return m.State == Resting && m.Dir == Point{} && m.Statuses[MonsExhausted] >= 4 &&
           m.Statuses[MonsExhausted] <= 5;
  }));
}

TEST(EvokeSleepingTest, UpToThreeInLineFallAsleep) {
  ProcessRand().Seed(11);
  // Four guards on the player's row, one off both the row and the column.
  magicScene s({"@.g.g.g.g", "........g"}, {SleepingMagara, 4});
  ASSERT_FALSE(s.Evoke());
  // Four guards are in line and three sleep. Which one is left awake depends on the shuffle, so
  // only the number is checked.
  EXPECT_EQ(asleep(s.g), 3);
  // Index 4 is the guard on the second row, at (8, 1), in sight but not in line.
  EXPECT_EQ(s.g.Monsters[4].State, Wandering);
  EXPECT_EQ(s.LastLog(), "Two beams of sleeping emerge.");
  EXPECT_EQ(s.ui.beamVariant, 0);
  EXPECT_FALSE(s.ui.beams.empty());
  EXPECT_EQ(s.Slot().Charges, 3);

  // Everyone in line is resting now, or already was: nothing is spent.
  for (monster& m : s.g.Monsters) m.State = Resting;
  EXPECT_EQ(s.Evoke().Text(), "There are no suitable targets.");
  EXPECT_EQ(s.Slot().Charges, 3);
  // One point in all: the first evocation paid it and the refused one paid nothing. MagarasUsed
  // stays at 1 for the same reason.
  EXPECT_EQ(s.g.Player.MP, DefaultMPmax - 1);
  EXPECT_EQ(s.g.Stats.MagarasUsed, 1);
}

TEST(EvokeSleepingTest, OneBeamAndNoTargets) {
  magicScene one({"@..g"}, {SleepingMagara, 4});
  ASSERT_FALSE(one.Evoke());
  EXPECT_EQ(one.LastLog(), "A beam of sleeping emerges.");
  EXPECT_THAT(logTexts(one.g), Contains("The guard falls asleep."));
  // The beam runs from the guard to the cell next to the player.
  EXPECT_EQ(one.ui.beams, (std::vector<Point>{{3, 0}, {2, 0}, {1, 0}}));

  // The guard at (2, 1) shares neither row 0 nor column 0 with the player.
  magicScene none({"@..", "..g"}, {SleepingMagara, 4});
  EXPECT_EQ(none.Evoke().Text(), "There are no targetable monsters.");
  EXPECT_EQ(none.Slot().Charges, 4);
}

// A wide hall, where teleports find cells far away.
const std::vector<std::string_view> evokeHall = {
    "@.g.g.......................................................",
    "............................................................",
    "............................................................",
    "............................................................",
};

TEST(EvokeTeleportOtherTest, TwoInLineGoFarAway) {
  ProcessRand().Seed(12);
  magicScene s(evokeHall, {TeleportOtherMagara, 4});
  ASSERT_FALSE(s.Evoke());
  for (const monster& m : s.g.Monsters) {
    // Search keeps the cell each guard was sent from, so this distance is how far it travelled.
    EXPECT_GE(DistanceManhattan(m.P, m.Search), 15);
    const bool fromTheRow = m.Search == Point{2, 0} || m.Search == Point{4, 0};
    EXPECT_TRUE(fromTheRow);
  }
  EXPECT_EQ(s.g.Player.P, (Point{0, 0}));
}

TEST(EvokeTeleportOtherTest, AFrogReflectsOnThePlayerAndStopsTheMagic) {
  ProcessRand().Seed(13);
  magicScene s(evokeHall, {TeleportOtherMagara, 4}, {MonsBlinkingFrog, MonsBlinkingFrog});
  ASSERT_FALSE(s.Evoke());
  const Point frogs[] = {{2, 0}, {4, 0}};
  // Counts the frogs that left both starting cells. One goes, the player is thrown as well, and
  // the other frog stays because the reflection ended the magic.
  const int moved = static_cast<int>(
      std::count_if(s.g.Monsters.begin(), s.g.Monsters.end(),
                    [&](const monster& m) { return m.P != frogs[0] && m.P != frogs[1]; }));
  EXPECT_EQ(moved, 1);
  EXPECT_GE(DistanceManhattan(s.g.Player.P, {0, 0}), 15);
  EXPECT_THAT(logTexts(s.g), Contains("The blinking frog reflected back some energies."));
  EXPECT_EQ(s.Slot().Charges, 3);

  magicScene none({"@..", "..g"}, {TeleportOtherMagara, 4});
  EXPECT_EQ(none.Evoke().Text(), "There are no targetable monsters.");
}

TEST(EvokeSwappingTest, OntoAChasmTheFallComesFirst) {
  magicScene s({"@...b"}, {SwappingMagara, 4}, {MonsKerejat});
  // Placed under the monster once the scene is built, as the map has drawn it on other terrain.
  s.g.Dungeon.SetCell({4, 0}, ChasmCell);
  s.g.Turn = 9;
  // Gives the queue an event for the current turn, so that finding the fall at the front proves it
  // was put ahead.
  PushEventD(s.g, endTurnEvent{}, 0);
  ASSERT_FALSE(s.Evoke());
  EXPECT_EQ(s.g.Player.P, (Point{4, 0}));
  EXPECT_EQ(s.g.Monsters[0].P, (Point{0, 0}));
  EXPECT_EQ(s.LastLog(), "You swap positions with the kerejat.");
  ASSERT_EQ(s.ui.swaps.size(), 1u);
  // The monster's cell comes first, then the cell the player left: both as they were before the
  // swap.
  EXPECT_EQ(s.ui.swaps[0], (std::pair{Point{4, 0}, Point{0, 0}}));
  const auto queued = s.Queued();
  ASSERT_FALSE(queued.empty());
  EXPECT_EQ(queued[0], (std::pair<event, int>{playerEvent{.Action = AbyssFall}, 9}));
}

TEST(EvokeSwappingTest, TheFarthestMonsterThatIsNotLignified) {
  magicScene s({"@.g...g"}, {SwappingMagara, 4});
  // Roots the guard at distance 6, which leaves the nearer one at distance 2 as the only choice.
  s.g.Monsters[1].Statuses[MonsLignified] = 3;
  ASSERT_FALSE(s.Evoke());
  EXPECT_EQ(s.g.Player.P, (Point{2, 0}));
  EXPECT_EQ(s.g.Monsters[0].P, (Point{0, 0}));
  // A guard searches where it stood before the swap.
  EXPECT_EQ(s.g.Monsters[0].Search, (Point{2, 0}));
  // The player landed on ordinary ground, so no fall may be queued.
  EXPECT_TRUE(s.QueuedOf<playerEvent>().empty());

  // Both guards are rooted now; the refusal leaves the charges at the 3 that remained after the
  // first swap.
  s.g.Monsters[0].Statuses[MonsLignified] = 3;
  EXPECT_EQ(s.Evoke().Text(), "No monsters suitable for swapping in view.");
  EXPECT_EQ(s.Slot().Charges, 3);
}

TEST(EvokeWavesTest, ConfusionAndParalysisTouchEveryMonsterInSightOnce) {
  struct tc {
    magaraKind kind;
    monsterStatus st;
    int32_t turns;
    std::string text;
    int variant;
  };
  for (const tc& c :
       {tc{ConfusionMagara, MonsConfused, 12, "Whoosh! A confusing luminous wave emerges.", 2},
        tc{ParalysisMagara, MonsParalysed, 6, "Whoosh! A slowing luminous wave emerges.", 3}}) {
    // Guard 0 at (4, 0) and guard 2 at (2, 1) are in view; guard 1 at (6, 0) is hidden by the
    // wall.
    magicScene s({"@...g#g", "..g..#."}, {c.kind, 4});
    ASSERT_FALSE(s.Evoke());
    EXPECT_EQ(s.LastLog(), c.text);
    for (const size_t i : {0u, 2u}) {
      const monster& m = s.g.Monsters[i];
      EXPECT_EQ(m.Statuses[c.st], c.turns);
      // The wave moves nobody, so the place to search is the cell where each guard still stands.
      EXPECT_EQ(m.Search, m.P);
    }
    // Behind the wall, out of sight.
    EXPECT_EQ(s.g.Monsters[1].Statuses[c.st], 0);
    EXPECT_EQ(s.g.Monsters[1].Search, noPosition);
    ASSERT_EQ(s.ui.waves.size(), 1u);
    // The recorded number is 1202 for confusion and 1203 for paralysis, so a mixed-up variant
    // would show.
    EXPECT_EQ(s.ui.waves[0], (std::pair{1200 + c.variant, Point{0, 0}}));

    // Both guards in view still have the status and it does not take hold again, so the second
    // wave fails and costs no charge.
    EXPECT_EQ(s.Evoke().Text(), "No suitable targets in view.");
    EXPECT_EQ(s.Slot().Charges, 3);
  }
}

TEST(EvokeLignificationTest, TwoAtMostAndPlantsResist) {
  ProcessRand().Seed(14);
  magicScene s({"@.g.g.g"}, {LignificationMagara, 4});
  ASSERT_FALSE(s.Evoke());
  // Three guards are in view, but the magic considers two. The shuffle picks them, hence a count
  // rather than indices.
  const int rooted = static_cast<int>(std::count_if(
      s.g.Monsters.begin(), s.g.Monsters.end(),
      [](const monster& m) { return m.Statuses[MonsLignified] == 15 && m.Search == m.P; }));
  EXPECT_EQ(rooted, 2);
  EXPECT_EQ(s.LastLog(), "Two beams of lignification emerge.");
  EXPECT_EQ(s.ui.beamVariant, 1);

  // The plant is in view, so the message is about suitable targets; the last scene, with a wall
  // between, gets the one about none in view.
  magicScene plant({"@.g"}, {LignificationMagara, 4}, {MonsSatowalgaPlant});
  EXPECT_EQ(plant.Evoke().Text(), "There are no suitable targets.");
  EXPECT_EQ(plant.g.Monsters[0].Statuses[MonsLignified], 0);

  magicScene one({"@.g"}, {LignificationMagara, 4});
  ASSERT_FALSE(one.Evoke());
  EXPECT_EQ(one.LastLog(), "A beam of lignification emerges.");

  magicScene none({"@.#g"}, {LignificationMagara, 4});
  EXPECT_EQ(none.Evoke().Text(), "There are no monsters in view.");
}

TEST(MonstersInLOSTest, OnlyLivingMonstersInSight_CardinalOnesOnTheRowOrColumn) {
  // The guard at the end of the row stands behind a wall.
  magicScene s({"@..g#g", ".g..#.", "g...#."});
  s.g.Monsters[2].Dead = true;
  const auto indices = [](const std::vector<monster*>& ms) {
    std::vector<int32_t> out;
    for (const monster* m : ms) out.push_back(m->Index);
    // Sorted because the lists come in random order.
    std::sort(out.begin(), out.end());
    return out;
  };
  EXPECT_EQ(indices(MonstersInLOS(s.g)), (std::vector<int32_t>{0, 3}));
  // Guard 0 is on the player's row and guard 3 on the column.
  EXPECT_EQ(indices(MonstersInCardinalLOS(s.g)), (std::vector<int32_t>{0, 3}));
  s.g.Monsters[2].Dead = false;
  // Alive again, guard 2 appears among those in sight, but its diagonal place keeps it out of the
  // cardinal list.
  EXPECT_EQ(indices(MonstersInLOS(s.g)), (std::vector<int32_t>{0, 2, 3}));
  EXPECT_EQ(indices(MonstersInCardinalLOS(s.g)), (std::vector<int32_t>{0, 3}));
}

}  // namespace
}  // namespace sundrelin
