/*
 * Decodes keys with a small state machine whose state outlives each call: an ESC is held back, '['
 * or 'O' after it opens a sequence, and the sequence is dropped at its final byte or handed back
 * as typed when something else comes. Events, whether from a plain input or a handed-back one, are
 * built by decode, which looks key codes up in the fixed table first and then in the run-time
 * codes. Callers feed inputs in the order typed and call Finish when a batch ends, since until
 * then a lone ESC stays pending.
 */
#include "tessera-term/keydecoder.h"

#include <curses.h>

#include <algorithm>
#include <string>
#include <utility>

namespace tessera::term {

namespace {

struct namedCode {
  int32_t code;
  KeyCode key;
  ModMask mod;
};

// The library's fixed codes of named keys, the shifted ones included.
constexpr namedCode fixedCodes[] = {
    {KEY_UP, KeyUp, ModNone},           {KEY_DOWN, KeyDown, ModNone},
    {KEY_RIGHT, KeyRight, ModNone},     {KEY_LEFT, KeyLeft, ModNone},
    {KEY_PPAGE, KeyPageUp, ModNone},    {KEY_NPAGE, KeyPageDown, ModNone},
    {KEY_HOME, KeyHome, ModNone},       {KEY_END, KeyEnd, ModNone},
    {KEY_IC, KeyInsert, ModNone},       {KEY_DC, KeyDelete, ModNone},
    {KEY_BTAB, KeyBacktab, ModNone},    {KEY_BACKSPACE, KeyDEL, ModNone},
    {KEY_ENTER, KeyCtrlM, ModNone},     {KEY_SR, KeyUp, ModShift},
    {KEY_SF, KeyDown, ModShift},        {KEY_SRIGHT, KeyRight, ModShift},
    {KEY_SLEFT, KeyLeft, ModShift},     {KEY_SPREVIOUS, KeyPageUp, ModShift},
    {KEY_SNEXT, KeyPageDown, ModShift}, {KEY_SHOME, KeyHome, ModShift},
    {KEY_SEND, KeyEnd, ModShift},       {KEY_SIC, KeyInsert, ModShift},
    {KEY_SDC, KeyDelete, ModShift},
};

// Terminfo's names of the named keys that can carry a modifier suffix ("kUP5").
constexpr std::pair<const char*, KeyCode> modifiableNames[] = {
    {"kUP", KeyUp},      {"kDN", KeyDown},      {"kRIT", KeyRight}, {"kLFT", KeyLeft},
    {"kPRV", KeyPageUp}, {"kNXT", KeyPageDown}, {"kHOM", KeyHome},  {"kEND", KeyEnd},
    {"kIC", KeyInsert},  {"kDC", KeyDelete},
};

constexpr int32_t escapeChar = 27;

bool isFinalByte(RawInput in) { return !in.IsCode && in.Value >= 0x40 && in.Value <= 0x7E; }
// Covers digits, ';' and '?', so the "9;2" in ESC [ 9 ; 2 ~ is held until '~' ends it.
bool isParameterByte(RawInput in) { return !in.IsCode && in.Value >= 0x20 && in.Value <= 0x3F; }

}  // namespace

ModMask XtermModifiers(int parameter) {
  if (parameter < 2) return ModNone;
  // The parameter is one more than the sum of the bits: 6 gives 5, which is 1 + 4, Shift and Ctrl.
  const int bits = parameter - 1;
  ModMask mod = ModNone;
  if (bits & 1) mod = mod | ModShift;
  if (bits & 2) mod = mod | ModAlt;
  if (bits & 4) mod = mod | ModCtrl;
  if (bits & 8) mod = mod | ModMeta;
  return mod;
}

std::vector<ModifiedKey> FindModifiedKeys(const std::function<int32_t(const char*)>& codeOf) {
  std::vector<ModifiedKey> found;
  auto add = [&](const std::string& cap, KeyCode key, ModMask mod) {
    if (const int32_t code = codeOf(cap.c_str()); code > 0) found.push_back({code, key, mod});
  };
  for (const auto& [name, key] : modifiableNames) {
    // Without a suffix the name stands for the shifted key.
    add(name, key, ModShift);
    // 2 to 8 spans each mix of Shift, Alt and Ctrl; Meta starts at 9 and is not looked up.
    for (int parameter = 2; parameter <= 8; ++parameter) {
      add(std::string(name) + std::to_string(parameter), key, XtermModifiers(parameter));
    }
  }
  return found;
}

KeyDecoder::KeyDecoder(std::vector<ModifiedKey> keys) : modified(std::move(keys)) {
  // decode searches by halves and needs this order. Being stable, the sort leaves the first of two
  // equal codes in front, and that is the one decode finds.
  std::stable_sort(modified.begin(), modified.end(),
                   [](const ModifiedKey& a, const ModifiedKey& b) { return a.Code < b.Code; });
}

KeyEvent KeyDecoder::decode(RawInput in, ModMask mod, tessera::Time time) const {
  KeyEvent ev{KeyOther, 0, mod, time};
  if (!in.IsCode) {
    const int32_t c = in.Value;
    if ((c >= 0 && c < 32) || c == KeyDEL) {
      ev.Code = static_cast<KeyCode>(c);
    } else if ((c >= 32 && c < KeyDEL) ||
               (c > 159 && c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF))) {
      // Values that miss both tests, such as 0x85 or the surrogate 0xD800, keep KeyOther.
      ev.Code = KeyRune;
      ev.Rune = c;
    }
    return ev;
  }
  for (const namedCode& fixed : fixedCodes) {
    if (fixed.code == in.Value) {
      ev.Code = fixed.key;
      // Added to the caller's modifiers, so ESC before KEY_SR gives Alt and Shift together.
      ev.Mod = ev.Mod | fixed.mod;
      return ev;
    }
  }
  const auto it =
      std::lower_bound(modified.begin(), modified.end(), in.Value,
                       [](const ModifiedKey& k, int32_t code) { return k.Code < code; });
  if (it != modified.end() && it->Code == in.Value) {
    ev.Code = it->Key;
    ev.Mod = ev.Mod | it->Mod;
  }
  return ev;
}

