/*
 * Exercises the record codec, the zlib functions and the gzip streams, with round trips and with
 * input that is cut short, damaged or false in its claims. The codec tests also check that a
 * failed decode leaves its target alone. The gzip tests write into a BytesWriter, then read its
 * bytes back through readAll, which gathers the data delivered before any error.
 */
#include "tessera/encoding.h"

#include <string>
#include <string_view>

#include "gtest/gtest.h"

namespace tessera {
namespace {

TEST(EncodingTest, RecordsRoundTrip) {
  const Cell c{0x263A, {3, 12, 1}};
  Cell back;
  ASSERT_FALSE(FromCBOR(ToCBOR(c), back));
  EXPECT_EQ(back, c);
  const Range r = NewRange(-2, 3, 80, 24);
  Range rback;
  ASSERT_FALSE(FromCBOR(ToCBOR(r), rback));
  EXPECT_EQ(rback, r);
}

// The style starts as 5, 5, 5 and must come back as the default: FromCBOR decodes into a new Cell,
// so a missing field does not keep the target's old value.
TEST(EncodingTest, MissingFieldsAreZeroAndUnknownOnesAreSkipped) {
  const json j = {{"Rune", 65}, {"Extra", "ignored"}};
  Cell c{1, {5, 5, 5}};
  ASSERT_FALSE(FromCBOR(json::to_cbor(j), c));
  EXPECT_EQ(c.Rune, 65);
  EXPECT_EQ(c.Style, Style{});
}

TEST(EncodingTest, BadBytesLeaveTheTargetUnchanged) {
  const Point before{7, 8};
  // In order: no item at all, a break code with nothing open, a well-formed record whose X is
  // text, and a map that claims two entries but ends after its first key. The third fails in the
  // field conversion, the others in ParseCBOR.
  const std::vector<std::vector<uint8_t>> inputs = {
      {},
      {0xFF, 0x00},
      json::to_cbor(json{{"X", "not a number"}}),
      {0xA2, 0x61, 'X'},  // a map cut short
  };
  for (const auto& bytes : inputs) {
    Point p = before;
    EXPECT_TRUE(FromCBOR(bytes, p));
    EXPECT_EQ(p, before);
  }
}

TEST(EncodingTest, StrictIntegersAndNestingLimit) {
  Point p{1, 2};
  // A fraction is refused, not rounded, and 2 to the 40th, which fits int64_t, is refused, not cut
  // down to the field's type.
  EXPECT_TRUE(FromCBOR(json::to_cbor(json{{"X", 1.5}}), p));
  EXPECT_TRUE(FromCBOR(json::to_cbor(json{{"X", 1LL << 40}}), p));
  EXPECT_TRUE(FromCBOR(json::to_cbor(json{{"Y", -(1LL << 40)}}), p));
  EXPECT_EQ(p, (Point{1, 2}));

  // Ten thousand nested arrays would overflow the stack of a recursive decoder.
  std::vector<uint8_t> deep(10000, 0x81);
  // 0x81 opens an array of one entry, so the claimed counts are believable and the depth limit
  // alone refuses this input. The 0x00 is the innermost value, the integer 0.
  deep.push_back(0x00);
  json j;
  EXPECT_EQ(ParseCBOR(deep, j), Error("record nested too deeply or too large"));
  // A map that claims billions of entries in a few bytes.
  EXPECT_TRUE(
      ParseCBOR(std::vector<uint8_t>{0xBB, 0x95, 0xFF, 0xFF, 0xFF, 0xFF, 0x21, 0x02, 0x95}, j));
  // Ten levels are well under MaxRecordDepth, so the same shape now decodes.
  std::vector<uint8_t> shallow(10, 0x81);
  shallow.push_back(0x00);
  EXPECT_FALSE(ParseCBOR(shallow, j));
}

TEST(ZlibTest, RoundTripAndLimits) {
  std::vector<uint8_t> data(100000);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 7 % 251);
  const std::vector<uint8_t> packed = ZlibCompress(data);
  ASSERT_EQ(packed[0], 0x78);  // zlib header, deflate with a 32 KiB window
  Bytes unpacked = ZlibDecompress(packed, 1 << 20);
  ASSERT_FALSE(unpacked.Err);
  EXPECT_EQ(unpacked.Data, data);
  EXPECT_TRUE(ZlibDecompress(packed, 1000).Err);
  EXPECT_TRUE(ZlibDecompress({packed.data(), packed.size() / 2}, 1 << 20).Err);
  std::vector<uint8_t> damaged = packed;
  // Byte 10 lies past the two-byte zlib header, so the header still passes and the fault must be
  // found in the compressed data or by its checksum.
  damaged[10] ^= 0xFF;
  EXPECT_TRUE(ZlibDecompress(damaged, 1 << 20).Err);
  EXPECT_TRUE(ZlibDecompress(std::vector<uint8_t>{1, 2, 3}, 1 << 20).Err);
}

// Appends r.N bytes before looking at the error, so a caller can check both what was readable and
// how the stream ended. err is left as it was on a clean end.
std::vector<uint8_t> readAll(GzipReader& rd, Error& err) {
  std::vector<uint8_t> out;
  uint8_t buf[7];  // small reads cross block boundaries
  for (;;) {
    ReadResult r = rd.Read(buf);
    out.insert(out.end(), buf, buf + r.N);
    if (r.Err) err = r.Err;
    if (r.End || r.Err) return out;
  }
}

TEST(GzipTest, StreamRoundTrip) {
  BytesWriter sink;
  GzipWriter gzw(sink);
  std::string text;
  for (int i = 0; i < 1000; ++i) text += "frame " + std::to_string(i) + "\n";
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  ASSERT_FALSE(gzw.Write({bytes, text.size() / 2}));
  ASSERT_FALSE(gzw.Write({bytes + text.size() / 2, text.size() - text.size() / 2}));
  ASSERT_FALSE(gzw.Close());
  ASSERT_GE(sink.Bytes.size(), 2u);
  EXPECT_EQ(sink.Bytes[0], 0x1F);
  EXPECT_EQ(sink.Bytes[1], 0x8B);

  BytesReader src(sink.Bytes);
  GzipReader gzr(src);
  ASSERT_FALSE(gzr.Open());
  Error err;
  const std::vector<uint8_t> back = readAll(gzr, err);
  EXPECT_FALSE(err) << err.Text();
  EXPECT_EQ(std::string(back.begin(), back.end()), text);
}

std::string text(const std::vector<uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }
std::vector<uint8_t> bytesOf(std::string_view s) { return {s.begin(), s.end()}; }

// A flush makes what was written so far readable from the bytes out; members written one after
// another read as one stream, and what follows the last member must be a member too.
TEST(GzipTest, FlushesAndMembers) {
  BytesWriter sink;
  GzipWriter first(sink);
  ASSERT_FALSE(first.Write(bytesOf("first session, ")));
  ASSERT_FALSE(first.Flush());
  // A copy, because later writes go on appending to the sink.
  const std::vector<uint8_t> flushed = sink.Bytes;
  ASSERT_FALSE(first.Write(bytesOf("then more")));
  ASSERT_FALSE(first.Close());
  EXPECT_TRUE(first.Flush());  // closed
  // The same sink, so this member's bytes directly follow the first one's trailer.
  GzipWriter second(sink);
  ASSERT_FALSE(second.Write(bytesOf("; second session")));
  ASSERT_FALSE(second.Close());

  struct readCase {
    std::string name;
    std::vector<uint8_t> bytes;
    std::string want;
    bool damaged;
  };
  std::vector<uint8_t> withJunk = sink.Bytes;
  withJunk.insert(withJunk.end(), {'j', 'u', 'n', 'k'});
  for (const readCase& c : std::vector<readCase>{
           {"cut after the flush", flushed, "first session, ", true},
           {"two members", sink.Bytes, "first session, then more; second session", false},
           {"junk after them", withJunk, "first session, then more; second session", true},
       }) {
    BytesReader src(c.bytes);
    GzipReader gzr(src);
    // Open succeeds in all three cases because the first member's header is whole; the damage
    // shows up in Read.
    ASSERT_FALSE(gzr.Open()) << c.name;
    Error err;
    // This has to run before err is checked, since readAll is what fills it.
    EXPECT_EQ(text(readAll(gzr, err)), c.want) << c.name;
    EXPECT_EQ(static_cast<bool>(err), c.damaged) << c.name << ": " << err.Text();
  }
}

TEST(GzipTest, DamagedStreams) {
  const std::vector<uint8_t> notGzip = {'h', 'e', 'l', 'l', 'o', '!', '!', '!', '!', '!', '!'};
  BytesReader src(notGzip);
  GzipReader gzr(src);
  const Error err = gzr.Open();
  ASSERT_TRUE(err);
  // rfind from position 0 can match only at the start, so this tests for the prefix.
  EXPECT_EQ(err.Text().rfind("gzip: ", 0), 0u) << err.Text();

  BytesReader none({});
  GzipReader empty(none);
  EXPECT_TRUE(empty.Open());

  BytesWriter sink;
  GzipWriter gzw(sink);
  const std::vector<uint8_t> data(5000, 'x');
  ASSERT_FALSE(gzw.Write(data));
  ASSERT_FALSE(gzw.Close());
  // The gzip trailer is 8 bytes, a CRC and a length. Dropping 6 leaves the compressed data whole,
  // so the error must come from the incomplete trailer.
  const std::vector<uint8_t> truncated(sink.Bytes.begin(), sink.Bytes.end() - 6);
  BytesReader cut(truncated);
  GzipReader short_(cut);
  ASSERT_FALSE(short_.Open());
  Error readErr;
  readAll(short_, readErr);
  EXPECT_TRUE(readErr);
}

}  // namespace
}  // namespace tessera
