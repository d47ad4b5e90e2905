// Terminal input from outside: any bytes, key codes, batch ends and waits given up on decode
// without a crash, every mouse event lands on a cell counted from zero, and a sequence never
// stays open past the wait.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <variant>
#include <vector>

#include "tessera-term/keydecoder.h"
#include "tessera-term/mousedecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tessera::term;
  KeyDecoder keys;
  MouseDecoder mice;
  std::vector<Event> out;
  tessera::Time now{};
  for (size_t i = 0; i < size; ++i) {
    const uint8_t b = data[i];
    // 0xFE ends a batch, 0xFF gives up the wait; 0xFD takes the next byte as a key code; a time
    // step comes with every byte so that the wait after an Escape runs out now and then.
    if (b == 0xFE) {
      keys.Finish(now, out);
    } else if (b == 0xFF) {
      keys.Flush(now, out);
      if (keys.Pending()) std::abort();
    } else if (b == 0xFD && i + 1 < size) {
      keys.Feed({true, 256 + data[++i]}, now, mice, out);
    } else {
      keys.Feed({false, b}, now, mice, out);
    }
    now += std::chrono::milliseconds(b % 64);
  }
  keys.Flush(now, out);
  for (const Event& ev : out) {
    if (const auto* m = std::get_if<MouseEvent>(&ev); m && (m->P.X < 0 || m->P.Y < 0)) {
      std::abort();
    }
  }
  return 0;
}
