// Frame recordings from outside: the gzip stream and the records in it must never crash, hang or
// allocate without bound, and whatever decodes must be playable by the replay viewer. And a
// session appended to whatever a file holds, once the file is prepared for it, must read to the
// recording's end, its frames last.
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "tessera/encoding.h"
#include "tessera/recording.h"
#include "tessera/recording_append.h"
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

// Appends a session of two frames to the stream, as a resumed game does, and checks that the
// recording then ends with them, undamaged.
void appendSession(std::span<const uint8_t> stream) {
  const int fd = ::memfd_create("recording", 0);
  if (fd < 0) return;
  if (::write(fd, stream.data(), stream.size()) != static_cast<ssize_t>(stream.size()) ||
      tessera::PrepareRecordingAppend(fd)) {
    __builtin_trap();
  }
  const std::vector<tessera::Frame> session = {
      {tessera::Time(std::chrono::seconds(1)), {{{'a', {1, 2, 3}}, {4, 5}}}, 80, 24},
      {tessera::Time(std::chrono::seconds(2)), {{{'b', {6, 7, 8}}, {9, 10}}}, 80, 24}};
  {
    tessera::FileWriter w(fd);
    auto enc = tessera::newFrameEncoder(w);
    for (const tessera::Frame& f : session) enc->Encode(f);
    if (enc->Close()) __builtin_trap();
  }
  std::vector<uint8_t> bytes(static_cast<size_t>(::lseek(fd, 0, SEEK_END)));
  if (::pread(fd, bytes.data(), bytes.size(), 0) != static_cast<ssize_t>(bytes.size())) {
    __builtin_trap();
  }
  ::close(fd);
  tessera::BytesReader rd(bytes);
  tessera::FrameDecoderResult dec = tessera::NewFrameDecoder(rd);
  if (dec.Err) __builtin_trap();
  std::vector<tessera::Frame> frames;
  tessera::Error err;
  for (tessera::Frame f; !(err = dec.Decoder.Decode(&f));) frames.push_back(f);
  if (err != tessera::EndOfRecording() || frames.size() < session.size() ||
      !std::equal(session.begin(), session.end(), frames.end() - 2)) {
    __builtin_trap();
  }
}

}  // namespace

// The first byte chooses how the rest is read: as a whole recording, or as the decompressed
// records of one (compressed here, so that the fuzzer reaches the record decoding), whole or cut.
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
    // Cut short, as a killed game leaves its recording.
    if (data[0] & 2) stream.resize(stream.size() * (data[0] >> 2) / 64);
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
  appendSession(stream);
  return 0;
}
