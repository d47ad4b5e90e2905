/*
 * Exports recordings built in memory into a temporary home and checks three things each time: the
 * exit status, the logged text and the files left in the directory. The fixture sends the
 * process-wide log to a memory stream for as long as a test runs. Broken input is made by cutting
 * a recording short or by compressing data without frames, and a failing disk by a fileSystem
 * whose writes run out.
 */
#include "sundrelin/replay_export.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "nlohmann/json.hpp"
#include "sundrelin/testing/testhome.h"
#include "tessera/encoding.h"
#include "tessera/log.h"
#include "tessera/recording.h"
#include "tessera/stream.h"

namespace sundrelin {
namespace {

namespace fs = std::filesystem;
using testing::HasSubstr;

// Frames one millisecond apart, each writing one letter in the game's colours.
std::vector<uint8_t> recording(int n) {
  tessera::BytesWriter out;
  auto enc = tessera::newFrameEncoder(out);
  const auto start = std::chrono::system_clock::now();
  for (int i = 0; i < n; ++i) {
    // Frame 3 writes 'd' with colour 3 on colour 1 and attributes 3; even frames have attributes
    // 1. Positions wrap after 80 columns, so frame 85 lands in column 5 of row 1.
    const tessera::Cell c{'a' + i % 26, {tessera::Color(i % 17), 1, i % 2 == 1 ? 3u : 1u}};
    EXPECT_FALSE(
        enc->Encode({start + std::chrono::milliseconds(i), {{c, {i % 80, i / 80}}}, 80, 24}));
  }
  EXPECT_FALSE(enc->Close());
  return out.Bytes;
}

void writeBytes(const fs::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary) << std::string(bytes.begin(), bytes.end());
}

// How many frames a decoder reads from bytes before it stops.
size_t framesIn(const std::vector<uint8_t>& bytes) {
  tessera::BytesReader rd(bytes);
  // The decoder reads from rd, which therefore has to live until the loop is over.
  tessera::FrameDecoder decoder = tessera::NewFrameDecoder(rd).Decoder;
  size_t n = 0;
  for (tessera::Frame f; !decoder.Decode(&f);) ++n;
  return n;
}

std::vector<std::string> lines(const fs::path& path) {
  std::ifstream in(path);
  std::vector<std::string> out;
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

// Fails the write of the temporary file half-way, as a full disk does.
class fullDisk : public fileSystem {
 public:
  // The first write takes at most ten bytes and the later ones fail, so the temporary file exists
  // and is partly filled when the save gives up.
  ssize_t Write(int fd, const void* data, size_t n) override {
    if (writes++ == 0) return fileSystem::Write(fd, data, std::min<size_t>(n, 10));
    errno = ENOSPC;
    return -1;
  }

 private:
  int writes = 0;
};

// What the process-wide log receives while the object lives.
class logCapture {
 public:
  logCapture() : file(::open_memstream(&text, &size)) { tessera::LogToFile(file); }
  // The log goes back to stderr before the stream closes, so no line can reach a closed stream.
  // The buffer belongs to the caller of open_memstream and is freed only after the close, which
  // still writes to it.
  ~logCapture() {
    tessera::LogToStderr();
    std::fclose(file);
    std::free(text);
  }
  // A copy would close the stream and free the buffer a second time.
  logCapture(const logCapture&) = delete;
  logCapture& operator=(const logCapture&) = delete;

  std::string Text() const {
    // open_memstream brings text and size up to date only on a flush or close.
    std::fflush(file);
    return {text, size};
  }

 private:
  // Both are declared before file, so their initial values are set before open_memstream receives
  // their addresses; the other way round they would overwrite what it stored.
  char* text = nullptr;
  size_t size = 0;
  std::FILE* file;
};

class ReplayExportTest : public testing::Test {
 protected:
  std::string logged() const { return log.Text(); }

  // Names of the top level only, which is where a leftover cast or temporary file would show.
  std::vector<std::string> dirEntries() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(home.Root())) {
      names.push_back(e.path().filename().string());
    }
    return names;
  }

  testHome home;
  // Declared after home, so the log is back on stderr before the home is torn down.
  logCapture log;
};

TEST_F(ReplayExportTest, LastFinishedGameBecomesACastInTheGamesColours) {
  fs::create_directories(home.DataDir());
  writeBytes(home.File("replay"), recording(40));
  const fs::path out = home.Root() / "run.cast";
  EXPECT_EQ(ExportReplay("_", out.string()), 0) << logged();
  const std::vector<std::string> cast = lines(out);
  ASSERT_EQ(cast.size(), 42u);  // the header, the frames and the closing event
  EXPECT_EQ(nlohmann::json::parse(cast[0])["title"], "Sundrelin v0.4.1");
  // Colour 3 on colour 1, highlighted, in the dark variant: green on black, reversed.
  EXPECT_THAT(nlohmann::json::parse(cast[4])[2].get<std::string>(), HasSubstr("\033[32;40;7md"));
  EXPECT_EQ(logged(), "");
  EXPECT_EQ(CastStyleOf({13, 0, 2}), (tessera::CastStyle{4, -1, true}));
}

