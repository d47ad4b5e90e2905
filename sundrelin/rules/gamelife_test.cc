/*
 * Plays through the life of a game by calling the rules directly and then reading the log, the
 * story and the event queue. Tests that need real levels start from newGame, which fixes the seeds
 * and removes planned events so that the queue holds only what a test expects. The others set a
 * few fields on an empty game. The parameterised suites cover special events, death and the length
 * of a rest.
 */
#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "sundrelin/rules/events.h"
#include "sundrelin/rules/game.h"
#include "sundrelin/rules/log.h"
#include "sundrelin/rules/settings.h"
#include "sundrelin/testing/testhome.h"
#include "sundrelin/testing/testturns.h"

namespace sundrelin {
namespace {

using tessera::Point;
using testing::Contains;
using testing::ElementsAre;
using testing::EndsWith;
using testing::Not;

// The monster indexes of the queued monster turns, at rank turn only.
std::vector<int32_t> monsterTurns(const game& g, int turn) {
  std::vector<int32_t> out;
  for (const auto& [ev, rank] : queuedEvents(g)) {
    if (const auto* m = std::get_if<monsterTurnEvent>(&ev)) {
      // Checked for each monster turn found, so callers verify the rank merely by collecting the
      // indexes.
      EXPECT_EQ(rank, turn);
      out.push_back(m->Index);
    }
  }
  return out;
}

// A monster's Index is its place in the list, so the result is ascending and can be compared with
// the sorted turns.
std::vector<int32_t> allMonsters(const game& g) {
  std::vector<int32_t> out;
  for (const monster& m : g.Monsters) out.push_back(m.Index);
  return out;
}

// Returns the first entry with exactly this text, or null. The pointer goes into g.Log, so it must
// not be used after the log has changed.
const logEntry* entry(const game& g, const std::string& text) {
  const auto it =
      std::find_if(g.Log.begin(), g.Log.end(), [&](const logEntry& e) { return e.Text == text; });
  return it == g.Log.end() ? nullptr : &*it;
}

// A new game at depth 1, with no special events on the levels below.
game newGame(uint64_t seed) {
  // Seeds the process-wide generator as well, because the plan and the monsters' order are drawn
  // from it while the level builder has its own seed.
  ProcessRand().Seed(seed);
  game g;
  InitLevel(g, seed);
  // Safe to clear after InitLevel has run: events are planned from depth 2 on, so the first level
  // has none.
  g.Params.Event.clear();
  return g;
}

TEST(GameLifeTest, ANewGameStartsAtDepthOne) {
  const game g = newGame(1);
  EXPECT_EQ(g.Depth, 1);
  EXPECT_EQ(g.Turn, 0);
  EXPECT_TRUE(g.rand.has_value());
  ASSERT_FALSE(g.Stats.Story.empty());
  // Story lines pad the depth to two places and the turn to five.
  EXPECT_EQ(g.Stats.Story[0], "Depth  1|Turn     0| Started with " + g.Player.Magaras[0].String());
  const logEntry* help = entry(g, "► Press ? for help on keys or use the mouse and [buttons].");
  ASSERT_NE(help, nullptr);
  EXPECT_EQ(help->Style, logSpecial);
  std::vector<int32_t> turns = monsterTurns(g, 0);
  std::sort(turns.begin(), turns.end());
  EXPECT_EQ(turns, allMonsters(g));
  // Nothing but monster turns may be queued on the first level.
  EXPECT_EQ(queuedEvents(g).size(), turns.size());
}

TEST(GameLifeTest, DescendingKeepsPlayerStatusesAndStartsTheNextLevelOneTurnLater) {
  game g = newGame(2);
  g.Turn = 30;
  g.DepthPlayerTurn = 12;
  g.Player.Statuses[StatusSwiftness] = 4;
  // Two events are queued for turn 31: this one belongs to the player and must survive the
  // descent, while the delayed noise below belongs to the old level and must go.
  PushEventD(g, statusEvent{StatusSwiftness}, 1);
  g.Player.Statuses[StatusDelay] = 3;
  PushEventD(g, posEvent{.P = {3, 3}, .Action = DelayedNoiseEvent, .Timer = 3}, 1);
  // Has to exist before Descend, which saves the game on arrival.
  testHome home;
  EXPECT_FALSE(Descend(g, false, 2));
  EXPECT_TRUE(std::filesystem::exists(home.File("save")));  // every arrival is saved
  EXPECT_EQ(g.Depth, 2);
  EXPECT_EQ(g.DepthPlayerTurn, 0);
  // The turn moves from 30 to 31 during the descent, yet the story line checked below still
  // carries 30, since it is written before the new level is prepared.
  EXPECT_EQ(g.Turn, 31);
  EXPECT_EQ(g.Player.Statuses[StatusDelay], 0);
  EXPECT_THAT(logTexts(g), Contains("You descend deeper in the dungeon."));
  EXPECT_THAT(g.Stats.Story, Contains("Depth  1|Turn    30| Descended stairs"));
  std::vector<int32_t> turns = monsterTurns(g, 31);
  std::sort(turns.begin(), turns.end());
  EXPECT_EQ(turns, allMonsters(g));
  const auto q = queuedEvents(g);
  EXPECT_THAT(q, Contains(std::pair<event, int>{statusEvent{StatusSwiftness}, 31}));
  // The one event beyond the monster turns is the swiftness status.
  EXPECT_EQ(q.size(), turns.size() + 1) << "the delayed noise was dropped";
}

// Checks that a fall goes down one level like stairs do, but with its own message, in the damage
// style, and its own story line.
TEST(GameLifeTest, AFallIsADescentThatHurts) {
  game g = newGame(3);
  EXPECT_FALSE(Descend(g, true, 3));
  EXPECT_EQ(g.Depth, 2);
  const logEntry* fall = entry(g, "You fall into the abyss. It hurts!");
  ASSERT_NE(fall, nullptr);
  EXPECT_EQ(fall->Style, logDamage);
  EXPECT_THAT(g.Stats.Story, Contains(EndsWith("| Fell into the abyss")));
}

TEST(GameLifeTest, LevitationEndingOverAChasmFallsToTheNextLevelAndEndsTheTurn) {
  game g = newGame(4);
  const int turn = g.Turn;
  // The chasm is put under the player, and levitation has a single turn left, so ending this turn
  // causes the fall.
  g.Dungeon.SetCell(g.Player.P, ChasmCell);
  g.Player.Statuses[StatusLevitation] = 1;
  PushEventD(g, statusEvent{StatusLevitation}, 1);
  EndTurn(g);
  EXPECT_EQ(g.Depth, 2);
  // One turn passes for the ended turn and one more for the descent, as in the test of the stairs
  // above.
  EXPECT_EQ(g.Turn, turn + 2);
  EXPECT_THAT(logTexts(g), testing::IsSupersetOf(
                               {"You no longer levitate.", "You fall into the abyss. It hurts!"}));
  std::vector<int32_t> turns = monsterTurns(g, g.Turn);
  std::sort(turns.begin(), turns.end());
  // Finding a turn for every monster still queued at g.Turn shows that none of them has acted yet.
  EXPECT_EQ(turns, allMonsters(g)) << "the new level's monsters act after the player";
}

// An event and what it should leave behind. The delays are inclusive and count from g.Turn after
// the arrival.
struct specialEventCase {
  const char* name;
  specialEvent event;
  std::string message;  // empty for none
  std::string story;    // empty for none
  posAction action;
  size_t count;
  int minDelay, maxDelay;
};

class SpecialEventTest : public testing::TestWithParam<specialEventCase> {};

TEST_P(SpecialEventTest, ALevelsEventIsAnnouncedAndScheduled) {
  const specialEventCase& c = GetParam();
  game g = newGame(5);
  // newGame has emptied the plan, so this is the only event and it starts on the very next level.
  g.Params.Event[2] = c.event;
  Descend(g, false, 5);
  const logEntry* msg = entry(g, c.message);
  if (c.message.empty()) {
    // The messages of the other two events both end in "level.", so this rules them out for an
    // event that should stay silent.
    EXPECT_THAT(logTexts(g), Not(Contains(testing::HasSubstr("level."))));
  } else {
    ASSERT_NE(msg, nullptr);
    EXPECT_EQ(msg->Style, logSpecial);
  }
  const auto special =
      std::count_if(g.Stats.Story.begin(), g.Stats.Story.end(),
                    [](const std::string& s) { return s.find("Special") != s.npos; });
  // Counts the lines as well as matching the text, so that a second announcement would be noticed.
  EXPECT_EQ(special, c.story.empty() ? 0 : 1);
  if (!c.story.empty()) {
    EXPECT_THAT(g.Stats.Story, Contains(EndsWith("| " + c.story)));
  }
  size_t n = 0;
  for (const auto& [ev, rank] : queuedEvents(g)) {
    const auto* pe = std::get_if<posEvent>(&ev);
    // Monster turns share the queue; only events tied to a position are counted.
    if (!pe) continue;
    ++n;
    EXPECT_EQ(pe->Action, c.action);
    EXPECT_GE(rank, g.Turn + c.minDelay);
    EXPECT_LE(rank, g.Turn + c.maxDelay);
    if (c.action == Earthquake) {
      // The upper bounds are exclusive: 25 + 29 gives column 54, and 5 + 9 gives row 14.
      EXPECT_TRUE(pe->P.X >= 25 && pe->P.X < 55 && pe->P.Y >= 5 && pe->P.Y < 15);
    }
  }
  EXPECT_EQ(n, c.count);
}

// The delays follow from the draws in startSpecialEvent: 15 + 0..6 gives 15..21, 10 + 0..49 gives
// 10..59, and 12 + 0..5 gives 12..17.
INSTANTIATE_TEST_SUITE_P(
    Events, SpecialEventTest,
    testing::Values(specialEventCase{"Unstable", UnstableLevel,
                                     "Uncontrolled oric magic fills the air on this level.",
                                     "Special event: magically unstable level",
                                     ObstructionProgression, 7, 15, 21},
                    specialEventCase{"Earthquake", EarthquakeLevel, "", "", Earthquake, 1, 10, 59},
                    specialEventCase{"Mist", MistLevel, "The air seems dense on this level.",
                                     "Special event: mist level", MistProgression, 20, 12, 17}),
    [](const testing::TestParamInfo<specialEventCase>& info) { return info.param.name; });

TEST(GameLifeTest, TheStoryLevelsGreetThePlayer) {
  game g = newGame(6);
  // Setting the depth by hand skips the levels between; the descent then arrives at depth 8, and
  // the second one at 11.
  g.Depth = WinDepth - 1;
  Descend(g, false, 6);
  EXPECT_NE(entry(g, "Finally! Rudurad should be imprisoned somewhere around here."), nullptr);
  g.Depth = MaxDepth - 1;
  Descend(g, false, 7);
  EXPECT_NE(entry(g, "This the bottom floor, you now have to look for the artifact."), nullptr);
}

// Needs no generated level or save directory, because a win returns before the next level is built
// and before the game is saved.
TEST(GameLifeTest, TheMonolithPortalWinsTheGame) {
  game g;
  g.Dungeon = NewDungeon();
  g.Depth = WinDepth;
  g.Turn = 500;
  g.Player.P = {10, 5};
  g.Dungeon.SetCell(g.Player.P, StairCell);
  // The terrain and the stair object are both required for the portal to be recognised.
  g.Objects.Stairs[g.Player.P] = WinStair;
  EXPECT_TRUE(Descend(g, false));
  EXPECT_EQ(g.Depth, -1);
  EXPECT_EQ(g.ExploredLevels, WinDepth);
  // The achievements of the levels left come first: nine on a level without rests, magic or
  // alerts.
  EXPECT_EQ(g.Stats.Achievements.size(), 9u);
  // Depth 8 appears here although g.Depth is now -1, since the line is written before the depth
  // changes.
  EXPECT_EQ(g.Stats.Story.back(), "Depth  8|Turn   500| Escaped!");
  // No message about descending or falling may appear when the game is won.
  for (const logEntry& e : g.Log) EXPECT_TRUE(e.Text.starts_with("Achievement: ")) << e.Text;
}

// One state of the player before Died, the expected answer, and the health afterwards, which
// changes only when a wizard is revived.
struct diedCase {
  const char* name;
  int32_t hp;
  bool wizard;
  item body;
  bool died;
  int32_t hpAfter;
};

class DiedTest : public testing::TestWithParam<diedCase> {};

TEST_P(DiedTest, DeathEndsTheGameOutsideWizardMode) {
  const diedCase& c = GetParam();
  game g;
  g.Player.HP = c.hp;
  g.Wizard = c.wizard;
  g.Player.Inventory.Body = c.body;
  EXPECT_EQ(Died(g), c.died);
  EXPECT_EQ(g.Player.HP, c.hpAfter);
  // Wizard mode alone leaves no trace; a message and a story line are expected only if the health
  // was below 1.
  const bool revived = c.wizard && c.hp < 1;
  EXPECT_EQ(logTexts(g),
            revived ? std::vector<std::string>{"You died."} : std::vector<std::string>{});
  EXPECT_EQ(g.Stats.Story.size(), revived ? 1u : 0u);
  if (revived) {
    EXPECT_EQ(g.Log[0].Style, logSpecial);
    EXPECT_THAT(g.Stats.Story[0], EndsWith("| You died (wizard mode)"));
  }
}

// The health of 1 and 0 covers both sides of the limit. The last case starts below zero and ends
// at 7, which is the base of 5 plus 2 from the cloak.
INSTANTIATE_TEST_SUITE_P(
    Cases, DiedTest,
    testing::Values(diedCase{"Alive", 1, false, NoItem, false, 1},
                    diedCase{"Dead", 0, false, NoItem, true, 0},
                    diedCase{"WizardRevived", 0, true, NoItem, false, 5},
                    diedCase{"WizardWithCloakOfVitality", -3, true, CloakVitality, false, 7}),
    [](const testing::TestParamInfo<diedCase>& info) { return info.param.name; });

TEST(GameLifeTest, WizardModeIsAnnounced) {
  game g;
  EnterWizardMode(g);
  EXPECT_TRUE(g.Wizard);
  EXPECT_THAT(logTexts(g), ElementsAre("Wizard mode activated: winner status disabled."));
  EXPECT_EQ(g.Log[0].Style, logSpecial);
  EXPECT_THAT(g.Stats.Story, ElementsAre(EndsWith("| Entered wizard mode.")));
}

TEST(GameLifeTest, ARestRestoresHealthAndMagicInFull) {
  game g;
  g.Depth = 4;
  g.Player.HP = 1;
  g.Player.HPbonus = 3;
  g.Player.MP = 0;
  g.Player.Bananas = 2;
  // This cloak raises only the magic limit, so the rest should give 6 + 2 = 8 magic but the plain
  // 5 health.
  g.Player.Inventory.Body = CloakMagic;
  ApplyRest(g);
  EXPECT_EQ(g.Player.HP, 5);
  EXPECT_EQ(g.Player.HPbonus, 0);
  EXPECT_EQ(g.Player.MP, 8);
  EXPECT_EQ(g.Stats.Rest, 1);
  EXPECT_EQ(g.Stats.DRests[4], 1);
  EXPECT_THAT(logTexts(g), ElementsAre("You feel fresh again after eating banana and sleeping."));
  EXPECT_EQ(g.Log[0].Style, logStatus);
  // The count is still 2: completing a rest reports the bananas and does not take one.
  EXPECT_THAT(g.Stats.Story, ElementsAre("Depth  4|Turn     0| Rested in barrel (bananas: 2)"));
}

// The parameter pairs the starting counter with the number of automatic turns expected before the
// rest completes.
class RestTest : public testing::TestWithParam<std::pair<int32_t, int>> {};

TEST_P(RestTest, ARestLastsUntilItsCounterReaches25) {
  const auto [start, steps] = GetParam();
  game g;
  g.Depth = 1;
  g.Resting = true;
  g.RestingTurns = start;
  int automatic = 0;
  // AutoStopped counts as false and ends the loop. The assertion inside keeps a rest that never
  // completes from running forever.
  while (AutoPlayer(g)) {
    ++automatic;
    ASSERT_LE(automatic, 30);
  }
  EXPECT_EQ(automatic, steps);
  EXPECT_FALSE(g.Resting);
  EXPECT_EQ(g.Stats.Rest, 1);
  // With Resting cleared the call goes on to AutoTravel, and the unchanged count below shows that
  // the rest is not applied twice.
  EXPECT_FALSE(AutoPlayer(g)) << "nothing automatic is under way";
  EXPECT_EQ(g.Stats.Rest, 1);
}

// The number of steps is 25 minus the starting counter, so 4 gives 21.
INSTANTIATE_TEST_SUITE_P(StartingCounters, RestTest,
                         testing::Values(std::pair{4, 21}, std::pair{0, 25}, std::pair{2, 23}));

}  // namespace
}  // namespace sundrelin
