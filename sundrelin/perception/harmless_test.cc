/*
 * Sets up small drawn levels with a player and one monster and checks when that monster holds up
 * automatic movement. The first two tests place the monster by hand, run ComputeLOS and then ask
 * the predicates, since the answers depend on computed sight. The last one plays real exploration
 * turns and judges by the log and by where the player ends up.
 */
#include "sundrelin/perception/harmless.h"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "gtest/gtest.h"
#include "sundrelin/monsters/monster.h"
#include "sundrelin/perception/los.h"
#include "sundrelin/rules/events.h"
#include "sundrelin/rules/game.h"
#include "sundrelin/rules/travel.h"
#include "sundrelin/testing/testgame.h"
#include "tessera/rl/events.h"

namespace sundrelin {
namespace {

using tessera::Point;

TEST(HarmlessTest, OnlyHarmlessMonstersOutOfReachLetAutomaticMovementOn) {
  struct harmlessCase {
    const char* name;
    monsterKind kind;
    Point at;
    std::optional<monsterStatus> status;  // given for 5 turns
    bool among;                           // the player's choice
    bool holds;
  };
  // The player stands at {1, 1}, so {2, 1} and {1, 2} are at distance 1, where any monster holds
  // up whatever its kind or statuses. The others are 7 or 8 steps away. There a confused guard
  // still holds up, because confusion does not root it.
  const std::vector<harmlessCase> cases = {
      {"guard, by default", MonsGuard, {8, 1}, {}, false, true},
      {"kerejat, by default", MonsKerejat, {8, 1}, {}, false, true},
      {"guard", MonsGuard, {8, 1}, {}, true, true},
      {"kerejat", MonsKerejat, {8, 1}, {}, true, false},
      {"kerejat next to the player", MonsKerejat, {2, 1}, {}, true, true},
      {"Crazy Imp", MonsCrazyImp, {8, 2}, {}, true, false},
      {"satowalga plant facing away", MonsSatowalgaPlant, {8, 1}, {}, true, false},
      {"lignified dog", MonsDog, {8, 1}, MonsLignified, true, false},
      {"paralysed guard", MonsGuard, {8, 1}, MonsParalysed, true, false},
      {"confused guard", MonsGuard, {8, 1}, MonsConfused, true, true},
      {"lignified dog next to the player", MonsDog, {1, 2}, MonsLignified, true, true},
  };
  for (const harmlessCase& c : cases) {
    game g = playableLevelOf({
        "###########",
        "#@........#",
        "#.........#",
        "###########",
    });
    monster m;
    m.Kind = c.kind;
    m.P = c.at;
    // This matters for the plant: a rooted monster that strikes from afar is let pass only while
    // it does not see the player.
    m.Dir = {1, 0};  // facing away from the player
    g.Monsters = {m};
    // A monster placed by hand needs its cell entered in the position cache as well.
    g.MonstersPosCache[static_cast<size_t>(idx(c.at))] = 1;
    if (c.status) g.Monsters[0].Statuses[static_cast<size_t>(*c.status)] = 5;
    g.autoAmongHarmless = c.among;
    // MonsterHoldingUpAuto skips monsters outside the player's sight, so sight is computed once
    // the monster is in place.
    ComputeLOS(g);
    EXPECT_EQ(HoldsUpAuto(g, g.Monsters[0]), c.holds) << c.name;
    EXPECT_EQ(MonsterHoldingUpAuto(g) != nullptr, c.holds) << c.name;
  }
}

TEST(HarmlessTest, ARootedMonsterThatStrikesFromAfarHoldsUpWhileItSeesThePlayer) {
  game g = playableLevelOf({
      "#######",
      "#@....#",
      "#######",
  });
  monster plant;
  plant.Kind = MonsSatowalgaPlant;
  plant.State = Hunting;
  plant.P = {4, 1};
  plant.Dir = {-1, 0};  // facing the player, 3 cells away in the dark
  g.Monsters = {plant};
  g.MonstersPosCache[static_cast<size_t>(idx(plant.P))] = 1;
  g.autoAmongHarmless = true;
  ComputeLOS(g);
  // Checked first, so that the next expectation rests on the plant's sight and not on some other
  // reason to hold up.
  ASSERT_TRUE(Sees(g, g.Monsters[0], g.Player.P));
  EXPECT_TRUE(HoldsUpAuto(g, g.Monsters[0]));
  // Only the facing changes. ComputeLOS then redoes the plant's own sight, as the plant is in the
  // player's view.
  g.Monsters[0].Dir = {1, 0};
  ComputeLOS(g);
  EXPECT_FALSE(HoldsUpAuto(g, g.Monsters[0]));
}

// The kerejat stays beyond a chasm, out of the player's reach.
TEST(HarmlessTest, ExplorationGoesOnPastAFarKerejatOnlyWhenChosen) {
  const std::vector<std::string_view> rows = {
      "#################", "#.@......◊◊◊....#", "#........◊◊◊.b..#", "#........◊◊◊....#",
      "####+############", "#...............#", "#################",
  };
  game refused = playableLevelOf(rows);
  // The choice is left at its default here, so the kerejat in view is enough to refuse the start.
  EXPECT_EQ(Autoexplore(refused).err.Text(),
            "You cannot auto-explore while there are monsters in view.");

  game g = playableLevelOf(rows);
  g.autoAmongHarmless = true;
  const bumpResult first = Autoexplore(g);
  ASSERT_FALSE(first.err) << first.err.Text();
  // Autoexplore made the first move; each round then ends the turn and lets AutoPlayer continue
  // until it has nothing more to do, with 200 as the bound.
  int32_t steps = 1;
  for (; steps < 200; ++steps) {
    EndTurn(g);
    if (!AutoPlayer(g)) break;
  }
  // StopAuto logs this text when it interrupts exploration, so its absence shows that the kerejat
  // never did.
  const std::vector<std::string> log = logTexts(g);
  EXPECT_EQ(std::count(log.begin(), log.end(), "You stop exploring."), 0)
      << testing::PrintToString(log);
  EXPECT_GT(steps, 5);
  // The door is in row 4, so a larger Y means that the player went through it.
  EXPECT_GT(g.Player.P.Y, 4);  // through the door into the corridor below
}

}  // namespace
}  // namespace sundrelin
