#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "gtest/gtest.h"
#include "sundrelin/interface/colors.h"
#include "sundrelin/interface/draw.h"
#include "sundrelin/interface/model.h"
#include "sundrelin/monsters/monster.h"
#include "sundrelin/perception/los.h"
#include "sundrelin/perception/path.h"
#include "sundrelin/rules/events.h"
#include "sundrelin/testing/testhome.h"
#include "sundrelin/testing/testlevel.h"
#include "sundrelin/testing/testmodel.h"
#include "tessera/rl/events.h"
#include "tessera/utf8.h"

namespace sundrelin {
namespace {

using tessera::Key;
using tessera::MsgKeyDown;
using tessera::MsgMouse;
using tessera::Point;

// A room whose east part the player sees past the end of a wall.
constexpr std::string_view roomBehindAWall = R"(
##########
#@..#....#
#........#
#........#
##########)";

// Three rooms joined by doors, stairs in the first.
constexpr std::string_view examineLevel = R"(
##############################################################
#@.........#.........................#.......................#
#..........#.........................+.......................#
#..........+.........................#.......................#
#....>.....#.........................#.......................#
##############################################################)";

class ExamineTest : public testing::Test {
 protected:
  void SetUp() override { startOn(examineLevel); }

  // May be called again inside a test to begin anew. The log is cleared so that lastText reports
  // only messages caused by the test.
  void startOn(std::string_view picture) {
    StartOnTestLevel(md, picture);
    md.g.Log.clear();
  }

  // The direction {-1, 0} is what the box later prints as W, and the last known and search
  // positions start as invalid. No room is reserved in the vector, so adding another monster may
  // invalidate the reference returned; finish with it first.
  monster& addMonster(monsterKind kind, Point p, monsterState state) {
    monster m;
    m.Kind = kind;
    m.Index = static_cast<int32_t>(md.g.Monsters.size());
    m.P = p;
    m.State = state;
    m.Dir = {-1, 0};
    m.LastKnownPos = m.Search = {-1, -1};
    md.g.Monsters.push_back(m);
    md.g.MonstersPosCache[static_cast<size_t>(idx(p))] = m.Index + 1;
    return md.g.Monsters.back();
  }

  // A guard seen before and remembered at p, while it is far away.
  void rememberGuardAt(Point p) {
    monster& remembered = addMonster(MonsGuard, {50, 2}, Wandering);
    remembered.Seen = true;
    md.g.LastMonsterKnownAt[p] = remembered.Index;
  }

  void press(Key k, tessera::ModMask mod = {}) { md.Update(MsgKeyDown{k, mod, {}}); }
  // Presses each key in turn and checks the examined position after it.
  void expectExamined(const std::vector<std::pair<Key, Point>>& steps) {
    for (size_t i = 0; i < steps.size(); ++i) {
      press(steps[i].first);
      EXPECT_EQ(md.targ.ex.p, steps[i].second)
          << "after key " << i << ", " << steps[i].first.String();
    }
  }
  void mouse(tessera::MouseAction a, Point screen) { md.Update(MsgMouse{a, screen, {}, {}}); }

  // The text of the screen cells [x0, x1) of row y, from a fresh drawing.
  std::string cells(int32_t y, int32_t x0, int32_t x1) {
    tessera::Grid gd = md.Draw();
    std::string s;
    for (int32_t x = x0; x < x1; ++x) tessera::AppendUTF8(s, gd.At({x, y}).Rune);
    return s;
  }
  // The rows of the information box drawn from column left.
  std::string box(int32_t left) {
    // Reads the 21 rows from 2 to 22, each closed by a newline. A search therefore finds only text
    // that stands unbroken on one row, which is why the tests look for short phrases.
    std::string s;
    for (int32_t y = 2; y < 23; ++y) s += cells(y, left, left + 39) + "\n";
    return s;
  }
  std::string lastText() const { return md.g.Log.empty() ? "" : md.g.Log.back().Text; }

