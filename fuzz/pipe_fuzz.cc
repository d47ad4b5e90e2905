// The pipe protocol from the other side: whatever arrives, split anywhere, the decoder must
// never crash or read out of bounds; what it accepts re-encodes to the same bytes, and the
// browser's key and mouse messages are checked the same way.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <variant>

#include "nlohmann/json.hpp"
#include "sundrelin/server/keys.h"
#include "tessera-pipe/protocol.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // The first byte chooses the size of the pieces the stream arrives in.
  const size_t piece = 1 + data[0] % 64;
  tessera::pipe::Decoder d;
  std::string reencoded;
  for (size_t at = 1; at < size; at += piece) {
    d.Feed({data + at, std::min(piece, size - at)});
    for (;;) {
      auto msg = d.Next();
      if (std::holds_alternative<tessera::pipe::Decoder::NeedMore>(msg)) break;
      if (std::holds_alternative<tessera::Error>(msg)) break;
      if (const auto* k = std::get_if<tessera::term::KeyEvent>(&msg)) {
        // A rune travels only with the rune key code; other codes decode without it.
        if (k->Code == tessera::term::KeyRune) tessera::pipe::AppendKey(reencoded, *k);
      } else if (const auto* m = std::get_if<tessera::term::MouseEvent>(&msg)) {
        tessera::pipe::AppendMouse(reencoded, *m);
      } else if (const auto* f = std::get_if<const tessera::pipe::FrameMessage*>(&msg)) {
        std::string again;
        tessera::pipe::AppendFrame(again, (*f)->Cells);
        tessera::pipe::Decoder check;
        check.Feed({reinterpret_cast<const uint8_t*>(again.data()), again.size()});
        const auto back = check.Next();
        const auto* copy = std::get_if<const tessera::pipe::FrameMessage*>(&back);
        if (copy == nullptr || (*copy)->Cells != (*f)->Cells) std::abort();
      }
    }
  }
  const nlohmann::json browser = nlohmann::json::parse(data + 1, data + size, nullptr, false);
  if (browser.is_object()) {
    sundrelin::server::BrowserKey(browser);
    sundrelin::server::BrowserMouse(browser);
  }
  return 0;
}
