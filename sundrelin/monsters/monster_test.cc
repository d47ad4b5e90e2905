/*
 * Checks the monster kinds as data and the turn cycle of a living monster. The kind tests read the
 * constant table through its accessors, the text helpers and the sort, and need no game. The turn
 * test builds a small level, queues turn events by hand, ends turns and then inspects the event
 * queue through turnsOf.
 */
#include "sundrelin/monsters/monster.h"

#include "gtest/gtest.h"
#include "sundrelin/rules/events.h"
#include "sundrelin/testing/testgame.h"

namespace sundrelin {
namespace {

TEST(MonsterKindTest, TableRows) {
  struct Case {
    monsterKind kind;
    const char* name;
    char letter;
    monsize size;
    int32_t danger;
  };
  // Rows are found by enum value, so a row added or dropped out of step would shift the names
  // after it. The sample includes the first kind, 0, and the last, 21.
  const Case cases[] = {
      {MonsGuard, "guard", 'g', MonsMedium, 3},
      {MonsSatowalgaPlant, "satowalga plant", 'P', MonsLarge, 7},
      {MonsFarmerWorm, "farmer worm", 'w', MonsSmall, 4},
      {MonsEarthDragon, "earth dragon", 'D', MonsLarge, 18},
      {MonsKerejat, "kerejat", 'b', MonsSmall, 2},
      {MonsCrazyImp, "Crazy Imp", 'i', MonsSmall, 19},
      {MonsHazeCat, "haze cat", 'c', MonsSmall, 16},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(String(c.kind), c.name);
    EXPECT_EQ(Letter(c.kind), c.letter) << c.name;
    EXPECT_EQ(Size(c.kind), c.size) << c.name;
    EXPECT_EQ(Dangerousness(c.kind), c.danger) << c.name;
  }
  EXPECT_EQ(String(MonsMedium), "average");
  EXPECT_EQ(String(Watching), "watching");
  EXPECT_EQ(String(MonsSatiated), "satiated");
}

TEST(MonsterKindTest, Traits) {
  EXPECT_TRUE(CanOpenDoors(MonsWingedMilfid) && CanFly(MonsWingedMilfid));
  EXPECT_TRUE(CanOpenDoors(MonsVampire) && CanSwim(MonsVampire) && GoodFlair(MonsVampire) &&
              Ranged(MonsVampire));
  // The haze cat is small and cannot fly, so only its own AttacksOnTree flag makes this true.
  EXPECT_TRUE(CanAttackOnTree(MonsHazeCat));
  EXPECT_FALSE(CanAttackOnTree(MonsDog));
  EXPECT_TRUE(CanAttackOnTree(MonsTreeMushroom));  // large
  EXPECT_TRUE(CanAttackOnTree(MonsKerejat));       // flying
  EXPECT_TRUE(Peaceful(MonsKerejat) && !Peaceful(MonsTinyHarpy));
  EXPECT_TRUE(ReflectsTeleport(MonsBlinkingFrog));
  EXPECT_TRUE(Smiting(MonsMirrorSpecter) && !Ranged(MonsMirrorSpecter));
  EXPECT_TRUE(Patrolling(MonsHighGuard) && !Patrolling(MonsVampire));
  EXPECT_TRUE(Notable(MonsHazeCat) && !Notable(MonsSpider));

  EXPECT_EQ(Traits(MonsSatowalgaPlant),
            "Their size is large. They are unaffected by lignification.");
  EXPECT_EQ(Traits(MonsCrazyImp),
            "Their size is small. They are peaceful. They have very shallow sleep.");
  // The article follows the first letter of the name, while the flag capitalises only the article.
  EXPECT_EQ(Indefinite(MonsAcidMound, false), "an acid mound");
  EXPECT_EQ(Indefinite(MonsCrazyImp, true), "A Crazy Imp");
  EXPECT_EQ(Definite(MonsDog, true), "The dog");
}

TEST(MonsterKindTest, MonsSliceSortsByDangerousness) {
  // Both celmists have dangerousness 9, so they must keep their given order, harmonic first; the
  // rest sort as 2, 3 and 19.
  monsSlice s{{MonsCrazyImp, MonsKerejat, MonsHarmonicCelmist, MonsOricCelmist, MonsGuard}};
  EXPECT_TRUE(s.Less(1, 0));
  s.Sort();
  EXPECT_EQ(s.Kinds, (std::vector<monsterKind>{MonsKerejat, MonsGuard, MonsHarmonicCelmist,
                                               MonsOricCelmist, MonsCrazyImp}));
}

// The ranks of the queued turns of monster i, read from a copy of the queue.
std::vector<int> turnsOf(const game& g, int32_t i) {
  // Reading the queue means popping it empty, so a copy is drained and the game keeps its events.
  tessera::rl::EventQueue<event> q = g.Events;
  std::vector<int> ranks;
  while (!q.Empty()) {
    const auto [ev, rank] = q.PopR();
    if (const auto* t = std::get_if<monsterTurnEvent>(&ev); t && t->Index == i) {
      ranks.push_back(rank);
    }
  }
  return ranks;
}

TEST(MonsterTurnTest, ALivingMonstersTurnComesBackEveryTurn) {
  game g = levelOf({"#####", "#@.g#", "#..b#", "#####"});
  g.Player.HP = 5;
  // The second monster is dead but still gets a turn event, to show that the event is used up
  // without being queued again.
  g.Monsters[1].Dead = true;
  PushEvent(g, monsterTurnEvent{0}, g.Turn);
  PushEvent(g, monsterTurnEvent{1}, g.Turn);
  for (int i = 0; i < 3; ++i) EndTurn(g);
  EXPECT_EQ(g.Turn, 3);
  // Exactly one event, at rank 3, shows that each turn queued one successor: the event pushed at
  // turn 0 moved on by one at each of the three turns.
  EXPECT_EQ(turnsOf(g, 0), std::vector<int>{3});
  EXPECT_TRUE(turnsOf(g, 1).empty());
}

}  // namespace
}  // namespace sundrelin