  // Declared before md, so it is constructed first and destroyed last.
  testHome home;
  model md{tessera::NewGrid(80, 24)};
};

TEST_F(ExamineTest, ExaminingAMonsterShowsItsStateStatusesAndTraits) {
  monster& guard = addMonster(MonsGuard, {8, 2}, Resting);
  guard.Statuses[MonsConfused] = 3;
  // The guard was added after the level was set up; without recomputing sight the examination
  // would work from the view before it.
  ComputeLOS(md.g);
  press("x");
  ASSERT_TRUE(md.targ.kbTargeting);
  EXPECT_EQ(md.targ.ex.p, (Point{8, 2}));
  ASSERT_TRUE(md.g.Highlight);
  // The highlighted path contains both ends, the player's cell and the examined one.
  EXPECT_TRUE(md.g.Highlight->contains({1, 1}));
  EXPECT_TRUE(md.g.Highlight->contains({8, 2}));
  EXPECT_TRUE(md.g.MonsterTargLOS);

  const std::string text = box(41);
  EXPECT_NE(text.find("paved ground"), std::string::npos) << text;
  EXPECT_NE(text.find("guard (resting W)"), std::string::npos) << text;
  EXPECT_NE(text.find("Statuses: confused(3)"), std::string::npos) << text;
  EXPECT_NE(text.find("Traits: Their size is average."), std::string::npos) << text;
  // The monster block's heading is in the monster's colour: confused.
  tessera::Grid gd = md.Draw();
  bool coloured = false;
  for (int32_t y = 2; y < 23 && !coloured; ++y) {
    for (int32_t x = 41; x < 80; ++x) {
      // Two letters are needed to find the heading: the g of "ground" in the terrain block above
      // is followed by r, that of "guard" by u.
      if (gd.At({x, y}).Rune == 'g' && gd.At({x + 1, y}).Rune == 'u') {
        coloured = gd.At({x, y}).Style.Fg == ColorFgTree;
        break;
      }
    }
  }
  EXPECT_TRUE(coloured) << text;

  // The second page leaves the terrain out; Escape ends the examination.
  press("PageDown");
  EXPECT_TRUE(md.targ.ex.scroll);
  EXPECT_EQ(box(41).find("paved ground"), std::string::npos);
  press("Escape");
  EXPECT_FALSE(md.targ.kbTargeting);
  EXPECT_FALSE(valid(md.targ.ex.p));
  EXPECT_FALSE(md.g.Highlight);
  EXPECT_FALSE(md.g.MonsterTargLOS);
}

// The guard really stands at {50, 2} and is remembered at {20, 2}. Examining the remembered place
// must name it without telling its present state or statuses.
TEST_F(ExamineTest, ARememberedMonsterIsShownAsSeen) {
  monster& guard = addMonster(MonsGuard, {50, 2}, Wandering);
  guard.Seen = true;
  guard.LastKnownPos = {20, 2};
  md.g.LastMonsterKnownAt[{20, 2}] = guard.Index;
  // Without this the cell would be described as unexplored and its terrain not named.
  md.g.Dungeon.SetExplored({20, 2});
  md.examine({20, 2});
  EXPECT_EQ(md.targ.ex.info.Monster, guard.Index);
  EXPECT_FALSE(md.targ.ex.info.Sees);
  const std::string text = box(41);
  EXPECT_NE(text.find("paved ground (seen)"), std::string::npos) << text;
  EXPECT_NE(text.find("guard (seen)"), std::string::npos) << text;
  EXPECT_EQ(text.find("Statuses"), std::string::npos) << text;
}

TEST_F(ExamineTest, ThePlayersCellHasTwoBlocksAndTheBoxAvoidsTheCursor) {
  // Column 90 is off the map, so the call is ignored and no cursor appears.
  md.examine({90, 5});
  EXPECT_FALSE(valid(md.targ.ex.p));

  md.examine(md.g.Player.P);
  const std::string right = box(41);
  EXPECT_NE(right.find("paved ground"), std::string::npos) << right;
  EXPECT_NE(right.find("Zud"), std::string::npos) << right;
  EXPECT_NE(right.find("This is you, the monkey named Zud."), std::string::npos) << right;

  md.g.Dungeon.SetExplored({45, 2});
  // Column 45 lies in the right half, so the box moves to column 0 and the right side must be free
  // of it.
  md.examine({45, 2});
  EXPECT_NE(box(0).find("paved ground (seen)"), std::string::npos) << box(0);
  EXPECT_EQ(box(41).find("paved ground"), std::string::npos);

  md.examine({5, 5});
  EXPECT_NE(box(41).find("wall"), std::string::npos) << box(41);
  md.examine({70, 3});
  EXPECT_NE(box(0).find("unknown (unexplored)"), std::string::npos) << box(0);
  EXPECT_NE(box(0).find("You do not know what is in there."), std::string::npos) << box(0);
}

TEST_F(ExamineTest, MonsterCyclesStartInSightAndWrap) {
  startOn(roomBehindAWall);
  // A remembered guard behind the wall, nearer than the two in sight.
  rememberGuardAt({5, 1});
  addMonster(MonsGuard, {8, 3}, Resting);
  addMonster(MonsGuard, {7, 3}, Resting);
  ComputeLOS(md.g);
  ASSERT_FALSE(Sees(md.g.Player, {5, 1}));
  const std::vector<monsterTarget> ts = md.targetMonsters();
  ASSERT_EQ(ts.size(), 3u);
  EXPECT_EQ(ts[0].P, (Point{7, 3}));
  EXPECT_EQ(ts[1].P, (Point{8, 3}));
  EXPECT_EQ(ts[2].P, (Point{5, 1}));

  expectExamined(
      {{"x", {7, 3}}, {"-", {5, 1}}, {"+", {7, 3}}, {"+", {8, 3}}, {"+", {5, 1}}, {"+", {7, 3}}});
}

TEST_F(ExamineTest, PlusGoesToMonstersInSightBeforeRememberedOnes) {
  startOn(roomBehindAWall);
  rememberGuardAt({5, 1});
  ComputeLOS(md.g);
  press("x");
  ASSERT_EQ(md.targ.ex.p, (Point{5, 1}));
  // Guards come into view while the remembered one is examined (turns pass in a travel).
  addMonster(MonsGuard, {8, 3}, Resting);
  addMonster(MonsGuard, {7, 3}, Resting);
  ComputeLOS(md.g);
  // From a position that is no monster's, "+" starts with the nearest in sight.
  expectExamined({{"+", {7, 3}}, {"+", {8, 3}}, {"+", {5, 1}}, {"h", {4, 1}}, {"+", {7, 3}}});
}

// No monster is in view, and the stairs at {5, 4} are 4 + 3 = 7 steps away, within the limit of
// 16, so the cursor starts on them. The level's only stairs are then also where the stairs key
// leads.
TEST_F(ExamineTest, KeyboardExaminationStartsOnANearObjectAndMovesTheCursorOnly) {
  press("x");
  EXPECT_EQ(md.targ.ex.p, (Point{5, 4}));  // the stairs
  press(">");
  EXPECT_EQ(md.targ.ex.p, (Point{5, 4}));
  press("w");
  EXPECT_EQ(md.targ.ex.p, (Point{5, 3}));
  // The big move goes 5 cells right, from column 5 to 10, while player and turn counter stay
  // unchanged.
  press("L");
  EXPECT_EQ(md.targ.ex.p, (Point{10, 3}));
  EXPECT_EQ(md.g.Player.P, (Point{1, 1}));
  EXPECT_EQ(md.g.Turn, 0);
  // The big move stops at the map's edge.
  for (int i = 0; i < 20; ++i) press("K");
  EXPECT_EQ(md.targ.ex.p, (Point{10, 0}));
  press("Escape");
  EXPECT_FALSE(md.targ.kbTargeting);
}

// Each case expects a different answer from target, and the dig status alone turns the first wall
// message into the second.
TEST_F(ExamineTest, TargetingRefusesWhatTravelCannotReach) {
  struct targetCase {
    Point p;
    bool dig;
    std::string_view err;
  };
  md.g.Dungeon.SetExplored({40, 2});  // a known place behind a wall that travel does not know
  const std::vector<targetCase> cases = {
      {{70, 2}, false, "You do not know this place."},
      {{0, 1}, false, "You cannot travel into a wall."},
      {{40, 2}, false, "There is no safe path to this place."},
      {{0, 1}, true, "Invalid destination."},
      {{5, 4}, false, ""},
  };
  for (const targetCase& c : cases) {
    // Reset for each case, so that a target left by an earlier one cannot pass for a result of
    // this one.
    md.g.AutoTarget = {-1, -1};
    md.g.Player.Statuses[StatusDig] = c.dig ? 5 : 0;
    md.examine(c.p);
    const tessera::Error err = md.target();
    EXPECT_EQ(err.Text(), c.err) << c.p.String();
    EXPECT_EQ(md.g.AutoTarget, (c.err.empty() ? c.p : Point{-1, -1})) << c.p.String();
  }
}

TEST_F(ExamineTest, GoingToTheTargetTravelsThereStepByStep) {
  press("x");
  press("Enter");
  EXPECT_EQ(md.g.Turn, 1);
  EXPECT_EQ(md.g.AutoTarget, (Point{5, 4}));
  EXPECT_TRUE(md.automatic);
  // The path highlight follows the player at every turn.
  size_t path = md.g.Highlight ? md.g.Highlight->size() : 0;
  for (int i = 0; i < 20 && md.automatic; ++i) {
    md.Update(msgAutoStep{md.g.Turn});
    if (!md.automatic) break;
    ASSERT_TRUE(md.g.Highlight);
    EXPECT_EQ(md.g.Highlight->size(), path - 1);
    path = md.g.Highlight->size();
  }
  EXPECT_EQ(md.g.Player.P, (Point{5, 4}));
  EXPECT_FALSE(md.automatic);
  // Arrived: the examination is over, and the keys are the player's again.
  EXPECT_FALSE(md.targ.kbTargeting);
  EXPECT_FALSE(md.g.Highlight);
  press("G");
  EXPECT_EQ(lastText(), "You are already on the stairs.");
}

TEST_F(ExamineTest, ATravelFromExaminationThatStopsGivesTheKeysBack) {
  press("x");
  press("Enter");
  ASSERT_TRUE(md.automatic);
  // A guard comes into view: the travel stops, and so does the examination.
  addMonster(MonsGuard, {8, 2}, Resting);
  ComputeLOS(md.g);
  for (int i = 0; i < 5 && md.automatic; ++i) md.Update(msgAutoStep{md.g.Turn});
  ASSERT_FALSE(md.automatic);
  EXPECT_NE(md.g.Player.P, (Point{5, 4})) << "stopped on the way";
  EXPECT_FALSE(md.targ.kbTargeting);
  EXPECT_FALSE(md.g.Highlight);
  EXPECT_FALSE(valid(md.targ.ex.p));
  EXPECT_EQ(box(41).find("stairs"), std::string::npos) << "no information box";
  const Point before = md.g.Player.P;
  press("l");
  EXPECT_EQ(md.g.Player.P, before.Add({1, 0})) << "l moves the player";
}

TEST_F(ExamineTest, SwiftStepsDoNotStopTravel) {
  md.g.Player.Statuses[StatusSwiftness] = 3;
  tessera::Effect next = md.Update(MsgKeyDown{"G", {}, {}});
  EXPECT_EQ(md.g.Turn, 0) << "a free step";
  ASSERT_TRUE(md.automatic) << "the travel goes on";
  // The model's own automatic steps, as its effects post them.
  for (int i = 0; i < 20 && next.AsCmd() != nullptr; ++i) {
    const tessera::Msg step = (*next.AsCmd())();
    ASSERT_EQ(step.type(), typeid(msgAutoStep));
    next = md.Update(step);
  }
  EXPECT_FALSE(md.automatic);
  EXPECT_EQ(md.g.Player.P, (Point{5, 4}));
  // Seven steps, the first three of them free.
  EXPECT_EQ(md.g.Turn, 4);
}

TEST_F(ExamineTest, ExclusionsAreMadeAndRevertedFromTheCursor) {
  press("x");
  press("e");
  EXPECT_TRUE(excluded(md.g, {5, 4}));
  // The zone made at the stairs covers the player's cell too, so it extends beyond the chosen
  // position.
  EXPECT_TRUE(excluded(md.g, {1, 1}));
  press("r");
  EXPECT_TRUE(md.g.ExclusionsMap.empty());
  // The cursor is put on an unexplored cell; the refusal must print a message and leave the
  // exclusions empty.
  md.examine({70, 3});
  press("e");
  EXPECT_EQ(lastText(), "You cannot choose an unexplored cell for exclusion.");
  EXPECT_TRUE(md.g.ExclusionsMap.empty());
}

// Motion examines without entering keyboard targeting. From {1, 1} to {6, 4} it is 5 + 3 = 8
// steps, so the highlight holds 9 cells with the starting one.
TEST_F(ExamineTest, TheMouseExaminesAndAFarClickTravels) {
  mouse(tessera::MouseMove, {6, 6});
  EXPECT_EQ(md.targ.ex.p, (Point{6, 4}));
  EXPECT_FALSE(md.targ.kbTargeting);
  ASSERT_TRUE(md.g.Highlight);
  EXPECT_EQ(md.g.Highlight->size(), 9u);  // a shortest path of 8 steps
  // The path is drawn in reverse video, the rest of the map is not.
  const tessera::Grid gd = md.Draw();
  EXPECT_EQ(gd.At({6, 6}).Style.Attrs, AttrHighlighted);
  // Screen {1, 3} is the player's cell {1, 1}, where the path starts, and screen {9, 3} is {9, 1},
  // off the path.
  EXPECT_EQ(gd.At({1, 3}).Style.Attrs, AttrHighlighted);
  EXPECT_EQ(gd.At({9, 3}).Style.Attrs, AttrMap);
  EXPECT_NE(box(41).find("paved ground"), std::string::npos);
  // Screen row 1 lies above the map, so moving there has to end the examination and remove the
  // path.
  mouse(tessera::MouseMove, {6, 1});
  EXPECT_FALSE(valid(md.targ.ex.p));
  EXPECT_FALSE(md.g.Highlight);

  // A click without motion before it travels to the clicked cell.
  mouse(tessera::MouseMain, {6, 6});
  EXPECT_EQ(md.g.Turn, 1);
  // The click's step, and the first automatic one.
  EXPECT_EQ(tessera::paths::DistanceManhattan(md.g.Player.P, {6, 4}), 6);
  EXPECT_EQ(md.g.AutoTarget, (Point{6, 4}));
  EXPECT_TRUE(md.automatic);
}

// The level is started anew before each key, so that neither automatic movement nor knowledge
// carries over from the previous part.
TEST_F(ExamineTest, RunsExplorationAndStairsAreActionsOfNormalMode) {
  press("ArrowRight", tessera::ModShift);
  EXPECT_GT(md.g.Player.P.X, 1);
  EXPECT_EQ(md.g.AutoDir, (Point{1, 0}));
  EXPECT_TRUE(md.automatic);
  // The run ends beside the door at {11, 3}, one row above it, after turning down at the room's
  // right wall.
  for (int i = 0; i < 30 && md.automatic; ++i) md.Update(msgAutoStep{md.g.Turn});
  // Along the wall, round the corner, and no farther than the door's side.
  EXPECT_EQ(md.g.Player.P, (Point{10, 2}));

  startOn(examineLevel);
  press("G");
  EXPECT_EQ(md.g.AutoTarget, (Point{5, 4}));
  EXPECT_EQ(md.g.Turn, 1);

  startOn(examineLevel);
  press("o");
  EXPECT_TRUE(md.g.Autoexploring);
  // Exploration needs far more steps than a run, hence the higher limit; the check after the loop
  // confirms that it ended by itself.
  for (int i = 0; i < 400 && md.automatic; ++i) md.Update(msgAutoStep{md.g.Turn});
  EXPECT_FALSE(md.automatic);
  // The stairs were already known: exploration ends when every room has been seen.
  EXPECT_EQ(lastText(), "You finished exploring.");

  // A level without stairs reaches the refusal made before any path is looked for.
  startOn(R"(
#####
#@..#
#####)");
  press("G");
  EXPECT_EQ(lastText(), "You cannot go to any stairs.");
}

}  // namespace
}  // namespace sundrelin
