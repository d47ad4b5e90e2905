// The recording of flushed frames and its decoder: one gzip stream holding one record per frame,
// in the order of flushing. Each record is a little-endian 32-bit length followed by that many
// bytes of CBOR: a map of "Time" (nanoseconds since the epoch), "Cells" (a list of
// [X, Y, Rune, Fg, Bg, Attrs] lists), "Width" and "Height"; unknown map entries are skipped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "tessera/app.h"
#include "tessera/encoding.h"
#include "tessera/error.h"
#include "tessera/stream.h"

namespace tessera {

// The App's recorder: made by NewApp when a frame writer is given. Frames without cells are not
// recorded.
std::unique_ptr<FrameRecorder> newFrameEncoder(Writer& writer);

// Records longer than this are skipped unread, which bounds what a damaged length can make the
// decoder allocate.
inline constexpr uint32_t maxFrameRecord = 1 << 24;
// Frames whose Width × Height is larger cannot be decoded: a viewer would have to allocate them.
inline constexpr int64_t maxFrameCells = 1 << 21;

// What Decode returns at the end of the recording.
Error EndOfRecording();

struct FrameDecoderResult;
class FrameDecoder;
// Reads the gzip header at once; the reader must outlive the decoder.
FrameDecoderResult NewFrameDecoder(Reader& reader);

class FrameDecoder {
 public:
  // A decoder without a stream: Decode always fails.
  FrameDecoder() = default;

  // Reads the next frame into *frame, skipping records that cannot be decoded. At the end of the
  // recording it returns EndOfRecording(); when the compressed stream itself is damaged, its
  // error, again on every later call. On error *frame is left as it was.
  Error Decode(Frame* frame);

 private:
  friend FrameDecoderResult NewFrameDecoder(Reader& reader);

  enum class readOutcome { Record, TooLarge, End, Failed };
  readOutcome readRecord(Error& err);
  size_t readFull(std::span<uint8_t> buf, Error& err);

  std::unique_ptr<GzipReader> gzr;
  std::vector<uint8_t> record;  // only grows; the last record is its first recordLen bytes
  size_t recordLen = 0;
  Frame scratch;
};

struct FrameDecoderResult {
  FrameDecoder Decoder;
  Error Err;
};

}  // namespace tessera
