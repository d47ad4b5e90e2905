#include "tessera-term/mousedecoder.h"

#include <curses.h>

namespace tessera::term {

namespace {

struct buttonBits {
  mmask_t pressed;
  mmask_t released;
  ButtonMask button;
};

// The library numbers the buttons as the terminal does: 2 is the middle one, 3 the secondary.
constexpr buttonBits buttons[] = {
    {BUTTON1_PRESSED, BUTTON1_RELEASED, ButtonPrimary},
    {BUTTON2_PRESSED, BUTTON2_RELEASED, ButtonMiddle},
    {BUTTON3_PRESSED, BUTTON3_RELEASED, ButtonSecondary},
};

}  // namespace

std::optional<MouseEvent> MouseDecoder::Decode(uint64_t state, Point p, tessera::Time time) {
  ModMask mod = ModNone;
  if (state & BUTTON_SHIFT) mod = mod | ModShift;
  if (state & BUTTON_CTRL) mod = mod | ModCtrl;
  if (state & BUTTON_ALT) mod = mod | ModAlt;
  if (state & BUTTON4_PRESSED) return MouseEvent{ButtonWheelUp, p, mod, time};
  if (state & BUTTON5_PRESSED) return MouseEvent{ButtonWheelDown, p, mod, time};
  // A move with a button held comes as a move, or as another press of that button.
  bool known = (state & REPORT_MOUSE_POSITION) != 0;
  for (const buttonBits& b : buttons) {
    if (state & b.pressed) {
      held |= b.button;
      known = true;
    }
    if (state & b.released) {
      held &= ~static_cast<uint32_t>(b.button);
      known = true;
    }
  }
  if (!known) return std::nullopt;
  return MouseEvent{held, p, mod, time};
}

}  // namespace tessera::term
