#include "tessera/recording_append.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "tessera/recording.h"
#include "tessera/stream.h"

namespace tessera {
namespace {

// A file of the test's own, removed when done.
class tempFile {
 public:
  tempFile() {
    std::string pattern = testing::TempDir() + "recording_append_XXXXXX";
    fd = ::mkstemp(pattern.data());
    path = pattern;
  }
  ~tempFile() {
    if (fd >= 0) ::close(fd);
    ::unlink(path.c_str());
  }
  tempFile(const tempFile&) = delete;
  tempFile& operator=(const tempFile&) = delete;

  void Fill(const std::vector<uint8_t>& bytes) const {
    ASSERT_EQ(::ftruncate(fd, 0), 0);
    ASSERT_EQ(::pwrite(fd, bytes.data(), bytes.size(), 0), static_cast<ssize_t>(bytes.size()));
  }
  std::vector<uint8_t> Bytes() const {
    std::vector<uint8_t> out(static_cast<size_t>(::lseek(fd, 0, SEEK_END)));
    EXPECT_EQ(::pread(fd, out.data(), out.size(), 0), static_cast<ssize_t>(out.size()));
    return out;
  }

  int fd = -1;
  std::string path;
};

// A screenful of changing text: enough that the compressor writes blocks between flushes.
Frame busyFrame(int i) {
  Frame f{Time(std::chrono::seconds(1700000000) + std::chrono::milliseconds(i * 10)), {}, 80, 24};
  for (int32_t c = 0; c < 120; ++c) {
    const int32_t k = (i * 7919 + c * 104729) % 9973;
    f.Cells.push_back({{'!' + k % 90, {Color(k % 16), Color(k % 7), 0}}, {c % 80, c / 80}});
  }
  return f;
}

std::vector<Frame> decodeAll(const std::vector<uint8_t>& bytes, Error& last) {
  BytesReader rd(bytes);
  FrameDecoderResult dec = NewFrameDecoder(rd);
  std::vector<Frame> frames;
  last = dec.Err;
  for (Frame f; !last && !(last = dec.Decoder.Decode(&f));) frames.push_back(f);
  return frames;
}

// A killed session: frames recorded (flushed at its first one and at a second), then more that
// were never flushed, and no end. Returns the bytes and how long they were at the last flush.
struct killedSession {
  std::vector<uint8_t> Bytes;
  size_t Flushed = 0;
  std::vector<Frame> Frames;
};

killedSession killedAfter(int frames) {
  class noting : public BytesWriter {
   public:
    Error Sync() override {
      Flushed = Bytes.size();
      return {};
    }
    size_t Flushed = 0;
  } out;
  killedSession s;
  auto enc = newFrameEncoder(out);
  for (int i = 0; i < frames; ++i) {
    s.Frames.push_back(busyFrame(i));
    EXPECT_FALSE(enc->Encode(s.Frames.back()));
  }
  s.Bytes = out.Bytes;
  s.Flushed = out.Flushed;
  return s;
}

// Appends a session of two frames to the file as the game does.
std::vector<Frame> appendSession(const tempFile& file) {
  std::vector<Frame> frames = {busyFrame(1000), busyFrame(1001)};
  FileWriter w(file.fd);
  auto enc = newFrameEncoder(w);
  for (const Frame& f : frames) EXPECT_FALSE(enc->Encode(f));
  EXPECT_FALSE(enc->Close());
  return frames;
}

// Wherever a kill cut the earlier session after its last flush (half a block, half a record),
// the frames that were flushed stay, whole frames after them may stay, and the new session
// follows: the recording decodes to its end without damage.
TEST(RecordingAppendTest, AKilledSessionKeepsItsFlushedFramesAndTheNextFollows) {
  const killedSession killed = killedAfter(200);
  ASSERT_GT(killed.Flushed, 0u);
  ASSERT_GT(killed.Bytes.size(), killed.Flushed + 100) << "no block written after the flush";
  // The last flush came with the frame after 1 s of play: the first 101 (0 ms ... 1000 ms).
  constexpr size_t flushedFrames = 101;
  std::vector<size_t> cuts = {killed.Flushed, killed.Flushed + 1, killed.Flushed + 2};
  const size_t step = (killed.Bytes.size() - killed.Flushed) / 40 + 1;
  for (size_t cut = killed.Flushed + 3; cut < killed.Bytes.size(); cut += step) cuts.push_back(cut);
  cuts.push_back(killed.Bytes.size());
  tempFile file;
  for (const size_t cut : cuts) {
    file.Fill({killed.Bytes.begin(), killed.Bytes.begin() + static_cast<ptrdiff_t>(cut)});
    ASSERT_FALSE(PrepareRecordingAppend(file.fd)) << "cut at " << cut;
    const std::vector<Frame> appended = appendSession(file);
    Error last;
    const std::vector<Frame> frames = decodeAll(file.Bytes(), last);
    EXPECT_EQ(last, EndOfRecording()) << "cut at " << cut << ": " << last.Text();
    ASSERT_GE(frames.size(), flushedFrames + appended.size()) << "cut at " << cut;
    const size_t kept = frames.size() - appended.size();
    EXPECT_EQ(std::vector<Frame>(frames.begin(), frames.begin() + static_cast<ptrdiff_t>(kept)),
              std::vector<Frame>(killed.Frames.begin(),
                                 killed.Frames.begin() + static_cast<ptrdiff_t>(kept)))
        << "cut at " << cut;
    EXPECT_EQ(std::vector<Frame>(frames.begin() + static_cast<ptrdiff_t>(kept), frames.end()),
              appended)
        << "cut at " << cut;
  }
}

TEST(RecordingAppendTest, WholeSessionsStayAsTheyAre) {
  BytesWriter out;
  auto enc = newFrameEncoder(out);
  const std::vector<Frame> first = {busyFrame(0), busyFrame(1)};
  for (const Frame& f : first) ASSERT_FALSE(enc->Encode(f));
  ASSERT_FALSE(enc->Close());
  tempFile file;
  file.Fill(out.Bytes);
  ASSERT_FALSE(PrepareRecordingAppend(file.fd));
  EXPECT_EQ(file.Bytes(), out.Bytes);
  const std::vector<Frame> second = appendSession(file);
  Error last;
  std::vector<Frame> want = first;
  want.insert(want.end(), second.begin(), second.end());
  EXPECT_EQ(decodeAll(file.Bytes(), last), want);
  EXPECT_EQ(last, EndOfRecording());
}

// What is not a recording at all (or not from its start) is dropped: the new session is all.
TEST(RecordingAppendTest, FilesThatHoldNoRecordingAreEmptied) {
  for (const std::vector<uint8_t>& bytes :
       {std::vector<uint8_t>{}, std::vector<uint8_t>(5000, 0), std::vector<uint8_t>{0x1F, 0x8B},
        std::vector<uint8_t>{'n', 'o', 't', ' ', 'g', 'z', 'i', 'p'}}) {
    tempFile file;
    file.Fill(bytes);
    ASSERT_FALSE(PrepareRecordingAppend(file.fd));
    EXPECT_TRUE(file.Bytes().empty()) << bytes.size() << " bytes";
    const std::vector<Frame> appended = appendSession(file);
    Error last;
    EXPECT_EQ(decodeAll(file.Bytes(), last), appended);
    EXPECT_EQ(last, EndOfRecording());
  }
}

}  // namespace
}  // namespace tessera
