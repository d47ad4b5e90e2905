// The game in a real terminal: texts shown as typed, keys and clicks answered as the help says,
// saved games that cannot be loaded kept aside, and the messages of unusable data directories and
// failed saves.
#include <sys/wait.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "gtest/gtest.h"
#include "sundrelin/testing/testhome.h"
#include "tests/e2e/game_start.h"
#include "tests/e2e/screen.h"
#include "tests/e2e/tmux.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

int count(const std::string& text, const std::string& part) {
  int n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class GameFilesE2ETest : public testing::Test {
 protected:
  fs::path dataDir() const { return home.DataDir(); }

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
  // Waits for a line of text that may be longer than the terminal is wide.
  static bool waitForLine(const TmuxSession& s, const std::string& text) {
    return s.WaitUntil([&](std::string screen) {
      std::erase(screen, '\n');
      return screen.find(text) != std::string::npos;
    });
  }

  sundrelin::testHome home;  // also the home of the programs the test starts
  const fs::path root = home.Root();
};

// An option that is not one is named as typed, once, before the usage.
TEST_F(GameFilesE2ETest, MalformedOptionsAreNamedAsTyped) {
  for (const std::string option : {"-v=true", "-version", "-x"}) {
    const fs::path err = root / "stderr";
    const std::string command =
        std::string(SUNDRELIN_BINARY) + " " + option + " 2>" + err.string() + " >/dev/null";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status)) << option;
    EXPECT_EQ(WEXITSTATUS(status), 2) << option;
    const std::string text = readFile(err);
    EXPECT_TRUE(text.starts_with("flag provided but not defined: " + option + "\nUsage of "))
        << text;
    EXPECT_EQ(text.find("flag provided", 1), std::string::npos) << text;
  }
}

TEST_F(GameFilesE2ETest, KeysAreNamedAsTyped) {
  TmuxSession s(game());
  ASSERT_TRUE(LeaveWelcome(s));
  s.SendText("@");
  EXPECT_TRUE(WaitForMessage(s, "Key '@' does nothing. Type ? for help.")) << s.Capture();
  s.SendKeys({"S-Home"});
  EXPECT_TRUE(WaitForMessage(s, "Key 'Shift+Home' does nothing. Type ? for help.")) << s.Capture();
}

TEST_F(GameFilesE2ETest, AClickOnThePlayerWaitsATurn) {
  SessionOptions o = game();
  const fs::path log = root / "game.log";
  o.Command.insert(o.Command.end(), {"-o", log.string()});
  TmuxSession s(o);
  ASSERT_TRUE(LeaveWelcome(s));
  const std::string screen = s.Capture();
  const std::optional<tessera::Point> at = PlayerAt(screen);
  ASSERT_TRUE(at) << screen;
  s.SendMouse(MousePrimary, at->X, at->Y);
  s.SendMouse(MousePrimary, at->X, at->Y, true);
  s.SendKeys({"Z"});
  ASSERT_TRUE(WaitForMessage(s, "• Key 'Z' does nothing.")) << s.Capture();
  s.SendKeys({"S"});
  ASSERT_EQ(s.WaitExit(), 0);
  EXPECT_NE(readFile(log).find("Depth 1:Turn 1:• Key 'Z' does nothing."), std::string::npos)
      << readFile(log);
}

TEST_F(GameFilesE2ETest, ASaveThatCannotBeLoadedIsKeptAsSaveBad) {
  fs::create_directories(dataDir());
  const std::string damaged = "\x78\x9c damaged";
  std::ofstream(dataDir() / "save") << damaged;
  TmuxSession s(game());
  ASSERT_TRUE(LeaveWelcome(s));
  // Told in a box to acknowledge, then kept in the history, wrapped.
  const std::string warning = "Warning: could not load old saved game… starting new game.";
  EXPECT_TRUE(waitForLine(s, warning)) << s.Capture();
  s.SendKeys({"x"});
  s.SendKeys({"m"});
  EXPECT_TRUE(s.WaitUntil([&](const std::string& screen) {
    return screen.find(warning + " The old one is kept") != std::string::npos &&
           screen.find((dataDir() / "save.bad").string() + ".") != std::string::npos;
  })) << s.Capture();
  s.SendKeys({"Space"});
  s.SendKeys({"S"});
  ASSERT_EQ(s.WaitExit(), 0);
  EXPECT_EQ(readFile(dataDir() / "save.bad"), damaged);
  EXPECT_GT(fs::file_size(dataDir() / "save"), 100u);
}

