#include "tessera/asciicast.h"

#include <chrono>
#include <sstream>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "nlohmann/json.hpp"

namespace tessera {
namespace {

using namespace std::chrono_literals;

// The quarter second shows that the header's timestamp is cut to whole seconds.
const Time start = Time(std::chrono::seconds(1700000000)) + 250ms;

std::vector<std::string> castLines(const std::vector<Frame>& frames, CastOptions options) {
  BytesWriter out;
  CastWriter cast(out, std::move(options));
  for (const Frame& f : frames) EXPECT_FALSE(cast.Add(f));
  EXPECT_FALSE(cast.Finish());
  EXPECT_FALSE(cast.Finish());  // writes nothing more
  std::vector<std::string> lines;
  std::istringstream in(std::string(out.Bytes.begin(), out.Bytes.end()));
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  return lines;
}

// 80 by 24 matches the defaults in CastOptions; it is those options, not the frame's own size,
// that decide which cells are drawn.
Frame frameAt(Time t, std::vector<FrameCell> cells) { return {t, std::move(cells), 80, 24}; }

FrameCell cell(int32_t x, int32_t y, int32_t rune, Style style = {}) {
  return {{rune, style}, {x, y}};
}

TEST(AsciicastTest, HeaderAndEventsAreJSONLinesWithTimesThatNeverGoBack) {
  CastOptions options;
  options.Title = "Game v1";
  // Pauses: 0.1 s, 10 min (shortened), the clock going back, then 1.5 s.
  const std::vector<Frame> frames = {
      frameAt(start, {cell(0, 0, 'a')}),         frameAt(start + 100ms, {cell(1, 0, 'b')}),
      frameAt(start + 10min, {cell(2, 0, 'c')}), frameAt(start + 9min, {cell(3, 0, 'd')}),
      frameAt(start + 9min + 1500ms, {}),
  };
  const std::vector<std::string> lines = castLines(frames, options);
  ASSERT_EQ(lines.size(), frames.size() + 2);

  const nlohmann::json header = nlohmann::json::parse(lines[0]);
  EXPECT_EQ(header["version"], 2);
  EXPECT_EQ(header["width"], 80);
  EXPECT_EQ(header["height"], 24);
  EXPECT_EQ(header["timestamp"], 1700000000);
  EXPECT_EQ(header["title"], "Game v1");
  EXPECT_EQ(header["env"], nlohmann::json({{"TERM", "xterm-256color"}}));

  const std::vector<double> want = {0, 0.1, 2.1, 2.1, 3.6};
  for (size_t i = 1; i + 1 < lines.size(); ++i) {
    const nlohmann::json event = nlohmann::json::parse(lines[i]);
    ASSERT_TRUE(event.is_array() && event.size() == 3) << lines[i];
    EXPECT_NEAR(event[0].get<double>(), want[i - 1], 1e-9) << lines[i];
    EXPECT_EQ(event[1], "o");
    const std::string text = event[2];
    EXPECT_EQ(text.starts_with("\033[0m\033[H\033[2J\033[?25l"), i == 1) << lines[i];
    EXPECT_TRUE(text.ends_with("\033[0m")) << lines[i];
  }
  // The watcher's terminal gets its cursor back, and its attributes reset, when the cast ends.
  EXPECT_EQ(nlohmann::json::parse(lines.back()),
            nlohmann::json::parse(R"([3.6, "o", "\u001b[0m\u001b[?25h"])"));
}

// No frame is added, so Finish writes the header itself and has no start time to give.
TEST(AsciicastTest, EmptyStreamIsAHeaderWithoutTimestamp) {
  const std::vector<std::string> lines = castLines({}, {});
  ASSERT_EQ(lines.size(), 1u);
  const nlohmann::json header = nlohmann::json::parse(lines[0]);
  EXPECT_EQ(header["version"], 2);
  EXPECT_FALSE(header.contains("timestamp"));
  EXPECT_FALSE(header.contains("title"));
}

// The caller's look: colour c is palette entry c - 1, 0 the default; Attrs 1 is reverse.
CastStyle look(Style s) {
  return {static_cast<int16_t>(int(s.Fg) - 1), static_cast<int16_t>(int(s.Bg) - 1), s.Attrs == 1};
}

TEST(AsciicastTest, CellsBecomeMovesColoursAndSafeCharacters) {
  CastOptions options;
  options.Styles = look;
  const std::vector<Frame> frames = {
      frameAt(start,
              {
                  cell(0, 0, 'a'),
                  cell(1, 0, 'b', {2, 0, 0}),     // red on the default
                  cell(4, 0, 'c', {2, 8, 0}),     // a gap on the same row: forward
                  cell(5, 0, 'd', {2, 8, 1}),     // reverse on
                  cell(6, 0, 0x2663, {2, 8, 0}),  // ♣; reverse off
                  cell(7, 0, 'e', {12, 16, 0}),   // bright colours: aixterm codes
                  cell(0, 2, 0x1b),               // escape: drawn as "?"
                  cell(1, 2, 0x9b),               // a C1 control
                  cell(2, 2, 0),                  // nothing to draw
                  cell(79, 3, 'z'),               // the last column
                  cell(0, 4, 0xD800),             // a surrogate
                  cell(80, 4, 'x'),
                  cell(-1, 4, 'x'),  // outside the screen
                  cell(3, 30, 'x'),
              }),
      frameAt(start + 1s, {cell(1, 0, 'B', {2, 0, 0}), cell(2, 0, 'C', {2, 0, 0})}),
  };
  const std::vector<std::string> lines = castLines(frames, options);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(nlohmann::json::parse(lines[1])[2].get<std::string>(),
            "\033[0m\033[H\033[2J\033[?25l"
            "a\033[31mb\033[2C\033[47mc\033[7md\033[27m\u2663\033[8G\033[93;107me"
            "\033[3;1H\033[39;49m??\033[4;80Hz\033[5;1H?\033[0m");
  // Frames carry no state: the pen starts at the default again; the cursor is known.
  EXPECT_EQ(nlohmann::json::parse(lines[2])[2].get<std::string>(), "\033[1;2H\033[31mBC\033[0m");
}

TEST(AsciicastTest, JSONStringsEscapeQuotesBackslashesAndControls) {
  const std::string text = "say \"hi\" \\ now\n\t\r\x01\x1b\x7f é ♫";
  std::string out;
  AppendJSONString(out, text);
  // 0x7f and the non-ASCII characters stay as they are; JSON demands escapes just for quotes,
  // backslashes and controls below 0x20.
  EXPECT_EQ(out, "\"say \\\"hi\\\" \\\\ now\\n\\t\\r\\u0001\\u001b\x7f é ♫\"");
  EXPECT_EQ(nlohmann::json::parse(out).get<std::string>(), text);
}

}  // namespace
}  // namespace tessera
