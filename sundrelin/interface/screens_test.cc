// The screens and keys that came with the status screen: ">" on stairs, the status screen, the
// page of how to play, the help after rebinding, the monster's abilities in examination and the
// setting to explore among harmless monsters.
#include <string>
#include <vector>

#include "fmt/printf.h"
#include "gtest/gtest.h"
#include "sundrelin/interface/model.h"
#include "sundrelin/monsters/monster.h"
#include "sundrelin/perception/los.h"
#include "sundrelin/persist/io.h"
#include "sundrelin/testing/testhome.h"
#include "sundrelin/testing/testmodel.h"
#include "tessera/utf8.h"

namespace sundrelin {
namespace {

using tessera::Key;
using tessera::MsgKeyDown;
using tessera::Point;

// Coordinates count from the first wall row, after the leading line break: the player starts at
// {1, 1} and the stairs are at {3, 1}. The tests below use such positions directly, so a change of
// the map must keep them valid.
constexpr std::string_view screensLevel = R"(
############
#@.>.......#
#..........#
############)";

// Drives a whole model by key presses and reads the result off the drawn grid. Since home is
// declared before md, it is set up before the model and outlives it.
class ScreensTest : public testing::Test {
 protected:
  void SetUp() override { StartOnTestLevel(md, screensLevel); }
  // The configuration and the choice of custom keys live outside the fixture. Without this reset,
  // a rebinding or a changed setting would carry over into the next test.
  void TearDown() override {
    GameConfig() = config{};
    SetCustomKeys(false);
  }

  void key(Key k) { md.Update(MsgKeyDown{k, {}, {}}); }
  std::string lastLog() const { return md.g.Log.empty() ? "" : md.g.Log.back().Text; }
  // Draws a fresh frame and keeps only its characters, with a line break after each of the 24
  // rows. A text that wraps on the screen is therefore not found as one piece, and colours play no
  // part.
  std::string screen() {
    tessera::Grid gd = md.Draw();
    std::string s;
    for (int32_t y = 0; y < 24; ++y) {
      for (int32_t x = 0; x < 80; ++x) tessera::AppendUTF8(s, gd.At({x, y}).Rune);
      s += '\n';
    }
    return s;
  }
  bool screenHas(std::string_view text) { return screen().find(text) != std::string::npos; }

