#include "tessera/recording.h"

#include <algorithm>
#include <chrono>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "tessera/encoding.h"
#include "tessera/testdriver.h"

namespace tessera {
namespace {

using testing::StartsWith;

// "w" writes the next letter at the next cell, "n" changes nothing, "q" ends the program.
class typingModel : public Model {
 public:
  Effect Update(const Msg& msg) override {
    const auto* key = std::any_cast<MsgKeyDown>(&msg);
    if (!key) return nullptr;
    if (key->Key == "q") return End();
    if (key->Key == "w") {
      // Cells fill row by row: with typed at 81, the letter 'd' (81 % 26 is 3) goes to column 1 of
      // row 1.
      gd.Set({typed % 80, typed / 80}, Cell{'a' + typed % 26, {Color(typed), 0, 1}});
      ++typed;
    }
    return nullptr;
  }
  Grid Draw() override { return gd; }

  Grid gd = NewGrid(80, 24);
  int typed = 0;
};

MsgKeyDown key(const char* k) { return MsgKeyDown{k, ModNone, {}}; }

// Decodes until the first error and hands it back in last: the one from NewFrameDecoder if the
// stream cannot be opened, otherwise the one that ended the loop. Callers compare last with
// EndOfRecording to know that the list is complete.
std::vector<Frame> decodeAll(std::span<const uint8_t> bytes, Error& last) {
  BytesReader rd(bytes);
  FrameDecoderResult dec = NewFrameDecoder(rd);
  last = dec.Err;
  std::vector<Frame> frames;
  if (last) return frames;
  for (;;) {
    Frame f;
    last = dec.Decoder.Decode(&f);
    if (last) return frames;
    frames.push_back(std::move(f));
  }
}

TEST(RecordingTest, AppRunDecodesToTheFlushedFrames) {
  typingModel model;
  TestDriver driver;
  for (const char* k : {"w", "n", "w", "w"}) driver.Post(key(k));
  // Three letters are drawn by now, so the frame for this message has index 3 below and carries
  // all 80 * 24 = 1920 cells, not just the changed ones.
  driver.Post(MsgScreen{80, 24, {}});
  driver.Post(key("w"));
  driver.Post(key("q"));
  BytesWriter out;
  App app = NewApp(model, driver, &out);
  ASSERT_FALSE(app.Start());

  const std::vector<Frame> flushed = driver.Frames();
  ASSERT_EQ(flushed.size(), 5u);  // "n" draws nothing new and is not recorded
  EXPECT_EQ(flushed[3].Cells.size(), 80u * 24u);
  EXPECT_EQ(out.Bytes[0], 0x1F);  // gzip magic
  Error last;
  const std::vector<Frame> decoded = decodeAll(out.Bytes, last);
  EXPECT_EQ(last, EndOfRecording());
  EXPECT_EQ(decoded, flushed);
}

// Writes records, each given as its raw bytes, into a gzip stream.
std::vector<uint8_t> gzipRecords(const std::vector<std::vector<uint8_t>>& records) {
  BytesWriter out;
  GzipWriter gz(out);
  for (const std::vector<uint8_t>& r : records) {
    const auto n = static_cast<uint32_t>(r.size());
    // Little-endian length prefix: a record of 300 bytes (0x012C) gets 2C 01 00 00.
    const std::vector<uint8_t> length = {uint8_t(n), uint8_t(n >> 8), uint8_t(n >> 16),
                                         uint8_t(n >> 24)};
    EXPECT_FALSE(gz.Write(length));
    EXPECT_FALSE(gz.Write(r));
  }
  // Close writes out what the compressor still holds and the gzip trailer, so out.Bytes must not
  // be read earlier.
  EXPECT_FALSE(gz.Close());
  return out.Bytes;
}

json frameRecord(int64_t time, std::vector<json> cells, json w = 80, json h = 24) {
  return {{"Time", time}, {"Cells", std::move(cells)}, {"Width", w}, {"Height", h}};
}

std::vector<uint8_t> cbor(const json& j) { return json::to_cbor(j); }

TEST(RecordingTest, UndecodableRecordsAreSkipped) {
  const json cell = {1, 2, 'x', 3, 4, 5};
  json extra = frameRecord(20, {cell});
  extra["Later"] = {{"Nested", {1, 2, {{"deep", "value"}}}}};
  // Only the first and last records, with times 10 and 20, are valid. Each record's length tells
  // the decoder where the next one starts, so a bad record costs one frame and not the rest of the
  // stream.
  const std::vector<uint8_t> bytes = gzipRecords({
      cbor(frameRecord(10, {cell})),
      {0xFF, 0x00, 0x13},                               // not a record at all
      cbor(json::array({1, 2})),                        // not a map
      cbor(frameRecord(11, {{1, 2, "x", 3, 4, 5}})),    // rune of the wrong type
      cbor(frameRecord(12, {{1, 2, 'x', -3, 4, 5}})),   // negative colour
      cbor(frameRecord(13, {{1, 2, 'x', 3, 4}})),       // a field missing from a cell
      cbor(frameRecord(14, {cell}, 1 << 15, 1 << 15)),  // too large to show
      cbor(frameRecord(15, {cell}, -1)),                // negative size
      [&] {                                             // trailing bytes
        // The length prefix is computed after this byte is added, so the zero belongs to this
        // record and does not shift the next one.
        std::vector<uint8_t> b = cbor(frameRecord(16, {cell}));
        b.push_back(0);
        return b;
      }(),
      cbor(extra),  // unknown fields are skipped
  });
  Error last;
  const std::vector<Frame> frames = decodeAll(bytes, last);
  EXPECT_EQ(last, EndOfRecording());
  ASSERT_EQ(frames.size(), 2u);
  const Frame want{Time(std::chrono::nanoseconds(10)), {{{'x', {3, 4, 5}}, {1, 2}}}, 80, 24};
  EXPECT_EQ(frames[0], want);
  EXPECT_EQ(frames[1].Time, Time(std::chrono::nanoseconds(20)));
}

TEST(RecordingTest, DamagedStreamsEndWithARepeatedError) {
  std::vector<std::vector<uint8_t>> records;
  for (int i = 0; i < 200; ++i) {
    json cells = json::array();
    // Columns below 40, rows below 24 and colours from 0 up keep every record valid, so frames are
    // lost only through the damage done below.
    for (int k = 0; k < 40; ++k) cells.push_back({k, i % 24, 'a' + (i * k) % 26, k, i, 0});
    records.push_back(cbor(frameRecord(i, cells)));
  }
  const std::vector<uint8_t> whole = gzipRecords(records);

  const std::vector<uint8_t> cut(whole.begin(), whole.begin() + whole.size() / 2);
  std::vector<uint8_t> flipped = whole;
  for (size_t i = whole.size() / 2; i < whole.size() / 2 + 16; ++i) flipped[i] ^= 0x5A;
  for (const auto& [name, bytes] : std::vector<std::pair<std::string, std::vector<uint8_t>>>{
           {"cut", cut}, {"flipped", flipped}}) {
    BytesReader rd(bytes);
    FrameDecoderResult dec = NewFrameDecoder(rd);
    ASSERT_FALSE(dec.Err) << name;
    Frame f;
    size_t decoded = 0;
    Error err;
    while (!(err = dec.Decoder.Decode(&f))) ++decoded;
    EXPECT_GT(decoded, 0u) << name;
    EXPECT_LT(decoded, 200u) << name;
    EXPECT_NE(err, EndOfRecording()) << name;
    EXPECT_THAT(err.Text(), StartsWith("frame decoding: ")) << name;
    // Taken after the failed call, to show that a further call repeats the error and leaves the
    // frame alone.
    const Frame before = f;
    EXPECT_EQ(dec.Decoder.Decode(&f), err) << name;
    EXPECT_EQ(f, before) << name;
  }
}

TEST(RecordingTest, AHugeLengthFailsWithoutWaitingForIt) {
  BytesWriter out;
  GzipWriter gz(out);
  const std::vector<uint8_t> head = {0xF0, 0xFF, 0xFF, 0xFF, 1, 2, 3};  // ~4 GiB claimed
  ASSERT_FALSE(gz.Write(head));
  ASSERT_FALSE(gz.Close());
  BytesReader rd(out.Bytes);
  FrameDecoderResult dec = NewFrameDecoder(rd);
  ASSERT_FALSE(dec.Err);
  Frame f;
  EXPECT_EQ(dec.Decoder.Decode(&f).Text(), "frame decoding: unexpected EOF");
  EXPECT_EQ(dec.Decoder.Decode(&f).Text(), "frame decoding: unexpected EOF");
}

// Notes how many bytes it held at each sync.
class syncNotingWriter : public BytesWriter {
 public:
  Error Sync() override {
    Syncs.push_back(Bytes.size());
    return {};
  }
  std::vector<size_t> Syncs;
};

Frame frameAt(std::chrono::milliseconds t, int32_t rune) {
  return {
      Time(std::chrono::seconds(1700000000) + t), {{{rune, {1, 2, 0}}, {rune % 80, 3}}}, 80, 24};
}

// The recording is flushed at its first frame and then whenever a frame comes a second or more
// after the last flush (or before it: the clock went back), and on request. Bytes cut right after
// a flush decode to every frame before it, as a killed game leaves them.
TEST(RecordingTest, FlushesKeepEveryFrameBeforeThem) {
  using std::chrono::milliseconds;
  syncNotingWriter out;
  auto enc = newFrameEncoder(out);
  ASSERT_FALSE(enc->Flush());
  EXPECT_TRUE(out.Syncs.empty());  // nothing recorded, nothing to flush
  const std::vector<std::pair<int, bool>> times = {{0, true},    {400, false},  {999, false},
                                                   {1000, true}, {1500, false}, {2200, true},
                                                   {900, true},  {1300, false}};
  std::vector<Frame> frames;
  std::vector<size_t> flushedAfter;
  for (const auto& [t, flushes] : times) {
    frames.push_back(frameAt(milliseconds(t), 'a' + static_cast<int32_t>(frames.size())));
    ASSERT_FALSE(enc->Encode(frames.back()));
    ASSERT_FALSE(enc->Encode(Frame{frames.back().Time, {}, 80, 24}));  // no cells: no record
    if (flushes) flushedAfter.push_back(frames.size());
    EXPECT_EQ(out.Syncs.size(), flushedAfter.size()) << "after the frame at " << t << " ms";
  }
  ASSERT_FALSE(enc->Flush());
  flushedAfter.push_back(frames.size());
  ASSERT_FALSE(enc->Flush());  // nothing new: nothing to flush
  ASSERT_EQ(out.Syncs.size(), flushedAfter.size());

  for (size_t i = 0; i < out.Syncs.size(); ++i) {
    const std::span<const uint8_t> cut(out.Bytes.data(), out.Syncs[i]);
    Error last;
    const std::vector<Frame> decoded = decodeAll(cut, last);
    EXPECT_EQ(decoded, std::vector<Frame>(frames.begin(), frames.begin() + flushedAfter[i]))
        << "cut at flush " << i;
    EXPECT_THAT(last.Text(), StartsWith("frame decoding: ")) << "cut at flush " << i;
  }
  ASSERT_FALSE(enc->Close());
  EXPECT_EQ(out.Syncs.size(), flushedAfter.size() + 1);
  Error last;
  EXPECT_EQ(decodeAll(out.Bytes, last), frames);
  EXPECT_EQ(last, EndOfRecording());
}

TEST(RecordingTest, ARecordingWithoutFramesWritesNothing) {
  syncNotingWriter out;
  auto enc = newFrameEncoder(out);
  ASSERT_FALSE(enc->Encode(Frame{{}, {}, 80, 24}));
  ASSERT_FALSE(enc->Close());
  EXPECT_TRUE(out.Bytes.empty());
  EXPECT_TRUE(out.Syncs.empty());
}

// A resumed game appends its session to the recording as a gzip member of its own.
TEST(RecordingTest, SessionsAppendedOneAfterAnotherReadAsOne) {
  BytesWriter out;
  std::vector<Frame> frames;
  for (int session = 0; session < 3; ++session) {
    auto enc = newFrameEncoder(out);
    for (int i = 0; i < 4; ++i) {
      frames.push_back(frameAt(std::chrono::milliseconds(session * 86400000 + i * 300),
                               'a' + static_cast<int32_t>(frames.size())));
      ASSERT_FALSE(enc->Encode(frames.back()));
    }
    ASSERT_FALSE(enc->Close());
  }
  Error last;
  EXPECT_EQ(decodeAll(out.Bytes, last), frames);
  EXPECT_EQ(last, EndOfRecording());
}

// Bytes that hold no frame (zeros read as empty records) are read past only so far: a recording
// of nothing but junk ends soon as damaged, while a frame after a little junk is still found.
TEST(RecordingTest, JunkWithoutFramesEndsTheRecording) {
  const std::vector<uint8_t> frame = cbor(frameRecord(10, {{1, 2, 'x', 3, 4, 5}}));
  const std::vector<uint8_t> zeros(1 << 20, 0);
  for (const size_t junk : {size_t{1} << 20, size_t{maxSkippedBytes} + 8}) {
    BytesWriter out;
    GzipWriter gz(out);
    for (int i = 0; i < 2; ++i) {
      const auto n = static_cast<uint32_t>(frame.size());
      ASSERT_FALSE(gz.Write(std::vector<uint8_t>{uint8_t(n), 0, 0, 0}));
      ASSERT_FALSE(gz.Write(frame));
      for (size_t left = junk; i == 0 && left > 0; left -= std::min(left, zeros.size())) {
        ASSERT_FALSE(gz.Write(std::span(zeros).first(std::min(left, zeros.size()))));
      }
    }
    ASSERT_FALSE(gz.Close());
    Error last;
    const std::vector<Frame> frames = decodeAll(out.Bytes, last);
    if (junk < maxSkippedBytes) {
      EXPECT_EQ(frames.size(), 2u);
      EXPECT_EQ(last, EndOfRecording());
    } else {
      EXPECT_EQ(frames.size(), 1u);
      EXPECT_THAT(last.Text(), StartsWith("frame decoding: no frame in "));
    }
  }
}

TEST(RecordingTest, DecoderErrors) {
  for (const std::vector<uint8_t>& bytes :
       {std::vector<uint8_t>{}, std::vector<uint8_t>{'n', 'o', 't', ' ', 'g', 'z'}}) {
    BytesReader rd(bytes);
    EXPECT_THAT(NewFrameDecoder(rd).Err.Text(), StartsWith("frame decoding: gzip: "));
  }
  const std::vector<uint8_t> none = gzipRecords({});
  BytesReader rd(none);
  FrameDecoderResult dec = NewFrameDecoder(rd);
  ASSERT_FALSE(dec.Err);
  // A null target is an error of this call alone; the decoder stays usable and the next call
  // reports the regular end.
  EXPECT_EQ(dec.Decoder.Decode(nullptr).Text(),
            "frame decoding: attempt to decode into nil pointer");
  Frame f;
  EXPECT_EQ(dec.Decoder.Decode(&f), EndOfRecording());
}

}  // namespace
}  // namespace tessera
