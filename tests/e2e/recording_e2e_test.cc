// The recording of a run in a real terminal: a game killed with SIGKILL leaves the frames it had
// shown up to about a second before, which the viewer and the cast export read; and a run played
// over several sessions, one of them killed, keeps every session's frames when it ends.
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "nlohmann/json.hpp"
#include "sundrelin/rules/game.h"
#include "sundrelin/rules/utils.h"
#include "sundrelin/testing/testhome.h"
#include "tessera/log.h"
#include "tessera/recording.h"
#include "tessera/stream.h"
#include "tests/e2e/gamesession.h"
#include "tests/e2e/guardbeside.h"
#include "tests/e2e/tmux.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;

struct decoded {
  std::vector<tessera::Frame> Frames;
  tessera::Error End;  // what ended the decoding
};

decoded decodeFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
  tessera::BytesReader rd(bytes);
  tessera::FrameDecoderResult dec = tessera::NewFrameDecoder(rd);
  decoded out;
  out.End = dec.Err;
  for (tessera::Frame f; !out.End && !(out.End = dec.Decoder.Decode(&f));) out.Frames.push_back(f);
  return out;
}

class RecordingE2ETest : public testing::Test {
 protected:
  fs::path dataDir() const { return home.DataDir(); }
  fs::path part() const { return dataDir() / "replay.part"; }

  // Moves about with a pause after each key, so that each key is a frame of its own.
  static void play(TmuxSession& s, const std::vector<std::string>& keys) {
    for (const std::string& key : keys) {
      s.SendKeys({key});
      ::usleep(300000);
    }
  }

  static void kill(TmuxSession& s) {
    s.Signal(SIGKILL);
    ASSERT_EQ(s.WaitExit(), 128 + SIGKILL);
  }

  // The cast of the recording at path, exported in a terminal; its event lines.
  std::vector<nlohmann::json> castOf(const fs::path& path) {
    const fs::path cast = root / "run.cast";
    TmuxSession s(GameOptions(root.string(), {"-r", path.string(), "-c", cast.string()}));
    EXPECT_EQ(s.Error(), "");
    EXPECT_EQ(s.WaitExit(), 0) << s.Capture();
    std::ifstream in(cast);
    std::vector<nlohmann::json> events;
    std::string line;
    std::getline(in, line);  // the header
    while (std::getline(in, line)) events.push_back(nlohmann::json::parse(line));
    return events;
  }

  sundrelin::testHome home;  // also the home of the programs the test starts
  const fs::path root = home.Root();
};

TEST_F(RecordingE2ETest, AKilledGameLeavesTheFramesItShowedUpToASecondBefore) {
  std::unique_ptr<TmuxSession> session;
  ASSERT_TRUE(StartPastWelcome(session, root));
  TmuxSession& s = *session;
  ASSERT_TRUE(s.WaitForText("@")) << s.Capture();
  play(s, {"h", "l", "j", "k", "h", "l", "j", "k", "h", "l"});
  // The player stops to think: what the screen shows is flushed within a second.
  ::usleep(1500000);
  const std::string shown = s.Capture();
  ASSERT_NO_FATAL_FAILURE(kill(s));

  const decoded recorded = decodeFile(part());
  // Cut where the game was killed: the frames before the last flush, then the cut.
  ASSERT_GE(recorded.Frames.size(), 3u) << recorded.End.Text();
  EXPECT_GE(recorded.Frames.back().Time - recorded.Frames.front().Time, milliseconds(1000));

  // The viewer, jumped a minute ahead, ends on the screen the game showed when it was killed.
  TmuxSession viewer(GameOptions(root.string(), {"-r", part().string()}));
  ASSERT_EQ(viewer.Error(), "");
  EXPECT_TRUE(viewer.WaitForText("@")) << viewer.Capture();
  viewer.SendKeys({"k"});
  EXPECT_TRUE(viewer.WaitUntil([&](const std::string& screen) { return screen == shown; }))
      << "shown by the game:\n"
      << shown << "\nby the viewer:\n"
      << viewer.Capture();
  viewer.SendKeys({"q"});
  EXPECT_EQ(viewer.WaitExit(), 0);

  const std::vector<nlohmann::json> events = castOf(part());
  // Each frame, then the closing event that gives the cursor back.
  EXPECT_EQ(events.size(), recorded.Frames.size() + 1);
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.back()[2], "\033[0m\033[?25h");
}

// Saved and quit, resumed and killed, resumed and played to the end: the finished run's
// recording holds the three sessions one after another, and the cast shortens the pauses
// between them like any other.
TEST_F(RecordingE2ETest, AResumedGameKeepsTheFramesOfEverySessionToTheEnd) {
  tessera::LogDiscard();
  sundrelin::game g;
  ASSERT_TRUE(sundrelin::valid(GuardBesidePlayer(g))) << "no guard with free ground beside it";
  g.Player.HP = 2;
  ASSERT_TRUE(WriteSavedGame(g, dataDir()));
  tessera::LogToStderr();

  std::unique_ptr<TmuxSession> s;
  ASSERT_TRUE(StartPastWelcome(s, root));
  ::usleep(300000);
  s->SendKeys({"S"});
  ASSERT_EQ(s->WaitExit(), 0) << s->Capture();
  const decoded first = decodeFile(part());
  ASSERT_EQ(first.End, tessera::EndOfRecording());
  ASSERT_FALSE(first.Frames.empty());

  ASSERT_TRUE(StartPastWelcome(s, root));
  ::usleep(1500000);
  ASSERT_NO_FATAL_FAILURE(kill(*s));
  const decoded second = decodeFile(part());
  ASSERT_GT(second.Frames.size(), first.Frames.size()) << second.End.Text();

  ASSERT_TRUE(StartPastWelcome(s, root));
  s->SendKeys({"."});
  ASSERT_TRUE(s->WaitForText("*** CRITICAL HP WARNING ***")) << s->Capture();
  s->SendKeys({"x"});
  s->SendKeys({"."});
  ASSERT_TRUE(s->WaitForText("You die...")) << s->Capture();
  s->SendKeys({"Space"});
  s->SendKeys({"Escape"});
  ASSERT_EQ(s->WaitExit(), 0) << s->Capture();

  const decoded run = decodeFile(dataDir() / "replay");
  EXPECT_EQ(run.End, tessera::EndOfRecording()) << run.End.Text();
  // The first session whole, then the second as far as its flushed frames (the killed game's
  // first frame at least), then the third's.
  ASSERT_GT(run.Frames.size(), first.Frames.size() + 1);
  EXPECT_EQ(
      std::vector<tessera::Frame>(
          run.Frames.begin(), run.Frames.begin() + static_cast<ptrdiff_t>(first.Frames.size() + 1)),
      std::vector<tessera::Frame>(
          second.Frames.begin(),
          second.Frames.begin() + static_cast<ptrdiff_t>(first.Frames.size() + 1)));
  EXPECT_GT(run.Frames.back().Time, second.Frames.back().Time);

  const std::vector<nlohmann::json> events = castOf(dataDir() / "replay");
  ASSERT_EQ(events.size(), run.Frames.size() + 1);
  for (size_t i = 1; i < events.size(); ++i) {
    const double pause = events[i][0].get<double>() - events[i - 1][0].get<double>();
    EXPECT_GE(pause, 0) << i;
    EXPECT_LE(pause, 2.0 + 1e-6) << i;
  }
}

}  // namespace
}  // namespace e2e
