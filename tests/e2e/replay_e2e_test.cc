// Replaying a recorded run in a real terminal: the frames at their pace, the viewer's keys and
// help page, the default location, and the files that cannot be replayed.

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "sundrelin/testing/testhome.h"
#include "tessera/recording.h"
#include "tessera/stream.h"
#include "tests/e2e/tmux.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A frame that writes text at the start of a row.
tessera::Frame textFrame(tessera::Time t, int row, const std::string& text) {
  // The frame carries only the cells of its text, on an 80 by 24 screen.
  tessera::Frame f{t, {}, 80, 24};
  for (size_t i = 0; i < text.size(); ++i) {
    // Each byte becomes one cell at the column of its index, so text has to be ASCII and fit in 80
    // columns.
    f.Cells.push_back({{text[i], {}}, {static_cast<int32_t>(i), row}});
  }
  return f;
}

// A failed ASSERT here leaves only this helper; the calling test goes on and fails later, when the
// viewer does not show the frames.
void writeRecording(const fs::path& path, const std::vector<tessera::Frame>& frames) {
  tessera::BytesWriter out;
  auto enc = tessera::newFrameEncoder(out);
  for (const tessera::Frame& f : frames) ASSERT_FALSE(enc->Encode(f));
  // Closed before out.Bytes is read, so that whatever the encoder writes on closing is in the file
  // too.
  ASSERT_FALSE(enc->Close());
  // The temporary stream is closed at the end of this statement, so the file is complete before a
  // viewer is started on it.
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(out.Bytes.data()),
             static_cast<std::streamsize>(out.Bytes.size()));
}

// Three frames: two a tenth of a second apart, the last one a long pause later (shown after the
// 2 s cap).
std::vector<tessera::Frame> run() {
  // One t0 for all three frames keeps the gaps exact: 100 ms, then 599.9 s.
  const tessera::Time t0 = std::chrono::system_clock::now();
  return {textFrame(t0, 0, "REPLAY ONE"), textFrame(t0 + 100ms, 1, "REPLAY TWO"),
          textFrame(t0 + 10min, 2, "REPLAY END")};
}

class ReplayE2ETest : public testing::Test {
 protected:
  SessionOptions options(const std::string& file) const {
    SessionOptions o;
    o.Command = {SUNDRELIN_BINARY, "-r", file};
    o.Env.push_back("LOCALAPPDATA=" + root.string());
    return o;
  }

  sundrelin::testHome home;  // also the home of the programs the test starts
  // Declared after home because it is initialised from it.
  const fs::path root = home.Root();
};

TEST_F(ReplayE2ETest, PlaysPausesStepsAndQuits) {
  writeRecording(root / "rec", run());
  TmuxSession s(options((root / "rec").string()));
  ASSERT_EQ(s.Error(), "");
  ASSERT_TRUE(s.WaitForText("REPLAY TWO")) << s.Capture();
  // The 5 s leave room for the capped pause of 2 s before the last frame.
  ASSERT_TRUE(s.WaitForText("REPLAY END", TmuxSession::Visible, 5s)) << s.Capture();

  s.SendKeys({"Left"});  // back to the second frame, paused
  ASSERT_TRUE(s.WaitUntil([](const std::string& screen) {
    return screen.find("REPLAY END") == std::string::npos;
  })) << s.Capture();
  // The second text tells a single step back from a jump to the first frame, which has only REPLAY
  // ONE.
  EXPECT_NE(s.Capture().find("REPLAY TWO"), std::string::npos);

  s.SendKeys({"?"});
  ASSERT_TRUE(s.WaitForText("Go 1 minute backward")) << s.Capture();
  EXPECT_NE(s.Capture().find("Help"), std::string::npos);
  s.SendKeys({"x"});
  ASSERT_TRUE(s.WaitUntil([](const std::string& screen) {
    return screen.find("Help") == std::string::npos;
  })) << s.Capture();
  EXPECT_NE(s.Capture().find("REPLAY TWO"), std::string::npos);

  s.SendKeys({"Right"});
  ASSERT_TRUE(s.WaitForText("REPLAY END")) << s.Capture();
  s.SendKeys({"q"});
  EXPECT_EQ(s.WaitExit(), 0);
}

// With "_" as the file, the viewer has to find sundrelin/replay below LOCALAPPDATA, which
// options() sets to root.
TEST_F(ReplayE2ETest, DefaultLocation) {
  fs::create_directories(root / "sundrelin");
  writeRecording(root / "sundrelin/replay", run());
  TmuxSession s(options("_"));
  ASSERT_EQ(s.Error(), "");
  ASSERT_TRUE(s.WaitForText("REPLAY TWO")) << s.Capture();
  s.SendKeys({"Escape"});
  EXPECT_EQ(s.WaitExit(), 0);
}

TEST_F(ReplayE2ETest, TheFirstQuitSignalEndsTheViewerAndGivesTheTerminalBack) {
  writeRecording(root / "rec", run());
  for (const int sig : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(sig);
    TmuxSession s(options((root / "rec").string()));
    ASSERT_EQ(s.Error(), "");
    // A frame on the screen shows that the viewer is running and has drawn before the signal is
    // sent.
    ASSERT_TRUE(s.WaitForText("REPLAY ONE")) << s.Capture();
    s.Signal(sig);
    EXPECT_EQ(s.WaitExit(), 0);
    // tmux reports 0 for the alternate screen once it is left and 1 for a visible cursor.
    EXPECT_EQ(s.WaitForFormat("#{alternate_on} #{cursor_flag}", "0 1"), "0 1");
    const std::string stty = s.Stty();
    // stty puts a minus before a mode that is off, so the leading space rejects "-icanon" and
    // "-echo"; the space after echo keeps "echoe" and "echok" from matching.
    EXPECT_TRUE(stty.find(" icanon") != std::string::npos &&
                stty.find(" echo ") != std::string::npos)
        << stty;
  }
}

TEST_F(ReplayE2ETest, FilesThatCannotBeReplayed) {
  std::ofstream(root / "text") << "not a recording";
  struct badFile {
    std::string Path;
    std::string Logged;
  };
  // Logged is searched for as a part of the screen and stops before the detailed reason.
  const std::vector<badFile> cases = {
      {(root / "missing").string(), "loading replay file: open " + (root / "missing").string()},
      {(root / "text").string(), "frame decoder: frame decoding: gzip: "},
  };
  for (const badFile& c : cases) {
    TmuxSession s(options(c.Path));
    ASSERT_EQ(s.Error(), "");
    EXPECT_EQ(s.WaitExit(), 1) << c.Path;
    EXPECT_NE(s.Capture().find(c.Logged), std::string::npos) << s.Capture();
  }
}

}  // namespace
}  // namespace e2e
