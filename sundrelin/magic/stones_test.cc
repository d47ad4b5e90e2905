/*
 * Exercises stones, equipment and potions on tiny levels drawn as text rows, where a character's
 * column and row are its map position. Most stone tests build their level with stoneLevel,
 * activate the stone through ActivateStone, and then compare the monsters, the log, the statistics
 * and the stone left behind. Monsters are indexed in reading order of the rows, which the
 * expectations rely on. Where animations matter, a stoneAnimations object is attached to `g.md`
 * before the activation and records the calls. Tests that depend on random draws seed ProcessRand
 * first.
 */
#include "sundrelin/magic/stones.h"

#include <string>
#include <string_view>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "sundrelin/monsters/monster.h"
#include "sundrelin/perception/los.h"
#include "sundrelin/rules/game.h"
#include "sundrelin/rules/player.h"
#include "sundrelin/rules/settings.h"
#include "sundrelin/testing/testgame.h"
#include "tessera/paths/distance.h"

namespace sundrelin {
namespace {

using tessera::Point;
using tessera::paths::DistanceManhattan;
using testing::Contains;
using testing::ElementsAre;
using testing::EndsWith;

// A level whose creatures wander at their posts, with the player at full health standing on a
// stone of kind s, seeing what there is to see.
game stoneLevel(stone s, const std::vector<std::string_view>& rows) {
  game g = levelOf(rows);
  g.Player.HP = DefaultHealth;
  g.Player.MP = DefaultMPmax;
  // With the queue emptied, no event left from building the level can interfere with what the test
  // sets up.
  g.Events = {};
  for (monster& m : g.Monsters) {
    // An invalid position means no search is under way; the teleport stone writes Search only in
    // that case.
    m.Search = {-1, -1};
    m.Target = m.P;
    m.State = Wandering;
    m.Dir = {1, 0};
    // Each monster gets a band of its own whose path starts and ends at its post. The band's index
    // is the size after the push minus one.
    g.Bands.push_back(bandInfo{.Path = {m.P, m.P}, .Kind = 0, .Beh = BehWander});
    m.Band = static_cast<int32_t>(g.Bands.size()) - 1;
  }
  // Terrain and the Stones entry are set together, as the game expects both to describe the same
  // cell.
  g.Dungeon.SetCell(g.Player.P, StoneCell);
  g.Objects.Stones[g.Player.P] = s;
  // Sight is computed once everything is placed, because several stones choose targets by what the
  // player sees. Clearing the log afterwards drops any sighting messages, so tests can compare the
  // whole log.
  ComputeLOS(g);
  g.Log.clear();
  return g;
}

// A wide open room, where teleports find cells far away, with the player and two guards in a
// row at its west end.
std::vector<std::string> stoneHall() {
  // Rows are 60 wide: a wall, 58 floor cells and a wall. Replacing five characters from column 1
  // keeps that width and puts the player at 1 and the guards at 3 and 5.
  std::vector<std::string> rows(6, "#" + std::string(58, '.') + "#");
  rows.front() = rows.back() = std::string(60, '#');
  rows[1].replace(1, 5, "@.g.g");
  return rows;
}

// Counts the hooks that the stones call.
class stoneAnimations : public gameUI {
 public:
  void MagicMappingAnimation() override { ++mappingFrames; }
  void LOSWavesAnimation(int radius, int variant, Point) override {
    waves.push_back({radius, variant});
  }
  void TeleportAnimation(Point, Point to, bool) override { teleports.push_back(to); }

