// UTF-8 encoding and decoding of single code points.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tessera {

// Appends the UTF-8 form of rune; invalid code points become U+FFFD.
void AppendUTF8(std::string& out, int32_t rune);

std::string EncodeUTF8(int32_t rune);

struct DecodedRune {
  int32_t Rune = 0;  // U+FFFD for an invalid sequence
  size_t Size = 0;   // bytes consumed, 0 only at the end of the text
};

// Decodes the code point at the start of text.
DecodedRune DecodeUTF8(std::string_view text);

// The number of code points in text.
size_t RuneCount(std::string_view text);

}  // namespace tessera
