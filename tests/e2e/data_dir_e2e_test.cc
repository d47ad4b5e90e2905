// The data directory against two games, files that are not files, a killed game and a burst of
// signals, in a real terminal: one game at a time, nothing that hangs, nothing lost.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "gtest/gtest.h"
#include "sundrelin/testing/testhome.h"
#include "tests/e2e/game_start.h"
#include "tests/e2e/tmux.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

class DataDirE2ETest : public testing::Test {
 protected:
  fs::path dataDir() const { return home.DataDir(); }
  SessionOptions game(std::vector<std::string> args = {}) const {
    return GameOptions(home.Root().string(), std::move(args));
  }
  // Waits for a text that may wrap at the terminal's edge.
  static bool waitForLine(const TmuxSession& s, const std::string& text) {
    return s.WaitUntil([&](std::string screen) {
      std::erase(screen, '\n');
      return screen.find(text) != std::string::npos;
    });
  }
  // Plays a game that saves at once and copies its recording to path.
  testing::AssertionResult recordingAs(const fs::path& path) const {
    TmuxSession s(game());
    if (testing::AssertionResult left = LeaveWelcome(s); !left) return left;
    s.SendKeys({"S"});
    if (s.WaitExit() != 0) return testing::AssertionFailure() << "no save:\n" << s.Capture();
    fs::copy_file(dataDir() / "replay.part", path);
    return testing::AssertionSuccess();
  }
  std::vector<std::string> temporaryFiles() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dataDir())) {
      const std::string name = e.path().filename().string();
      if (name.starts_with("temp-")) names.push_back(name);
    }
    return names;
  }

  sundrelin::testHome home;
};

TEST_F(DataDirE2ETest, OneGameAtATimeAndNoStaleLockAfterAKill) {
  TmuxSession first(game());
  ASSERT_TRUE(first.WaitForText("SUNDRELIN")) << first.Capture();
  // Another game's file: the second game must not clear it.
  std::ofstream(dataDir() / "temp-save.1-0") << "another game's save in progress";

  TmuxSession second(game());
  EXPECT_EQ(second.WaitExit(), 1);
  const std::string said =
      "another Sundrelin game is running with the data directory " + dataDir().string();
  EXPECT_TRUE(waitForLine(second, said)) << second.Capture();
  // Said before the terminal was touched: nothing else is on the screen.
  std::string screen = second.Capture();
  std::erase(screen, '\n');
  EXPECT_EQ(screen.find("SUNDRELIN"), std::string::npos) << screen;
  EXPECT_EQ(temporaryFiles(), std::vector<std::string>{"temp-save.1-0"});

  // The first game plays on and saves as it would alone.
  ASSERT_TRUE(LeaveWelcome(first));
  first.SendKeys({"S"});
  ASSERT_EQ(first.WaitExit(), 0);
  ASSERT_GT(fs::file_size(dataDir() / "save"), 100u);

  // Now free; the next holder clears what a killed game left. Killed, it holds nothing more.
  TmuxSession third(game());
  ASSERT_TRUE(third.WaitForText("SUNDRELIN")) << third.Capture();
  EXPECT_TRUE(temporaryFiles().empty());
  third.Signal(SIGKILL);
  EXPECT_EQ(third.WaitExit(), 128 + SIGKILL);
  TmuxSession fourth(game());
  ASSERT_TRUE(LeaveWelcome(fourth)) << fourth.Capture();
  fourth.SendKeys({"S"});
  EXPECT_EQ(fourth.WaitExit(), 0);
}

// A replay needs no lock: it reads while a game plays.
TEST_F(DataDirE2ETest, AReplayRunsBesideAGame) {
  ASSERT_TRUE(recordingAs(home.Root() / "earlier"));
  TmuxSession playing(game());
  ASSERT_TRUE(playing.WaitForText("SUNDRELIN")) << playing.Capture();
  TmuxSession replay(game({"-r", (home.Root() / "earlier").string()}));
  // The recorded frames, whichever one is on the screen.
  EXPECT_TRUE(replay.WaitUntil([](const std::string& screen) {
    return screen.find("SUNDRELIN") != std::string::npos ||
           screen.find("Press ? for help") != std::string::npos;
  })) << replay.Capture();
  EXPECT_FALSE(replay.ExitStatus().has_value());
  replay.SendKeys({"q"});
  EXPECT_EQ(replay.WaitExit(), 0);
}

