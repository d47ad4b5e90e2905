/*
 * Feeds hand-built cells to a ScreenMirror and checks what it gives back: depth and turn from the
 * status line, the text of a row, and the binary snapshot. The snapshot is also run through the
 * pipe's own decoder, so the two must agree on how a cell is laid out.
 */
#include "sundrelin/server/screen.h"

#include "gtest/gtest.h"
#include "tessera/utf8.h"

namespace sundrelin::server {
namespace {

using tessera::pipe::WireCell;

// Makes one cell per decoded rune, not per byte: a heart takes three bytes of UTF-8 but moves x by
// one column.
std::vector<WireCell> textAt(int x, int y, const std::string& text) {
  std::vector<WireCell> cells;
  for (std::string_view rest = text; !rest.empty(); ++x) {
    const tessera::DecodedRune r = tessera::DecodeUTF8(rest);
    cells.push_back({{x, y}, r.Rune, {}});
    rest.remove_prefix(r.Size);
  }
  return cells;
}

TEST(ScreenMirrorTest, TheStatusLineGivesDepthAndTurn) {
  ScreenMirror m;
  EXPECT_FALSE(m.Status());
  m.Apply(textAt(0, 23, " D:3 T:1207 HP:♥♥♥♥♥ "));
  const auto status = m.Status();
  ASSERT_TRUE(status);
  EXPECT_EQ(status->Depth, 3);
  EXPECT_EQ(status->Turn, 1207);
  m.Apply(textAt(0, 23, "Welcome"));
  EXPECT_FALSE(m.Status());
}

TEST(ScreenMirrorTest, ASnapshotHoldsEveryCellAsLastSent) {
  ScreenMirror m;
  const std::vector<WireCell> hero = {
      {{5, 2}, '@', {tessera::term::ColorMagenta, tessera::term::ColorBlack, 0}}};
  m.Apply(hero);
  const std::string snap = m.Snapshot(42);
  ASSERT_EQ(snap.size(), 6 + 2 + tessera::pipe::CellSize * tessera::pipe::MaxCells);
  EXPECT_EQ(snap[0], 'F');
  EXPECT_EQ(snap[1], FrameFull);
  EXPECT_EQ(static_cast<uint8_t>(snap[2]), 42);
  // The cells decode as a pipe frame would.
  std::string pipeMessage;
  // The length counts the 'F' and all that follows the snapshot's six-byte header: size - 6 + 1.
  // It goes out low byte first.
  const uint32_t payload = static_cast<uint32_t>(snap.size() - 5);
  for (int shift = 0; shift < 32; shift += 8) pipeMessage += static_cast<char>(payload >> shift);
  pipeMessage += 'F';
  pipeMessage.append(snap, 6);
  tessera::pipe::Decoder d;
  d.Feed({reinterpret_cast<const uint8_t*>(pipeMessage.data()), pipeMessage.size()});
  const auto* frame = std::get<const tessera::pipe::FrameMessage*>(d.Next());
  // Cells run row by row, 80 to a row: column 5 of row 2 is index 165.
  EXPECT_EQ(frame->Cells[2 * 80 + 5].Rune, '@');
  EXPECT_EQ(frame->Cells[2 * 80 + 5].Style.Fg, tessera::term::ColorMagenta);
  EXPECT_EQ(frame->Cells[0].Rune, ' ');
  EXPECT_EQ(m.Row(2).substr(0, 6), "     @");
}

}  // namespace
}  // namespace sundrelin::server
