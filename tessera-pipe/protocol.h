// The byte protocol between a program run on the pipe driver and the process that serves it.
// Every message is a 4-byte little-endian payload length followed by the payload, whose first
// byte is its kind:
//   'K' key:   u16 key code (term::KeyCode), u32 rune, u16 modifiers          (9 bytes)
//   'M' mouse: u8 buttons (term::ButtonMask), u8 x, u8 y, u16 modifiers        (6 bytes)
//   'F' frame: u16 cell count, then per cell u8 x, u8 y, u8 fg, u8 bg, u8 attrs
//              (term::TermAttr bits) and the rune in 3 bytes, little-endian    (3 + 8n bytes)
// Colours are palette entries plus one, 0 being the terminal's default. Keys and mouse events go
// to the program, frames come from it. Multi-byte integers are little-endian.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "tessera-term/events.h"
#include "tessera-term/style.h"
#include "tessera/error.h"
#include "tessera/grid.h"

namespace tessera::pipe {

// The screen a frame can address; the pipe driver's screen is always this size.
inline constexpr int ScreenWidth = 80;
inline constexpr int ScreenHeight = 24;
inline constexpr size_t HeaderSize = 4;
inline constexpr size_t CellSize = 8;
// A frame of every cell of the screen fits one message.
inline constexpr size_t MaxCells = ScreenWidth * ScreenHeight;
inline constexpr size_t MaxPayload = 3 + CellSize * MaxCells;

struct WireCell {
  Point P;
  int32_t Rune = 0;
  term::TermStyle Style;

  friend bool operator==(const WireCell&, const WireCell&) = default;
};

// One frame's cells, in the order sent.
struct FrameMessage {
  std::vector<WireCell> Cells;
};

void AppendKey(std::string& out, const term::KeyEvent& ev);
void AppendMouse(std::string& out, const term::MouseEvent& ev);
// Cells beyond MaxCells are left out: the caller sends them in another message.
void AppendFrame(std::string& out, std::span<const WireCell> cells);

// Whether a rune can be a typed character or a shown cell: a Unicode scalar value that is not a
// control character.
bool PrintableRune(int32_t rune);

// Splits a byte stream into messages and checks each: sizes, kinds, key codes, runes, colours
// and positions. An error is final: the stream cannot be resynchronised after it.
class Decoder {
 public:
  struct NeedMore {};
  using Message =
      std::variant<NeedMore, term::KeyEvent, term::MouseEvent, const FrameMessage*, Error>;

  void Feed(std::span<const uint8_t> bytes);
  // The next whole message, NeedMore when the bytes fed so far end inside one. A frame is the
  // decoder's own buffer, valid until the next call. Keys and mouse events carry no time.
  Message Next();
  // Bytes fed and not yet decoded.
  size_t Pending() const { return buf.size() - start; }

 private:
  Message decode(std::span<const uint8_t> payload);

  std::vector<uint8_t> buf;
  size_t start = 0;
  Error failed;
  FrameMessage frame;
};

}  // namespace tessera::pipe
