/*
 * Decodes keyboard input one value at a time with a state machine whose state outlives a batch of
 * reads. In the idle state a character or key code becomes an event at once, while an ESC and what
 * follows it are held back until they make a key, a mouse report or an unknown sequence to drop. A
 * batch goes through Feed and then Finish, which settles a lone ESC; Flush closes whatever is
 * still open once the wait is over. Input that breaks a sequence is itself read afresh from the
 * idle state.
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
  // Added to the modifiers the input already has, so ESC followed by KEY_SR gives Up with both Alt
  // and Shift.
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
// Wider than the digits, ';' and '<' that are understood: a sequence with other bytes of this
// range is still collected up to its final byte and then dropped whole.
bool isParameterByte(RawInput in) { return !in.IsCode && in.Value >= 0x20 && in.Value <= 0x3F; }

// The numbers of a control sequence's parameters ("1;5"); not valid when it holds other bytes.
struct parameters {
  std::array<int32_t, 4> values{};
  // Stays 0 only when there are no bytes at all; ";5" counts two, the first with value 0.
  size_t count = 0;
  bool valid = true;
};

parameters parseParameters(const int32_t* bytes, size_t n) {
  parameters p;
  if (n == 0) return p;
  p.count = 1;
  for (size_t i = 0; i < n; ++i) {
    const int32_t c = bytes[i];
    // A fifth parameter has no slot, so its ';' falls through to the invalid branch and the whole
    // sequence is dropped.
    if (c == ';' && p.count < p.values.size()) {
      ++p.count;
    } else if (c >= '0' && c <= '9') {
      int32_t& v = p.values[p.count - 1];
      // Clamping at each digit keeps v * 10 + 9 far inside int32_t, however many digits arrive.
      v = std::min(v * 10 + (c - '0'), 1 << 20);
    } else {
      p.valid = false;
      return p;
    }
  }
  return p;
}

// The named key that a CSI or SS3 sequence's final byte stands for, KeyOther for none.
KeyCode finalKey(int32_t final) {
  switch (final) {
    case 'A':
      return KeyUp;
    case 'B':
      return KeyDown;
    case 'C':
      return KeyRight;
    case 'D':
      return KeyLeft;
    case 'H':
      return KeyHome;
    case 'F':
      return KeyEnd;
    default:
      return KeyOther;
  }
}

// The named key of a sequence ending in '~' by its first parameter.
KeyCode tildeKey(int32_t number) {
  switch (number) {
    case 1:
    case 7:
      return KeyHome;
    case 2:
      return KeyInsert;
    case 3:
      return KeyDelete;
    case 4:
    case 8:
      return KeyEnd;
    case 5:
      return KeyPageUp;
    case 6:
      return KeyPageDown;
    default:
      return KeyOther;
  }
}

}  // namespace

// The parameter is one more than a set of bits: 6 gives 5, which is 4 for Ctrl and 1 for Shift. An
// omitted parameter reads as 0 and means no modifiers, and bits above 8 are ignored.
ModMask XtermModifiers(int parameter) {
  if (parameter < 2) return ModNone;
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
    for (int parameter = 2; parameter <= 8; ++parameter) {
      add(std::string(name) + std::to_string(parameter), key, XtermModifiers(parameter));
    }
  }
  return found;
}

KeyDecoder::KeyDecoder(std::vector<ModifiedKey> keys) : modified(std::move(keys)) {
  // decode bisects this list, so it must stay sorted. The stable sort keeps entries with equal
  // codes in the given order and the lower bound finds the first of them, so the earliest wins.
  std::stable_sort(modified.begin(), modified.end(),
                   [](const ModifiedKey& a, const ModifiedKey& b) { return a.Code < b.Code; });
}

// Yields one event for any input and leaves the sequence state alone. C1 controls, surrogates and
// values past 0x10FFFF come out as KeyOther, with Rune left at 0.
KeyEvent KeyDecoder::decode(RawInput in, ModMask mod, tessera::Time time) const {
  KeyEvent ev{KeyOther, 0, mod, time};
  if (!in.IsCode) {
    const int32_t c = in.Value;
    if ((c >= 0 && c < 32) || c == KeyDEL) {
      ev.Code = static_cast<KeyCode>(c);
    } else if ((c >= 32 && c < KeyDEL) ||
               (c > 159 && c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF))) {
      ev.Code = KeyRune;
      ev.Rune = c;
    }
    return ev;
  }
  // The fixed codes go first, so a run-time entry with the same code cannot override them.
  for (const namedCode& fixed : fixedCodes) {
    if (fixed.code == in.Value) {
      ev.Code = fixed.key;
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

void KeyDecoder::feedIdle(RawInput in, tessera::Time time, std::vector<Event>& out) {
  const bool afterEscape = escapeGivenAt && time - *escapeGivenAt < PartWait;
  // The note lasts for one input only: after an Escape key, 'a' and then '[' are two plain
  // characters, however fast they come.
  escapeGivenAt.reset();
  if (!in.IsCode && in.Value == escapeChar) {
    st = state::Escape;
    return;
  }
  if (afterEscape && !in.IsCode && (in.Value == '[' || in.Value == 'O')) {
    beginSequence(in.Value, true);
    return;
  }
  out.emplace_back(decode(in, ModNone, time));
}

void KeyDecoder::beginSequence(int32_t introducerChar, bool afterEscape) {
  st = introducerChar == '[' ? state::Csi : state::Ss3;
  introducer = introducerChar;
  escapeGiven = afterEscape;
  heldCount = 0;
}

void KeyDecoder::Feed(RawInput in, tessera::Time time, MouseDecoder& mice,
                      std::vector<Event>& out) {
  switch (st) {
    case state::Idle:
      feedIdle(in, time, out);
      return;
    case state::Escape:
      if (!in.IsCode && (in.Value == '[' || in.Value == 'O')) {
        beginSequence(in.Value, false);
        return;
      }
      // The ESC is folded into this key as Alt. A second ESC lands here too and gives Alt-Escape;
      // it does not open a new sequence.
      st = state::Idle;
      out.emplace_back(decode(in, ModAlt, time));
      return;
    case state::Csi:
      // When held is full, a further parameter byte is no final byte either and reaches the
      // release below, so an overlong sequence comes back as keys.
      if (isParameterByte(in) && heldCount < held.size()) {
        held[heldCount++] = in.Value;
        return;
      }
      if (isFinalByte(in)) {
        finishCsi(in.Value, time, mice, out);
        return;
      }
      break;
    case state::Ss3:
      // No parameters are accepted here: ESC O 1 is given back as Alt-O and '1'.
      if (isFinalByte(in)) {
        st = state::Idle;
        if (const KeyCode key = finalKey(in.Value); key != KeyOther) {
          out.emplace_back(KeyEvent{key, 0, ModNone, time});
        }
        return;
      }
      break;
    case state::OldMouse:
      feedOldMouse(in, time, mice, out);
      return;
  }
  // release must come first: it sends the held bytes out ahead of this input and returns to Idle,
  // from where feedIdle can open a new sequence if the input is an ESC.
  release(time, out);
  feedIdle(in, time, out);
}

void KeyDecoder::finishCsi(int32_t final, tessera::Time time, MouseDecoder& mice,
                           std::vector<Event>& out) {
  st = state::Idle;
  const bool sgrMouse = heldCount > 0 && held[0] == '<';
  const size_t skip = sgrMouse ? 1 : 0;
  const parameters p = parseParameters(held.data() + skip, heldCount - skip);
  heldCount = 0;
  if (!p.valid) return;
  if (sgrMouse) {
    // Coordinates count from 1 on the wire, and a 0 would become -1 below, so such a report is
    // dropped.
    if ((final == 'M' || final == 'm') && p.count == 3 && p.values[1] > 0 && p.values[2] > 0) {
      const Point at{p.values[1] - 1, p.values[2] - 1};
      if (auto ev = mice.DecodeTerminalReport(p.values[0], final == 'm', at, time)) {
        out.emplace_back(*ev);
      }
    }
    return;
  }
  if (final == 'M' && p.count == 0) {
    // The old mouse encoding: three bytes follow.
    st = state::OldMouse;
    return;
  }
  KeyCode key = KeyOther;
  if (final == '~') {
    key = p.count > 0 ? tildeKey(p.values[0]) : KeyOther;
  } else if (final == 'Z') {
    key = p.count == 0 ? KeyBacktab : KeyOther;
  } else {
    key = finalKey(final);
  }
  // ESC [ 1 ; 5 C has the values 1 and 5, hence Ctrl-Right; for such letter finals the first value
  // is not looked at.
  const ModMask mod = p.count > 1 ? XtermModifiers(p.values[1]) : ModNone;
  if (key != KeyOther) out.emplace_back(KeyEvent{key, 0, mod, time});
}

void KeyDecoder::feedOldMouse(RawInput in, tessera::Time time, MouseDecoder& mice,
                              std::vector<Event>& out) {
  // Each of its bytes is 32 more than its value; anything else ends the report unread.
  if (in.IsCode || in.Value < 32 || in.Value > 255) {
    st = state::Idle;
    heldCount = 0;
    feedIdle(in, time, out);
    return;
  }
  held[heldCount++] = in.Value;
  if (heldCount < 3) return;
  st = state::Idle;
  heldCount = 0;
  if (held[1] == 32 || held[2] == 32) return;
  // 33 is the offset of 32 plus 1 for counting from 1: '%' is 37 and gives 4.
  const Point at{held[1] - 33, held[2] - 33};
  // The release flag stays false because this encoding reports a release in the button value
  // itself, as 3.
  if (auto ev = mice.DecodeTerminalReport(held[0] - 32, false, at, time)) out.emplace_back(*ev);
}

void KeyDecoder::Finish(tessera::Time time, std::vector<Event>& out) {
  if (st != state::Escape) return;
  out.emplace_back(decode({false, escapeChar}, ModNone, time));
  // Lets feedIdle still join a '[' or 'O' that arrives within PartWait. The Escape key is not
  // taken back, so a split arrow gives Escape and then the arrow.
  escapeGivenAt = time;
  st = state::Idle;
}

void KeyDecoder::Flush(tessera::Time time, std::vector<Event>& out) {
  Finish(time, out);
  // A mouse report cut short is dropped: its bytes are no keys.
  if (st == state::Csi || st == state::Ss3) release(time, out);
  st = state::Idle;
  heldCount = 0;
}

void KeyDecoder::release(tessera::Time time, std::vector<Event>& out) {
  out.emplace_back(decode({false, introducer}, escapeGiven ? ModNone : ModAlt, time));
  // Empty for SS3, which holds nothing beyond its introducer.
  for (size_t i = 0; i < heldCount; ++i) {
    out.emplace_back(decode({false, held[i]}, ModNone, time));
  }
  heldCount = 0;
  st = state::Idle;
}

}  // namespace tessera::term
