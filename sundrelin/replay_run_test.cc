/*
 * Runs the replay viewer on a test driver and compares the frames it flushed with those recorded.
 * The fixture points LOCALAPPDATA at a fresh directory and the log at a temporary file, and puts
 * both back afterwards. Successful replays run in a thread of their own, since RunReplay returns
 * only when the viewer quits; refused files are tried directly, as they must return by themselves.
 */
#include "sundrelin/replay_run.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "tessera/encoding.h"
#include "tessera/log.h"
#include "tessera/recording.h"
#include "tessera/stream.h"
#include "tessera/testdriver.h"

namespace sundrelin {
namespace {

namespace fs = std::filesystem;
using testing::HasSubstr;
using testing::Not;
using testing::StartsWith;

std::vector<tessera::Frame> frames(int n) {
  std::vector<tessera::Frame> out;
  const auto start = std::chrono::system_clock::now();
  for (int i = 0; i < n; ++i) {
    // Each frame changes a single cell at a place of its own, so a missing or swapped frame shows
    // up when the cells are compared.
    const tessera::Cell c{'a' + i % 26, {tessera::Color(i % 16), 0, 0}};
    out.push_back({start + std::chrono::milliseconds(i), {{c, {i % 80, i / 80}}}, 80, 24});
  }
  return out;
}

std::vector<uint8_t> recording(const std::vector<tessera::Frame>& list) {
  tessera::BytesWriter out;
  auto enc = tessera::newFrameEncoder(out);
  for (const tessera::Frame& f : list) EXPECT_FALSE(enc->Encode(f));
  EXPECT_FALSE(enc->Close());
  return out.Bytes;
}

void writeFile(const fs::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

class ReplayRunTest : public testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/replayrun-XXXXXX";
    ASSERT_TRUE(::mkdtemp(tmpl));
    root = tmpl;
    // Copied into a string at once, because the setenv that follows may invalidate the pointer
    // getenv returned.
    if (const char* old = std::getenv("LOCALAPPDATA")) oldLocal = old;
    ::setenv("LOCALAPPDATA", root.c_str(), 1);
    log = std::tmpfile();
    tessera::LogToFile(log);
  }
  void TearDown() override {
    // The log must leave the file before it is closed.
    tessera::LogToStderr();
    std::fclose(log);
    ::setenv("LOCALAPPDATA", oldLocal.c_str(), 1);
    fs::remove_all(root);
  }

  std::string logged() const {
    // Reads everything logged so far from the start. Reading up to the end leaves the position
    // there, so later log lines are appended.
    std::rewind(log);
    std::string text;
    for (int c; (c = std::fgetc(log)) != EOF;) text += static_cast<char>(c);
    return text;
  }

  // Runs the replay until `shown` frames were flushed, then quits it; returns the status.
  int play(const std::string& path, size_t shown) {
    // Neither of the statuses RunReplay returns, so a value that was not set stands out. It is
    // read only after the join, which keeps the two threads from racing on it.
    int status = -1;
    std::thread run([&] { status = RunReplay(path, driver); });
    EXPECT_TRUE(driver.WaitFrames(shown));
    // Sent only after the wait, because a key posted at once could end the viewer before the
    // expected frames were shown.
    driver.Post(tessera::MsgKeyDown{"q", tessera::ModNone, {}});
    run.join();
    return status;
  }

