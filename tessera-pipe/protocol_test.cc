/*
 * Checks the pipe protocol by encoding messages, decoding them and comparing the results, then by
 * decoding hand-made byte strings that break one rule each. Streams are fed either whole or,
 * through decodeAll, one byte at a time, which makes the decoder stop at every possible split. The
 * damaged messages are built with raw or written out as bare headers, and sit between two good
 * keys.
 */
#include "tessera-pipe/protocol.h"

#include <string>
#include <variant>
#include <vector>

#include "gtest/gtest.h"

namespace tessera::pipe {
namespace {

std::span<const uint8_t> bytesOf(const std::string& s) {
  return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

// Every message the bytes decode to, fed one byte at a time; the last may be an error.
std::vector<Decoder::Message> decodeAll(const std::string& bytes) {
  // The decoder ends with this function, so a frame pointer in the result must not be followed;
  // callers may only count the messages or ask which alternative each holds.
  Decoder d;
  std::vector<Decoder::Message> out;
  for (const uint8_t b : bytesOf(bytes)) {
    d.Feed({&b, 1});
    // Draining until NeedMore after each byte shows that a message comes out as soon as its last
    // byte is in.
    for (;;) {
      Decoder::Message m = d.Next();
      if (std::holds_alternative<Decoder::NeedMore>(m)) break;
      const bool failed = std::holds_alternative<Error>(m);
      out.push_back(std::move(m));
      if (failed) return out;
    }
  }
  return out;
}

TEST(ProtocolTest, KeysMiceAndFramesSurviveTheTrip) {
  std::string bytes;
  AppendKey(bytes, {term::KeyRune, 0x266B, ModShift, {}});
  AppendKey(bytes, {term::KeyUp, 0, ModShift | ModCtrl, {}});
  AppendMouse(bytes, {term::ButtonPrimary, {79, 23}, ModAlt, {}});
  // The second cell takes the limits: the last screen position, the largest rune that fits the
  // check, and colour 15, which travels as 16.
  const std::vector<WireCell> cells = {
      {{0, 0}, '@', {term::ColorDefault, term::ColorWhite, term::AttrReverse}},
      {{79, 23}, 0x10FFFF, {15, term::ColorBlack, 0}},
  };
  AppendFrame(bytes, cells);

  Decoder d;
  d.Feed(bytesOf(bytes));
  const auto key = std::get<term::KeyEvent>(d.Next());
  EXPECT_EQ(key.Code, term::KeyRune);
  EXPECT_EQ(key.Rune, 0x266B);
  EXPECT_EQ(key.Mod, ModShift);
  const auto arrow = std::get<term::KeyEvent>(d.Next());
  EXPECT_EQ(arrow.Code, term::KeyUp);
  EXPECT_EQ(arrow.Mod, ModShift | ModCtrl);
  const auto mouse = std::get<term::MouseEvent>(d.Next());
  EXPECT_EQ(mouse.Buttons, term::ButtonPrimary);
  EXPECT_EQ(mouse.P, (Point{79, 23}));
  EXPECT_EQ(mouse.Mod, ModAlt);
  EXPECT_EQ(std::get<const FrameMessage*>(d.Next())->Cells, cells);
  EXPECT_TRUE(std::holds_alternative<Decoder::NeedMore>(d.Next()));
  EXPECT_EQ(d.Pending(), 0u);

  // Split anywhere, the same messages come out.
  EXPECT_EQ(decodeAll(bytes).size(), 4u);
}

TEST(ProtocolTest, AFullScreenFitsOneMessageAndMoreCellsAreLeftOut) {
  std::vector<WireCell> cells;
  for (int y = 0; y < ScreenHeight; ++y) {
    for (int x = 0; x < ScreenWidth; ++x) cells.push_back({{x, y}, 'a' + (x % 26), {}});
  }
  // This is cell 1921, a copy of the one at (0, 0). Were it sent, the last decoded cell would not
  // be at (79, 23).
  cells.push_back(cells.front());
  std::string bytes;
  AppendFrame(bytes, cells);
  Decoder d;
  d.Feed(bytesOf(bytes));
  const FrameMessage* frame = std::get<const FrameMessage*>(d.Next());
  ASSERT_EQ(frame->Cells.size(), MaxCells);
  EXPECT_EQ(frame->Cells.back().P, (Point{79, 23}));
}

// Puts a correct length in front of the payload, so that the decoder gets past the header and the
// fault under test lies in the payload itself.
std::string raw(std::initializer_list<int> payload) {
  std::string s;
  const size_t n = payload.size();
  s += static_cast<char>(n & 0xFF);
  s += static_cast<char>((n >> 8) & 0xFF);
  s += static_cast<char>((n >> 16) & 0xFF);
  s += static_cast<char>((n >> 24) & 0xFF);
  for (int b : payload) s += static_cast<char>(b);
  return s;
}

TEST(ProtocolTest, DamagedMessagesAreErrorsThatStay) {
  struct badCase {
    const char* name;
    std::string bytes;
  };
  const std::vector<badCase> cases = {
      {"empty payload", std::string(4, '\0')},
      {"too large", std::string("\xff\xff\xff\x7f", 4)},
      {"unknown kind", raw({'Z', 0, 0})},
      {"short key", raw({'K', 0, 1, 0, 0, 0, 0, 0})},
      {"unknown key code", raw({'K', 0x00, 0x02, 0, 0, 0, 0, 0, 0})},
      {"control rune", raw({'K', 0x00, 0x01, 0x07, 0, 0, 0, 0, 0})},
      {"surrogate rune", raw({'K', 0x00, 0x01, 0x00, 0xD8, 0, 0, 0, 0})},
      {"rune past Unicode", raw({'K', 0x00, 0x01, 0, 0, 0x11, 0, 0, 0})},
      {"unknown modifier", raw({'K', 0x01, 0x01, 0, 0, 0, 0, 0x10, 0})},
      {"mouse off the screen", raw({'M', 1, 80, 0, 0, 0})},
      {"unknown button", raw({'M', 32, 0, 0, 0, 0})},
      {"frame count and size disagree", raw({'F', 2, 0, 0, 0, 0, 0, 0, 'a', 0, 0})},
      {"frame cell off the screen", raw({'F', 1, 0, 0, 24, 0, 0, 0, 'a', 0, 0})},
      {"frame cell colour", raw({'F', 1, 0, 0, 0, 17, 0, 0, 'a', 0, 0})},
      {"frame cell attributes", raw({'F', 1, 0, 0, 0, 0, 0, 0x80, 'a', 0, 0})},
      {"frame cell rune", raw({'F', 1, 0, 0, 0, 0, 0, 0, 0, 0, 0})},
  };
  for (const badCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::string bytes;
    AppendKey(bytes, {term::KeyEscape, 0, ModNone, {}});
    // The damaged bytes must yield the second message. Had they been accepted, the closing key
    // would make a third; had they been skipped, that key would stand where the error is expected.
    bytes += c.bytes;
    AppendKey(bytes, {term::KeyEscape, 0, ModNone, {}});
    const std::vector<Decoder::Message> got = decodeAll(bytes);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_TRUE(std::holds_alternative<term::KeyEvent>(got[0]));
    EXPECT_TRUE(std::holds_alternative<Error>(got[1]));
  }
}

}  // namespace
}  // namespace tessera::pipe