  testHome home;
  model md{tessera::NewGrid(80, 24)};
};

TEST_F(ScreensTest, GreaterThanDescendsOnStairsAndElsewhereKeepsItsMeaning) {
  key(">");
  EXPECT_EQ(lastLog(), "Key '>' does nothing. Type ? for help.");
  EXPECT_EQ(md.g.Depth, 1);
  // Puts the player on the stairs directly, so no turn is spent walking there and only the key can
  // change the depth.
  md.g.Player.P = {3, 1};
  key(">");
  EXPECT_EQ(md.g.Depth, 2);

  // The descent has left the test level, so it is built again with the player off the stairs.
  StartOnTestLevel(md, screensLevel);
  md.g.Wizard = true;
  key(">");  // off the stairs, the wizard's descent
  EXPECT_EQ(md.g.Depth, 2);
}

TEST_F(ScreensTest, TheStatusScreenOpensWithItsKeyAndFromTheMenu) {
  md.g.Player.HP = 3;
  PutStatus(md.g, StatusExhaustion, 5);
  key("C");
  // Stops the test here on failure, since the texts below are only expected while the pager is
  // open.
  ASSERT_EQ(md.mode, modeSmallPager);
  EXPECT_TRUE(screenHas("Status"));
  EXPECT_TRUE(screenHas("Health: 3/5"));
  EXPECT_TRUE(screenHas("Exhaustion (Ex): 5 turns left"));
  EXPECT_TRUE(screenHas("Forbids some actions, such as jumping."));
  key("Escape");
  EXPECT_EQ(md.mode, modeNormal);

  key("M");
  key("g");
  EXPECT_EQ(md.mode, modeSmallPager);
  EXPECT_TRUE(screenHas("Health: 3/5"));
}

TEST_F(ScreensTest, TheHelpKeyLeadsBetweenTheCommandsAndHowToPlay) {
  key("?");
  ASSERT_EQ(md.mode, modePager);
  EXPECT_TRUE(screenHas(" Commands "));
  EXPECT_TRUE(screenHas("Status (health, equipment, statuses)"));
  key("?");
  EXPECT_EQ(md.pagerMode, pagerHowToPlay);
  EXPECT_TRUE(screenHas(" How to play "));
  EXPECT_TRUE(screenHas("Walking is quiet")) << screen();
  key("G");  // the pager's own keys still scroll it
  EXPECT_TRUE(screenHas("\u2663 banana tree"));
  EXPECT_TRUE(screenHas("b kerejat"));
  key("?");
  EXPECT_EQ(md.pagerMode, 1);
  EXPECT_TRUE(screenHas(" Commands "));
  key("Escape");
  EXPECT_EQ(md.mode, modeNormal);

  key("M");
  key("h");
  EXPECT_EQ(md.mode, modePager);
  EXPECT_EQ(md.pagerMode, pagerHowToPlay);
}

TEST_F(ScreensTest, AfterARebindingTheHelpShowsTheNewKeys) {
  md.openKeyBindings();
  // The number of steps depends on the order of the key bindings' list; an entry added above this
  // one would shift the target.
  for (int i = 0; i < 8; ++i) key("ArrowDown");  // Wait a turn
  key("Enter");
  key("i");
  key("Escape");
  ASSERT_EQ(ActionOf(md.keysNormal, "i"), ActionWait);
  key("?");
  EXPECT_TRUE(screenHas(" Commands (your keys) "));
  // The format pads the action's name to 36 columns, left-aligned, so the match also fixes where
  // the keys begin. The new key has joined the ones that were there.
  EXPECT_TRUE(screenHas(
      fmt::sprintf(" %-36s %s", "Wait a turn", ". or 5 or Enter or i or mouse left on @")))
      << screen();
  // With "i" taken over by waiting, "I" has to stand first in the column of keys for this line.
  EXPECT_TRUE(screenHas(fmt::sprintf(" %-36s %s ", "Inventory", "I")));
}

TEST_F(ScreensTest, ExaminationTellsWhatAMonsterCanDo) {
  monster m;
  m.Kind = MonsYack;
  m.Index = 0;
  m.State = Wandering;
  m.P = {6, 1};
  m.Seen = true;
  m.LastKnownPos = {-1, -1};
  md.g.Monsters = {m};
  // The monster is put into the list by hand, so the position cache must be filled by hand too:
  // the monster with index 0 is entered as 1.
  md.g.MonstersPosCache[static_cast<size_t>(idx(m.P))] = 1;
  ComputeLOS(md.g);
  md.examine(m.P);
  md.targ.ex.scroll = true;  // the monster block alone
  EXPECT_TRUE(screenHas("Danger: 5 of 19")) << screen();
  EXPECT_TRUE(screenHas("pushes you up to 5"));
  EXPECT_TRUE(screenHas("Perception:"));
}

TEST_F(ScreensTest, TheSettingToExploreAmongHarmlessMonstersIsShownAndSaved) {
  md.openSettings();
  EXPECT_TRUE(screenHas("d - Pass by harmless monsters (off)"));
  key("d");
  EXPECT_TRUE(GameConfig().ExploreAmongHarmless);
  EXPECT_TRUE(md.g.autoAmongHarmless);
  // Wipes the setting in memory, so that the value checked after LoadConfig can only have come
  // from what the key press saved.
  GameConfig() = config{};
  ASSERT_TRUE(LoadConfig().Loaded);
  EXPECT_TRUE(GameConfig().ExploreAmongHarmless);
  md.openSettings();
  EXPECT_TRUE(screenHas("d - Pass by harmless monsters (on)"));

  // A new start takes the choice into the game.
  model again{tessera::NewGrid(80, 24)};
  again.init();
  EXPECT_TRUE(again.g.autoAmongHarmless);
}

}  // namespace
}  // namespace sundrelin
