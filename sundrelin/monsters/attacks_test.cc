/*
 * Checks monster attacks on small levels drawn as text. The fixture fight builds a level with one
 * hunting monster of a chosen kind, and the tests call the attack functions directly, then compare
 * positions, statuses, counters, log and story. Most tests seed the process-wide generator first,
 * because blinks, exhaustion and corrosion draw from it. Setting FireReady by hand skips the
 * aiming turn where aiming is not the subject.
 */
#include "sundrelin/monsters/attacks.h"

#include <string>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "sundrelin/monsters/monster.h"
#include "sundrelin/perception/los.h"
#include "sundrelin/rules/events.h"
#include "sundrelin/rules/game.h"
#include "sundrelin/rules/player.h"
#include "sundrelin/rules/settings.h"
#include "sundrelin/rules/utils.h"
#include "sundrelin/testing/testgame.h"
#include "tessera/paths/distance.h"

namespace sundrelin {
namespace {

using tessera::Point;
using tessera::paths::DistanceManhattan;
using testing::Contains;
using testing::ElementsAre;

// A level whose first creature ('g') becomes a monster of kind k, hunting and facing the player,
// with a player at full health who sees what it sees.
game fight(monsterKind k, const std::vector<std::string_view>& rows) {
  game g = levelOf(rows);
  EXPECT_FALSE(g.Monsters.empty());
  g.Player.HP = DefaultHealth;
  g.Player.MP = DefaultMPmax;
  g.Player.Magaras = {{BlinkMagara, 3}, {FogMagara, 1}, {}, {}};
  // Drops the events the level came with, so a test that runs the clock meets just those it pushes
  // itself.
  g.Events = {};
  for (monster& m : g.Monsters) {
    // One point per hit, which is what the health checks below count on.
    m.Attack = 1;
    m.Search = {-1, -1};
    m.Target = m.P;
    m.State = Hunting;
    // Each monster gets a band of its own with a path that stays on its cell, so code that looks
    // up m.Band finds an entry.
    g.Bands.push_back(bandInfo{.Path = {m.P, m.P}, .Kind = 0, .Beh = BehWander});
    m.Band = static_cast<int32_t>(g.Bands.size()) - 1;
  }
  g.Monsters[0].Kind = k;
  // Sight is computed for the player and then for each monster, once positions and kinds are set;
  // aiming and rays need both sides.
  ComputeLOS(g);
  for (monster& m : g.Monsters) {
    m.Dir = dirnorm(m.P, g.Player.P);
    ComputeLOS(g, m);
  }
  // Cleared last, so the log holds what the test itself causes. The exact list in
  // MonsterStatusesAreNeverProlonged depends on this.
  g.Log.clear();
  return g;
}

// A wide open room, where teleports find cells far away.
const std::vector<std::string_view> hall = {
    "############################################################",
    "#@g........................................................#",
    "#..........................................................#",
    "#..........................................................#",
    "#..........................................................#",
    "############################################################",
};

TEST(AttacksTest, AHitCostsAPointAndMakesNoise) {
  ProcessRand().Seed(1);
  game g = fight(MonsGuard, {"@g."});
  EXPECT_TRUE(AttackAction(g, g.Monsters[0]));
  EXPECT_EQ(g.Player.HP, DefaultHealth - 1);
  // The pattern leaves " Smash!" optional, since it comes from a roll of one in four.
  EXPECT_THAT(logTexts(g), Contains(testing::MatchesRegex("The guard hits you \\(1 dmg\\)\\.( "
                                                          "Smash!)?")));
  EXPECT_EQ(g.Monsters[0].Dir, (Point{-1, 0}));
}

TEST(AttacksTest, TheAmuletOfTeleportSendsTheHitterAwayAndAFrogReflectsIt) {
  for (const monsterKind k : {MonsGuard, MonsBlinkingFrog}) {
    ProcessRand().Seed(2);
    game g = fight(k, hall);
    // A hit of 1 takes 2 down to 1, where the amulet answers.
    g.Player.HP = 2;
    g.Player.Inventory.Neck = AmuletTeleport;
    const Point start = g.Player.P;
    monster& m = g.Monsters[0];
    HitPlayer(g, m);
    SCOPED_TRACE(String(k));
    EXPECT_EQ(g.Player.HP, 1);
    // Measured from (2,1), the monster's first cell, because m.P has changed by now.
    EXPECT_GE(DistanceManhattan(m.P, Point{2, 1}), 15);
    EXPECT_THAT(logTexts(g), Contains("Your amulet shines."));
    if (k == MonsBlinkingFrog) {
      EXPECT_THAT(logTexts(g), Contains("The blinking frog reflected back some energies."));
      EXPECT_THAT(logTexts(g), Contains("You teleport away."));
    } else {
      // Compared for the guard alone: the frog's hit may blink the player, and the reflected
      // teleport moves the player again.
      EXPECT_EQ(g.Player.P, start);
    }
  }
}

TEST(AttacksTest, TheAmuletsAnswerOnlyAtTheLastHitPoint) {
  ProcessRand().Seed(3);
  game g = fight(MonsGuard, {"@g."});
  g.Player.Inventory.Neck = AmuletConfusion;
  // From full health the hit leaves more than one point, so the amulet must stay quiet.
  HitPlayer(g, g.Monsters[0]);
  EXPECT_EQ(g.Monsters[0].Statuses[MonsConfused], 0);
  g.Player.HP = 2;
  HitPlayer(g, g.Monsters[0]);
  EXPECT_EQ(g.Monsters[0].Statuses[MonsConfused], 12);
  EXPECT_THAT(logTexts(g), Contains("Your amulet releases confusing harmonies."));

  game l = fight(MonsTreeMushroom, {"@g."});
  l.Player.HP = 2;
  l.Player.Inventory.Neck = AmuletLignification;
  // The kind is switched before the hit, so the hit and the amulet's answer both see a guard.
  l.Monsters[0].Kind = MonsGuard;
  HitPlayer(l, l.Monsters[0]);
  EXPECT_EQ(l.Monsters[0].Statuses[MonsLignified], 15);
  EXPECT_THAT(logTexts(l), Contains("The guard is rooted to the ground."));
}

TEST(AttacksTest, AYackPushStopsBeforeWallsAndFliesOverCreatures) {
  ProcessRand().Seed(4);
  game g = fight(MonsYack, {"g@.g..#...."});
  monster& yack = g.Monsters[0];
  PushPlayer(g, yack, 5);
  // Cells 2, 4 and 5 are free, 3 is flown over, and the wall at 6 ends the flight with one step of
  // the five unused.
  EXPECT_EQ(g.Player.P, (Point{5, 0})) << "over the creature at 3, short of the wall";
  EXPECT_EQ(g.Stats.TimesPushed, 1);
  EXPECT_THAT(logTexts(g), Contains("The yack pushes you."));

  game far = fight(MonsYack, {"g@..........."});
  PushPlayer(far, far.Monsters[0], 5);
  // With nothing in the way the push covers the full five cells, from 1 to 6.
  EXPECT_EQ(far.Player.P, (Point{6, 0}));

  game stuck = fight(MonsYack, {"g@#"});
  PushPlayer(stuck, stuck.Monsters[0], 5);
  EXPECT_EQ(stuck.Player.P, (Point{1, 0}));
  // A wall right behind the player leaves no landing cell, so the push is not even counted.
  EXPECT_EQ(stuck.Stats.TimesPushed, 0);
}

TEST(AttacksTest, APushOntoAChasmMakesThePlayerFallInTheSameEndOfTurn) {
  ProcessRand().Seed(5);
  game g = fight(MonsYack, {"g@..◊◊◊◊◊◊#"});
  g.Depth = WinDepth;  // a deep chasm: the fall kills, without building a new level
  // The yack acts through its own turn event, so the hit, the push from 1 to 6 and the queued fall
  // run inside EndTurn as they do in play.
  PushEvent(g, monsterTurnEvent{0}, g.Turn + 1);
  EndTurn(g);
  EXPECT_EQ(terrain(g.Dungeon.Cell(g.Player.P)), ChasmCell);
  EXPECT_EQ(g.Player.HP, 0);
  // The fall has killed the player while the clock still stands at the yack's turn; it did not
  // wait for another one.
  EXPECT_EQ(g.Turn, 1);
}

TEST(AttacksTest, ARangedAttackerAimsWhenCloseAndFiresTheNextTurn) {
  ProcessRand().Seed(6);
  game g = fight(MonsHighGuard, {"☼@....g", "......."});
  monster& m = g.Monsters[0];
  ASSERT_TRUE(Sees(g, m, g.Player.P));
  // False means the turn is free for moving, although the aim was taken, as the flag below shows.
  EXPECT_FALSE(RangedAttack(g, m)) << "at distance 5 it keeps moving";
  EXPECT_TRUE(m.FireReady);

  game c = fight(MonsHighGuard, {"☼@..g..", "......."});
  monster& n = c.Monsters[0];
  EXPECT_TRUE(RangedAttack(c, n)) << "at distance 3 the turn goes into aiming";
  // Aiming has used the turn without doing damage; the second call throws.
  EXPECT_EQ(c.Player.HP, DefaultHealth);
  EXPECT_TRUE(RangedAttack(c, n));
  EXPECT_EQ(c.Player.HP, DefaultHealth - 1);
  // A throw exhausts for 10 to 14, which is why a lower bound is checked.
  EXPECT_GE(n.Statuses[MonsExhausted], 10);
  EXPECT_FALSE(RangedAttack(c, n)) << "exhausted";
}

TEST(AttacksTest, ASatowalgaPlantShootsAcidAtAnAdjacentPlayer) {
  ProcessRand().Seed(7);
  game g = fight(MonsSatowalgaPlant, {"☼@g"});
  monster& plant = g.Monsters[0];
  plant.FireReady = true;
  EXPECT_TRUE(RangedAttack(g, plant));
  EXPECT_EQ(g.Player.HP, DefaultHealth - 1);
  EXPECT_EQ(plant.Statuses[MonsExhausted], 2);
  // The plant shoots at distance 1 from where it stands.
  EXPECT_EQ(plant.P, (Point{2, 0}));
  EXPECT_THAT(logTexts(g), Contains("The satowalga plant throws acid at you (1 dmg)."));

  game guard = fight(MonsHighGuard, {"☼@g"});
  guard.Monsters[0].FireReady = true;
  EXPECT_FALSE(RangedAttack(guard, guard.Monsters[0])) << "others do not shoot point-blank";
}

TEST(AttacksTest, SpitAndSporesSpareAPlayerAlreadyUnderTheirEffect) {
  ProcessRand().Seed(8);
  game v = fight(MonsVampire, {"☼@..g"});
  v.Monsters[0].FireReady = true;
  PutStatus(v, StatusConfusion, 5);
  EXPECT_FALSE(RangedAttack(v, v.Monsters[0]));
  // A refused spit leaves the vampire unexhausted, so it can try again as soon as the confusion is
  // gone.
  EXPECT_EQ(v.Monsters[0].Statuses[MonsExhausted], 0);
  // Cleared directly rather than by letting turns pass; the aim set above still holds, so the next
  // call fires.
  v.Player.Statuses[StatusConfusion] = 0;
  EXPECT_TRUE(RangedAttack(v, v.Monsters[0]));
  EXPECT_EQ(v.Player.Statuses[StatusConfusion], 5);
  EXPECT_THAT(v.Stats.Story, Contains(testing::EndsWith("A vampire spitted at you.")));

  game t = fight(MonsTreeMushroom, {"☼@..g"});
  t.Monsters[0].FireReady = true;
  EnterLignification(t);
  EXPECT_FALSE(RangedAttack(t, t.Monsters[0]));
  // The bonus of 4 comes from the one lignification made by the test; the refused spores must not
  // change it.
  EXPECT_EQ(t.Player.HPbonus, 4);
}

TEST(AttacksTest, TheNadreExplodesAndHurtsOnlyAnOrthogonallyAdjacentPlayer) {
  // AttackAction is called directly in both layouts. The diagonal player, at (0,0) with the nadre
  // at (1,1), lies outside the four neighbours the blast reaches.
  for (const bool orthogonal : {true, false}) {
    ProcessRand().Seed(9);
    game g =
        fight(MonsExplosiveNadre, orthogonal ? std::vector<std::string_view>{"...", "@g.", "..."}
                                             : std::vector<std::string_view>{"@..", ".g.", "..."});
    monster& nadre = g.Monsters[0];
    // False is the explosion's answer, not a sign that nothing happened.
    EXPECT_FALSE(AttackAction(g, nadre));
    EXPECT_TRUE(nadre.Dead);
    EXPECT_EQ(g.Player.HP, orthogonal ? DefaultHealth - 1 : DefaultHealth);
    EXPECT_THAT(logTexts(g), Contains(testing::EndsWith("The explosive nadre explodes with a loud "
                                                        "boom.")));
    EXPECT_EQ(g.Stats.Killed, 0) << "its own explosion is not a kill";
  }
}

TEST(AttacksTest, AHarpyStealsOnlyWhenThereIsABanana) {
  ProcessRand().Seed(10);
  game g = fight(MonsTinyHarpy, {"@g."});
  g.Player.Bananas = 0;
  HitSideEffects(g, g.Monsters[0]);
  // Without a banana the harpy must not become satiated, or it would be unable to steal in the
  // second half.
  EXPECT_EQ(g.Monsters[0].Statuses[MonsSatiated], 0);
  EXPECT_EQ(g.Stats.StolenBananas, 0);
  g.Player.Bananas = 2;
  HitSideEffects(g, g.Monsters[0]);
  EXPECT_EQ(g.Player.Bananas, 1);
  EXPECT_EQ(g.Monsters[0].Statuses[MonsSatiated], 40);
  EXPECT_EQ(g.Monsters[0].State, Wandering);
  EXPECT_THAT(logTexts(g), Contains("The tiny harpy steals a banana from you."));
}

TEST(AttacksTest, MonsterStatusesAreNeverProlonged) {
  game g = fight(MonsGuard, {"@g."});
  monster& m = g.Monsters[0];
  EXPECT_TRUE(EnterConfusion(g, m));
  // The second call reports failure and leaves the counter at 12 instead of starting it again.
  EXPECT_FALSE(EnterConfusion(g, m));
  EXPECT_EQ(m.Statuses[MonsConfused], 12);
  EnterLignification(g, m);
  EnterLignification(g, m);
  EXPECT_EQ(m.Statuses[MonsLignified], 15);
  // An exact list: a repeated status must not print its message twice.
  EXPECT_THAT(logTexts(g),
              ElementsAre("The guard looks confused.", "The guard is rooted to the ground."));
}

TEST(AttacksTest, BarriersRiseBehindThePlayerFirst) {
  // No seed is needed: the order of the two side cells is random, and the checks do not depend on
  // it.
  game g = fight(MonsOricCelmist, {".....", ".....", "..@..", ".....", "....g"});
  const Point p{2, 2};
  const std::vector<Point> straight = BarrierCandidates(g, p, {1, 0});
  ASSERT_EQ(straight.size(), 3u);
  EXPECT_EQ(straight[0], (Point{3, 2}));
  // The cell facing the celmist is cut off when all four neighbours exist.
  EXPECT_THAT(straight, testing::Not(Contains(Point{1, 2})));
  EXPECT_THAT(BarrierCandidates(g, p, {1, 1}),
              testing::UnorderedElementsAre(Point{3, 2}, Point{2, 3}));
}

TEST(AttacksTest, SmitersAimThenAbsorbManaOrRaiseABarrier) {
  ProcessRand().Seed(11);
  game g = fight(MonsMirrorSpecter, {"☼@..g"});
  monster& m = g.Monsters[0];
  // At distance 3 the first call goes into aiming and returns true, yet the mana is untouched
  // until the second.
  EXPECT_TRUE(SmitingAttack(g, m));
  EXPECT_EQ(g.Player.MP, DefaultMPmax);
  EXPECT_TRUE(SmitingAttack(g, m));
  EXPECT_EQ(g.Player.MP, DefaultMPmax - 1);

  game o = fight(MonsOricCelmist, {"...", "☼@..g", "....."});
  o.Monsters[0].FireReady = true;
  EXPECT_TRUE(SmitingAttack(o, o.Monsters[0]));
  // The celmist at (4,1) looks along (-1,0), so the cell behind the player at (1,1) is (0,1).
  EXPECT_EQ(terrain(o.Dungeon.Cell({0, 1})), BarrierCell) << "behind the player";
  EXPECT_EQ(o.Stats.TimesBlocked, 1);
}

TEST(AttacksTest, SideEffectsByKind) {
  ProcessRand().Seed(12);
  game milfid = fight(MonsWingedMilfid, {"◊@g."});
  // Positions are set by hand to put the player over the chasm with the milfid beside it, a start
  // the drawn level does not give.
  milfid.Player.P = {0, 0};
  milfid.Monsters[0].P = {1, 0};
  // Writing P directly bypasses the position cache, so it is rebuilt here. Zero stands for no
  // monster, so the monster at index 0 is stored as 1.
  milfid.MonstersPosCache = std::vector<int32_t>(DungeonNCells, 0);
  milfid.MonstersPosCache[static_cast<size_t>(idx({1, 0}))] = 1;
  HitSideEffects(milfid, milfid.Monsters[0]);
  EXPECT_EQ(milfid.Player.P, (Point{1, 0}));
  EXPECT_EQ(milfid.Monsters[0].P, (Point{0, 0})) << "a flyer over the chasm";
  EXPECT_GE(milfid.Monsters[0].Statuses[MonsExhausted], 5);

  game dragon = fight(MonsEarthDragon, {"g@......"});
  HitSideEffects(dragon, dragon.Monsters[0]);
  // An unconfused dragon pushes six cells, from 1 to 7; a confused one would push three.
  EXPECT_EQ(dragon.Player.P, (Point{7, 0}));
  EXPECT_THAT(logTexts(dragon), Contains("The earth dragon pushes you inadvertently."));
  EXPECT_EQ(dragon.Player.Statuses[StatusConfusion], 5);

  game spider = fight(MonsSpider, {"@g"});
  HitSideEffects(spider, spider.Monsters[0]);
  EXPECT_EQ(spider.Player.Statuses[StatusConfusion], 5);
}

TEST(AttacksTest, AcidCorrodesChargesButNeverBelowZero) {
  ProcessRand().Seed(13);
  game g = fight(MonsAcidMound, {"@g"});
  int32_t before = 0;
  for (const magara& m : g.Player.Magaras) before += m.Charges;
  // Six rounds against charges of 3 and 1: the second magara can run dry early, which puts the
  // limit at zero to the test.
  for (int i = 0; i < 6; ++i) Corrode(g, g.Monsters[0]);
  int32_t after = 0;
  for (const magara& m : g.Player.Magaras) {
    EXPECT_GE(m.Charges, 0);
    after += m.Charges;
  }
  // A single round may draw zero for both charged magaras, so the loss is checked over the whole
  // run.
  EXPECT_LT(after, before);
  EXPECT_THAT(g.Stats.Story, Contains(testing::HasSubstr("Corroded by acid mound (lost ")));
}

TEST(AttacksTest, ANixeLuresThePlayerToTheCellBesideHer) {
  ProcessRand().Seed(14);
  game g = fight(MonsMadNixe, {"☼@...g"});
  g.Monsters[0].FireReady = true;
  EXPECT_TRUE(RangedAttack(g, g.Monsters[0]));
  // The ray runs from the nixe at 5 towards the player at 1, and its second cell is 4.
  EXPECT_EQ(g.Player.P, (Point{4, 0}));
  EXPECT_THAT(logTexts(g), Contains("The mad nixe lures you to her."));
  EXPECT_GE(g.Monsters[0].Statuses[MonsExhausted], 10);
}

TEST(AttacksTest, ADispersedPlayerMakesTheHitterBlinkAway) {
  ProcessRand().Seed(15);
  game g = fight(MonsGuard, {"☼@g......", "........."});
  PutStatus(g, StatusDispersal, 12);
  EXPECT_TRUE(AttackAction(g, g.Monsters[0]));
  // Full health shows that the blink replaced the hit instead of following it.
  EXPECT_EQ(g.Player.HP, DefaultHealth);
  EXPECT_NE(g.Monsters[0].P, (Point{2, 0}));
  EXPECT_THAT(logTexts(g), Contains("The guard blinks away."));
}

TEST(AttacksTest, AHarmonicCelmistIlluminatesOnce) {
  ProcessRand().Seed(16);
  game g = fight(MonsHarmonicCelmist, {"☼@..g"});
  g.Monsters[0].FireReady = true;
  EXPECT_TRUE(SmitingAttack(g, g.Monsters[0]));
  EXPECT_EQ(g.Player.Statuses[StatusIllumination], 7);
  // Exhaustion is lifted so that the refusal below can come only from the illumination still
  // running.
  g.Monsters[0].Statuses[MonsExhausted] = 0;
  EXPECT_FALSE(SmitingAttack(g, g.Monsters[0])) << "a running illumination is not renewed";
}

}  // namespace
}  // namespace sundrelin
