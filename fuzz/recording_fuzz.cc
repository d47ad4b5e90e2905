// Frame recordings from outside: the gzip stream and the records in it must never crash, hang or
// allocate without bound, and whatever decodes must be playable by the replay viewer.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "tessera/encoding.h"
#include "tessera/recording.h"
#include "tessera/stream.h"
#include "tessera/ui/replay.h"

namespace {

// The viewer's keys that step, jump and go back through the frames without waiting.
void replay(tessera::FrameDecoder decoder, std::span<const uint8_t> keys) {
  tessera::ui::Replay rp = tessera::ui::NewReplay(tessera::NewGrid(80, 24), std::move(decoder));
  rp.Wait = [](std::chrono::nanoseconds) {};
  rp.Update(tessera::MsgInit{});
  static const char* const names[] = {"ArrowRight", "ArrowLeft", "ArrowUp", "ArrowDown", "+", "-"};
  for (const uint8_t k : keys) {
    rp.Update(tessera::MsgKeyDown{names[k % 6], tessera::ModNone, {}});
    rp.Draw();
  }
}

}  // namespace

// The first byte chooses how the rest is read: as a whole recording, or as the decompressed
// records of one (compressed here, so that the fuzzer reaches the record decoding).
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const bool raw = data[0] & 1;
  const size_t nkeys = data[1] % 32;
  if (size < 2 + nkeys) return 0;
  const std::span<const uint8_t> keys(data + 2, nkeys);
  const std::span<const uint8_t> rest(data + 2 + nkeys, size - 2 - nkeys);
  std::vector<uint8_t> stream(rest.begin(), rest.end());
  if (!raw) {
    tessera::BytesWriter out;
    tessera::GzipWriter gz(out);
    gz.Write(rest);
    gz.Close();
    stream = std::move(out.Bytes);
  }
  {
    tessera::BytesReader rd(stream);
    tessera::FrameDecoderResult dec = tessera::NewFrameDecoder(rd);
    if (dec.Err) return 0;
    tessera::Frame f;
    for (int i = 0; i < 1 << 16 && !dec.Decoder.Decode(&f); ++i) {
      if (f.Width * static_cast<int64_t>(f.Height) > tessera::maxFrameCells) __builtin_trap();
    }
  }
  tessera::BytesReader rd(stream);
  replay(tessera::NewFrameDecoder(rd).Decoder, keys);
  return 0;
}
