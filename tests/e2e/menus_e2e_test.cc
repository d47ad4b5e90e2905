// The menus in a real terminal: the inventory, the evocation menu and the settings open from the
// keyboard, a key bound in the key-bindings list is kept when the game is started again, and a
// key taken from another action says so.

#include <filesystem>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "sundrelin/testing/testhome.h"
#include "tests/e2e/game_start.h"
#include "tests/e2e/screen.h"
#include "tests/e2e/tmux.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

class MenusE2ETest : public testing::Test {
 protected:
  SessionOptions options() const { return GameOptions(root.string()); }

  // Types k and waits until every text is on the screen.
  static testing::AssertionResult typeAndSee(TmuxSession& s, const std::string& k,
                                             const std::vector<std::string>& texts) {
    s.SendKeys({k});
    if (s.WaitUntil([&](const std::string& screen) { return ShowsAll(screen, texts); })) {
      return testing::AssertionSuccess();
    }
    return testing::AssertionFailure() << "after " << k << ":\n" << s.Capture();
  }

  // Closes a menu and waits until a text of it is gone.
  static testing::AssertionResult closeMenu(TmuxSession& s, const std::string& title) {
    s.SendKeys({"Escape"});
    if (s.WaitUntil(
            [&](const std::string& screen) { return screen.find(title) == std::string::npos; })) {
      return testing::AssertionSuccess();
    }
    return testing::AssertionFailure() << title << " stays open:\n" << s.Capture();
  }

  sundrelin::testHome home;  // also the home of the programs the test starts
  const fs::path root = home.Root();
};

TEST_F(MenusE2ETest, InventoryEvocationAndSettingsOpenFromTheKeyboard) {
  TmuxSession s(options());
  ASSERT_TRUE(LeaveWelcome(s));
  ASSERT_TRUE(typeAndSee(s, "i", {"Inventory", "a - ", "(body)", "b - ", "(neck)", "(backpack)"}));
  ASSERT_TRUE(closeMenu(s, "Inventory"));
  ASSERT_TRUE(typeAndSee(s, "v", {"Evoke Magara", "a - magara of", "It currently has"}));
  ASSERT_TRUE(closeMenu(s, "Evoke Magara"));
  ASSERT_TRUE(typeAndSee(s, "=",
                         {"Settings", "a - Change key bindings", "b - Toggle dark/light LOS",
                          "c - Toggle hearts/numbers"}));
  ASSERT_TRUE(closeMenu(s, "Toggle dark/light LOS"));
  ASSERT_TRUE(typeAndSee(s, "M", {"a - View previous messages", "f - Quit without saving"}));
  ASSERT_TRUE(closeMenu(s, "f - Quit without saving"));
  s.SendKeys({"Q"});
  s.SendKeys({"y"});
  EXPECT_EQ(s.WaitExit(), 0);
}

TEST_F(MenusE2ETest, AChangedKeyBindingIsKeptAfterARestart) {
  const std::string boundLine =
      "Move west                            4 or ArrowLeft or a or h or y";
  {
    TmuxSession s(options());
    ASSERT_TRUE(LeaveWelcome(s));
    ASSERT_TRUE(typeAndSee(s, "=", {"Settings"}));
    ASSERT_TRUE(typeAndSee(s, "a", {"Key Bindings", "(R) reset (Enter) change", "Move west"}));
    ASSERT_TRUE(typeAndSee(s, "Enter", {"Press new key..."}));
    ASSERT_TRUE(typeAndSee(s, "y", {boundLine, "(R) reset (Enter) change"}));
    ASSERT_TRUE(closeMenu(s, "Key Bindings"));
    s.SendKeys({"S"});
    ASSERT_EQ(s.WaitExit(), 0);
  }
  TmuxSession s(options());
  ASSERT_TRUE(LeaveWelcome(s));
  // The new key acts: only the unbound key is reported.
  s.SendKeys({"y"});
  ASSERT_TRUE(typeAndSee(s, "Z", {"Key 'Z' does nothing."}));
  EXPECT_EQ(s.Capture().find("Key 'y' does nothing."), std::string::npos) << s.Capture();
  ASSERT_TRUE(typeAndSee(s, "=", {"Settings"}));
  ASSERT_TRUE(typeAndSee(s, "a", {boundLine}));
  s.SendKeys({"R"});
  EXPECT_TRUE(s.WaitUntil([&](const std::string& screen) {
    return screen.find(boundLine) == std::string::npos &&
           screen.find("Move west                            4 or ArrowLeft or a or h ") !=
               std::string::npos;
  })) << s.Capture();
  ASSERT_TRUE(closeMenu(s, "Key Bindings"));
  s.SendKeys({"Q"});
  s.SendKeys({"y"});
  EXPECT_EQ(s.WaitExit(), 0);
}

TEST_F(MenusE2ETest, AKeyTakenFromAnotherActionSaysWhichLostIt) {
  TmuxSession s(options());
  ASSERT_TRUE(LeaveWelcome(s));
  ASSERT_TRUE(typeAndSee(s, "=", {"Settings"}));
  ASSERT_TRUE(typeAndSee(s, "a", {"Key Bindings", "Wait a turn"}));
  for (int i = 0; i < 8; ++i) s.SendKeys({"Down"});
  ASSERT_TRUE(typeAndSee(s, "Enter", {"Press new key..."}));
  ASSERT_TRUE(typeAndSee(s, "i", {"(R) reset (Enter) change"}));
  ASSERT_TRUE(closeMenu(s, "Key Bindings"));
  EXPECT_TRUE(s.WaitUntil([](const std::string& screen) {
    const std::vector<std::string> rows = ScreenLines(screen);
    return (rows[0] + " " + rows[1])
               .find("Key 'i' no longer does \"Inventory\": it now does \"Wait a turn\".") !=
           std::string::npos;
  })) << s.Capture();
  s.SendKeys({"Q"});
  s.SendKeys({"y"});
  EXPECT_EQ(s.WaitExit(), 0);
}

}  // namespace
}  // namespace e2e
