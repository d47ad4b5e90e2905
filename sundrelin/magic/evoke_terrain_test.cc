/*
 * Plays the terrain and noise evocations on small drawn levels and checks what they leave behind.
 * Each scene evokes its first slot through UseMagara, so a refusal can also be checked to leave
 * the charges alone. Results are read from the dungeon, the clouds and barriers, the log, the
 * queued events and the animations recorded by the scene's interface. Where an event's turn is
 * random, the test accepts a range around a fixed starting turn.
 */
#include <string>
#include <variant>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "sundrelin/magic/evoke_testing.h"
#include "sundrelin/perception/los.h"
#include "sundrelin/rules/events.h"
#include "sundrelin/rules/game.h"
#include "sundrelin/rules/settings.h"
#include "tessera/paths/distance.h"

namespace sundrelin {
namespace {

using tessera::Point;
using tessera::paths::DistanceManhattan;

TEST(EvokeFogTest, CloudsWithinThreeStepsAroundWallsEachWithItsEnd) {
  ProcessRand().Seed(21);
  magicScene s({"......", "@..#..", "...#..", "Θ....."}, {FogMagara, 6});
  s.g.Turn = 100;
  ASSERT_FALSE(s.Evoke());
  EXPECT_EQ(s.LastLog(), "You are surrounded by a dense fog.");
  EXPECT_EQ(s.ui.effectsAtPlayer, 1);
  for (int32_t y = 0; y < 4; ++y) {
    for (int32_t x = 0; x < 6; ++x) {
      const Point p{x, y};
      const cell c = terrain(s.g.Dungeon.Cell(p));
      // Around the wall, (4, 1) is five steps away.
      const bool near = DistanceManhattan(p, {0, 1}) <= 3 && p != Point{4, 1};
      // Checked in both directions: a missing cloud within reach fails, and so does one on a wall,
      // such as (3, 1), which is exactly three steps away.
      EXPECT_EQ(s.g.Clouds.contains(p), near && c != WallCell && c != WindowCell) << p.String();
    }
  }
  const auto ends = s.QueuedOf<posEvent>();
  // Equal sizes, together with the contains check below, tie the queued ends to the clouds.
  EXPECT_EQ(ends.size(), s.g.Clouds.size());
  for (const auto& [ev, turn] : ends) {
    EXPECT_EQ(ev.Action, CloudEnd);
    EXPECT_TRUE(s.g.Clouds.contains(ev.P));
    // Evoked on turn 100, so a cloud lasts from 15 to 21 turns.
    EXPECT_GE(turn, 115);
    EXPECT_LE(turn, 121);
  }
  // Fog hides what lies beyond the player's cell.
  EXPECT_FALSE(Sees(s.g.Player, {3, 0}));
}

TEST(EvokeFireTest, BurnsTheFlammableNeighbours) {
  // The player stands at (1, 0) with foliage on the left and below and a door on the right: three
  // flammable neighbours.
  magicScene s({"\"@+", ".\"."}, {FireMagara, 6});
  ASSERT_FALSE(s.Evoke());
  // The evocation prints before it burns anything, so its text is the first in the log whatever
  // burning adds later.
  EXPECT_EQ(logTexts(s.g).front(), "Sparks emanate from the magara.");
  for (const Point p : {Point{0, 0}, Point{2, 0}, Point{1, 1}}) {
    EXPECT_EQ(terrain(s.g.Dungeon.Cell(p)), GroundCell) << p.String();
    EXPECT_EQ(s.g.Clouds.at(p), CloudFire);
  }
  EXPECT_EQ(s.g.Stats.Burns, 3);

  // Bare ground all around: the refusal comes before any effect, and the six charges stay.
  magicScene none({"@.", ".."}, {FireMagara, 6});
  EXPECT_EQ(none.Evoke().Text(), "You are not surrounded by any flammable terrain.");
  EXPECT_EQ(none.Slot().Charges, 6);
}

TEST(EvokeObstructionTest, ABarrierNextToEachMonsterNotNextToThePlayer) {
  ProcessRand().Seed(22);
  // The ray from (4, 0) runs through (3, 0), (2, 0) and (1, 0), so the barrier rises at (3, 0).
  // The monster at (0, 1) touches the player; its ray has no cell after its own and gives no
  // barrier.
  magicScene s({"@...g", "g...."}, {ObstructionMagara, 5});
  s.g.Turn = 30;
  ASSERT_FALSE(s.Evoke());
  EXPECT_EQ(s.LastLog(), "Magical barriers emerged.");
  EXPECT_EQ(terrain(s.g.Dungeon.Cell({3, 0})), BarrierCell);
  EXPECT_EQ(s.g.MagicalBarriers.size(), 1u);
  // The map holds the terrain that the barrier replaced, here plain ground.
  EXPECT_EQ(s.g.MagicalBarriers.at({3, 0}), GroundCell);
  EXPECT_EQ(s.ui.beams, (std::vector<Point>{{3, 0}, {2, 0}, {1, 0}}));
  EXPECT_EQ(s.ui.beamVariant, 2);
  const auto ends = s.QueuedOf<posEvent>();
  ASSERT_EQ(ends.size(), 1u);
  EXPECT_EQ(ends[0].first, (posEvent{.P = {3, 0}, .Action = ObstructionEnd}));
  // With the evocation on turn 30, the barrier lasts from 15 to 21 turns.
  EXPECT_GE(ends[0].second, 45);
  EXPECT_LE(ends[0].second, 51);

  // The monster is in view but adjacent, so no beam is collected and the evocation is refused with
  // its charges intact.
  magicScene close({"@g", ".."}, {ObstructionMagara, 5});
  EXPECT_EQ(close.Evoke().Text(), "No targetable monsters in view.");
  EXPECT_TRUE(close.g.MagicalBarriers.empty());
  EXPECT_EQ(close.Slot().Charges, 5);
}

// A corridor from the player to a dead end, with an alcove above it.
const std::vector<std::string_view> noiseCorridor = {
    "####g###########",
    "@........g....g.",
};

TEST(EvokeNoiseTest, LuresMonstersToTheFarthestPlaceAround) {
  magicScene s(noiseCorridor, {NoiseMagara, 6});
  // Monsters are numbered in reading order: 0 is in the alcove, 1 at (9, 1), nine steps from the
  // player, and 2 at (14, 1).
  monster& hunter = s.g.Monsters[1];
  hunter.State = Hunting;
  s.g.Monsters[0].State = Resting;
  // A leftover from an earlier noise, which the new evocation must clear.
  s.g.NoiseIllusion[{0, 0}] = true;
  ASSERT_FALSE(s.Evoke());
  EXPECT_EQ(s.LastLog(), "Monsters are tricked by magical sounds.");
  // Nothing around the alcove is farther from the player: its guard stays there.
  const Point alcove{4, 0};
  EXPECT_EQ(s.g.Monsters[0].Target, alcove);
  EXPECT_EQ(s.g.Monsters[0].State, Wandering);
  // The corridor leads the hunter to the dead end, fifteen steps away.
  const Point end{15, 1};
  EXPECT_EQ(hunter.Target, end);
  // A hunter gets a new target but goes on hunting, while the resting guard was switched to
  // wandering.
  EXPECT_EQ(hunter.State, Hunting);
  // Fourteen steps away: out of reach.
  EXPECT_EQ(s.g.Monsters[2].Target, (Point{14, 1}));
  EXPECT_EQ(s.g.Monsters[2].State, Wandering);
  EXPECT_EQ(s.ui.noise, (std::vector<Point>{alcove, end}));
  EXPECT_EQ(s.g.NoiseIllusion.size(), 2u);
  EXPECT_TRUE(s.g.NoiseIllusion.contains(end));
  EXPECT_FALSE(s.g.NoiseIllusion.contains({0, 0}));
  EXPECT_EQ(s.Slot().Charges, 5);
}

TEST(EvokeNoiseTest, AMonsterThatSeesThePlayerIsNotFooled) {
  magicScene s({"@..g......"}, {NoiseMagara, 6});
  monster& m = s.g.Monsters[0];
  m.Dir = {-1, 0};
  // The scene computed sight with the monster facing right. After turning it towards the player
  // its view must be computed again, or the assertion below would test the old one.
  ComputeLOS(s.g, m);
  ASSERT_TRUE(Sees(s.g, m, s.g.Player.P));
  ASSERT_FALSE(s.Evoke());
  // The target is still the monster's own cell, as the scene set it. The evocation succeeds all
  // the same and prints its message.
  EXPECT_EQ(m.Target, (Point{3, 0}));
  EXPECT_TRUE(s.ui.noise.empty());
  EXPECT_EQ(s.LastLog(), "Monsters are tricked by magical sounds.");
}

}  // namespace
}  // namespace sundrelin
