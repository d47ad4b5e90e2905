/*
 * Turns frames of character cells into timed JSON lines of terminal output. Add sets the clock,
 * then runs the cells through drawCell, which moves the cursor, sets the pen and appends the
 * character to text; writeEvent wraps text as a JSON line and sends it to the Writer. Cursor and
 * pen are kept as a model of the receiving terminal, so the output holds just the changes. The
 * cursor carries over between frames, while the pen starts again at the default. Finish comes
 * last.
 */
#include "tessera/asciicast.h"

#include <algorithm>
#include <iterator>
#include <limits>
#include <utility>

#include "fmt/format.h"
#include "nlohmann/json.hpp"
#include "tessera/utf8.h"

namespace tessera {

namespace {

// The pen is reset before the erase because many terminals fill erased cells with the current
// background. The home move is what lets Add record the cursor at 0, 0.
constexpr std::string_view clearScreen = "\033[0m\033[H\033[2J\033[?25l";
constexpr std::string_view resetPen = "\033[0m";
constexpr std::string_view restoreTerminal = "\033[0m\033[?25h";

int64_t nanosOf(Time t) {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count();
}

// Only printable ASCII is one column wide on every terminal; after anything else the next cell
// is placed with an explicit move.
bool certainlyNarrow(int32_t rune) { return rune >= 0x20 && rune < 0x7F; }

// Refuses C0 controls, DEL, the C1 range, surrogates and values past the end of Unicode; a
// negative rune fails the first test.
bool printable(int32_t rune) {
  if (rune < 0x20 || (rune >= 0x7F && rune < 0xA0)) return false;
  return rune <= 0x10FFFF && !(rune >= 0xD800 && rune <= 0xDFFF);
}

void appendColor(std::string& params, int16_t c, int base, int brightBase, int defaultCode) {
  if (!params.empty()) params += ';';
  auto to = std::back_inserter(params);
  if (c < 0 || c > 255) {
    fmt::format_to(to, "{}", defaultCode);
  } else if (c < 8) {
    fmt::format_to(to, "{}", base + c);
  } else if (c < 16) {
    // Entry 11 as a foreground gives 90 + 11 - 8 = 93, and entry 15 as a background gives 107.
    fmt::format_to(to, "{}", brightBase + c - 8);
  } else {
    fmt::format_to(to, "{};5;{}", base + 8, c);
  }
}

}  // namespace

void AppendJSONString(std::string& out, std::string_view text) {
  out += '"';
  for (const char ch : text) {
    // Where char is signed, UTF-8 bytes from 0x80 up would be negative and be escaped as controls.
    const auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (c < 0x20) {
          fmt::format_to(std::back_inserter(out), "\\u{:04x}", c);
        } else {
          out += ch;
        }
    }
  }
  out += '"';
}

CastWriter::CastWriter(Writer& out, CastOptions options) : out(out), options(std::move(options)) {}

Error CastWriter::writeHeader(const Time* start) {
  headerWritten = true;
  nlohmann::ordered_json header = {
      {"version", 2}, {"width", options.Width}, {"height", options.Height}};
  if (start != nullptr) {
    header["timestamp"] =
        std::chrono::duration_cast<std::chrono::seconds>(start->time_since_epoch()).count();
  }
  if (!options.Title.empty()) header["title"] = options.Title;
  header["env"] = {{"TERM", options.Term}};
  // Invalid UTF-8 in the title becomes U+FFFD; the default handler would throw.
  line = header.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  line += '\n';
  return out.Write({reinterpret_cast<const uint8_t*>(line.data()), line.size()});
}

void CastWriter::advanceClock(Time t) {
  if (anyFrame) {
    int64_t step = 0;
    // Recorded times come from outside: a difference that overflows is a long pause.
    if (__builtin_sub_overflow(nanosOf(t), nanosOf(last), &step)) step = options.MaxPause.count();
    step = std::clamp<int64_t>(step, 0, options.MaxPause.count());
    if (__builtin_add_overflow(elapsedNanos, step, &elapsedNanos)) {
      elapsedNanos = std::numeric_limits<int64_t>::max();
    }
  }
  anyFrame = true;
  // Follows the recorded time even when it goes back: after 10 min, a frame at 9 min adds 0, and
  // one 1.5 s later still adds 1.5 s.
  last = t;
}

