/*
 * Holds the last known content of every cell of a game's screen and packs cells into messages for
 * the browser. Apply overwrites the cells that changed, and Snapshot sends all of them through the
 * same encoder that serves single frames. The depth and turn are read back from the text of the
 * bottom row, so they are only as new as the last frame applied.
 */
#include "sundrelin/server/screen.h"

#include <charconv>

#include "tessera/utf8.h"

namespace sundrelin::server {

namespace {

using tessera::pipe::ScreenHeight;
using tessera::pipe::ScreenWidth;
using tessera::pipe::WireCell;

// Reads "<prefix><digits>" at text[pos], moving pos past it.
std::optional<int> readField(const std::string& text, size_t& pos, std::string_view prefix) {
  if (text.compare(pos, prefix.size(), prefix) != 0) return std::nullopt;
  pos += prefix.size();
  int value = 0;
  const auto [ptr, ec] = std::from_chars(text.data() + pos, text.data() + text.size(), value);
  // No digits, or a number too big for an int. pos is already past the prefix then, so the caller
  // has to give up, as Status does.
  if (ec != std::errc() || ptr == text.data() + pos) return std::nullopt;
  pos = static_cast<size_t>(ptr - text.data());
  return value;
}

}  // namespace

std::string EncodeBrowserFrame(uint32_t seq, uint8_t flags, std::span<const WireCell> cells) {
  std::string pipeMessage;
  tessera::pipe::AppendFrame(pipeMessage, cells);
  std::string out;
  // 6 is the kind, the flags and the four bytes of seq.
  out.reserve(6 + pipeMessage.size());
  out += 'F';
  out += static_cast<char>(flags);
  // Lowest byte first on any machine: 258 goes out as 2, 1, 0, 0.
  for (int shift = 0; shift < 32; shift += 8) out += static_cast<char>((seq >> shift) & 0xFF);
  // The pipe message without its length and kind: the cell count and the cells.
  out.append(pipeMessage, tessera::pipe::HeaderSize + 1);
  return out;
}

// Starts as a blank screen. Each cell needs its own position even before the first frame, because
// a snapshot sends the positions along.
ScreenMirror::ScreenMirror() {
  for (int y = 0; y < ScreenHeight; ++y) {
    for (int x = 0; x < ScreenWidth; ++x) cells[y * ScreenWidth + x] = {{x, y}, ' ', {}};
  }
}

// Cells lie row by row: on the 80 wide screen, column 3 of row 2 is index 163. When a position
// comes twice, the later cell stays.
void ScreenMirror::Apply(std::span<const WireCell> changed) {
  // The decoder has checked that every position is on the screen.
  for (const WireCell& c : changed) cells[c.P.Y * ScreenWidth + c.P.X] = c;
}

std::string ScreenMirror::Snapshot(uint32_t seq) const {
  return EncodeBrowserFrame(seq, FrameFull, cells);
}

// y must be a row of the screen; it is not checked here.
std::string ScreenMirror::Row(int y) const {
  std::string text;
  for (int x = 0; x < ScreenWidth; ++x) tessera::AppendUTF8(text, cells[y * ScreenWidth + x].Rune);
  return text;
}

// The row has to begin with the depth. " D:3 T:120" gives 3 and leaves pos at 4, where " T:" must
// follow, and then 120. A bottom row with other text gives nothing.
std::optional<StatusInfo> ScreenMirror::Status() const {
  const std::string row = Row(ScreenHeight - 1);
  size_t pos = 0;
  const std::optional<int> depth = readField(row, pos, " D:");
  if (!depth) return std::nullopt;
  const std::optional<int> turn = readField(row, pos, " T:");
  if (!turn) return std::nullopt;
  return StatusInfo{*depth, *turn};
}

}  // namespace sundrelin::server
