// The events that the terminal screen delivers to the driver's input task: keys, mouse, resizes,
// and the synthetic interrupt, quit and error events.
#pragma once

#include <cstdint>
#include <string>
#include <variant>

#include "tessera/grid.h"
#include "tessera/messages.h"

namespace tessera::term {

// The key of a key event. Values 0-31 and 127 are the control characters as the terminal sends
// them (1 is control-A); the named values follow.
enum KeyCode : int32_t {
  KeyCtrlC = 3,
  KeyCtrlH = 8,
  KeyCtrlI = 9,
  KeyCtrlM = 13,
  KeyCtrlZ = 26,
  KeyEscape = 27,
  KeyDEL = 127,
  KeyRune = 256,  // a typed character
  KeyUp,
  KeyDown,
  KeyRight,
  KeyLeft,
  KeyPageUp,
  KeyPageDown,
  KeyHome,
  KeyEnd,
  KeyInsert,
  KeyDelete,
  KeyBacktab,
  KeyOther,  // function keys and whatever else the terminal reports
};

struct KeyEvent {
  KeyCode Code = KeyOther;
  int32_t Rune = 0;  // the character when Code is KeyRune
  ModMask Mod;
  tessera::Time Time;

  friend bool operator==(const KeyEvent&, const KeyEvent&) = default;
};

// The buttons held (or the wheel turned) at a mouse event.
enum ButtonMask : uint32_t {
  ButtonNone = 0,
  ButtonPrimary = 1,
  ButtonSecondary = 2,
  ButtonMiddle = 4,
  ButtonWheelUp = 8,
  ButtonWheelDown = 16,
};

struct MouseEvent {
  uint32_t Buttons = ButtonNone;  // ButtonMask bits
  Point P;
  ModMask Mod;
  tessera::Time Time;

  friend bool operator==(const MouseEvent&, const MouseEvent&) = default;
};

struct ResizeEvent {
  int Width = 0;
  int Height = 0;
  tessera::Time Time;
};

// Posted to wake the input task and end its reading.
struct InterruptEvent {};

// A request to end the program: an interrupt, termination or hang-up signal that nobody else
// listens to, Control-C (which a raw terminal delivers as a key), or the terminal going away.
struct QuitEvent {};

// The terminal cannot deliver input any more.
struct ErrorEvent {
  std::string Text;
};

using Event =
    std::variant<KeyEvent, MouseEvent, ResizeEvent, InterruptEvent, QuitEvent, ErrorEvent>;

}  // namespace tessera::term
