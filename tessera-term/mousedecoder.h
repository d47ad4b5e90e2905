// Turns the terminal library's mouse reports (one press, release or pointer move, with its cell
// and modifiers) into mouse events that carry the whole set of held buttons. The library reports
// changes only, so the decoder keeps the set.
#pragma once

#include <cstdint>
#include <optional>

#include "tessera-term/events.h"
#include "tessera/grid.h"

namespace tessera::term {

class MouseDecoder {
 public:
  // state holds the library's report bits. Nothing for a report that is neither a press, a
  // release, a move nor a turn of the wheel.
  std::optional<MouseEvent> Decode(uint64_t state, Point p, tessera::Time time);
  // A report in the terminal's own encoding, for one the library did not read as a mouse report
  // (its parts arrived too far apart): code as xterm sends it (the button in the low two bits,
  // 4 Shift, 8 Alt, 16 Ctrl, 32 a move, 64 the wheel), released for SGR's final 'm', and p the
  // cell counted from zero.
  std::optional<MouseEvent> DecodeTerminalReport(int code, bool released, Point p,
                                                 tessera::Time time);

 private:
  std::optional<MouseEvent> apply(uint64_t state, Point p, tessera::Time time);

  uint32_t held = ButtonNone;
  // Buttons whose press only the terminal report showed: the library did not read it, and so
  // reads their release as a move.
  uint32_t unseenPresses = ButtonNone;
};

}  // namespace tessera::term
