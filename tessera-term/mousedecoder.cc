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

// The bits of a press or release of any of the buttons.
constexpr mmask_t buttonChanges = [] {
  mmask_t m = 0;
  for (const buttonBits& b : buttons) m |= b.pressed | b.released;
  return m;
}();

}  // namespace

std::optional<MouseEvent> MouseDecoder::Decode(uint64_t state, Point p, tessera::Time time) {
  // The library takes the release of a press it did not read for a move.
  if ((state & buttonChanges) == 0 && (state & REPORT_MOUSE_POSITION) && unseenPresses != 0) {
    for (const buttonBits& b : buttons) {
      if (unseenPresses & b.button) state |= b.released;
    }
  }
  for (const buttonBits& b : buttons) {
    if (state & (b.pressed | b.released)) unseenPresses &= ~static_cast<uint32_t>(b.button);
  }
  return apply(state, p, time);
}

std::optional<MouseEvent> MouseDecoder::apply(uint64_t state, Point p, tessera::Time time) {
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

std::optional<MouseEvent> MouseDecoder::DecodeTerminalReport(int code, bool released, Point p,
                                                             tessera::Time time) {
  uint64_t state = 0;
  if (code & 4) state |= BUTTON_SHIFT;
  if (code & 8) state |= BUTTON_ALT;
  if (code & 16) state |= BUTTON_CTRL;
  const int button = code & 3;
  if (code & 128) return std::nullopt;  // the extra buttons
  if (code & 64) {
    if (button > 1 || released) return std::nullopt;
    return apply(state | (button == 0 ? BUTTON4_PRESSED : BUTTON5_PRESSED), p, time);
  }
  if (code & 32) return apply(state | REPORT_MOUSE_POSITION, p, time);
  if (button == 3) {
    // The old encoding's release, which does not say of which button.
    for (const buttonBits& b : buttons) state |= b.released;
    unseenPresses = ButtonNone;
    return apply(state, p, time);
  }
  const buttonBits& b = buttons[button];
  if (released) {
    unseenPresses &= ~static_cast<uint32_t>(b.button);
  } else {
    unseenPresses |= b.button;
  }
  return apply(state | (released ? b.released : b.pressed), p, time);
}

}  // namespace tessera::term