  fs::path root;
  std::string oldLocal;
  std::FILE* log = nullptr;
  tessera::TestDriver driver;
};

TEST_F(ReplayRunTest, DefaultLocationPlaysEveryFrame) {
  const std::vector<tessera::Frame> recorded = frames(5);
  fs::create_directories(root / "sundrelin");
  // With LOCALAPPDATA set to root, this is the file "_" stands for.
  writeFile(root / "sundrelin/replay", recording(recorded));
  EXPECT_EQ(play("_", recorded.size()), 0);
  const std::vector<tessera::Frame> shown = driver.Frames();
  ASSERT_EQ(shown.size(), recorded.size());
  // Only the cells are compared; the viewer's frames need not carry the recorded times.
  for (size_t i = 0; i < shown.size(); ++i) EXPECT_EQ(shown[i].Cells, recorded[i].Cells);
  // The driver has to be closed exactly once after a normal quit.
  EXPECT_EQ(driver.Closes, 1);
}

TEST_F(ReplayRunTest, DamagedRecordingPlaysWhatCanBeDecoded) {
  const std::vector<tessera::Frame> recorded = frames(120);
  std::vector<uint8_t> bytes = recording(recorded);
  bytes.resize(bytes.size() * 2 / 3);
  // Counts the frames that survive the cut with a decoder of its own, as the number depends on the
  // compression.
  tessera::BytesReader rd(bytes);
  tessera::FrameDecoderResult dec = tessera::NewFrameDecoder(rd);
  ASSERT_FALSE(dec.Err);
  size_t decodable = 0;
  for (tessera::Frame f; !dec.Decoder.Decode(&f);) ++decodable;
  // At least one frame must survive, or the replay would be refused, and at least one must be
  // lost, or nothing was damaged.
  ASSERT_GT(decodable, 0u);
  ASSERT_LT(decodable, recorded.size());

  writeFile(root / "cut", bytes);
  EXPECT_EQ(play((root / "cut").string(), decodable), 0);
  const std::vector<tessera::Frame> shown = driver.Frames();
  ASSERT_EQ(shown.size(), decodable);
  // The last frame shown is the last one that could be decoded, so nothing was skipped on the way
  // there.
  EXPECT_EQ(shown.back().Cells, recorded[decodable - 1].Cells);
}

TEST_F(ReplayRunTest, FilesThatCannotBeReplayed) {
  std::ofstream(root / "text") << "no recording here";
  writeFile(root / "empty", recording({}));
  // A complete gzip stream with no data: the decoder can be built, but its first Decode finds the
  // end.
  writeFile(root / "none", [] {
    tessera::BytesWriter out;
    tessera::GzipWriter gz(out);
    EXPECT_FALSE(gz.Close());
    return out.Bytes;
  }());
  EXPECT_EQ(RunReplay((root / "missing").string(), driver), 1);
  EXPECT_THAT(logged(), HasSubstr("loading replay file: open " + (root / "missing").string() +
                                  ": No such file or directory\n"));
  EXPECT_EQ(RunReplay((root / "text").string(), driver), 1);
  EXPECT_THAT(logged(), HasSubstr("frame decoder: frame decoding: gzip: "));
  // Neither waits for a writer nor reads a device.
  ASSERT_EQ(::mkfifo((root / "fifo").c_str(), 0644), 0);
  for (const std::string& path : {(root / "fifo").string(), std::string("/dev/zero")}) {
    EXPECT_EQ(RunReplay(path, driver), 1);
    EXPECT_THAT(logged(),
                HasSubstr("loading replay file: open " + path + ": not a regular file\n"));
  }
  // A recording without a frame is no file at all, or a gzip stream of nothing.
  EXPECT_EQ(RunReplay((root / "empty").string(), driver), 1);
  EXPECT_EQ(RunReplay((root / "none").string(), driver), 1);
  EXPECT_THAT(logged(), HasSubstr("replay file " + (root / "none").string() + " holds no frame\n"));
  // Every file above must be refused before the driver is initialised, so the terminal is not
  // touched for a replay that cannot start.
  EXPECT_EQ(driver.Inits, 0);
}

// "_" names the data directory's replay: without a data directory there is none, whatever
// "./_" holds.
TEST_F(ReplayRunTest, TheDefaultReplayNeedsTheDataDirectory) {
  writeFile(root / "rec", recording(frames(2)));
  const fs::path cwd = fs::current_path();
  fs::current_path(root);
  fs::copy_file(root / "rec", root / "_");
  ::setenv("LOCALAPPDATA", (root / "rec").c_str(), 1);  // the data directory cannot be made
  // Queued in advance so that a replay started by mistake would quit and fail the checks instead
  // of hanging.
  driver.Post(tessera::MsgKeyDown{.Key = "q"});
  EXPECT_EQ(RunReplay("_", driver), 1);
  fs::current_path(cwd);
  EXPECT_THAT(logged(), HasSubstr("building data directory: mkdir "));
  // The run must stop at the missing directory and not go on to open some file.
  EXPECT_THAT(logged(), Not(HasSubstr("loading replay file")));
  EXPECT_EQ(driver.Inits, 0);
}

TEST_F(ReplayRunTest, AppFailureEndsWithStatusOne) {
  writeFile(root / "rec", recording(frames(2)));
  // The recording itself is playable, so the failure can only come from starting the application.
  driver.InitErr = tessera::Error("terminal not available");
  EXPECT_EQ(RunReplay((root / "rec").string(), driver), 1);
  EXPECT_THAT(logged(), HasSubstr("terminal not available\n"));
}

}  // namespace
}  // namespace sundrelin