  int mappingFrames = 0;
  // Radius and variant of each wave, in call order.
  std::vector<std::pair<int, int>> waves;
  std::vector<Point> teleports;
};

// Runs the same hall with the frog second and then first, because the stone works through monsters
// in index order and stops at the first reflection.
TEST(StonesTest, TeleportStoneSendsAwayWhatItSeesUntilAFrogReflectsIt) {
  struct teleportCase {
    monsterKind first, second;
    bool secondMoves;
  };
  for (const teleportCase& c : {teleportCase{MonsGuard, MonsBlinkingFrog, true},
                                teleportCase{MonsBlinkingFrog, MonsGuard, false}}) {
    // Seeded inside the loop so that both cases start from the same random state.
    ProcessRand().Seed(3);
    // Held in a variable because stoneLevel receives string views into these rows, which must
    // outlive the call.
    const std::vector<std::string> hall = stoneHall();
    game g = stoneLevel(TeleportStone, {hall.begin(), hall.end()});
    g.Monsters[0].Kind = c.first;
    g.Monsters[1].Kind = c.second;
    const Point start = g.Player.P;
    const Point firstAt = g.Monsters[0].P, secondAt = g.Monsters[1].P;
    ASSERT_FALSE(ActivateStone(g));
    EXPECT_GE(DistanceManhattan(g.Monsters[0].P, firstAt), 15);
    EXPECT_EQ(g.Monsters[1].P != secondAt, c.secondMoves) << String(c.second);
    // The reflected energies carry the player off as well, which is why the stone is looked up at
    // `start` below and not at the player's position.
    EXPECT_GE(DistanceManhattan(g.Player.P, start), 15);
    EXPECT_THAT(logTexts(g), Contains("The blinking frog reflected back some energies."));
    EXPECT_EQ(g.Objects.Stones.at(start), InertStone);
    EXPECT_EQ(g.Stats.UsedStones, 1);
    // A guard opens doors: it comes back to search where it vanished.
    const monster& guard = c.first == MonsGuard ? g.Monsters[0] : g.Monsters[1];
    // In the first case the guard is teleported before the frog and remembers its old post. In the
    // second the loop ends at the frog, so the guard is never reached and its Search stays
    // invalid.
    EXPECT_EQ(guard.Search, (c.secondMoves ? firstAt : Point{-1, -1}));
  }
}

TEST(StonesTest, AStoneWithoutTargetsFailsAndStaysUsable) {
  struct failCase {
    stone s;
    monsterKind kind;
    monsterState state;
    std::vector<std::string_view> rows;
  };
  // Three different reasons for having no target: the monsters seen are already asleep, their kind
  // resists lignification, or a wall hides them.
  const std::vector<failCase> cases = {
      {NightStone, MonsGuard, Resting, {"@.g.g"}},
      {TreeStone, MonsSatowalgaPlant, Wandering, {"@.g.g"}},
      {TeleportStone, MonsGuard, Wandering, {"@.#gg"}},
  };
  for (const failCase& c : cases) {
    game g = stoneLevel(c.s, c.rows);
    for (monster& m : g.Monsters) {
      m.Kind = c.kind;
      m.State = c.state;
    }
    const Point start = g.Player.P;
    const int32_t turn = g.Turn;
    const tessera::Error err = ActivateStone(g);
    EXPECT_EQ(err.Text(), "There are no suitable monsters in sight.") << String(c.s);
    EXPECT_EQ(g.Objects.Stones.at(start), c.s);
    EXPECT_EQ(g.Stats.UsedStones, 0);
    EXPECT_EQ(g.Turn, turn);
    EXPECT_TRUE(g.Stats.Story.empty());
    // Comparing against a default value checks every status at once, so any effect that leaked
    // through before the error would show.
    for (const monster& m : g.Monsters) EXPECT_EQ(m.Statuses, decltype(m.Statuses){});
  }
}

TEST(StonesTest, ActivationErrorsAndTheInertStone) {
  game g = stoneLevel(InertStone, {"@.."});
  EXPECT_EQ(ActivateStone(g).Text(), "The stone is inert.");
  // The terrain is still a stone cell here; the missing Stones entry alone decides the error.
  g.Objects.Stones.clear();
  EXPECT_EQ(ActivateStone(g).Text(), "No stone to activate here.");
  EXPECT_EQ(g.Stats.UsedStones, 0);
}

TEST(StonesTest, NightStoneSendsTheAwakeMonstersInSightToSleep) {
  ProcessRand().Seed(5);
  // The guards stand at columns 2, 4 and 9, with the wall at 8 hiding the last. The middle one is
  // put to rest so that a single target remains.
  game g = stoneLevel(NightStone, {"@.g.g...#g"});
  g.Monsters[1].State = Resting;
  stoneAnimations ui;
  g.md = &ui;
  ASSERT_FALSE(ActivateStone(g));
  const monster& awake = g.Monsters[0];
  EXPECT_EQ(awake.State, Resting);
  EXPECT_EQ(awake.Dir, (Point{0, 0}));
  EXPECT_THAT(awake.Statuses[MonsExhausted], testing::AllOf(testing::Ge(4), testing::Le(5)));
  EXPECT_EQ(g.Monsters[1].Statuses[MonsExhausted], 0);  // already asleep
  EXPECT_EQ(g.Monsters[2].State, Wandering);            // behind the wall
  EXPECT_THAT(logTexts(g), ElementsAre("The stone releases hypnotic harmonies.",
                                       "The guard falls asleep.", "The stone becomes inert."));
  // The radius is sightWaveRadius and the variant is waveSleep.
  EXPECT_THAT(ui.waves, ElementsAre(std::pair{12, 5}));
  EXPECT_THAT(g.Stats.Story, ElementsAre(EndsWith("| Activated night stone")));
}

TEST(StonesTest, TreeStoneLignifiesAllButTheResistantKinds) {
  game g = stoneLevel(TreeStone, {"@.g.g"});
  // The other monster remains a guard, so the stone still finds a target and succeeds.
  g.Monsters[1].Kind = MonsTreeMushroom;
  stoneAnimations ui;
  g.md = &ui;
  ASSERT_FALSE(ActivateStone(g));
  EXPECT_GT(g.Monsters[0].Statuses[MonsLignified], 0);
  EXPECT_EQ(g.Monsters[1].Statuses[MonsLignified], 0);
  EXPECT_THAT(ui.waves, ElementsAre(std::pair{12, 4}));
}

TEST(StonesTest, QueenStoneConfusesTheAwakeMonstersThatHearIt) {
  // The second guard is 5 cells away but 17 steps around the wall; the third sleeps too far
  // away to be woken by the noise.
  game g = stoneLevel(QueenStone, {
                                      "@g.#.g",
                                      "...#..",
                                      "...#..",
                                      "...#..",
                                      "...#..",
                                      "...#..",
                                      "..g.g.",
                                  });
  // Guard 2 is 2 + 6 = 8 steps away, within the reach of 15, so it is spared for resting. Guard 3
  // is 4 + 6 = 10 steps away and is confused. Guard 1 needs 6 down, 5 across and 6 up, which makes
  // 17.
  g.Monsters[2].State = Resting;
  ASSERT_FALSE(ActivateStone(g));
  const auto confused = [&](size_t i) { return g.Monsters[i].Statuses[MonsConfused] > 0; };
  EXPECT_TRUE(confused(0));
  EXPECT_FALSE(confused(1));
  EXPECT_FALSE(confused(2));
  EXPECT_TRUE(confused(3));
  EXPECT_EQ(g.Stats.UsedStones, 1);
}

// The player at the dead end of a corridor, with a second corridor one wall away.
const std::vector<std::string_view> deadEnd = {
    "################################################",
    "#@..............................................",
    "################################################",
    "#...............................................",
    "################################################",
};

TEST(StonesTest, MappingStoneFollowsTheCorridorWithinRangeAndStopsAtWalls) {
  // Built without stoneLevel, whose ComputeLOS would let the player look down the corridor first
  // and blur what the stone itself explores.
  game g = levelOf(deadEnd);
  g.Dungeon.SetCell(g.Player.P, StoneCell);
  g.Objects.Stones[g.Player.P] = MappingStone;
  stoneAnimations ui;
  g.md = &ui;
  ASSERT_FALSE(ActivateStone(g));
  const auto known = [&](int32_t x, int32_t y) { return explored(g.Dungeon.Cell({x, y})); };
  // The player stands at column 1, so 1 + 32 = 33 is the last corridor cell in range.
  EXPECT_TRUE(known(33, 1));   // 32 steps along the corridor
  EXPECT_FALSE(known(34, 1));  // 33
  // A wall cell above the corridor costs one step more: 31 along and 1 up make 32, while column 33
  // would need 33.
  EXPECT_TRUE(known(32, 0));
  EXPECT_FALSE(known(33, 0));
  EXPECT_TRUE(known(1, 2));  // the wall between the corridors is reached, not crossed
  for (int32_t x = 0; x < 48; ++x) EXPECT_FALSE(known(x, 3)) << x;
  // A frame plays only when a distance holds something new, so this count also shows that the
  // player's own cell, at distance 0, started unexplored.
  EXPECT_EQ(ui.mappingFrames, 33);  // one per distance 0..32
  EXPECT_THAT(logTexts(g),
              ElementsAre("You feel aware of your surroundings..", "The stone becomes inert."));
}

TEST(StonesTest, SensingRemembersTheUnseenMonstersWithinRange) {
  // Guards at 2 (in sight), 6 (behind the wall), 32 and 33 cells.
  const std::string row = "@.g#..g" + std::string(25, '.') + "gg";
  // The first seven characters fill columns 0 to 6 and the 25 dots columns 7 to 31, which puts the
  // last two guards at 32 and 33, on either side of the range.
  game g = stoneLevel(SensingStone, {row});
  ASSERT_FALSE(ActivateStone(g));
  EXPECT_EQ(g.Monsters[0].LastKnownPos, g.Monsters[0].P);  // seen anyway
  EXPECT_EQ(g.Monsters[1].LastKnownPos, g.Monsters[1].P);
  // The map leads from a remembered position to the monster's index.
  EXPECT_EQ(g.LastMonsterKnownAt.at(g.Monsters[1].P), 1);
  EXPECT_EQ(g.Monsters[1].LastKnownState, Wandering);
  // Sensing records where a monster is but does not count as having seen it.
  EXPECT_FALSE(g.Monsters[1].Seen);
  EXPECT_EQ(g.Monsters[2].LastKnownPos, g.Monsters[2].P);
  EXPECT_EQ(g.Monsters[3].LastKnownPos, (Point{-1, -1}));
}

TEST(StonesTest, SealStoneOpensTheSealedStairsOrTheArtifact) {
  game g = stoneLevel(SealStone, {"@.>.>"});
  g.Depth = 5;
  // Only the stairs at column 4 are sealed; those at column 2 check that open stairs stay as they
  // were. A depth other than ArtifactDepth selects the stairs branch.
  g.Objects.Stairs[{4, 0}] = BlockedStair;
  ASSERT_FALSE(ActivateStone(g));
  EXPECT_EQ(g.Objects.Stairs.at({2, 0}), NormalStair);
  EXPECT_EQ(g.Objects.Stairs.at({4, 0}), NormalStair);
  EXPECT_THAT(logTexts(g), Contains("You feel oric energies dissipating."));

  game deep = stoneLevel(SealStone, {"@.."});
  deep.Depth = ArtifactDepth;
  deep.Dungeon.SetCell({2, 0}, StoryCell);
  deep.Objects.Story[{2, 0}] = StoryArtifactSealed;
  ASSERT_FALSE(ActivateStone(deep));
  EXPECT_EQ(deep.Objects.Story.at({2, 0}), StoryArtifact);
}

TEST(StonesTest, BarrelAndFogStones) {
  ProcessRand().Seed(4);
  // With one barrel, at column 8, the random choice has a single possible outcome.
  game g = stoneLevel(BarrelStone, {"@.......&"});
  stoneAnimations ui;
  g.md = &ui;
  ASSERT_FALSE(ActivateStone(g));
  EXPECT_EQ(g.Player.P, (Point{8, 0}));
  EXPECT_THAT(ui.teleports, ElementsAre(Point{8, 0}));
  EXPECT_EQ(g.Objects.Stones.at({0, 0}), InertStone);

  game noBarrel = stoneLevel(BarrelStone, {"@.."});
  // An Error converts to true when it holds a failure, so this expects a refusal, and the next
  // line that the stone is kept.
  EXPECT_TRUE(ActivateStone(noBarrel));
  EXPECT_EQ(noBarrel.Objects.Stones.at({0, 0}), BarrelStone);

  game fog = stoneLevel(FogStone, {"@.....#."});
  ASSERT_FALSE(ActivateStone(fog));
  // The fog's radius of 4 includes column 4 and leaves out column 5.
  EXPECT_TRUE(fog.Clouds.contains({4, 0}));
  EXPECT_FALSE(fog.Clouds.contains({5, 0}));
  EXPECT_FALSE(fog.Clouds.contains({7, 0}));
}

TEST(ItemsTest, EquippingSwapsWithTheSlotAndLeavesTheOldItemOnTheFloor) {
  game g = levelOf({"@.."});
  const Point p = g.Player.P;
  g.Dungeon.SetCell(p, ItemCell);
  g.Objects.Items[p] = CloakHear;
  g.Player.Inventory.Body = CloakVitality;
  ASSERT_FALSE(EquipItem(g));
  EXPECT_EQ(g.Player.Inventory.Body, CloakHear);
  EXPECT_EQ(g.Objects.Items.at(p), CloakVitality);
  EXPECT_EQ(terrain(g.Dungeon.Cell(p)), ItemCell);
  EXPECT_THAT(logTexts(g),
              ElementsAre("You equip the cloak of hearing.", "You leave the cloak of vitality.",
                          "Achievement: Dressed Gawalt."));
  EXPECT_TRUE(g.Stats.Achievements.contains("Dressed Gawalt"));

  // The cell is still an item cell from the swap above, so replacing the entry is enough. The neck
  // slot is empty, so this time nothing is left behind and the floor is cleared.
  g.Objects.Items[p] = AmuletFog;
  ASSERT_FALSE(EquipItem(g));
  EXPECT_EQ(g.Player.Inventory.Neck, AmuletFog);
  EXPECT_EQ(g.Player.Inventory.Body, CloakHear);
  EXPECT_FALSE(g.Objects.Items.contains(p));
  EXPECT_EQ(terrain(g.Dungeon.Cell(p)), GroundCell);
  EXPECT_TRUE(g.Stats.Achievements.contains("Protective Charm"));
  EXPECT_THAT(g.Stats.Story, Contains(EndsWith("| Equipped amulet of fog")));

  EXPECT_EQ(EquipItem(g).Text(), "Nothing to equip here.");
}

TEST(ItemsTest, PotionsAreDrunkOnlyBelowTheMaximum) {
  // A magic potion at full MP and a health potion with a wound, each walked onto.
  game g = levelOf({"@!!"});
  // Two points short, so one potion raises health without filling it: from 3 to 4, as the story
  // line below shows, with a maximum of 5.
  g.Player.HP = DefaultHealth - 2;
  g.Player.MP = DefaultMPmax;
  // Only the first potion is replaced; the one at column 2 stays as levelOf placed it.
  g.Objects.Potions[{1, 0}] = MagicPotion;
  ComputeLOS(g);
  // Goes through a real step instead of calling DrinkPotion, so the test also covers the link from
  // walking to drinking.
  ASSERT_FALSE(PlayerBump(g, {1, 0}).err);
  EXPECT_EQ(g.Player.MP, DefaultMPmax);
  EXPECT_EQ(g.Objects.Potions.at({1, 0}), MagicPotion);
  EXPECT_EQ(terrain(g.Dungeon.Cell({1, 0})), PotionCell);
  EXPECT_THAT(logTexts(g), Contains("Your magic is full: you leave the magic potion for later."));

  ASSERT_FALSE(PlayerBump(g, {2, 0}).err);
  EXPECT_EQ(g.Player.HP, DefaultHealth - 1);
  EXPECT_FALSE(g.Objects.Potions.contains({2, 0}));
  EXPECT_EQ(terrain(g.Dungeon.Cell({2, 0})), GroundCell);
  EXPECT_THAT(logTexts(g), Contains("You drink a health potion."));
  EXPECT_THAT(g.Stats.Story, ElementsAre(EndsWith("| Drank health potion (HP: 4).")));

  // The potion here was already drunk, so this makes a potion cell without an entry. DrinkPotion
  // must turn it back to ground and leave health alone.
  g.Dungeon.SetCell({2, 0}, PotionCell);
  DrinkPotion(g, {2, 0});
  EXPECT_EQ(terrain(g.Dungeon.Cell({2, 0})), GroundCell);
  EXPECT_THAT(logTexts(g), Contains("Unexpected potion."));
  EXPECT_EQ(g.Player.HP, DefaultHealth - 1);
}

}  // namespace
}  // namespace sundrelin
