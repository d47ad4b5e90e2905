/*
 * Drives the game model by key presses and checks what the player would see: the action, settings,
 * key binding, evocation, equipment, inventory and wizard menus, and the small pager for messages.
 * The fixture puts the model on a tiny drawn level, and key() passes one key to model::Update. The
 * tests then compare the mode, the last log line, the turn counter and cells of a freshly drawn
 * screen. Where a change must outlive the run, storedConfig() reads the configuration back as the
 * next start would. The configuration and the custom-key flag live outside the model, so each test
 * puts them back when it ends.
 */
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "sundrelin/interface/model.h"
#include "sundrelin/magic/evoke.h"
#include "sundrelin/magic/stones.h"
#include "sundrelin/persist/io.h"
#include "sundrelin/testing/testhome.h"
#include "sundrelin/testing/testlevel.h"
#include "sundrelin/testing/testmodel.h"
#include "tessera/utf8.h"

namespace sundrelin {
namespace {

using tessera::Effect;
using tessera::Key;
using tessera::Msg;
using tessera::MsgKeyDown;
using tessera::Point;

bool startsWith(const std::string& s, const std::string& prefix) { return s.starts_with(prefix); }

// Runs the effect's command on the spot and returns its message. An effect without a command gives
// an empty Msg, whose type() is void, so a comparison with an expected message type fails instead
// of crashing.
Msg menusRunEffect(const Effect& eff) {
  const tessera::Cmd* cmd = eff.AsCmd();
  return cmd != nullptr ? (*cmd)() : Msg{};
}

class MenusTest : public testing::Test {
 protected:
  // One corridor of five cells: the player stands at (1, 1) with the wall to the west and four
  // free cells to the east. Tests that need something underfoot call start() again with their own
  // picture.
  void SetUp() override { start("#######\n#@....#\n#######"); }
  // Both settings belong to the process, not to md; left alone, a key bound or an option toggled
  // here would leak into the next test.
  void TearDown() override {
    GameConfig() = config{};
    SetCustomKeys(false);
  }

  void start(std::string_view picture) { StartOnTestLevel(md, picture); }

  // Sends the key without a modifier and hands back the effect unrun. Timers and redraws therefore
  // do nothing unless a test passes the effect to menusRunEffect.
  Effect key(Key k) { return md.Update(MsgKeyDown{k, {}, {}}); }
  std::string lastLog() const { return md.g.Log.empty() ? "" : md.g.Log.back().Text; }
  // The text of screen row y from column x, trailing blanks removed.
  std::string row(int32_t y, int32_t x = 0) {
    // Draws the whole screen anew on each call, so the row shows the state after the last key. A
    // blank row gives an empty string: find_last_not_of returns npos, and npos + 1 wraps to 0.
    tessera::Grid gd = md.Draw();
    std::string s;
    for (; x < 80; ++x) tessera::AppendUTF8(s, gd.At({x, y}).Rune);
    return s.substr(0, s.find_last_not_of(' ') + 1);
  }
  tessera::Cell cell(Point p) { return md.Draw().At(p); }
  // The configuration as the next start of the game reads it.
  config storedConfig() {
    // The running configuration is set aside and replaced by the defaults before loading, so that
    // a value the file lacks cannot be mistaken for a stored one. It is put back before returning,
    // and the test goes on as if nothing had been read.
    const config running = GameConfig();
    GameConfig() = config{};
    EXPECT_TRUE(LoadConfig().Loaded);
    const config stored = GameConfig();
    GameConfig() = running;
    return stored;
  }

  // Declared before md, so the home exists when the model is built and is destroyed after it.
  testHome home;
  model md{tessera::NewGrid(80, 24)};
};

TEST_F(MenusTest, ActionMenuListsItsActionsAndSavesOrAsksToQuit) {
  key("M");
  ASSERT_EQ(md.mode, modeMenu);
  EXPECT_EQ(md.menuMode, menuActions);
  EXPECT_EQ(row(0), "┌─────────────────Menu─────────────────┐");
  const std::vector<std::string> want = {"│a - View previous messages",
                                         "│b - Help (keyboard normal mode)",
                                         "│c - Help (keyboard examine mode)",
                                         "│d - Settings and key bindings",
                                         "│e - Save and Quit",
                                         "│f - Quit without saving",
                                         "│g - Status screen",
                                         "│h - How to play",
                                         "│i - Hall of fame"};
  // Entry i stands on row i + 1, below the title border. The comparison stops at the length of the
  // expected text, because padding and the right-hand border follow it.
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(row(static_cast<int32_t>(i) + 1).substr(0, want[i].size()), want[i]);
  }
  // The box is 40 columns wide: after the corner come (38 - 4) / 2 = 17 dashes, so the title's
  // first letter stands in column 18.
  EXPECT_EQ(cell({0, 0}).Style.Fg, 0u);
  EXPECT_EQ(cell({18, 0}).Style.Fg, 4u);  // the title