// A FIFO where the save should be neither hangs the start nor is lost: it is kept aside as a
// damaged save, and the player reads so before playing.
TEST_F(DataDirE2ETest, AFifoAsTheSaveIsADamagedSave) {
  fs::create_directories(dataDir());
  ASSERT_EQ(::mkfifo((dataDir() / "save").c_str(), 0644), 0);
  TmuxSession s(game());
  ASSERT_TRUE(s.WaitForText("SUNDRELIN")) << s.Capture();
  s.SendKeys({"Space"});
  ASSERT_TRUE(waitForLine(s, "Warning: could not load old saved game… starting new game."))
      << s.Capture();
  EXPECT_TRUE(waitForLine(s, "[(x) to continue]")) << s.Capture();
  // Only a "more" key leads on.
  s.SendKeys({"h", "S"});
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_FALSE(s.ExitStatus().has_value());
  EXPECT_TRUE(waitForLine(s, "[(x) to continue]")) << s.Capture();
  s.SendKeys({"x"});
  EXPECT_TRUE(s.WaitUntil([](const std::string& screen) {
    return screen.find("[(x) to continue]") == std::string::npos;
  })) << s.Capture();
  s.SendKeys({"S"});
  ASSERT_EQ(s.WaitExit(), 0);
  EXPECT_EQ(fs::status(dataDir() / "save.bad").type(), fs::file_type::fifo);
  EXPECT_TRUE(fs::is_regular_file(dataDir() / "save"));
}

// The configuration, the recording, a replay file and a log file: a FIFO in their place is
// refused at once, with the message of an unreadable file.
TEST_F(DataDirE2ETest, FifosElsewhereAreRefusedWithoutWaiting) {
  fs::create_directories(dataDir());
  ASSERT_EQ(::mkfifo((dataDir() / "config.cbor").c_str(), 0644), 0);
  ASSERT_EQ(::mkfifo((dataDir() / "replay.part").c_str(), 0644), 0);
  const fs::path fifo = home.Root() / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  {
    TmuxSession s(game({"-o", fifo.string()}));
    ASSERT_TRUE(LeaveWelcome(s));
    s.SendKeys({"S"});
    ASSERT_EQ(s.WaitExit(), 0);
    EXPECT_TRUE(waitForLine(s, "Error loading config: open " +
                                   (dataDir() / "config.cbor").string() + ": not a regular file"))
        << s.Capture();
    EXPECT_TRUE(waitForLine(s, "opening log file: open " + fifo.string() + ": ")) << s.Capture();
    EXPECT_TRUE(waitForLine(s, "writing to replay file: open " +
                                   (dataDir() / "replay.part").string() + ": not a regular file"))
        << s.Capture();
    EXPECT_TRUE(fs::is_regular_file(dataDir() / "config.cbor"));
  }
  TmuxSession replay(game({"-r", fifo.string()}));
  EXPECT_EQ(replay.WaitExit(), 1);
  EXPECT_TRUE(
      waitForLine(replay, "loading replay file: open " + fifo.string() + ": not a regular file"))
      << replay.Capture();
}

// Termination requests a millisecond apart: the first saves the game, the others wait for the
// save.
TEST_F(DataDirE2ETest, ABurstOfTerminationRequestsEndsWithTheSave) {
  TmuxSession s(game());
  ASSERT_TRUE(LeaveWelcome(s));
  const int pid = s.ProgramPid();
  ASSERT_GT(pid, 0);
  for (int i = 0; i < 3; ++i) {
    ::kill(pid, SIGTERM);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_EQ(s.WaitExit(), 0);
  EXPECT_GT(fs::file_size(dataDir() / "save"), 100u);
}

// "_" names the replay of the data directory; without one there is nothing to replay, whatever
// a file "_" of the working directory holds.
TEST_F(DataDirE2ETest, TheDefaultReplayWithoutADataDirectory) {
  ASSERT_TRUE(recordingAs(home.Root() / "_"));
  SessionOptions o = game();
  o.Command = {"sh", "-c", "cd \"$0\" && exec \"$1\" -r _", home.Root().string(), SUNDRELIN_BINARY};
  o.Env.push_back("HOME=relative");
  TmuxSession s(o);
  EXPECT_EQ(s.WaitExit(), 1);
  EXPECT_TRUE(waitForLine(s, "building data directory: HOME is not an absolute path: relative"))
      << s.Capture();
}

}  // namespace
}  // namespace e2e
