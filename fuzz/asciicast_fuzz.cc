// Recordings from outside exported as casts: whatever the frames hold, every line must be valid
// JSON, and the terminal output must hold no control character but the escapes of the writer's
// own cursor moves, screen clearing and SGR codes.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>

#include "nlohmann/json.hpp"
#include "tessera/asciicast.h"
#include "tessera/encoding.h"
#include "tessera/recording.h"
#include "tessera/stream.h"
#include "tessera/utf8.h"

namespace {

// An escape is ESC [, an optional "?", digits and semicolons, and a final letter.
bool onlyOwnEscapes(std::string_view text) {
  while (!text.empty()) {
    const tessera::DecodedRune r = tessera::DecodeUTF8(text);
    if (r.Rune == 0x1B) {
      size_t j = 1;
      if (j >= text.size() || text[j++] != '[') return false;
      if (j < text.size() && text[j] == '?') ++j;
      while (j < text.size() && ((text[j] >= '0' && text[j] <= '9') || text[j] == ';')) ++j;
      if (j >= text.size() || std::string_view("HJCGmlh").find(text[j]) == std::string_view::npos) {
        return false;
      }
      text.remove_prefix(j + 1);
      continue;
    }
    if (r.Rune < 0x20 || (r.Rune >= 0x7F && r.Rune < 0xA0)) return false;
    text.remove_prefix(r.Size);
  }
  return true;
}

tessera::CastStyle look(tessera::Style s) {
  return {static_cast<int16_t>(s.Fg % 300 - 1), static_cast<int16_t>(s.Bg % 300 - 1),
          (s.Attrs & 2) != 0};
}

}  // namespace

// The input is a recording's decompressed records, compressed here so that the fuzzer reaches
// the frames.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tessera::BytesWriter gz;
  {
    tessera::GzipWriter w(gz);
    w.Write({data, size});
    w.Close();
  }
  tessera::BytesReader rd(gz.Bytes);
  tessera::FrameDecoderResult dec = tessera::NewFrameDecoder(rd);
  if (dec.Err) return 0;
  tessera::BytesWriter out;
  tessera::CastWriter cast(out, {80, 24, "fuzz", "xterm-256color", std::chrono::seconds(2), look});
  tessera::Frame f;
  for (int i = 0; i < 1 << 12 && !dec.Decoder.Decode(&f); ++i) cast.Add(f);
  cast.Finish();

  std::istringstream lines(std::string(out.Bytes.begin(), out.Bytes.end()));
  std::string line;
  std::getline(lines, line);
  if (!nlohmann::json::accept(line)) __builtin_trap();
  double last = 0;
  while (std::getline(lines, line)) {
    const nlohmann::json event = nlohmann::json::parse(line, nullptr, false);
    if (event.is_discarded() || !event.is_array() || event.size() != 3) __builtin_trap();
    const double t = event[0].get<double>();
    if (t < last) __builtin_trap();
    last = t;
    if (!onlyOwnEscapes(event[2].get<std::string>())) __builtin_trap();
  }
  return 0;
}
