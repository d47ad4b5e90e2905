/*
 * Checks monster turns, movement and awareness on small drawn levels. arena builds a level with
 * one band per monster; a test then sets states, targets or kinds, plays turns through monsterTurn
 * or calls one operation directly, and compares positions, log texts and statistics. Tests whose
 * result hangs on a draw seed the shared generator or allow for the spread. The event queue is not
 * run here, so a turn happens when the test asks for it and statuses do not run down in between.
 */
#include <algorithm>
#include <string>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "sundrelin/monsters/monster.h"
#include "sundrelin/perception/los.h"
#include "sundrelin/perception/noise.h"
#include "sundrelin/rules/events.h"
#include "sundrelin/rules/game.h"
#include "sundrelin/rules/settings.h"
#include "sundrelin/testing/testgame.h"
#include "tessera/paths/distance.h"

namespace sundrelin {
namespace {

using tessera::Point;
using tessera::paths::DistanceManhattan;
using testing::Contains;

// A level of the shared test glyphs whose guards ('g') and kerejats ('b') each form a band of
// their own with the given behaviour around where they stand, facing east; the player sees what
// it sees and the log starts empty.
game arena(const std::vector<std::string_view>& rows, mbehaviour beh = BehWander) {
  game g = levelOf(rows);
  g.Player.HP = DefaultHealth;
  // The band index is taken before the push, so each monster points at the band added for it. Both
  // path ends are its own cell, and Kind 0 is a band of one, which keeps GatherBand out of the way
  // unless a test changes it.
  for (monster& m : g.Monsters) {
    m.Attack = 1;
    m.Search = {-1, -1};
    m.Target = m.P;
    m.Dir = {1, 0};
    m.Band = static_cast<int32_t>(g.Bands.size());
    g.Bands.push_back(bandInfo{.Path = {m.P, m.P}, .Kind = 0, .Beh = beh});
  }
  ComputeLOS(g);
  // Cleared after the sight is computed, so that messages from the setup do not count in a test.
  g.Log.clear();
  return g;
}

void monsterTurn(game& g, int i) { HandleTurn(g, g.Monsters[static_cast<size_t>(i)]); }

TEST(BehaviourTest, ASwappedMonsterSkipsExactlyOneTurn) {
  ProcessRand().Seed(1);
  // The wall row hides the player, so the guard keeps to its target. The first turn just clears
  // the flag; the second takes the step from column 2 to 3.
  game g = arena({"#######", "#.g...#", "#######", "@......"});
  monster& m = g.Monsters[0];
  m.State = Wandering;
  m.Target = {5, 1};
  m.Swapped = true;
  monsterTurn(g, 0);
  EXPECT_EQ(m.P, (Point{2, 1}));
  EXPECT_FALSE(m.Swapped);
  monsterTurn(g, 0);
  EXPECT_EQ(m.P, (Point{3, 1}));
}

TEST(BehaviourTest, MonstersWalkingIntoEachOtherExchangePlaces) {
  ProcessRand().Seed(2);
  game g = arena({"########", "#.gg...#", "########", "@......."});
  monster& a = g.Monsters[0];
  monster& b = g.Monsters[1];
  a.State = b.State = Wandering;
  a.Target = {6, 1};
  b.Target = {1, 1};
  // b needs a path before a moves: the exchange at Waiting 0 happens only if b's next step is a's
  // cell. The path of a is found during its own turn.
  ComputePath(g, b);
  monsterTurn(g, 0);
  EXPECT_EQ(a.P, (Point{3, 1}));
  EXPECT_EQ(b.P, (Point{2, 1}));
  EXPECT_TRUE(b.Swapped) << "the other one loses its next action";
  // The cache stores index plus one, with 0 for an empty cell, so both slots must have changed
  // along with the positions.
  EXPECT_EQ(g.MonstersPosCache[static_cast<size_t>(idx(a.P))], a.Index + 1);
  EXPECT_EQ(g.MonstersPosCache[static_cast<size_t>(idx(b.P))], b.Index + 1);
}

TEST(BehaviourTest, AHunterPushesABlockingMonsterAlong) {
  ProcessRand().Seed(3);
  game g = arena({"##########", "#.gg.....#", "##########", "@........."});
  monster& hunter = g.Monsters[0];
  monster& idle = g.Monsters[1];
  hunter.State = Hunting;
  hunter.Target = {8, 1};
  idle.State = Wandering;
  // Starting with its own cell as target makes the loop stop at the first change. The push can
  // come from Waiting 3 and is certain at 5, so ten turns are enough.
  idle.Target = idle.P;
  for (int turn = 0; turn < 10 && idle.Target == idle.P; ++turn) monsterTurn(g, 0);
  EXPECT_EQ(idle.Target, (Point{8, 1})) << "the blocked hunter hands its target on";
  EXPECT_EQ(idle.State, Wandering);
  EXPECT_GE(hunter.Waiting, 3);
}

TEST(BehaviourTest, APatrolHeadsForTheNearerEndThreeTimesInFour) {
  ProcessRand().Seed(4);
  game g = arena({"##############", "#............#", "##############", "@"}, BehPatrol);
  // Added by hand because arena would give the band two equal path ends. That also means filling
  // in the cache slot, 1 for index 0.
  monster& m = g.Monsters.emplace_back();
  m.Index = 0;
  m.P = {3, 1};
  m.Target = {6, 1};
  m.Search = {-1, -1};
  g.MonstersPosCache[static_cast<size_t>(idx(m.P))] = 1;
  g.Bands.push_back(bandInfo{.Path = {{1, 1}, {12, 1}}, .Kind = 0, .Beh = BehPatrol});
  int nearer = 0;
  constexpr int draws = 4000;
  for (int i = 0; i < draws; ++i) nearer += NextTarget(g, m) == Point{1, 1} ? 1 : 0;
  // From column 3 the ends are 2 and 9 steps away, and target {6, 1} is neither of them, so each
  // call draws. Of 4000 draws 3000 are expected; the margin of 200 is about seven standard
  // deviations.
  EXPECT_NEAR(nearer, draws * 3 / 4, draws / 20);
  m.Target = {1, 1};
  EXPECT_EQ(NextTarget(g, m), (Point{12, 1})) << "from one end to the other";
}

TEST(BehaviourTest, AGuardOnAnExtinguishedCampfireRelightsIt) {
  ProcessRand().Seed(5);
  game g = arena({"@......", ".....g."});
  monster& m = g.Monsters[0];
  // Cell and Lights entry are both set, as the guard decides by the map and changes both.
  g.Dungeon.SetCell(m.P, ExtinguishedCampfireCell);
  g.Objects.Lights[m.P] = false;
  m.State = Wandering;
  m.Target = {0, 1};
  const Point before = m.P;
  monsterTurn(g, 0);
  // The target lies elsewhere, so an unchanged position shows that relighting took the whole turn.
  EXPECT_EQ(m.P, before);
  EXPECT_EQ(terrain(g.Dungeon.Cell(m.P)), CampfireCell);
  EXPECT_TRUE(g.Objects.Lights[m.P]);
  EXPECT_THAT(logTexts(g), Contains("The guard makes a new fire."));
}

TEST(BehaviourTest, AGuardHeadsBackToAFarExtinguishedCampfireItLastSaw) {
  ProcessRand().Seed(5);
  game g = arena({"@...............", ".g..............", "................"});
  const Point fire{14, 1};
  g.Dungeon.SetCell(fire, ExtinguishedCampfireCell);
  g.Objects.Lights[fire] = false;
  monster& m = g.Monsters[0];
  m.State = Wandering;
  // Its sight as the player last saw it, two steps nearer the fire.
  m.P = {3, 1};
  // From column 3 the fire is 11 steps off, from column 1 it is 13. Beyond 12 the guard does not
  // look afresh, so the sight stored here is what leads it. The position is put back before the
  // turn because the cache still names column 1.
  ComputeLOS(g, m);
  m.P = {1, 1};
  ASSERT_GT(DistanceManhattan(m.P, fire), 12);
  ASSERT_TRUE(SeesLight(g, m, fire));
  monsterTurn(g, 0);
  EXPECT_EQ(m.Target, fire);
  EXPECT_EQ(m.P, (Point{2, 1}));
}

TEST(BehaviourTest, TerrainDeathsAreCountedOnlyInSight) {
  for (const bool inSight : {true, false}) {
    game g = arena({"@.g◊", "####", "####", "...."});
    monster& m = g.Monsters[0];
    // The player goes behind the wall rows before ComputeLOS, so the guard's fall is out of sight.
    if (!inSight) g.Player.P = {0, 3};
    ComputeLOS(g);
    g.Log.clear();
    MoveTo(g, m, {3, 0});
    EXPECT_TRUE(m.Dead);
    EXPECT_EQ(g.Stats.Killed, inSight ? 1 : 0);
    // The achievement comes first because the kill is handled before the fall is printed. Unseen,
    // the monster still dies, but without a count or a message.
    const std::vector<std::string> seen = {"Achievement: Assassin.",
                                           "The guard falls into the abyss."};
    EXPECT_EQ(logTexts(g), inSight ? seen : std::vector<std::string>{});
    EXPECT_EQ(g.Stats.Achievements.contains("Assassin"), inSight);
  }
}

TEST(BehaviourTest, TheCrazyImpsSongWakesTheLevelAndTiresTheImp) {
  game g = arena({"@.b.......gg"});
  monster& imp = g.Monsters[0];
  monster& sleeper = g.Monsters[1];
  monster& deeper = g.Monsters[2];
  imp.Kind = MonsCrazyImp;
  imp.State = Wandering;
  sleeper.State = Resting;  // 8 steps away: 3·8 ≤ 2·12
  deeper.State = Resting;   // 9 steps away
  // Singing takes an even draw, so fresh seeds are tried until exhaustion shows that the song was
  // sung.
  for (uint64_t seed = 1; seed < 50 && imp.Statuses[MonsExhausted] == 0; ++seed) {
    ProcessRand().Seed(seed);
    monsterTurn(g, 0);
  }
  EXPECT_THAT(logTexts(g), Contains("Crazy Imp: \u201c\u266b larilon, larila \u266b \u266a\u201d"));
  // Exhaust gives 10 plus a draw from 0 to 4, hence 10 to 14.
  EXPECT_GE(imp.Statuses[MonsExhausted], 10);
  EXPECT_LE(imp.Statuses[MonsExhausted], 14);
  EXPECT_EQ(sleeper.State, Wandering);
  EXPECT_EQ(sleeper.Target, imp.P);
  EXPECT_EQ(deeper.State, Resting);
}

TEST(BehaviourTest, PeacefulnessByKindDisguiseAndBananas) {
  // The two stand 1 and 4 steps from the player, on either side of the 3 steps within which a good
  // flair sees through the disguise.
  game g = arena({"@g..g"});
  monster& near = g.Monsters[0];
  monster& far = g.Monsters[1];
  near.Kind = MonsTinyHarpy;
  g.Player.Bananas = 0;
  EXPECT_TRUE(Peaceful(g, near)) << "a harpy ignores a player without bananas";
  g.Player.Bananas = 1;
  EXPECT_FALSE(Peaceful(g, near));
  g.Player.Statuses[StatusDisguise] = 5;
  near.Kind = MonsDog;
  far.Kind = MonsDog;
  EXPECT_FALSE(Peaceful(g, near)) << "a good flair up close";
  EXPECT_TRUE(Peaceful(g, far));
  // Once hunting, a monster is no longer fooled by the disguise; the kerejat below stays peaceful
  // because its kind is tested first.
  far.State = Hunting;
  EXPECT_FALSE(Peaceful(g, far));
  far.Kind = MonsKerejat;
  EXPECT_TRUE(Peaceful(g, far));
}

TEST(BehaviourTest, NoticingThePlayer) {
  struct tc {
    monsterState state;
    monsterKind kind;
    std::vector<std::string> want;
  };
  const tc cases[] = {
      // The level's only monster alerted makes the player unstealthy.
      {Resting, MonsGuard, {"The guard awakens.", "Achievement: Unstealthy Gawalt."}},
      {Wandering, MonsGuard, {"The guard notices you.", "Achievement: Unstealthy Gawalt."}},
      {Watching, MonsGuard, {"The guard notices you.", "Achievement: Unstealthy Gawalt."}},
      {Hunting, MonsGuard, {}},
      {Wandering,
       MonsDog,
       {"The dog notices you.", "Achievement: Unstealthy Gawalt.", "The dog barks."}},
  };
  for (const tc& c : cases) {
    game g = arena({".g@"});
    monster& m = g.Monsters[0];
    m.State = c.state;
    m.Kind = c.kind;
    ComputeLOS(g);
    g.Log.clear();
    MakeAware(g, m);
    EXPECT_EQ(m.State, Hunting);
    EXPECT_EQ(m.Target, g.Player.P);
    EXPECT_EQ(logTexts(g), c.want) << String(c.state) << " " << String(c.kind);
    // A monster already hunting is not counted as spotting the player again.
    EXPECT_EQ(g.Stats.NSpotted, c.state == Hunting ? 0 : 1);
  }
}

TEST(BehaviourTest, APeacefulSleeperWakesOnlyWhenTheNeighbourIsThePlayer) {
  game g = arena({"@b.b"});
  g.Monsters[0].State = Resting;
  g.Monsters[1].State = Resting;
  // The kerejats are 1 and 3 steps away, and waking a peaceful sleeper takes a distance of exactly
  // 1. Their bands are single, so the first does not rouse the second.
  MakeMonstersAware(g);
  EXPECT_EQ(g.Monsters[0].State, Wandering);
  EXPECT_EQ(g.Monsters[1].State, Resting);
  EXPECT_EQ(logTexts(g), std::vector<std::string>{"The kerejat awakens."});
}

TEST(BehaviourTest, ALostHuntEndsInWatching) {
  ProcessRand().Seed(6);
  game g = arena({"@#....", ".#.g..", "......"});
  monster& m = g.Monsters[0];
  m.State = Hunting;
  // Its own cell as target leaves no step to take, so the turn ends in HandleEndPath; the wall
  // keeps the player from view.
  m.Target = m.P;
  m.Path.clear();
  monsterTurn(g, 0);
  EXPECT_EQ(m.State, Watching);
  EXPECT_NE(m.Dir, (Point{1, 0})) << "it looks around";
}

TEST(BehaviourTest, AWatcherSetsOffAgainAfterLookingAround) {
  ProcessRand().Seed(7);
  game g = arena({"@#.......", ".#..g....", "........."});
  monster& m = g.Monsters[0];
  StartWatching(m);
  int turns = 0;
  // Three or four looks come before setting off, so the state changes on the fourth or fifth turn.
  // The cap of ten keeps a failure from looping forever.
  while (m.State == Watching && turns < 10) {
    monsterTurn(g, 0);
    ++turns;
  }
  EXPECT_EQ(m.State, Wandering);
  EXPECT_GE(turns, 3);
  EXPECT_LE(turns, 5);
}

TEST(BehaviourTest, AlternateTurnsByFortyFiveDegrees) {
  monster m;
  m.Dir = {1, 0};
  m.Left = true;
  // Each turn goes from a straight direction to a diagonal or back, so twenty of them cover the
  // halving that keeps components within 1.
  for (int i = 0; i < 20; ++i) {
    Alternate(m);
    EXPECT_LE(std::abs(m.Dir.X), 1);
    EXPECT_LE(std::abs(m.Dir.Y), 1);
    EXPECT_NE(m.Dir, (Point{0, 0}));
  }
}

TEST(BehaviourTest, PlaceAtRefusesBadMovesAndKeepsTheCache) {
  game g = arena({"@g.g"});
  monster& m = g.Monsters[0];
  // The player's cell, a cell off the map and the monster's own cell are each refused and must
  // leave the position alone. The later move to {3, 0} meets the other guard, so the two change
  // places.
  PlaceAt(g, m, g.Player.P);
  PlaceAt(g, m, {-1, 5});
  PlaceAt(g, m, m.P);
  EXPECT_EQ(m.P, (Point{1, 0}));
  PlaceAt(g, m, {3, 0});
  EXPECT_EQ(m.P, (Point{3, 0}));
  EXPECT_EQ(g.Monsters[1].P, (Point{1, 0}));
  EXPECT_TRUE(g.Monsters[1].Swapped);
  EXPECT_EQ(MonsterAt(g, {3, 0}), &m);
  EXPECT_EQ(MonsterAt(g, {1, 0}), &g.Monsters[1]);
  EXPECT_EQ(MonsterAt(g, {2, 0}), nullptr);
}

TEST(BehaviourTest, AGroupGathersAroundTheOneThatWoke) {
  game g = arena({"@.......", "...g.g..", "........"});
  for (monster& m : g.Monsters) {
    m.Band = 0;
    m.State = Resting;
  }
  // Row 21 of the band table is the first group, two guards; row 0 is a single guard. The two
  // stand 2 steps apart, within the 4 that GatherBand searches.
  g.Bands[0].Kind = 21;
  g.Monsters[0].State = Wandering;
  g.Monsters[0].Target = {7, 2};
  GatherBand(g, g.Monsters[0]);
  EXPECT_EQ(g.Monsters[1].State, Wandering);
  EXPECT_EQ(g.Monsters[1].Target, (Point{7, 2}));
  g.Bands[0].Kind = 0;
  g.Monsters[1].State = Resting;
  GatherBand(g, g.Monsters[0]);
  EXPECT_EQ(g.Monsters[1].State, Resting) << "a single band has nobody to gather";
}

TEST(BehaviourTest, AnEarthDragonDigsItsWayWithANoise) {
  ProcessRand().Seed(8);
  game g = arena({"@...g#...", "........."});
  monster& m = g.Monsters[0];
  m.Kind = MonsEarthDragon;
  m.State = Wandering;
  m.Target = {7, 0};
  // HandleMove is called directly with a path written out by hand, so route finding has no part in
  // the result. The wall is its second cell, the next step.
  m.Path = {{4, 0}, {5, 0}, {6, 0}, {7, 0}};
  HandleMove(g, m);
  EXPECT_EQ(terrain(g.Dungeon.Cell({5, 0})), RubbleCell);
  EXPECT_EQ(m.P, (Point{5, 0}));
  EXPECT_EQ(g.Stats.Digs, 1);
  ASSERT_FALSE(g.Log.empty());
  // Only the ending is compared because the message opens with whatever CrackSound returns.
  EXPECT_THAT(g.Log.front().Text, testing::EndsWith(" You hear an earth-splitting noise."));
}

TEST(BehaviourTest, AHunterThatReachesThePlayerHitsIt) {
  ProcessRand().Seed(9);
  game g = arena({"@.....g", "......."});
  monster& m = g.Monsters[0];
  m.State = Wandering;
  // arena faces monsters east; this one must look west, where the player is.
  m.Dir = {-1, 0};
  ComputeLOS(g);
  // Five steps bring the guard beside the player, which leaves up to seven of the twelve turns for
  // blows.
  for (int t = 0; t < 12; ++t) {
    monsterTurn(g, 0);
    ComputeLOS(g);
  }
  EXPECT_EQ(m.State, Hunting);
  EXPECT_EQ(DistanceManhattan(m.P, g.Player.P), 1);
  EXPECT_GT(g.Stats.ReceivedHits, 0);
  // With Attack at 1 a hit costs one point, so lost health equals the number of hits.
  EXPECT_EQ(g.Player.HP, DefaultHealth - g.Stats.ReceivedHits);
  EXPECT_EQ(logTexts(g).front(), "The guard notices you.");
  EXPECT_THAT(logTexts(g), Contains(testing::StartsWith("The guard hits you (1 dmg).")));
}

TEST(BehaviourTest, TeleportedAwayFarAndWandering) {
  ProcessRand().Seed(10);
  game g = arena({"@g......................", "........................"});
  monster& m = g.Monsters[0];
  m.State = Resting;
  const Point from = m.P;
  TeleportAway(g, m);
  EXPECT_GE(DistanceManhattan(m.P, from), 15);
  EXPECT_EQ(m.State, Wandering);
  // A sleeper is woken by the teleport and sent back to where it was taken from.
  EXPECT_EQ(m.Target, from);
  EXPECT_THAT(logTexts(g), Contains("The guard teleports away."));
  EXPECT_EQ(MonsterAt(g, m.P), &m);
  EXPECT_EQ(MonsterAt(g, from), nullptr);
}

TEST(BehaviourTest, AnUnreachableTargetIsApproachedByANeighbour) {
  game g = arena({"@.g..&.."});
  monster& m = g.Monsters[0];
  m.State = Wandering;
  m.Target = {5, 0};  // a barrel: no creature walks into it
  ComputePath(g, m);
  ASSERT_FALSE(m.Path.empty());
  // The level is one row, so the barrel also cuts off {6, 0}; the near side is the neighbour that
  // can be reached.
  EXPECT_EQ(m.Target, (Point{4, 0}));
  EXPECT_EQ(m.Path.back(), m.Target);
}

}  // namespace
}  // namespace sundrelin