// An unusable data directory is said once, in the error style; there was no save to warn about.
TEST_F(GameFilesE2ETest, AnUnusableDataDirectoryIsSaidOnce) {
  std::ofstream(root / "file") << "not a directory";
  struct homeCase {
    std::string home;
    std::string says;
  };
  const homeCase cases[] = {
      {"", "Error: building data directory: HOME is not set"},
      {"relative", "Error: building data directory: HOME is not an absolute path: relative"},
      {(root / "file").string(),
       "Error: building data directory: mkdir " + (root / "file").string() + ": Not a directory"},
  };
  for (const homeCase& c : cases) {
    SCOPED_TRACE(c.home);
    TmuxSession s(game({"HOME=" + c.home}));
    ASSERT_TRUE(LeaveWelcome(s));
    ASSERT_TRUE(WaitForMessage(s, c.says)) << s.Capture();
    const std::string before = LogText(s.Capture());
    EXPECT_EQ(before.find("Warning"), std::string::npos) << before;
    const std::string cause = c.says.substr(std::string("Error: ").size());
    EXPECT_EQ(count(before, cause), 1) << before;
    s.SendKeys({"S"});
    ASSERT_TRUE(WaitForMessage(s, "Could not save state.")) << s.Capture();
    const std::string after = LogText(s.Capture());
    // The failure is an error, told once more (joined with the start's report in the same turn).
    EXPECT_EQ(count(after, "Error: " + cause + " Could not save state.") +
                  count(after, "Error: " + cause + " (2\u00d7) Could not save state."),
              1)
        << after;
    EXPECT_EQ(count(after, cause + " Error: " + cause), 0) << "the save's failure once: " << after;
    EXPECT_NE(after[0], ' ') << after;
    EXPECT_EQ(after.find("  "), std::string::npos) << "no stray space: " << after;
    s.SendKeys({"Q", "y"});
    EXPECT_EQ(s.WaitExit(), 0);
    EXPECT_FALSE(fs::exists("relative"));
  }
}

// A save that fails when the player leaves (a full disk, say) is told on the terminal the
// player gets back, naming the file, and the exit status says it.
TEST_F(GameFilesE2ETest, AFailedSaveOnQuitIsReportedAfterTheTerminalIsBack) {
  TmuxSession s(game());
  ASSERT_TRUE(LeaveWelcome(s));
  fs::create_directories(dataDir() / "save" / "x");  // the save cannot replace it
  s.Signal(SIGTERM);
  EXPECT_EQ(s.WaitExit(), 1);
  EXPECT_EQ(s.WaitForFormat("#{alternate_on}", "0"), "0");
  EXPECT_TRUE(waitForLine(
      s, "Error: the game could not be saved: rename " + (dataDir() / "temp-save.").string()))
      << s.Capture();
  EXPECT_TRUE(waitForLine(s, (dataDir() / "save").string() + ": Is a directory")) << s.Capture();
  EXPECT_TRUE(fs::is_directory(dataDir() / "save" / "x"));
  for (const auto& e : fs::directory_iterator(dataDir())) {
    EXPECT_FALSE(e.path().filename().string().starts_with("temp-")) << e.path();
  }
}

// No file may grow (a file size limit of 0, with its signal ignored, stands for a full disk; a
// device in place of replay.part is refused as any file that is not a regular one).
TEST_F(GameFilesE2ETest, AFullDiskUnderTheRecordingIsReportedNamingTheFile) {
  SessionOptions o = game();
  o.Command.insert(o.Command.begin(),
                   {"/bin/sh", "-c", "trap '' XFSZ; ulimit -f 0; exec \"$@\"", "sh"});
  TmuxSession s(o);
  ASSERT_TRUE(LeaveWelcome(s));
  s.Signal(SIGTERM);
  EXPECT_EQ(s.WaitExit(), 1);
  const std::string report =
      "writing to replay file: write " + (dataDir() / "replay.part").string() + ": File too large";
  EXPECT_TRUE(waitForLine(s, report)) << s.Capture();
}

TEST_F(GameFilesE2ETest, ReplayHelpNamesTheSpaceKey) {
  {
    TmuxSession s(game());
    ASSERT_TRUE(LeaveWelcome(s));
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
