/*
 * Turns a screen event into at most one loop message. Keys become a name or their own UTF-8 text,
 * while mouse events carry the buttons held at that moment, so presses and releases are found by
 * comparing them with the caller's DragState. One DragState must therefore see the mouse events in
 * order.
 */
#include "tessera-term/translate.h"

#include "tessera/utf8.h"

namespace tessera::term {

namespace {

// The message key of a key code, empty for codes without one.
Key namedKey(KeyCode code) {
  switch (code) {
    case KeyCtrlH:
    case KeyDEL:
      return "Backspace";
    case KeyCtrlI:
    case KeyBacktab:
      return "Tab";
    case KeyCtrlM:
      return "Enter";
    case KeyEscape:
      return "Escape";
    case KeyUp:
      return "ArrowUp";
    case KeyDown:
      return "ArrowDown";
    case KeyRight:
      return "ArrowRight";
    case KeyLeft:
      return "ArrowLeft";
    case KeyPageUp:
      return "PageUp";
    case KeyPageDown:
      return "PageDown";
    case KeyHome:
      return "Home";
    case KeyEnd:
      return "End";
    case KeyInsert:
      return "Insert";
    case KeyDelete:
      return "Delete";
    default:
      return {};
  }
}

}  // namespace

std::optional<MsgKeyDown> TranslateKey(const KeyEvent& ev) {
  Key key = ev.Code == KeyRune ? Key(EncodeUTF8(ev.Rune)) : namedKey(ev.Code);
  if (key.Empty()) return std::nullopt;
  // The back-tab code itself implies shift: with ModCtrl it gives Tab with ModCtrl | ModShift.
  const ModMask mod = ev.Code == KeyBacktab ? ev.Mod | ModShift : ev.Mod;
  return MsgKeyDown{std::move(key), mod, ev.Time};
}

std::optional<MsgMouse> TranslateMouse(const MouseEvent& ev, DragState& drag) {
  MsgMouse msg{MouseMove, ev.P, ev.Mod, ev.Time};
  switch (ev.Buttons) {
    case ButtonNone:
      // A release leaves mousePos alone: after a move at {3, 3} and a drag to {5, 3}, the next
      // unbuttoned event at {5, 3} is still a move.
      if (drag.mousedrag) {
        msg.Action = MouseRelease;
        drag.mousedrag = false;
        return msg;
      }
      if (ev.P == drag.mousePos) return std::nullopt;
      drag.mousePos = ev.P;
      return msg;
    case ButtonPrimary:
    case ButtonSecondary:
    case ButtonMiddle:
      if (drag.mousedrag) return msg;
      drag.mousedrag = true;
      msg.Action = ev.Buttons == ButtonPrimary     ? MouseMain
                   : ev.Buttons == ButtonSecondary ? MouseSecondary
                                                   : MouseAuxiliary;
      return msg;
    case ButtonWheelUp:
      msg.Action = MouseWheelUp;
      return msg;
    case ButtonWheelDown:
      msg.Action = MouseWheelDown;
      return msg;
    // Buttons is a bit set, so a combination such as primary with secondary lands here and leaves
    // the drag state unchanged.
    default:
      return std::nullopt;
  }
}

MsgScreen TranslateResize(const ResizeEvent& ev) { return {ev.Width, ev.Height, ev.Time}; }

}  // namespace tessera::term
