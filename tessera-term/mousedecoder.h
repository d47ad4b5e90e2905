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

 private:
  uint32_t held = ButtonNone;
};

}  // namespace tessera::term