  key("f");
  EXPECT_EQ(md.mode, modeQuitConfirmation);
  EXPECT_EQ(lastLog(), "Do you really want to quit without saving? [y/N]");
  // Any key but y or Y is a no and leads back to the game.
  key("n");
  ASSERT_EQ(md.mode, modeNormal);

  // The hall of fame is a screen over the game, which it leaves as it was.
  key("M");
  key("i");
  ASSERT_TRUE(md.fame);
  EXPECT_EQ(md.mode, modeNormal);
  EXPECT_NE(md.Draw().String().find("Hall of fame"), std::string::npos);
  key("Escape");
  EXPECT_FALSE(md.fame);

  key("M");
  // The save is written while the key is handled; the effect only ends the program. That is why
  // the file can be checked whatever becomes of the effect.
  const Effect eff = key("e");
  EXPECT_EQ(md.mode, modeQuit);
  EXPECT_EQ(menusRunEffect(eff).type(), typeid(tessera::msgEnd));
  EXPECT_TRUE(std::filesystem::exists(home.File(SaveFileName)));
}

TEST_F(MenusTest, SettingsLogTheChoiceAndToggleTheColourVariant) {
  const int32_t turn = md.g.Turn;
  key("=");
  ASSERT_EQ(md.mode, modeMenu);
  EXPECT_EQ(md.menuMode, menuSettings);
  EXPECT_PRED2(startsWith, row(1), "│a - Change key bindings");
  EXPECT_PRED2(startsWith, row(3), "│c - Toggle hearts/numbers");
  // The choice changes the running configuration and the stored one, closes the menu and returns a
  // redraw, which is a screen message when run. None of it costs a turn.
  const Effect eff = key("b");
  EXPECT_EQ(lastLog(), "Toggle dark/light LOS");
  EXPECT_FALSE(GameConfig().DarkLOS);
  EXPECT_FALSE(storedConfig().DarkLOS);
  EXPECT_EQ(md.mode, modeNormal);
  EXPECT_EQ(menusRunEffect(eff).type(), typeid(tessera::MsgScreen));
  EXPECT_EQ(md.g.Turn, turn);

  key("=");
  key("c");
  EXPECT_EQ(lastLog(), "Toggle hearts/numbers");
  EXPECT_TRUE(GameConfig().ShowNumbers);
  key("=");
  key("a");
  EXPECT_EQ(md.mode, modeMenu);
  EXPECT_EQ(md.menuMode, menuKeyBindings);
}

TEST_F(MenusTest, KeyBindingsListShowsEveryBindableActionWithItsKeys) {
  md.openKeyBindings();
  EXPECT_EQ(
      row(0), std::string("┌") + [] {
        std::string line;
        for (int i = 0; i < 33; ++i) line += "─";
        line += "Key Bindings";
        for (int i = 0; i < 33; ++i) line += "─";
        return line;
      }() + "┐");
  EXPECT_PRED2(startsWith, row(1),
               "│ Move west                            4 or ArrowLeft or a or h");
  EXPECT_PRED2(startsWith, row(10), "│ Evoke card                           V or");
  // Entries take turns between two backgrounds, which shows in the first column inside the border:
  // 0 for the first entry, 1 for the second.
  EXPECT_EQ(cell({1, 1}).Style.Bg, 0u);
  EXPECT_EQ(cell({1, 2}).Style.Bg, 1u);
  // The footer on the bottom border, from its third column.
  EXPECT_PRED2(startsWith, row(22, 2), "(R) reset (Enter) change");
  EXPECT_EQ(cell({2, 22}).Style.Fg, 7u);
  key("Enter");
  EXPECT_EQ(md.menuMode, menuNewKey);
  EXPECT_PRED2(startsWith, row(22, 2), " Press new key... ");
  key("Escape");
  EXPECT_EQ(md.menuMode, menuKeyBindings);
  key("Escape");
  EXPECT_EQ(md.mode, modeNormal);
}

TEST_F(MenusTest, BindingAKeyChangesBothTablesAndTheConfiguration) {
  const keyTable normalBefore = md.keysNormal;
  const keyTable targetBefore = md.keysTarget;
  md.openKeyBindings();
  key("Enter");  // Move west is the first entry
  ASSERT_EQ(md.menuMode, menuNewKey);
  // Neither of these named keys is taken as a binding: the menu goes on waiting and both tables
  // stay as they were.
  key("F1");
  key("ArrowUp");
  EXPECT_EQ(md.menuMode, menuNewKey);
  EXPECT_EQ(md.keysNormal, normalBefore);
  EXPECT_EQ(md.keysTarget, targetBefore);

  key("y");
  EXPECT_EQ(md.menuMode, menuKeyBindings);
  EXPECT_EQ(ActionOf(md.keysNormal, "y"), ActionW);
  EXPECT_EQ(ActionOf(md.keysTarget, "y"), ActionW);
  EXPECT_EQ(ActionOf(md.keysNormal, "h"), ActionW);  // the other keys stay
  EXPECT_TRUE(CustomKeys());                         // the help then says it lists the defaults
  EXPECT_PRED2(startsWith, row(1),
               "│ Move west                            4 or ArrowLeft or a or h or y");
  // The stored tables must equal the running ones whole, not just hold the new key, since the next
  // start replaces the defaults by them.
  const config stored = storedConfig();
  ASSERT_TRUE(stored.NormalModeKeys && stored.TargetModeKeys);
  EXPECT_EQ(*stored.NormalModeKeys, md.keysNormal);
  EXPECT_EQ(*stored.TargetModeKeys, md.keysTarget);
  key("Escape");
  // The player starts against the west wall, so l first steps away from it and y then has room to
  // step back.
  const Point from = md.g.Player.P;
  key("l");
  key("y");
  EXPECT_EQ(md.g.Player.P, from);

  // A key taken from another action leaves that action; normal-mode actions stay out of the
  // examination table.
  md.openKeyBindings();
  // The cursor starts on entry 0 and nine steps down reach entry 9, which the list shows on row
  // 10.
  for (int i = 0; i < 9; ++i) key("ArrowDown");  // Evoke card
  key("Enter");
  key("e");
  EXPECT_EQ(ActionOf(md.keysNormal, "e"), ActionEvoke);
  EXPECT_EQ(ActionOf(md.keysNormal, "E"), ActionInteract);
  EXPECT_EQ(ActionOf(md.keysTarget, "e"), ActionExclude);
  EXPECT_EQ(lastLog(), "Key 'e' no longer does \"Interact\": it now does \"Evoke card\".");
  // A key taken in both tables from one action names it once; a key that was free, none.
  const size_t logged = md.g.Log.size();
  md.openKeyBindings();
  for (int i = 0; i < 2; ++i) key("ArrowDown");  // Move north
  key("Enter");
  key("h");
  EXPECT_EQ(ActionOf(md.keysTarget, "h"), ActionN);
  EXPECT_EQ(lastLog(), "Key 'h' no longer does \"Move west\": it now does \"Move north\".");
  EXPECT_EQ(md.g.Log.size(), logged + 1);
  key("Enter");
  key("u");
  EXPECT_EQ(md.g.Log.size(), logged + 1);

  // R puts back both tables, clears the custom-key flag and leaves the list open. The defaults are
  // stored as well, so the next start does not bring the old bindings back.
  key("R");
  EXPECT_EQ(md.keysNormal, DefaultNormalModeKeys());
  EXPECT_EQ(md.keysTarget, DefaultTargetModeKeys());
  EXPECT_FALSE(CustomKeys());
  EXPECT_EQ(md.menuMode, menuKeyBindings);
  EXPECT_EQ(*storedConfig().NormalModeKeys, DefaultNormalModeKeys());
}

// The configuration loader refuses tables without a way out of the game, so such a binding
// would be lost at the next start: it is refused at once.
TEST_F(MenusTest, ABindingThatTakesTheLastKeyOfSavingIsRefused) {
  md.openKeyBindings();
  key("Enter");
  // S is bound to saving, and giving it to "Move west" would leave that action without a key.
  key("S");
  EXPECT_EQ(ActionOf(md.keysNormal, "S"), ActionSave);
  EXPECT_EQ(md.g.Log.back().Style, logCritic);
  EXPECT_EQ(lastLog(), "Key 'S' not changed: it would leave no key for \"Save and Quit\".");
  // That no configuration file exists proves that the refused change was not written either.
  EXPECT_FALSE(std::filesystem::exists(home.File(ConfigFileName)));
}

TEST_F(MenusTest, ConfigurationSaveFailuresAreReported) {
  // A directory with something in it stands where the file belongs, so every attempt to store the
  // configuration fails during this test.
  std::filesystem::create_directories(home.File(ConfigFileName) / "x");  // it cannot be replaced
  md.openKeyBindings();
  key("Enter");
  key("y");
  EXPECT_EQ(lastLog(), "Error while saving config changes.");
  EXPECT_EQ(md.g.Log.back().Style, logCritic);
  // The failure concerns the file only: the new binding still works for the rest of this run.
  EXPECT_EQ(ActionOf(md.keysNormal, "y"), ActionW);
  key("R");
  EXPECT_EQ(lastLog(), "Error while resetting config changes.");
}

TEST_F(MenusTest, EvocationMenuLettersAndShadesTheMagaras) {
  // Two charged magaras and one empty slot, which the menu letters a, b and c.
  md.g.Player.Magaras = {{BlinkMagara, 3}, {FogMagara, 1}, {}};
  const int32_t turn = md.g.Turn;
  key("v");
  ASSERT_EQ(md.mode, modeMenu);
  EXPECT_EQ(md.menuMode, menuEvoke);
  EXPECT_PRED2(startsWith, row(1, 1), "a - magara of blinking (3) ");
  EXPECT_PRED2(startsWith, row(2, 1), "b - magara of fog (1) ");
  EXPECT_PRED2(startsWith, row(3, 1), "c - ");
  EXPECT_EQ(cell({1, 1}).Style.Bg, 0u);
  EXPECT_EQ(cell({1, 2}).Style.Bg, 1u);
  EXPECT_EQ(cell({1, 3}).Style.Bg, 0u);
  EXPECT_EQ(cell({1, 1}).Style.Attrs, 2u);  // the active entry
  EXPECT_EQ(cell({1, 2}).Style.Attrs, 0u);
  // The first magara's description, wrapped, with its name as title.
  EXPECT_NE(row(0, 40).find("magara of blinking"), std::string::npos) << row(0, 40);
  EXPECT_PRED2(startsWith, row(1, 41), "The magara of blinking");
  // Walks down the left border of the description box in column 40 until the character is no
  // longer the vertical line U+2502, that is, to the bottom corner. Column 78 is the last one
  // inside the border and must stay blank, so the text wraps at 37 of the 38 inner columns at
  // most.
  for (int32_t y = 1; cell({40, y}).Rune == 0x2502; ++y) EXPECT_EQ(cell({78, y}).Rune, ' ') << y;

  key("ArrowDown");
  EXPECT_NE(row(0, 40).find("magara of fog"), std::string::npos) << row(0, 40);
  // The evocation ends the turn and spends the charge.
  key("b");
  EXPECT_EQ(md.g.Turn, turn + 1);
  EXPECT_EQ(md.g.Player.Magaras[1].Charges, 0);
  EXPECT_EQ(md.mode, modeNormal);
  // An empty slot cannot be evoked: the refusal is logged and costs nothing.
  key("v");
  key("c");
  EXPECT_EQ(md.mode, modeNormal);
  EXPECT_EQ(md.g.Turn, turn + 1);
  // Slot 2 is the one lettered c. Calling the rule directly gives the expected wording without
  // repeating it here.
  EXPECT_EQ(lastLog(), UseMagara(md.g, 2).Text());
}

TEST_F(MenusTest, EquipmentMenuShowsBothMagarasAndEndsTheTurn) {
  start("#######\n#/....#\n#######");
  // The picture has no @, so the player is put on the magara's cell by hand; interacting looks
  // only at the cell underfoot.
  md.g.Player.P = {1, 1};
  md.g.Player.Magaras = {{FogMagara, 1}, {DigMagara, 2}};
  const int32_t turn = md.g.Turn;
  key("e");
  ASSERT_EQ(md.mode, modeMenu);
  EXPECT_EQ(md.menuMode, menuEquip);
  // The title has 21 letters, which leaves 17 of the 38 inner columns: 8 dashes go before it and 9
  // after.
  EXPECT_PRED2(startsWith, row(0), "┌────────Replace which magara?─────────┐");
  EXPECT_NE(row(0, 40).find("magara of fog (equipped)"), std::string::npos) << row(0, 40);
  // Below the two entries, the magara on the ground.
  EXPECT_NE(row(4).find("magara of blinking (ground)"), std::string::npos) << row(4);
  EXPECT_PRED2(startsWith, row(5), "│The magara of blinking");
  key("ArrowDown");
  EXPECT_NE(row(0, 40).find("magara of digging (equipped)"), std::string::npos) << row(0, 40);
  key("Enter");
  EXPECT_EQ(md.mode, modeNormal);
  EXPECT_EQ(md.g.Turn, turn + 1);
}

TEST_F(MenusTest, InventoryDescribesTheSlotsAsTheyAreChosen) {
  md.g.Player.Inventory.Body = CloakMagic;
  key("i");
  ASSERT_EQ(md.mode, modeMenu);
  EXPECT_EQ(md.menuMode, menuInventory);
  EXPECT_PRED2(startsWith, row(0), "┌──────────────Inventory───────────────┐");
  EXPECT_PRED2(startsWith, row(1), "│a - cloak of magic (body)");
  EXPECT_PRED2(startsWith, row(2), "│b - empty slot (neck)");
  EXPECT_PRED2(startsWith, row(3), "│c - Moon Portal Artifact (backpack)");
  EXPECT_EQ(row(0, 40), "┌────────────cloak of magic────────────┐");
  EXPECT_EQ(row(1, 40), "│The cloak of magic increases your     │");
  key("ArrowDown");
  EXPECT_EQ(row(0, 40), "┌──────────────empty slot──────────────┐");
  // Choosing a slot only describes it, so the menu stays open until a closing key such as x.
  key("Enter");
  EXPECT_EQ(md.mode, modeMenu);
  key("x");
  EXPECT_EQ(md.mode, modeNormal);
}

TEST_F(MenusTest, ReadingMessagesShowsThemInTheSmallPager) {
  start("#######\n#?....#\n#######");
  md.g.Player.P = {1, 1};
  // The depth decides which lore is marked as read and appears in the story line checked below.
  md.g.Depth = 3;
  key("e");
  ASSERT_EQ(md.mode, modeSmallPager);
  EXPECT_EQ(lastLog(), "You read the message.");
  EXPECT_NE(row(2, 10).find("Lore Message"), std::string::npos) << row(2, 10);
  // The pager starts in column 10 and is 60 wide. Its title text of 12 letters is centred in 58
  // inner columns, 23 after the corner, so the L stands in pager column 24.
  EXPECT_EQ(cell({10 + 24, 2}).Style.Fg, 7u);
  // The expected text is wrapped at 56 columns, two fewer than the pager has inside its border;
  // only its first line is compared.
  const std::string text = tessera::ui::Text(std::string(Text(ScrollLore, 0))).Format(56).Text();
  EXPECT_PRED2(startsWith, row(3, 11), text.substr(0, text.find('\n')) + "    ");
  ASSERT_FALSE(md.g.Stats.Story.empty());
  EXPECT_EQ(md.g.Stats.Story.back(), "Depth  3|Turn     0| Read lore message");
  EXPECT_TRUE(md.g.Stats.Lore.contains(3));
  key("Escape");
  EXPECT_EQ(md.mode, modeNormal);
  // Reading the same message again opens it but must not add a second story entry.
  const size_t story = md.g.Stats.Story.size();
  key("e");
  EXPECT_EQ(md.g.Stats.Story.size(), story);

  md.mode = modeNormal;
  md.g.Objects.Scrolls[md.g.Player.P] = ScrollStoryIntro;
  key("e");
  EXPECT_NE(row(2, 10).find("Story Message"), std::string::npos) << row(2, 10);

  md.mode = modeNormal;
  // The cell still shows a scroll while the table has no entry for it, which must end in a logged
  // error and not in an empty pager.
  md.g.Objects.Scrolls.clear();
  key("e");
  EXPECT_EQ(md.mode, modeNormal);
  EXPECT_EQ(lastLog(), "Error while reading message.");
  EXPECT_EQ(md.g.Log.back().Style, logError);
}

TEST_F(MenusTest, LoreAchievementsCountTheDepthsRead) {
  struct loreCase {
    std::set<int32_t> readBefore;
    int32_t loreDepths;
    bool student;
    bool master;
  };
  // Reading at depth 5 adds one to the depths read before. That makes 3 of 8, which earns nothing;
  // 4 of 8, the student; 4 of 4, both; and 2 of 2, the master but not the student.
  const std::vector<loreCase> cases = {
      {{1, 2}, 8, false, false},
      {{1, 2, 4}, 8, true, false},
      {{1, 2, 4}, 4, true, true},
      {{1}, 2, false, true},
  };
  for (const loreCase& c : cases) {
    start("#######\n#?....#\n#######");
    md.g.Player.P = {1, 1};
    md.g.Depth = 5;
    md.g.Params.Lore.clear();
    for (int32_t d = 1; d <= c.loreDepths; ++d) md.g.Params.Lore[d] = true;
    // An entry that is present but false marks a depth without lore and must not raise the number
    // needed for the master.
    md.g.Params.Lore[11] = false;
    md.g.Stats.Lore = c.readBefore;
    md.readScroll();
    EXPECT_EQ(md.g.Stats.Achievements.contains(std::string(LoreStudent)), c.student)
        << c.readBefore.size() << " " << c.loreDepths;
    EXPECT_EQ(md.g.Stats.Achievements.contains(std::string(Loremaster)), c.master)
        << c.readBefore.size() << " " << c.loreDepths;
  }
}

TEST_F(MenusTest, WizardMenuAndInformation) {
  key("@");
  // Outside wizard mode the action is refused like an unbound key, with the same message.
  EXPECT_EQ(lastLog(), "Key '@' does nothing. Type ? for help.");
  EXPECT_EQ(md.mode, modeNormal);
  md.g.Wizard = true;
  md.g.Monsters.resize(3);
  md.g.Seed = 987654321;
  key("@");
  ASSERT_EQ(md.mode, modeMenu);
  EXPECT_EQ(md.menuMode, menuWizard);
  EXPECT_PRED2(startsWith, row(1), "│a - Info");
  EXPECT_PRED2(startsWith, row(2), "│b - toggle normal/map/all wizard mode │");
  key("a");
  EXPECT_EQ(lastLog(), "Info");
  ASSERT_EQ(md.mode, modeSmallPager);
  EXPECT_NE(row(2, 10).find("Wizard Info"), std::string::npos) << row(2, 10);
  EXPECT_PRED2(startsWith, row(3, 10), "│Monsters: 3 ");
  EXPECT_PRED2(startsWith, row(4, 10), "│Seed: 987654321 ");
  key("Escape");
  key("@");
  key("b");
  EXPECT_EQ(md.g.WizardMode, WizardMap);
  EXPECT_EQ(md.mode, modeNormal);
}

// Stones and items are used where they lie: a refusal is logged and costs no turn.
TEST_F(MenusTest, InteractRefusalsOnStonesAndItemsCostNothing) {
  // The setup prepares the level after it is drawn. The rule in use is called directly after the
  // key, and its refusal must read the same as the logged one.
  struct interactCase {
    std::string_view picture;
    std::function<void(game&)> setup;
    std::function<tessera::Error(game&)> use;
  };
  const std::vector<interactCase> cases = {
      {"#######\n#∩....#\n#######", [](game&) {}, ActivateStone},
      // A cloak cell whose cloak is gone.
      {"#######\n#[....#\n#######", [](game& g) { g.Objects.Items.clear(); }, EquipItem},
  };
  for (const interactCase& c : cases) {
    start(c.picture);
    md.g.Player.P = {1, 1};
    c.setup(md.g);
    const int32_t turn = md.g.Turn;
    key("e");
    EXPECT_EQ(md.g.Turn, turn) << c.picture;
    EXPECT_EQ(md.mode, modeNormal);
    EXPECT_EQ(lastLog(), c.use(md.g).Text()) << c.picture;
  }
}

}  // namespace
}  // namespace sundrelin
