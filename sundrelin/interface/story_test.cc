/*
 * Plays both story sequences through key presses on hand-drawn levels and checks the log, the
 * cells and the rewards step by step. startStory lays out a picture with its story places,
 * ComputeLOS or an interaction sets the sequence off, and each confirmation moves md.story one
 * step on until it is back at 0. Other tests cut in from the side, with a second confirmation, the
 * stairs, a wizard descent or a quit in mid-story. Log checks take the entry count first and
 * compare what was printed since.
 */
#include "sundrelin/rules/story.h"

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "sundrelin/interface/model.h"
#include "sundrelin/perception/los.h"
#include "sundrelin/persist/io.h"
#include "sundrelin/testing/testhome.h"
#include "sundrelin/testing/testlevel.h"
#include "sundrelin/testing/testmodel.h"
#include "tessera/rl/events.h"

namespace sundrelin {
namespace {

using tessera::Key;
using tessera::MsgKeyDown;
using tessera::Point;

// Rudurad's prison: Rudurad, then Zurezod's and the portal's places, with the player below
// Zurezod's place and ordinary stairs further on.
constexpr std::string_view storyPrisonLevel = R"(
#########
#S..#####
#.@....>#
#.......#
#########)";
// Points are column then row, counted from the picture's first row of wall as 0; the player's @ is
// at {2, 2} and the stairs are at {7, 2}.
constexpr Point prisonRudurad{1, 1};
constexpr Point zurezodPlace{2, 1};
constexpr Point monolithPlace{3, 1};

// The artifact chamber, with the player on the artifact.
constexpr std::string_view storyChamberLevel = R"(
#######
#..@..#
#.....#
#######)";
// The @ of the picture: the artifact lies under the player, so e takes it without a step.
constexpr Point artifactPlace{3, 1};
constexpr Point chamberZurezod{4, 2};
constexpr Point chamberMonolith{5, 2};

struct storyLogLine {
  std::string text;
  logStyle style = logNormal;

  friend bool operator==(const storyLogLine&, const storyLogLine&) = default;
};

// GoogleTest finds this by argument-dependent lookup, so it must be in the type's own namespace;
// failures then show style and text instead of raw bytes.
void PrintTo(const storyLogLine& l, std::ostream* os) { *os << l.style << ": " << l.text; }

class StoryTest : public testing::Test {
 protected:
  // A game on the picture at the depth, in normal mode, with the story positions as the level
  // builder leaves them.
  void startStory(std::string_view picture, int32_t depth, Point storyAt, sundrelin::story kind,
                  Point zurezod, Point monolith) {
    StartOnTestLevel(md, picture, depth);
    md.g.Objects.Story.clear();
    // All three places become story cells, replacing the picture's terrain; Zurezod's and the
    // portal's start out with NoStory as their object.
    for (Point p : {storyAt, zurezod, monolith}) md.g.Dungeon.SetCell(p, StoryCell);
    md.g.Objects.Story[storyAt] = kind;
    md.g.Objects.Story[zurezod] = NoStory;
    md.g.Objects.Story[monolith] = NoStory;
    (depth == WinDepth ? md.g.Places.Rudurad : md.g.Places.Artifact) = storyAt;
    md.g.Places.Zurezod = zurezod;
    md.g.Places.Monolith = monolith;
    // Some tests start a level several times on one model, and a step left over would resume in
    // the middle.
    md.story = 0;
  }
  void startPrison() {
    startStory(storyPrisonLevel, WinDepth, prisonRudurad, StoryRudurad, zurezodPlace,
               monolithPlace);
  }
  void startChamber() {
    startStory(storyChamberLevel, ArtifactDepth, artifactPlace, StoryArtifact, chamberZurezod,
               chamberMonolith);
  }

  void key(Key k) { md.Update(MsgKeyDown{k, {}, {}}); }
  cell at(Point p) const { return terrain(md.g.Dungeon.Cell(p)); }
  // The log entries printed since the entry count `from`.
  std::vector<storyLogLine> logSince(size_t from) const {
    std::vector<storyLogLine> out;
    for (size_t i = from; i < md.g.Log.size(); ++i) {
      out.push_back({md.g.Log[i].Text, md.g.Log[i].Style});
    }
    return out;
  }
  bool achieved(achievement a) const { return md.g.Stats.Achievements.contains(std::string(a)); }

