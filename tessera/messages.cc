/*
 * Implements the key tests, the readable names of modifiers and mouse actions, and the two effects
 * that wrap internal messages. End and Batch do nothing at once: each builds a Cmd, and the msgEnd
 * or msgBatch comes into being when that Cmd is run.
 */
#include "tessera/messages.h"

#include <algorithm>

#include "tessera/utf8.h"

namespace tessera {

bool Key::IsRune() const {
  if (text.empty()) return false;
  // The first decoded code point must span the whole text: "é" takes 2 of 2 bytes, while "Enter"
  // takes 1 of 5.
  return DecodeUTF8(text).Size == text.size();
}

bool Key::In(std::initializer_list<Key> keys) const {
  return std::find(keys.begin(), keys.end(), *this) != keys.end();
}

bool Key::In(std::span<const Key> keys) const {
  return std::find(keys.begin(), keys.end(), *this) != keys.end();
}

std::string ModMask::String() const {
  static constexpr std::pair<ModMask, const char*> names[] = {
      {ModCtrl, "Ctrl"}, {ModAlt, "Alt"}, {ModMeta, "Meta"}, {ModShift, "Shift"}};
  std::string text;
  for (const auto& [mod, name] : names) {
    if (!Has(mod)) continue;
    if (!text.empty()) text += '+';
    text += name;
  }
  return text.empty() ? "None" : text;
}

std::string String(MouseAction action) {
  switch (action) {
    case MouseMain:
      return "MouseMain";
    case MouseAuxiliary:
      return "MouseAuxiliary";
    case MouseSecondary:
      return "MouseSecondary";
    case MouseWheelUp:
      return "MouseWheelUp";
    case MouseWheelDown:
      return "MouseWheelDown";
    case MouseRelease:
      return "MouseRelease";
    case MouseMove:
      return "MouseMove";
  }
  return "";
}

Effect End() {
  return Cmd([] { return Msg(msgEnd{}); });
}

Effect Batch(std::vector<Effect> effects) {
  if (effects.empty()) return nullptr;
  // Copies of the Cmd share this one const vector instead of copying the effects.
  auto list = std::make_shared<const std::vector<Effect>>(std::move(effects));
  return Cmd([list] { return Msg(msgBatch{list}); });
}

}  // namespace tessera