void KeyDecoder::feedIdle(RawInput in, tessera::Time time, std::vector<KeyEvent>& out) {
  if (!in.IsCode && in.Value == escapeChar) {
    st = state::Escape;
    return;
  }
  out.push_back(decode(in, ModNone, time));
}

void KeyDecoder::Feed(RawInput in, tessera::Time time, std::vector<KeyEvent>& out) {
  switch (st) {
    case state::Idle:
      feedIdle(in, time, out);
      return;
    case state::Escape:
      if (!in.IsCode && (in.Value == '[' || in.Value == 'O')) {
        st = in.Value == '[' ? state::Csi : state::Ss3;
        introducer = in.Value;
        heldCount = 0;
        return;
      }
      st = state::Idle;
      out.push_back(decode(in, ModAlt, time));
      return;
    case state::Csi:
      // The 33rd parameter byte finds held full and, not being a final byte, goes on to release
      // below.
      if (isParameterByte(in) && heldCount < held.size()) {
        held[heldCount++] = in.Value;
        return;
      }
      break;
    case state::Ss3:
      break;
  }
  if (isFinalByte(in)) {
    st = state::Idle;
    heldCount = 0;
    return;
  }
  // Held bytes go out before the input that broke the sequence, which then starts afresh from
  // idle; if it is an ESC, it is held back in its turn.
  release(time, out);
  feedIdle(in, time, out);
}

void KeyDecoder::Finish(tessera::Time time, std::vector<KeyEvent>& out) {
  if (st == state::Escape) out.push_back(decode({false, escapeChar}, ModNone, time));
  if (st == state::Csi || st == state::Ss3) release(time, out);
  st = state::Idle;
}

void KeyDecoder::release(tessera::Time time, std::vector<KeyEvent>& out) {
  // The ESC survives only as Alt on the introducer: ESC [ 2 comes back as Alt-[ and then 2.
  out.push_back(decode({false, introducer}, ModAlt, time));
  for (size_t i = 0; i < heldCount; ++i) out.push_back(decode({false, held[i]}, ModNone, time));
  heldCount = 0;
  st = state::Idle;
}

}  // namespace tessera::term