  testHome home;
  model md{tessera::NewGrid(80, 24)};
};

TEST_F(StoryTest, RuduradIsFreedStepByStepAndThePortalWinsTheGame) {
  startPrison();
  ComputeLOS(md.g);
  // ComputeLOS from a cell next to a story place sets LiberatedRudurad; the story itself starts
  // with the next key.
  ASSERT_TRUE(md.g.LiberatedRudurad);
  size_t seen = md.g.Log.size();

  key(".");
  EXPECT_EQ(md.mode, modeStory);
  EXPECT_EQ(md.story, 1);
  // Step 0 prints two lines and sets confirm; the prompt comes with it, although FreeingRudurad
  // prints none in that step.
  EXPECT_EQ(logSince(seen),
            (std::vector<storyLogLine>{
                {"You see Rudurad. She is wounded!", logNormal},
                {"Rudurad: “Oh, it's you, Zud! Let's flee with Zurezod's magara!”", logSpecial},
                {"[(x) to continue]", logConfirm},
            }));
  EXPECT_EQ(md.checkRudurad(NormalStair).Text(), "You have to rescue Rudurad first!");
  // The check concerns NormalStair alone: the portal's WinStair passes even with Rudurad still a
  // prisoner.
  EXPECT_FALSE(md.checkRudurad(WinStair));

  // Only a continue key moves the story on; the game waits meanwhile.
  const int32_t turn = md.g.Turn;
  // In normal mode l would step right to {3, 2}; the unchanged position and turn show that the
  // keys were ignored.
  key(".");
  key("l");
  EXPECT_EQ(md.story, 1);
  EXPECT_EQ(md.g.Turn, turn);
  EXPECT_EQ(md.g.Player.P, (Point{2, 2}));

  seen = md.g.Log.size();
  key("x");
  EXPECT_EQ(md.mode, modeStory);
  EXPECT_EQ(md.story, 2);
  EXPECT_EQ(at(monolithPlace), StairCell);
  EXPECT_EQ(md.g.Objects.Stairs.at(monolithPlace), WinStair);
  EXPECT_EQ(md.g.Objects.Story.at(zurezodPlace), StoryZurezod);
  // The prisoner's cell is cleared in the last step, so the ordinary stairs are still refused
  // after this one.
  EXPECT_EQ(at(prisonRudurad), StoryCell);
  EXPECT_EQ(logSince(seen),
            (std::vector<storyLogLine>{
                {"Zurezod: “And what about the mission? Take that magara!”", logSpecial},
                {"Rudurad: “Pff, don't be reckless!”", logSpecial},
                {"[(x) to continue]", logConfirm},
            }));
  EXPECT_TRUE(md.checkRudurad(NormalStair));

  seen = md.g.Log.size();
  // Escape continues as x does. The last step turns the two remaining story places into ground and
  // a scroll, and hands over the magara.
  key("Escape");
  EXPECT_EQ(md.mode, modeNormal);
  EXPECT_EQ(md.story, 0);
  EXPECT_EQ(at(prisonRudurad), GroundCell);
  EXPECT_EQ(at(zurezodPlace), ScrollCell);
  EXPECT_EQ(md.g.Objects.Scrolls.at(zurezodPlace), ScrollStoryRescue);
  EXPECT_FALSE(md.g.Objects.Story.contains(prisonRudurad));
  EXPECT_FALSE(md.g.Objects.Story.contains(zurezodPlace));
  ASSERT_EQ(md.g.Player.Magaras.size(), 5u);
  const magara gift = md.g.Player.Magaras.back();
  EXPECT_TRUE(gift.Kind == DelayedOricExplosionMagara || gift.Kind == DispersalMagara) << gift.Kind;
  EXPECT_EQ(gift.Charges, 5);
  EXPECT_EQ(md.g.Player.Inventory.Misc, NoItem);
  EXPECT_TRUE(achieved(RescuedRudurad));
  EXPECT_EQ(logSince(seen),
            (std::vector<storyLogLine>{
                {"You equip the new magara in the artifact's old place.", logSpecial},
                {"Achievement: Rescued Rudurad.", logSpecial},
            }));
  EXPECT_FALSE(md.checkRudurad(NormalStair));

  // Up onto the portal, which ends the game.
  key("l");
  key("k");
  ASSERT_EQ(md.g.Player.P, monolithPlace);
  EXPECT_EQ(md.interact().verb, "descend");
  seen = md.g.Log.size();
  key("e");
  EXPECT_EQ(md.mode, modeDeath);
  EXPECT_EQ(md.g.Depth, -1);
  EXPECT_EQ(md.g.ExploredLevels, WinDepth);
  // Leaving the level first awards what it earned.
  const std::vector<storyLogLine> escape = logSince(seen);
  ASSERT_GE(escape.size(), 2u);
  EXPECT_EQ(std::vector(escape.end() - 2, escape.end()),
            (std::vector<storyLogLine>{
                {"You escape by the magic portal!", logSpecial},
                {"[(x) to continue]", logConfirm},
            }));
  key("x");
  EXPECT_EQ(md.mode, modeDump);
  EXPECT_TRUE(md.finished);
}

TEST_F(StoryTest, TheRescueStartsNextToAStoryPlaceButNotOnOne) {
  struct standing {
    Point p;
    bool starts;
  };
  // Directly below Zurezod's place and below Rudurad's the rescue starts; on Zurezod's or the
  // portal's place it does not, and {5, 2} is two columns from the nearest one, too far.
  for (const standing& c :
       {standing{{2, 2}, true}, standing{{1, 2}, true}, standing{zurezodPlace, false},
        standing{monolithPlace, false}, standing{{5, 2}, false}}) {
    startPrison();
    md.g.Player.P = c.p;
    ComputeLOS(md.g);
    key(".");
    EXPECT_EQ(md.mode, c.starts ? modeStory : modeNormal) << c.p.X << "," << c.p.Y;
    EXPECT_EQ(md.g.LiberatedRudurad, c.starts);
  }
}

// A creature's critical hit in the turn the rescue starts asks for its own confirmation; the
// rescue then waits for the next one.
TEST_F(StoryTest, ACriticalHitDoesNotEndTheRescue) {
  startPrison();
  ComputeLOS(md.g);
  key(".");
  // The warning asks for a confirmation of its own on top of the pending story one. The first x
  // answers it and leaves the story at its step; the next two run the portal step and the last
  // step.
  md.CriticalHPWarning();
  key("x");
  EXPECT_EQ(md.g.Log.back().Text, "Ok. Be careful, then.");
  EXPECT_EQ(md.mode, modeStory);
  key("x");
  key("x");
  EXPECT_EQ(md.mode, modeNormal);
  EXPECT_EQ(at(prisonRudurad), GroundCell);
}

TEST_F(StoryTest, TheStairsOfThePrisonWaitForTheRescue) {
  startPrison();
  md.g.Player.P = {7, 2};
  key("e");
  EXPECT_EQ(md.g.Log.back().Text, "You have to rescue Rudurad first!");
  EXPECT_EQ(md.g.Depth, WinDepth);
  // Emptying the prisoner's cell is enough for the stairs to let the player down.
  md.g.Dungeon.SetCell(prisonRudurad, GroundCell);
  key("e");
  EXPECT_EQ(md.g.Depth, WinDepth + 1);
}

TEST_F(StoryTest, TheRescueDrawsOneOfTwoMagaras) {
  std::vector<magaraKind> drawn;
  for (uint64_t seed = 1; seed <= 8; ++seed) {
    startPrison();
    tessera::Rand rd(seed);
    // A twin generator with the same seed foretells the draw: one IntN(2) call, with 1 for the
    // explosion and 0 for dispersal. It holds as long as RescueRudurad draws this first from rd.
    tessera::Rand twin(seed);
    const magaraKind want = twin.IntN(2) == 1 ? DelayedOricExplosionMagara : DispersalMagara;
    RescueRudurad(md.g, rd);
    ASSERT_EQ(md.g.Player.Magaras.size(), 5u);
    EXPECT_EQ(md.g.Player.Magaras.back(), (magara{want, RescueMagaraCharges})) << seed;
    EXPECT_EQ(md.g.Player.Magaras[0].Kind, md.g.GeneratedMagaras[0]);
    drawn.push_back(want);
  }
  // Both kinds have to turn up among the eight seeds, otherwise one outcome would go untested.
  EXPECT_NE(std::find(drawn.begin(), drawn.end(), DispersalMagara), drawn.end());
  EXPECT_NE(std::find(drawn.begin(), drawn.end(), DelayedOricExplosionMagara), drawn.end());
}

TEST_F(StoryTest, TheArtifactIsTakenStepByStepAndThePortalWinsTheGame) {
  startChamber();
  md.g.Wizard = true;
  size_t seen = md.g.Log.size();
  key("e");
  EXPECT_EQ(md.mode, modeStory);
  EXPECT_EQ(md.story, 1);
  EXPECT_EQ(logSince(seen), (std::vector<storyLogLine>{
                                {"You take and use the artifact.", logSpecial},
                                {"[(x) to continue]", logConfirm},
                            }));

  seen = md.g.Log.size();
  // A space continues too. Unlike the prisoner's, the artifact's cell is emptied in this step
  // already, before the portal opens.
  key(" ");
  EXPECT_EQ(md.story, 2);
  EXPECT_EQ(at(artifactPlace), GroundCell);
  EXPECT_FALSE(md.g.Objects.Story.contains(artifactPlace));
  EXPECT_EQ(at(chamberMonolith), StairCell);
  EXPECT_EQ(md.g.Objects.Stairs.at(chamberMonolith), WinStair);
  EXPECT_EQ(md.g.Objects.Story.at(chamberZurezod), StoryZurezod);
  EXPECT_EQ(logSince(seen),
            (std::vector<storyLogLine>{
                {"Zurezod: “Great! Let's escape and find some bones to celebrate!”", logSpecial},
                {"Zud: “Sorry, but I prefer bananas!”", logSpecial},
                {"[(x) to continue]", logConfirm},
            }));
  EXPECT_FALSE(achieved(RecoveredArtifact));

  seen = md.g.Log.size();
  key("X");
  EXPECT_EQ(md.mode, modeNormal);
  EXPECT_EQ(md.story, 0);
  EXPECT_EQ(at(chamberZurezod), GroundCell);
  EXPECT_TRUE(achieved(RecoveredArtifact));
  EXPECT_EQ(logSince(seen), (std::vector<storyLogLine>{
                                {"Achievement: Recovered Gem Portal Artifact.", logSpecial},
                            }));

  // Right twice and down once: {3, 1} to {5, 1}, then the portal at {5, 2}.
  key("l");
  key("l");
  key("j");
  ASSERT_EQ(md.g.Player.P, chamberMonolith);
  seen = md.g.Log.size();
  key("e");
  EXPECT_EQ(md.mode, modeDeath);
  EXPECT_EQ(md.g.Depth, -1);
  // Leaving the level first awards what it earned.
  const std::vector<storyLogLine> escape = logSince(seen);
  ASSERT_GE(escape.size(), 2u);
  EXPECT_EQ(std::vector(escape.end() - 2, escape.end()),
            (std::vector<storyLogLine>{
                {"You escape by the magic portal! **WIZARD**", logSpecial},
                {"[(x) to continue]", logConfirm},
            }));
}

TEST_F(StoryTest, WizardDescentFreesRuduradFirst) {
  startPrison();
  md.g.Player.P = {7, 3};  // out of the rescue's reach
  md.g.Wizard = true;
  ComputeLOS(md.g);
  ASSERT_FALSE(md.g.LiberatedRudurad);
  // The descent plays the whole rescue first without pausing, so the reward is in hand and no
  // prompt is left open: step 0 sets confirm, and finishStory clears it at the end.
  key(">");
  EXPECT_EQ(md.g.Depth, WinDepth + 1);
  EXPECT_EQ(md.mode, modeNormal);
  EXPECT_EQ(md.story, 0);
  EXPECT_FALSE(md.confirm);
  EXPECT_TRUE(md.g.LiberatedRudurad);
  EXPECT_TRUE(achieved(RescuedRudurad));
  EXPECT_EQ(md.g.Player.Magaras.size(), 5u);
  EXPECT_EQ(md.g.Player.Inventory.Misc, NoItem);
  const std::vector<std::string>& story = md.g.Stats.Story;
  const auto line = [&story](std::string_view text) {
    return std::find_if(story.begin(), story.end(),
                        [text](const std::string& l) { return l.ends_with(text); });
  };
  ASSERT_NE(line("| Achievement: Rescued Rudurad"), story.end());
  EXPECT_LT(line("| Achievement: Rescued Rudurad"), line("| Descended wizardly"));
}

// A sequence cut short by a quit request is finished before the game is saved, so that the
// resumed game holds the rescue's reward and an open way down.
TEST_F(StoryTest, QuittingDuringTheStoryFinishesItBeforeSaving) {
  startPrison();
  ComputeLOS(md.g);
  key(".");
  ASSERT_EQ(md.mode, modeStory);
  md.Update(tessera::MsgQuit{});
  EXPECT_EQ(md.mode, modeQuit);
  // A second game object is filled from the save, so the checks below cannot pass on what is still
  // in memory.
  game loaded;
  ASSERT_TRUE(Load(loaded).Loaded);
  EXPECT_EQ(terrain(loaded.Dungeon.Cell(prisonRudurad)), GroundCell);
  EXPECT_EQ(terrain(loaded.Dungeon.Cell(monolithPlace)), StairCell);
  EXPECT_EQ(loaded.Player.Magaras.size(), 5u);
  EXPECT_TRUE(loaded.Stats.Achievements.contains(std::string(RescuedRudurad)));
}

TEST_F(StoryTest, OtherLevelsOnlyGiveTheInterfaceBack) {
  startPrison();
  // Neither story depth, so Story takes its default branch: the mode is restored and the cells
  // stay as they are.
  md.g.Depth = 3;
  md.mode = modeStory;
  md.Story();
  EXPECT_EQ(md.mode, modeNormal);
  EXPECT_EQ(md.story, 0);
  EXPECT_EQ(at(prisonRudurad), StoryCell);
}

}  // namespace
}  // namespace sundrelin