TEST_F(ReplayExportTest, DamagedRecordingExportsWhatDecodesAndSaysSo) {
  std::vector<uint8_t> bytes = recording(400);
  // Dropping the last third cuts the compressed stream in the middle.
  bytes.resize(bytes.size() * 2 / 3);
  const fs::path in = home.Root() / "cut";
  writeBytes(in, bytes);
  // How many frames survive the cut depends on the compression, so the decoder itself supplies the
  // expected number.
  const size_t decodable = framesIn(bytes);
  // The test means something only if some frames survive and some are lost.
  ASSERT_GT(decodable, 0u);
  ASSERT_LT(decodable, 400u);

  const fs::path out = home.Root() / "cut.cast";
  EXPECT_EQ(ExportReplay(in.string(), out.string()), 0);
  // The two extra lines are the header and the closing event, which a damaged recording gets too.
  EXPECT_EQ(lines(out).size(), decodable + 2);
  EXPECT_THAT(logged(),
              HasSubstr("replay file " + in.string() + " is damaged: exported its first " +
                        std::to_string(decodable) + " frames (frame decoding: "));
}

// Gzip data that holds no frame: nothing, or zeros past what the decoder reads without a frame.
std::vector<uint8_t> gzipped(size_t zeros) {
  tessera::BytesWriter out;
  tessera::GzipWriter gz(out);
  const std::vector<uint8_t> chunk(1 << 20, 0);
  // Writes at most 1 MiB at a time: 2.5 MiB of zeros become chunks of 1, 1 and 0.5 MiB. With zeros
  // at 0 the loop is skipped and the stream holds nothing.
  for (size_t left = zeros; left > 0; left -= std::min(left, chunk.size())) {
    EXPECT_FALSE(gz.Write(std::span(chunk).first(std::min(left, chunk.size()))));
  }
  EXPECT_FALSE(gz.Close());
  return out.Bytes;
}

TEST_F(ReplayExportTest, RecordingsWithoutFramesAreRefused) {
  const std::string root = home.Root().string();
  writeBytes(root + "/empty", gzipped(0));
  // One MiB past the limit, so the decoder gives up with an error of its own instead of reaching
  // the end of the data.
  writeBytes(root + "/zeros", gzipped(tessera::maxSkippedBytes + (1 << 20)));
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"empty", "replay file " + root + "/empty holds no frame\n"},
      {"zeros", "replay file " + root + "/zeros holds no frame (frame decoding: no frame in "},
  };
  for (const auto& [name, says] : cases) {
    EXPECT_EQ(ExportReplay(root + "/" + name, root + "/a.cast"), 1) << name;
    // The log keeps growing over the cases, so each message is searched for within it.
    EXPECT_THAT(logged(), HasSubstr(says));
    EXPECT_THAT(dirEntries(), testing::UnorderedElementsAre("empty", "zeros")) << name;
  }
}

TEST_F(ReplayExportTest, FailuresLeaveNoFileBehind) {
  const fs::path good = home.Root() / "good";
  const std::vector<uint8_t> goodBytes = recording(3);
  writeBytes(good, goodBytes);
  std::ofstream(home.Root() / "text") << "no recording here";
  fs::create_directories(home.Root() / "dir/inside");
  // Nobody opens the other end, so an export that waited for a writer would hang the test here.
  ASSERT_EQ(::mkfifo((home.Root() / "fifo").c_str(), 0644), 0);
  struct failure {
    std::string in;
    std::string out;
    std::string says;
  };
  const std::string root = home.Root().string();
  // The cases fail at successive stages. "text" is a file, so no temporary file can be opened
  // below it; "dir" is a directory, so the rename onto it fails after the temporary file was
  // written, which tests its removal.
  const std::vector<failure> cases = {
      {root + "/missing", root + "/a.cast",
       "loading replay file: open " + root + "/missing: No such file or directory"},
      {root + "/text", root + "/a.cast", "frame decoder: frame decoding: gzip: "},
      {root + "/fifo", root + "/a.cast",
       "loading replay file: open " + root + "/fifo: not a regular file"},
      {good.string(), root + "/text/a.cast",
       "writing cast file: open " + root + "/text/temp-a.cast"},
      {good.string(), root + "/dir", "writing cast file: rename " + root + "/temp-dir"},
      {good.string(), root + "/", "writing cast file: " + root + "/: not a file name"},
      {good.string(), good.string(), "writing cast file: " + good.string() + " is the replay file"},
  };
  for (const failure& c : cases) {
    EXPECT_EQ(ExportReplay(c.in, c.out), 1) << c.out;
    EXPECT_THAT(logged(), HasSubstr(c.says));
    EXPECT_THAT(dirEntries(), testing::UnorderedElementsAre("good", "text", "dir", "fifo"))
        << c.out;
  }
  // Exporting a recording onto itself must not have shortened it.
  EXPECT_EQ(fs::file_size(good), goodBytes.size());

  fullDisk disk;
  EXPECT_EQ(ExportReplayWith(disk, good.string(), root + "/a.cast"), 1);
  EXPECT_THAT(logged(), HasSubstr("writing cast file: write " + root + "/temp-a.cast."));
  EXPECT_THAT(logged(), HasSubstr(": No space left on device"));
  EXPECT_THAT(dirEntries(), testing::UnorderedElementsAre("good", "text", "dir", "fifo"));

  // "_" without a data directory names nothing, whatever "./_" holds.
  const fs::path cwd = fs::current_path();
  // The working directory belongs to the whole process, so it is put back right after the export
  // and before the checks.
  fs::current_path(home.Root());
  // A valid recording, so that opening "./_" by mistake would succeed and leave an a.cast.
  fs::copy_file(good, home.Root() / "_");
  ::setenv("LOCALAPPDATA", good.c_str(), 1);  // the data directory cannot be made
  EXPECT_EQ(ExportReplay("_", root + "/a.cast"), 1);
  fs::current_path(cwd);
  EXPECT_THAT(logged(), HasSubstr("building data directory: "));
  EXPECT_FALSE(fs::exists(home.Root() / "a.cast"));
}

}  // namespace
}  // namespace sundrelin