void CastWriter::moveTo(Point p) {
  const bool sameRow = rowKnown && cursor.Y == p.Y;
  if (sameRow && columnKnown && cursor.X == p.X) return;
  auto to = std::back_inserter(text);
  if (sameRow && columnKnown && p.X > cursor.X) {
    if (p.X - cursor.X == 1) {
      text += "\033[C";
    } else {
      fmt::format_to(to, "\033[{}C", p.X - cursor.X);
    }
  } else if (sameRow) {
    // The column is uncertain or the target lies to the left, so an absolute column is sent,
    // counted from 1: x = 7 gives 8G.
    fmt::format_to(to, "\033[{}G", p.X + 1);
  } else {
    fmt::format_to(to, "\033[{};{}H", p.Y + 1, p.X + 1);
  }
  cursor = p;
  rowKnown = columnKnown = true;
}

void CastWriter::setPen(Style style) {
  // The first style may equal the initial value of looked, before lookedUp holds any answer;
  // lookedKnown forces that first lookup.
  if (!lookedKnown || looked != style) {
    lookedUp = options.Styles ? options.Styles(style) : CastStyle{};
    looked = style;
    lookedKnown = true;
  }
  const CastStyle& want = lookedUp;
  if (want == pen) return;
  params.clear();
  // Assigns instead of appending, so it has to come before the colours.
  if (pen.Reverse && !want.Reverse) params = "27";
  if (want.Fg != pen.Fg) appendColor(params, want.Fg, 30, 90, 39);
  if (want.Bg != pen.Bg) appendColor(params, want.Bg, 40, 100, 49);
  if (want.Reverse && !pen.Reverse) params += params.empty() ? "7" : ";7";
  text += "\033[";
  text += params;
  text += 'm';
  pen = want;
}

void CastWriter::drawCell(const FrameCell& fc) {
  const int32_t rune = fc.Cell.Rune;
  if (rune == 0 || fc.P.X < 0 || fc.P.Y < 0 || fc.P.X >= options.Width ||
      fc.P.Y >= options.Height) {
    return;
  }
  moveTo(fc.P);
  setPen(fc.Cell.Style);
  const int32_t drawn = printable(rune) ? rune : '?';
  AppendUTF8(text, drawn);
  // The last column leaves the cursor waiting to wrap, which no move can count on; before it,
  // even a character that the terminal draws two columns wide keeps the cursor on its row.
  rowKnown = fc.P.X + 1 < options.Width;
  columnKnown = rowKnown && certainlyNarrow(drawn);
  cursor.X += 1;
}

Error CastWriter::Add(const Frame& frame) {
  text.clear();
  if (!headerWritten) {
    if (Error err = writeHeader(&frame.Time)) return err;
    text = clearScreen;
    cursor = {0, 0};
    rowKnown = columnKnown = true;
  }
  advanceClock(frame.Time);
  for (const FrameCell& fc : frame.Cells) drawCell(fc);
  text += resetPen;
  // Matches the reset just appended; with a stale pen the next frame would leave out codes it
  // needs.
  pen = CastStyle{};
  return writeEvent();
}

Error CastWriter::writeEvent() {
  line.clear();
  // 2100000000 ns is written as 2.100000; digits below a microsecond are dropped.
  fmt::format_to(std::back_inserter(line), "[{}.{:06}, \"o\", ", elapsedNanos / 1000000000,
                 elapsedNanos / 1000 % 1000000);
  AppendJSONString(line, text);
  line += "]\n";
  return out.Write({reinterpret_cast<const uint8_t*>(line.data()), line.size()});
}

Error CastWriter::Finish() {
  if (finished) return {};
  finished = true;
  if (!headerWritten) return writeHeader(nullptr);
  text = restoreTerminal;
  return writeEvent();
}

}  // namespace tessera
