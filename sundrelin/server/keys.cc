/*
 * Turns a browser's JSON messages into terminal events, or into nothing when a field has the wrong
 * type or range. Numbers from both kinds of message go through one checked reader. A key's text is
 * looked up in the table of named keys first, and only then decoded as a single character. No
 * state is kept from one message to the next.
 */
#include "sundrelin/server/keys.h"

#include <string_view>

#include "tessera-pipe/protocol.h"
#include "tessera/utf8.h"

namespace sundrelin::server {

namespace {

using namespace tessera::term;

struct namedKey {
  std::string_view name;
  KeyCode code;
};

constexpr namedKey namedKeys[] = {
    {"ArrowUp", KeyUp},        {"ArrowDown", KeyDown}, {"ArrowLeft", KeyLeft},
    {"ArrowRight", KeyRight},  {"Enter", KeyCtrlM},    {"Escape", KeyEscape},
    {"Backspace", KeyDEL},     {"Tab", KeyCtrlI},      {"PageUp", KeyPageUp},
    {"PageDown", KeyPageDown}, {"Home", KeyHome},      {"End", KeyEnd},
    {"Insert", KeyInsert},     {"Delete", KeyDelete},
};

// A missing field counts as 0, so {"key":"x"} has no modifiers. A field that is there must be an
// integer from lo to hi: "1" and 1.5 are refused, not converted.
std::optional<int> intField(const nlohmann::json& msg, const char* name, int lo, int hi) {
  const auto it = msg.find(name);
  if (it == msg.end()) return 0;
  if (!it->is_number_integer()) return std::nullopt;
  // Read as 64 bits so that the range check sees the full value: cut to an int first, 4294967297
  // would pass as 1.
  const auto v = it->get<int64_t>();
  if (v < lo || v > hi) return std::nullopt;
  return static_cast<int>(v);
}

}  // namespace

std::optional<KeyEvent> BrowserKey(const nlohmann::json& msg) {
  const auto key = msg.find("key");
  if (key == msg.end() || !key->is_string()) return std::nullopt;
  const std::optional<int> mod = intField(msg, "mod", 0, 15);
  if (!mod) return std::nullopt;
  const std::string& name = key->get_ref<const std::string&>();
  const tessera::ModMask mods{static_cast<int16_t>(*mod)};
  for (const namedKey& k : namedKeys) {
    if (name != k.name) continue;
    // The browser sends "Tab" with or without Shift, but a terminal has a code of its own for the
    // back tab. Shift stays in the modifiers too.
    if (k.code == KeyCtrlI && mods.Has(tessera::ModShift)) return KeyEvent{KeyBacktab, 0, mods, {}};
    return KeyEvent{k.code, 0, mods, {}};
  }
  // The first rune must fill the whole text: "ab" decodes to 'a' with size 1 of 2 and is refused.
  // U+FFFD, the Unicode replacement character, is refused even when it was really sent.
  const tessera::DecodedRune r = tessera::DecodeUTF8(name);
  if (r.Size == 0 || r.Size != name.size() || r.Rune == 0xFFFD ||
      !tessera::pipe::PrintableRune(r.Rune)) {
    return std::nullopt;
  }
  // A terminal types the character itself: Shift is in its case and Control makes another
  // character; only Alt (an escape before it) comes as a modifier.
  const tessera::ModMask charMods{static_cast<int16_t>(*mod & tessera::ModAlt.Bits)};
  // With mod 6 (Ctrl 2 and Alt 4) the event for "x" carries only 4.
  return KeyEvent{KeyRune, r.Rune, charMods, {}};
}

// One bad field refuses the whole message. The highest cell accepted is one below the width and
// height, as cells count from 0.
std::optional<MouseEvent> BrowserMouse(const nlohmann::json& msg) {
  const std::optional<int> buttons = intField(msg, "buttons", 0, 31);
  const std::optional<int> x = intField(msg, "x", 0, tessera::pipe::ScreenWidth - 1);
  const std::optional<int> y = intField(msg, "y", 0, tessera::pipe::ScreenHeight - 1);
  if (!buttons || !x || !y) return std::nullopt;
  return MouseEvent{static_cast<uint32_t>(*buttons), {*x, *y}, tessera::ModNone, {}};
}

}  // namespace sundrelin::server
