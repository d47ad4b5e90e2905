/*
 * Checks the statistics counters and the achievements they lead to on small levels drawn as text.
 * Most tests set a counter just short of its mark, make one or two calls and look at both the
 * counter and the award, so a change to a threshold in the rules needs the matching preset changed
 * here. Where sight matters, ComputeLOS runs after the monsters are placed and before the code
 * under test. Descent awards are compared through the game's log, which makes their order part of
 * the expectation.
 */
#include "sundrelin/rules/stats.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sundrelin/perception/los.h"
#include "sundrelin/rules/game.h"
#include "sundrelin/rules/player.h"
#include "sundrelin/testing/testgame.h"

namespace sundrelin {
namespace {

using tessera::Point;

bool statsAwarded(const game& g, achievement a) {
  return g.Stats.Achievements.contains(std::string(a));
}

TEST(TurnStatsTest, CountsTurnsWoundedAndWithMonstersInSight) {
  struct turnCase {
    int32_t hp;
    bool monsterSeen;
    int32_t wounded, inSight, woundedInSight;
  };
  // Full health is 5 here, so 4 is the nearest wounded value. The four rows pair wounded or not
  // with seen or not, which shows that the combined counter needs both.
  const turnCase cases[] = {
      {5, false, 0, 0, 0},
      {4, false, 1, 0, 0},
      {5, true, 0, 1, 0},
      {2, true, 1, 1, 1},
  };
  for (const turnCase& c : cases) {
    game g = levelOf({"@..g", "####", "...."});
    // Moves the monster below the row of walls, out of the player's sight.
    if (!c.monsterSeen) g.Monsters[0].P = {3, 2};
    g.Player.HP = c.hp;
    // Starting from 7 shows that the depth's turn counter is advanced, not set from the total.
    g.DepthPlayerTurn = 7;
    ComputeLOS(g);
    TurnStats(g);
    // A second call doubles each expected count, so a counter that was merely set to 1 would fail.
    TurnStats(g);
    EXPECT_EQ(g.Stats.Turns, 2);
    EXPECT_EQ(g.DepthPlayerTurn, 9);
    EXPECT_EQ(g.Stats.TWounded, 2 * c.wounded) << c.hp;
    EXPECT_EQ(g.Stats.TMonsLOS, 2 * c.inSight) << c.hp;
    EXPECT_EQ(g.Stats.TMWounded, 2 * c.woundedInSight) << c.hp;
  }
  game g = levelOf({"@..g"});
  g.Player.HP = DefaultHealth;
  g.Monsters[0].Dead = true;
  ComputeLOS(g);
  TurnStats(g);
  EXPECT_EQ(g.Stats.TMonsLOS, 0) << "a dead monster is no monster in sight";
}

// Marks the first n cells of the level that count for exploration as explored, row by row.
void exploreCountedCells(game& g, int32_t n) {
  for (int32_t y = 0; y < DungeonHeight; ++y) {
    for (int32_t x = 0; x < DungeonWidth; ++x) {
      const cell c = g.Dungeon.Cell({x, y});
      const bool counts = terrain(c) != WallCell && terrain(c) != ChasmCell;
      // The quota n drops only for cells that count, because the && tests counts first. Cells
      // beyond it are written back as bare terrain, which clears marks left by an earlier call, so
      // each call starts afresh.
      g.Dungeon.SetCell({x, y},
                        counts && n-- > 0 ? static_cast<cell>(c | ExploredBit) : terrain(c));
    }
  }
}

TEST(LevelStatsTest, ExplorationIgnoresWallsAndChasmsAndGivesTheExplorers) {
  // Four counted cells; the chasm and every wall stay out even when explored.
  game g = levelOf({"@.◊..", "#◊###"});
  g.Dungeon.SetCell({1, 1}, static_cast<cell>(ChasmCell | ExploredBit));
  exploreCountedCells(g, 3);
  // Three of the four counted cells give 3 * 100 / 4 = 75, below the explorer mark.
  LevelStats(g);
  EXPECT_EQ(g.Stats.DExplPerc[1], 75);
  EXPECT_TRUE(g.Stats.Achievements.empty());

  exploreCountedCells(g, 4);
  LevelStats(g);
  EXPECT_EQ(g.Stats.DExplPerc[1], 100);
  EXPECT_TRUE(statsAwarded(g, NoviceExplorer));

  struct explorerCase {
    int32_t depth;
    std::vector<int32_t> before;  // DExplPerc of the depths just before, nearest first
    bool initiate, master;
  };
  // Depth 4 fails on depth alone, although its levels are fully explored. The 94 and 93 rows sit
  // on either side of the mark. In the last row the 50 belongs to depth 4, which is outside the
  // initiate's range 6 to 8 but inside the master's 4 to 8.
  const explorerCase cases[] = {
      {4, {100, 100, 100, 100}, false, false},
      {5, {94, 94}, true, false},
      {5, {94, 93}, false, false},
      {7, {100, 100, 100, 100}, true, false},
      {8, {100, 100, 100, 100}, true, true},
      {8, {100, 100, 100, 50}, true, false},
  };
  for (const explorerCase& c : cases) {
    game h = levelOf({"@."});
    exploreCountedCells(h, 2);
    h.Depth = c.depth;
    for (size_t i = 0; i < c.before.size(); ++i) {
      // With depth 5, i = 0 writes entry 4 and i = 1 entry 3. The entry for the depth itself comes
      // from LevelStats, which finds both cells explored and stores 100.
      h.Stats.DExplPerc[static_cast<size_t>(c.depth) - 1 - i] = c.before[i];
    }
    LevelStats(h);
    EXPECT_EQ(statsAwarded(h, InitiateExplorer), c.initiate) << c.depth;
    EXPECT_EQ(statsAwarded(h, MasterExplorer), c.master) << c.depth;
  }
}

TEST(LevelStatsTest, MonsterPercentagesCountTheDead) {
  game g = levelOf({"@.g.g.g.g"});
  // One monster of four is dead, yet the divisor stays 4: one sleeper gives 25, where dividing by
  // the living would give 33.
  g.Monsters[0].Dead = true;
  g.Monsters[1].State = Resting;
  g.Monsters[2].State = Wandering;
  g.Monsters[3].State = Hunting;
  // The alert count is set by hand, as LevelStats only turns it into a percentage: 3 of 4 is 75.
  g.Stats.DUSpotted[1] = 3;
  LevelStats(g);
  EXPECT_EQ(g.Stats.DSleepingPerc[1], 25);
  EXPECT_EQ(g.Stats.DKilledPerc[1], 25);
  EXPECT_EQ(g.Stats.DUSpottedPerc[1], 75);

  game empty = levelOf({"@."});
  LevelStats(empty);
  EXPECT_EQ(empty.Stats.DSleepingPerc[1], 0) << "a level without monsters divides by nothing";
}

TEST(ReachTest, CountsFirstVisitsWithTheirAchievements) {
  game g = levelOf({"@+&π♣Π."});
  // Two short of the award, unlike the others, so that counting the same door twice would reach
  // 100 and show up.
  g.Stats.DoorsOpened = 98;
  g.Stats.BarrelHides = 19;
  g.Stats.TableHides = 11;
  g.Stats.ClimbedTree = 11;
  g.Stats.HoledWallsCrawled = 11;
  ComputeLOS(g);
  for (int32_t x = 1; x <= 5; ++x) Reach(g, {x, 0});
  Reach(g, {1, 0});
  // Plain floor moves no counter but is still recorded, which makes six positions with the five
  // notable cells.
  Reach(g, {6, 0});
  EXPECT_EQ(g.Stats.DoorsOpened, 99) << "one door, reached twice";
  EXPECT_EQ(g.Stats.BarrelHides, 20);
  EXPECT_EQ(g.Stats.TableHides, 12);
  EXPECT_EQ(g.Stats.ClimbedTree, 12);
  EXPECT_EQ(g.Stats.HoledWallsCrawled, 12);
  EXPECT_EQ(g.Stats.AtNotablePos.size(), 6u);
  EXPECT_FALSE(statsAwarded(g, DoorOpener));
  for (achievement a : {BarrelEnthousiast, UnderTableGawalt, TreeClimber, HoleCrawler}) {
    EXPECT_TRUE(statsAwarded(g, a)) << a;
  }

  // Stepping onto a door records it through the rules of the move.
  game h = levelOf({"@+."});
  h.Stats.DoorsOpened = 99;
  ComputeLOS(h);
  PlayerBump(h, {1, 0});
  EXPECT_EQ(h.Player.P, (Point{1, 0}));
  EXPECT_EQ(h.Stats.DoorsOpened, 100);
  EXPECT_TRUE(statsAwarded(h, DoorOpener));
}

TEST(DescentAchievementsTest, StealthInsomniaAndAntimagicOfTheLevelsLeft) {
  struct descentCase {
    std::string name;
    int32_t depth;
    int32_t restAt = -1;   // a depth with one rest
    int32_t magicAt = -1;  // a depth with one magara use
    int32_t alertsHere = 0;
    std::vector<achievement> want;
  };
  // Three alerts are already too many, as the limit is strict. A rest at depth 2 spoils the novice
  // range 2 to 3, one at depth 1 does not. At depth 8 a rest at 3 falls in the insomnia master's
  // range 3 to 8 but outside the initiate's 5 to 8.
  const descentCase cases[] = {
      {"first level", 1, -1, -1, 0, {StealthNovice}},
      {"alerted", 1, -1, -1, 3, {}},
      {"third level", 3, -1, -1, 0, {StealthNovice, InsomniaNovice, AntimagicNovice}},
      {"rest a level ago", 3, 2, 2, 0, {StealthNovice}},
      {"rest two levels ago", 3, 1, 1, 0, {StealthNovice, InsomniaNovice, AntimagicNovice}},
      {"fifth level",
       5,
       -1,
       -1,
       0,
       {StealthNovice, InsomniaNovice, InsomniaInitiate, AntimagicNovice, AntimagicInitiate,
        StealthInitiate}},
      {"eighth level, rest at 3",
       8,
       3,
       -1,
       0,
       {StealthNovice, InsomniaNovice, InsomniaInitiate, AntimagicNovice, AntimagicInitiate,
        AntimagicMaster, StealthInitiate, StealthMaster}},
  };
  for (const descentCase& c : cases) {
    game g;
    g.Depth = c.depth;
    if (c.restAt >= 0) g.Stats.DRests[static_cast<size_t>(c.restAt)] = 1;
    if (c.magicAt >= 0) g.Stats.DMagaraUses[static_cast<size_t>(c.magicAt)] = 1;
    g.Stats.DUSpotted[static_cast<size_t>(c.depth)] = c.alertsHere;
    DescentAchievements(g);
    std::vector<std::string> got;
    // Comparing whole lists also catches awards that were not wanted, and ties each want list to
    // the order of the checks in DescentAchievements.
    for (const logEntry& e : g.Log) got.push_back(e.Text);
    std::vector<std::string> want;
    for (achievement a : c.want) want.push_back("Achievement: " + std::string(a) + ".");
    EXPECT_EQ(got, want) << c.name;
  }
  game g;
  g.Depth = 5;
  // Depth 4 lies in the initiate's look-back range 3 to 4, and 3 is not below the limit of 3.
  g.Stats.DSpotted[4] = 3;
  DescentAchievements(g);
  EXPECT_FALSE(statsAwarded(g, StealthInitiate)) << "three alerts on the level before";
}

TEST(RuleAchievementsTest, RestsExtinctionsAndDestructionAtTheirCounts) {
  game g = levelOf({"@☼#"});
  // From 8, the first rest must stay short of the award and the second must bring it.
  g.Stats.Rest = 8;
  ApplyRest(g);
  EXPECT_FALSE(statsAwarded(g, SleepyGawalt));
  ApplyRest(g);
  EXPECT_TRUE(statsAwarded(g, SleepyGawalt));

  g.Player.P = {1, 0};
  g.Stats.Extinguishments = 14;
  // The call returns false and the award still follows, so false does not mean that nothing was
  // put out.
  EXPECT_FALSE(ExtinguishFire(g));
  EXPECT_TRUE(statsAwarded(g, LightExtinguisher));

  game h = levelOf({"@##"});
  h.Player.Statuses[StatusDig] = 5;
  h.Stats.DestructionUse = 19;
  ComputeLOS(h);
  // With the dig status running, bumping into the wall digs it, which takes the destruction count
  // from 19 to 20.
  PlayerBump(h, {1, 0});
  EXPECT_EQ(h.Stats.DestructionUse, 20);
  EXPECT_TRUE(statsAwarded(h, DestructorNovice));
  EXPECT_FALSE(statsAwarded(h, DestructorInitiate));
}

}  // namespace
}  // namespace sundrelin
