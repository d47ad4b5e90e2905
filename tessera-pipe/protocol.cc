/*
 * Turns key events, mouse events and screen cells into length-prefixed binary messages and back.
 * The Append functions add to the end of a string and report nothing; checking is left to the
 * receiving side. There, Feed collects bytes in buf, Next cuts off a message once its length is
 * plausible and all its bytes are in, and decode tests the fields before handing out an event or a
 * frame. The first error is kept in failed, after which Feed ignores input and Next repeats that
 * error.
 */
#include "tessera-pipe/protocol.h"

#include <algorithm>

namespace tessera::pipe {

namespace {

constexpr uint8_t kindKey = 'K';
constexpr uint8_t kindMouse = 'M';
constexpr uint8_t kindFrame = 'F';
constexpr size_t keyPayload = 9;
constexpr size_t mousePayload = 6;
constexpr uint32_t knownButtons = term::ButtonPrimary | term::ButtonSecondary | term::ButtonMiddle |
                                  term::ButtonWheelUp | term::ButtonWheelDown;
constexpr uint16_t knownMods = 0xF;
constexpr uint32_t knownAttrs =
    term::AttrReverse | term::AttrBold | term::AttrUnderline | term::AttrDim;

// Keeps the low byte only, so the wider writers can pass shifted values without masking them:
// put24 of 0x10FFFF appends FF FF 10.
void put8(std::string& out, uint32_t v) { out.push_back(static_cast<char>(v & 0xFF)); }
void put16(std::string& out, uint32_t v) {
  put8(out, v);
  put8(out, v >> 8);
}
void put24(std::string& out, uint32_t v) {
  put16(out, v);
  put8(out, v >> 16);
}
void put32(std::string& out, uint32_t v) {
  put16(out, v);
  put16(out, v >> 16);
}

uint32_t get16(const uint8_t* p) { return p[0] | (p[1] << 8); }
uint32_t get24(const uint8_t* p) { return get16(p) | (p[2] << 16); }
// get16 returns an unsigned value, so shifting the high half into the top bits cannot overflow a
// signed int.
uint32_t get32(const uint8_t* p) { return get16(p) | (get16(p + 2) << 16); }

// 0 for the default colour, else the entry plus one; entries past the 16 of the page's palette
// are shown in the default colour.
uint8_t wireColor(term::PaletteColor c) {
  // Entry 15 goes out as 16, the highest colour byte decode accepts; decode takes the one off
  // again.
  return c < 0 || c > 15 ? 0 : static_cast<uint8_t>(c + 1);
}

bool knownKeyCode(uint32_t code) {
  return code < 32 || code == term::KeyDEL || (code >= term::KeyRune && code <= term::KeyOther);
}

bool onScreen(uint32_t x, uint32_t y) { return x < ScreenWidth && y < ScreenHeight; }

}  // namespace

bool PrintableRune(int32_t rune) {
  if (rune < 0x20 || (rune >= 0x7F && rune < 0xA0)) return false;
  if (rune >= 0xD800 && rune <= 0xDFFF) return false;
  return rune < 0x110000;
}

void AppendKey(std::string& out, const term::KeyEvent& ev) {
  put32(out, keyPayload);
  put8(out, kindKey);
  put16(out, static_cast<uint32_t>(ev.Code));
  put32(out, static_cast<uint32_t>(ev.Rune));
  put16(out, static_cast<uint16_t>(ev.Mod.Bits));
}

void AppendMouse(std::string& out, const term::MouseEvent& ev) {
  put32(out, mousePayload);
  put8(out, kindMouse);
  put8(out, ev.Buttons);
  put8(out, static_cast<uint32_t>(ev.P.X));
  put8(out, static_cast<uint32_t>(ev.P.Y));
  put16(out, static_cast<uint16_t>(ev.Mod.Bits));
}

void AppendFrame(std::string& out, std::span<const WireCell> cells) {
  // The cap keeps the payload within MaxPayload and the count within 16 bits: 1920 cells make 3 +
  // 8 * 1920 = 15363 bytes. An empty span still gives a valid message of 3 bytes.
  const size_t n = std::min(cells.size(), MaxCells);
  put32(out, static_cast<uint32_t>(3 + CellSize * n));
  put8(out, kindFrame);
  put16(out, static_cast<uint32_t>(n));
  for (const WireCell& c : cells.first(n)) {
    put8(out, static_cast<uint32_t>(c.P.X));
    put8(out, static_cast<uint32_t>(c.P.Y));
    put8(out, wireColor(c.Style.Fg));
    put8(out, wireColor(c.Style.Bg));
    put8(out, c.Style.Attrs);
    put24(out, static_cast<uint32_t>(c.Rune));
  }
}

void Decoder::Feed(std::span<const uint8_t> bytes) {
  if (failed) return;
  // What was decoded is dropped before the buffer grows, so it holds at most one message.
  if (start > 0) {
    // Next only moves start, so the remaining bytes are shifted once per Feed, however many
    // messages were taken out since the last one.
    buf.erase(buf.begin(), buf.begin() + static_cast<std::ptrdiff_t>(start));
    start = 0;
  }
  buf.insert(buf.end(), bytes.begin(), bytes.end());
}

Decoder::Message Decoder::Next() {
  if (failed) return failed;
  if (Pending() < HeaderSize) return NeedMore{};
  const uint32_t size = get32(buf.data() + start);
  // The length is judged before the payload is awaited; otherwise a header claiming 2147483647
  // bytes would keep Next answering NeedMore while buf grew. Refusing 0 also means decode can read
  // the kind byte without a check.
  if (size == 0 || size > MaxPayload) {
    failed = Error("pipe message of " + std::to_string(size) + " bytes");
    return failed;
  }
  if (Pending() < HeaderSize + size) return NeedMore{};
  const std::span<const uint8_t> payload(buf.data() + start + HeaderSize, size);
  start += HeaderSize + size;
  Message msg = decode(payload);
  // An error inside the payload is stored too, so later calls repeat it instead of going on to the
  // following message.
  if (const Error* err = std::get_if<Error>(&msg)) failed = *err;
  return msg;
}

Decoder::Message Decoder::decode(std::span<const uint8_t> payload) {
  const uint8_t* p = payload.data();
  switch (p[0]) {
    case kindKey: {
      if (payload.size() != keyPayload) return Error("pipe key message of a wrong size");
      term::KeyEvent ev;
      const uint32_t code = get16(p + 1);
      const uint32_t rune = get32(p + 3);
      const uint32_t mod = get16(p + 7);
      if (!knownKeyCode(code)) return Error("pipe key of unknown code " + std::to_string(code));
      if ((mod & ~knownMods) != 0) return Error("pipe key with unknown modifiers");
      ev.Code = static_cast<term::KeyCode>(code);
      // The rune counts only for KeyRune; with other codes its four bytes are ignored and ev.Rune
      // keeps its initial value. The upper bound is tested while the value is still unsigned,
      // before the cast.
      if (ev.Code == term::KeyRune) {
        if (rune > 0x10FFFF || !PrintableRune(static_cast<int32_t>(rune))) {
          return Error("pipe key of a rune that cannot be typed");
        }
        ev.Rune = static_cast<int32_t>(rune);
      }
      ev.Mod = ModMask{static_cast<int16_t>(mod)};
      return ev;
    }
    case kindMouse: {
      if (payload.size() != mousePayload) return Error("pipe mouse message of a wrong size");
      term::MouseEvent ev;
      ev.Buttons = p[1];
      const uint32_t mod = get16(p + 4);
      if ((ev.Buttons & ~knownButtons) != 0) return Error("pipe mouse with unknown buttons");
      if (!onScreen(p[2], p[3])) return Error("pipe mouse off the screen");
      if ((mod & ~knownMods) != 0) return Error("pipe mouse with unknown modifiers");
      ev.P = {p[2], p[3]};
      ev.Mod = ModMask{static_cast<int16_t>(mod)};
      return ev;
    }
    case kindFrame: {
      if (payload.size() < 3) return Error("pipe frame without a cell count");
      const size_t n = get16(p + 1);
      // The exact match lets the loop below take whole cells without reading past the payload: a
      // count of 2 needs 19 bytes. As Next limits the payload, n cannot exceed MaxCells after
      // this.
      if (payload.size() != 3 + CellSize * n) return Error("pipe frame of a wrong size");
      // One buffer serves every frame, so a pointer returned earlier shows the new cells from here
      // on.
      frame.Cells.clear();
      for (const uint8_t* c = p + 3; c < p + payload.size(); c += CellSize) {
        const int32_t rune = static_cast<int32_t>(get24(c + 5));
        if (!onScreen(c[0], c[1])) return Error("pipe frame cell off the screen");
        if (c[2] > 16 || c[3] > 16) return Error("pipe frame cell of an unknown colour");
        if ((c[4] & ~knownAttrs) != 0) return Error("pipe frame cell of unknown attributes");
        if (!PrintableRune(rune)) return Error("pipe frame cell of a rune that cannot be shown");
        frame.Cells.push_back({{c[0], c[1]},
                               rune,
                               {static_cast<term::PaletteColor>(c[2] - 1),
                                static_cast<term::PaletteColor>(c[3] - 1), c[4]}});
      }
      return &frame;
    }
    default:
      return Error("pipe message of unknown kind " + std::to_string(p[0]));
  }
}

}  // namespace tessera::pipe
