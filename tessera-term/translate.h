// The translation of the screen's key, mouse and resize events into the messages of the
// application loop. Pure: the only state is the mouse drag state the caller keeps.
#pragma once

#include <optional>

#include "tessera-term/events.h"
#include "tessera/grid.h"
#include "tessera/messages.h"

namespace tessera::term {

struct DragState {
  bool mousedrag = false;  // a button is held
  Point mousePos;          // the last pointer move reported without a held button
};

// Nothing for keys that have no message (function keys, most control keys).
std::optional<MsgKeyDown> TranslateKey(const KeyEvent& ev);

// Nothing for a button set without a message and for an unbuttoned move that stays in the cell
// of the last one.
std::optional<MsgMouse> TranslateMouse(const MouseEvent& ev, DragState& drag);

MsgScreen TranslateResize(const ResizeEvent& ev);

}  // namespace tessera::term
