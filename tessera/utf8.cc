/*
 * Turns code points into UTF-8 bytes and back. The encoder replaces a surrogate or a value outside
 * 0 to 0x10FFFF by U+FFFD. The decoder answers malformed, cut-off or overlong input with U+FFFD
 * and a size of 1, so that a caller stepping by Size moves on by one byte and tries again.
 * RuneCount walks a text in this way, and so counts each byte refused as one rune.
 */
#include "tessera/utf8.h"

namespace tessera {

namespace {
constexpr int32_t replacementRune = 0xFFFD;

bool validRune(int32_t r) { return r >= 0 && r <= 0x10FFFF && !(r >= 0xD800 && r <= 0xDFFF); }
}  // namespace

void AppendUTF8(std::string& out, int32_t rune) {
  if (!validRune(rune)) rune = replacementRune;
  const auto r = static_cast<uint32_t>(rune);
  if (r < 0x80) {
    out += static_cast<char>(r);
  } else if (r < 0x800) {
    // For U+00E9, 0xE9 >> 6 is 3, which gives C3, and 0xE9 & 0x3F is 0x29, which gives A9.
    out += static_cast<char>(0xC0 | (r >> 6));
    out += static_cast<char>(0x80 | (r & 0x3F));
  } else if (r < 0x10000) {
    out += static_cast<char>(0xE0 | (r >> 12));
    out += static_cast<char>(0x80 | ((r >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (r & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (r >> 18));
    out += static_cast<char>(0x80 | ((r >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((r >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (r & 0x3F));
  }
}

std::string EncodeUTF8(int32_t rune) {
  std::string s;
  AppendUTF8(s, rune);
  return s;
}

DecodedRune DecodeUTF8(std::string_view text) {
  if (text.empty()) return {};
  const auto b0 = static_cast<unsigned char>(text[0]);
  if (b0 < 0x80) return {b0, 1};
  size_t len;
  uint32_t r;
  // The smallest value that needs len bytes; C0 80 decodes to 0, below 0x80, and is refused as
  // overlong.
  uint32_t min;
  if ((b0 & 0xE0) == 0xC0) {
    len = 2, r = b0 & 0x1F, min = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    len = 3, r = b0 & 0x0F, min = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    len = 4, r = b0 & 0x07, min = 0x10000;
  } else {
    return {replacementRune, 1};
  }
  if (text.size() < len) return {replacementRune, 1};
  for (size_t k = 1; k < len; ++k) {
    const auto b = static_cast<unsigned char>(text[k]);
    if ((b & 0xC0) != 0x80) return {replacementRune, 1};
    r = (r << 6) | (b & 0x3F);
  }
  const auto rune = static_cast<int32_t>(r);
  if (r < min || !validRune(rune)) return {replacementRune, 1};
  return {rune, len};
}

size_t RuneCount(std::string_view text) {
  size_t n = 0;
  while (!text.empty()) {
    text.remove_prefix(DecodeUTF8(text).Size);
    ++n;
  }
  return n;
}

}  // namespace tessera
