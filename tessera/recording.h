// The recording of flushed frames and its decoder: one gzip stream holding one record per frame,
// in the order of flushing (a run of several sessions is one gzip member each, read as one). Each
// record is a little-endian 32-bit length followed by that many bytes of CBOR: a map of "Time"
// (nanoseconds since the epoch), "Cells" (a list of [X, Y, Rune, Fg, Bg, Attrs] lists), "Width" and
// "Height"; unknown map entries are skipped.
#pragma once

#include <chrono>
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

// A recording is flushed (and its writer synced) at its first frame and then with the first frame
// that comes this long after the last flush, so that a crash loses at most about that much of it.
inline constexpr std::chrono::seconds RecordingFlushInterval{1};

// Records longer than this are skipped unread, which bounds what a damaged length can make the
// decoder allocate.
inline constexpr uint32_t maxFrameRecord = 1 << 24;
// Frames whose Width × Height is larger cannot be decoded: a viewer would have to allocate them.
inline constexpr int64_t maxFrameCells = 1 << 21;

// The decoder reads past at most this many bytes without a frame before it gives the recording up
// as damaged: more than a record can hold, so no frame that can be decoded is missed, and little
// enough that a stream of junk (zeros, say) ends soon.
inline constexpr uint64_t maxSkippedBytes = 2 * uint64_t{maxFrameRecord};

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
  // recording it returns EndOfRecording(); when the compressed stream itself is damaged, a record
  // is cut short or no frame comes within maxSkippedBytes, an error, again on every later call.
  // On error *frame is left as it was.
  Error Decode(Frame* frame);

 private:
  friend FrameDecoderResult NewFrameDecoder(Reader& reader);

  enum class readOutcome { Record, TooLarge, NoFrame, End, Failed };
  readOutcome readRecord(Error& err);
  size_t readFull(std::span<uint8_t> buf, Error& err);

  std::unique_ptr<GzipReader> gzr;
  // Decompressed bytes not yet taken: input[inPos, inLen).
  std::vector<uint8_t> input;
  size_t inPos = 0;
  size_t inLen = 0;
  // Bytes read since the last frame.
  uint64_t skipped = 0;
  Error failed;
  std::vector<uint8_t> record;  // only grows; the last record is its first recordLen bytes
  size_t recordLen = 0;
  Frame scratch;
};

struct FrameDecoderResult {
  FrameDecoder Decoder;
  Error Err;
};

}  // namespace tessera
