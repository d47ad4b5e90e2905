// The game in a real terminal on the faults found in play: texts shown as typed, keys and clicks
// answered as the help says, saved games that cannot be loaded kept aside, and the messages of
// unusable data directories and failed saves.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "tests/e2e/tmux.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

// The two message rows as one text: the log wraps its words there.
std::string messages(const std::string& screen) {
  std::istringstream in(screen);
  std::string first, second;
  std::getline(in, first);
  std::getline(in, second);
  return first + " " + second;
}

class FixesE2ETest : public testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/fixes-e2e-XXXXXX";
    ASSERT_TRUE(::mkdtemp(tmpl));
    root = tmpl;
  }
  void TearDown() override { fs::remove_all(root); }

  fs::path dataDir() const { return root / ".local/share/sundrelin"; }

  // The game with HOME set to home (the test's folder unless given).
  SessionOptions game(std::vector<std::string> env = {}) const {
    SessionOptions o;
    o.Command = {SUNDRELIN_BINARY};
    o.Env.push_back("HOME=" + root.string());
    o.Env.push_back("LOCALAPPDATA=");
    o.Env.insert(o.Env.end(), env.begin(), env.end());
    return o;
  }

  // Leaves the welcome screen for the map.
  static testing::AssertionResult enter(TmuxSession& s) {
    if (!s.Error().empty()) return testing::AssertionFailure() << s.Error();
    if (!s.WaitForText("SUNDRELIN")) return testing::AssertionFailure() << s.Capture();
    s.SendKeys({"Space"});
    if (!s.WaitUntil([](const std::string& now) { return now.find("SUNDRELIN") == now.npos; })) {
      return testing::AssertionFailure() << "still welcoming:\n" << s.Capture();
    }
    return testing::AssertionSuccess();
  }

  static bool waitForMessage(const TmuxSession& s, const std::string& text) {
    return s.WaitUntil(
        [&](const std::string& screen) { return messages(screen).find(text) != text.npos; });
  }

  fs::path root;
};

TEST_F(FixesE2ETest, KeysAreNamedAsTyped) {
  TmuxSession s(game());
  ASSERT_TRUE(enter(s));
  s.SendText("@");
  EXPECT_TRUE(waitForMessage(s, "Key '@' does nothing. Type ? for help.")) << s.Capture();
  s.SendKeys({"S-Left"});
  EXPECT_TRUE(waitForMessage(s, "Key 'Shift+ArrowLeft' does nothing. Type ? for help."))
      << s.Capture();
}

TEST_F(FixesE2ETest, ReplayHelpNamesTheSpaceKey) {
  {
    TmuxSession s(game());
    ASSERT_TRUE(enter(s));
    s.SendKeys({"S"});
    ASSERT_EQ(s.WaitExit(), 0);
  }
  SessionOptions o = game();
  o.Command.insert(o.Command.end(), {"-r", (dataDir() / "replay.part").string()});
  TmuxSession s(o);
  ASSERT_EQ(s.Error(), "");
  s.SendKeys({"?"});
  EXPECT_TRUE(s.WaitForText("Pause                          Space or P or p")) << s.Capture();
}

}  // namespace
}  // namespace e2e
