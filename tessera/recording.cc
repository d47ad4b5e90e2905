#include "tessera/recording.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <limits>
#include <string_view>
#include <utility>

#include "fmt/format.h"

namespace tessera {

namespace {

enum cborMajor : uint8_t {
  cborUnsigned = 0,
  cborNegative = 1,
  cborBytes = 2,
  cborText = 3,
  cborArray = 4,
  cborMap = 5,
  cborTag = 6,
};

// The most bytes one cell can take: a list head and six integers of at most 9 bytes.
constexpr size_t maxCellBytes = 1 + 6 * 9;
// The least: a list head and six one-byte integers.
constexpr size_t minCellBytes = 7;
// The frame's map with its four keys and values, and the length in front of it.
constexpr size_t maxFrameHeadBytes = 64;

// Writes CBOR items through a raw pointer into a buffer that the caller has made large enough.
class cborOut {
 public:
  explicit cborOut(uint8_t* p) : p(p) {}

  void Head(uint8_t major, uint64_t v) {
    const auto m = static_cast<uint8_t>(major << 5);
    if (v < 24) {
      *p++ = static_cast<uint8_t>(m | v);
    } else if (v <= 0xFF) {
      *p++ = m | 24;
      *p++ = static_cast<uint8_t>(v);
    } else if (v <= 0xFFFF) {
      *p++ = m | 25;
      bigEndian(v, 2);
    } else if (v <= 0xFFFFFFFF) {
      *p++ = m | 26;
      bigEndian(v, 4);
    } else {
      *p++ = m | 27;
      bigEndian(v, 8);
    }
  }
  void Int(int64_t v) {
    if (v >= 0) {
      Head(cborUnsigned, static_cast<uint64_t>(v));
    } else {
      Head(cborNegative, static_cast<uint64_t>(-1 - v));
    }
  }
  void Text(std::string_view s) {
    Head(cborText, s.size());
    p = std::copy(s.begin(), s.end(), p);
  }
  uint8_t* Pos() const { return p; }

 private:
  void bigEndian(uint64_t v, int n) {
    for (int i = n - 1; i >= 0; --i) *p++ = static_cast<uint8_t>(v >> (8 * i));
  }

  uint8_t* p;
};

int64_t nanos(Time t) {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count();
}

class frameEncoder : public FrameRecorder {
 public:
  explicit frameEncoder(Writer& writer) : writer(writer), gzw(writer) {}

  Error Encode(const Frame& frame) override {
    if (frame.Cells.empty()) return {};
    // The buffer only grows, so that a warm encoder allocates nothing.
    const size_t need = maxFrameHeadBytes + frame.Cells.size() * maxCellBytes;
    if (buf.size() < need) buf.resize(need);
    cborOut out(buf.data() + 4);
    out.Head(cborMap, 4);
    out.Text("Time");
    out.Int(nanos(frame.Time));
    out.Text("Cells");
    out.Head(cborArray, frame.Cells.size());
    for (const FrameCell& fc : frame.Cells) {
      out.Head(cborArray, 6);
      out.Int(fc.P.X);
      out.Int(fc.P.Y);
      out.Int(fc.Cell.Rune);
      out.Head(cborUnsigned, fc.Cell.Style.Fg);
      out.Head(cborUnsigned, fc.Cell.Style.Bg);
      out.Head(cborUnsigned, fc.Cell.Style.Attrs);
    }
    out.Text("Width");
    out.Int(frame.Width);
    out.Text("Height");
    out.Int(frame.Height);
    const size_t n = static_cast<size_t>(out.Pos() - buf.data()) - 4;
    if (n > maxFrameRecord) return Error("frame too large to record");
    for (int i = 0; i < 4; ++i) buf[i] = static_cast<uint8_t>(n >> (8 * i));
    if (Error err = gzw.Write({buf.data(), n + 4})) return err;
    wrote = unflushed = true;
    lastFrame = frame.Time;
    return flushDue(frame.Time) ? Flush() : Error();
  }

  Error Flush() override {
    if (!unflushed) return {};
    unflushed = false;
    flushed = true;
    lastFlush = lastFrame;
    if (Error err = gzw.Flush()) return err;
    return writer.Sync();
  }

  // A recording without a frame writes nothing at all: the writer's file stays as it was.
  Error Close() override {
    if (!wrote) return {};
    if (Error err = gzw.Close()) return err;
    return writer.Sync();
  }

 private:
  // The first frame is flushed, too, so that the file is a recording from the start. Recorded
  // times come from the wall clock: one that jumps back also flushes, and so does a difference
  // too large to compute.
  bool flushDue(Time t) const {
    if (!flushed) return true;
    int64_t since = 0;
    if (__builtin_sub_overflow(nanos(t), nanos(lastFlush), &since)) return true;
    return since < 0 || since >= std::chrono::nanoseconds(RecordingFlushInterval).count();
  }

  Writer& writer;
  GzipWriter gzw;
  std::vector<uint8_t> buf;
  bool wrote = false;
  bool unflushed = false;  // frames written since the last flush
  bool flushed = false;
  Time lastFrame{};
  Time lastFlush{};
};

// Reads CBOR items from one record; every read checks the bytes left, so damaged data can make
// it fail but never read past the record.
class cborIn {
 public:
  explicit cborIn(std::span<const uint8_t> bytes) : bytes(bytes) {}

  size_t Left() const { return bytes.size() - pos; }

  // The head of the next item. Indefinite lengths and reserved codes fail: the encoder writes
  // neither.
  bool Head(uint8_t& major, uint64_t& arg) {
    if (Left() < 1) return false;
    const uint8_t b = bytes[pos++];
    major = b >> 5;
    const uint8_t info = b & 31;
    if (info < 24) {
      arg = info;
      return true;
    }
    if (info > 27) return false;
    const size_t n = size_t{1} << (info - 24);
    if (Left() < n) return false;
    arg = 0;
    for (size_t i = 0; i < n; ++i) arg = arg << 8 | bytes[pos++];
    return true;
  }

  bool Int(int64_t lo, int64_t hi, int64_t& out) {
    uint8_t major = 0;
    uint64_t arg = 0;
    if (!Head(major, arg) || arg > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) {
      return false;
    }
    if (major == cborUnsigned) {
      out = static_cast<int64_t>(arg);
    } else if (major == cborNegative) {
      out = -1 - static_cast<int64_t>(arg);
    } else {
      return false;
    }
    return out >= lo && out <= hi;
  }

  bool Text(std::string_view& out) {
    uint8_t major = 0;
    uint64_t n = 0;
    if (!Head(major, n) || major != cborText || n > Left()) return false;
    out = {reinterpret_cast<const char*>(bytes.data() + pos), static_cast<size_t>(n)};
    pos += n;
    return true;
  }

  // A list or map head whose length is possible in the bytes left, each element taking at least
  // minBytes.
  bool Container(uint8_t wantMajor, size_t minBytes, uint64_t& n) {
    uint8_t major = 0;
    return Head(major, n) && major == wantMajor && n <= Left() / minBytes;
  }

  // Skips one whole item, nested ones included, without recursion.
  bool Skip() {
    uint64_t pending = 1;
    while (pending > 0) {
      --pending;
      uint8_t major = 0;
      uint64_t arg = 0;
      if (!Head(major, arg)) return false;
      if (major == cborBytes || major == cborText) {
        if (arg > Left()) return false;
        pos += arg;
      } else if (major == cborArray) {
        if (arg > Left()) return false;
        pending += arg;
      } else if (major == cborMap) {
        if (arg > Left() / 2) return false;
        pending += 2 * arg;
      } else if (major == cborTag) {
        ++pending;
      }
    }
    return true;
  }

 private:
  std::span<const uint8_t> bytes;
  size_t pos = 0;
};

constexpr int64_t int32Min = std::numeric_limits<int32_t>::min();
constexpr int64_t int32Max = std::numeric_limits<int32_t>::max();
constexpr int64_t uint32Max = std::numeric_limits<uint32_t>::max();
constexpr int64_t maxFrameSide = 1 << 15;

bool parseCells(cborIn& in, std::vector<FrameCell>& cells) {
  uint64_t n = 0;
  if (!in.Container(cborArray, minCellBytes, n)) return false;
  cells.clear();
  cells.reserve(n);
  for (uint64_t i = 0; i < n; ++i) {
    uint64_t fields = 0;
    std::array<int64_t, 6> v{};
    if (!in.Container(cborArray, 1, fields) || fields != 6 || !in.Int(int32Min, int32Max, v[0]) ||
        !in.Int(int32Min, int32Max, v[1]) || !in.Int(int32Min, int32Max, v[2]) ||
        !in.Int(0, uint32Max, v[3]) || !in.Int(0, uint32Max, v[4]) || !in.Int(0, uint32Max, v[5])) {
      return false;
    }
    cells.push_back(
        {{static_cast<int32_t>(v[2]),
          {static_cast<Color>(v[3]), static_cast<Color>(v[4]), static_cast<AttrMask>(v[5])}},
         {static_cast<int32_t>(v[0]), static_cast<int32_t>(v[1])}});
  }
  return true;
}

// Fills out from one record; false when the record is not a valid frame.
bool parseFrame(std::span<const uint8_t> record, Frame& out) {
  cborIn in(record);
  uint64_t entries = 0;
  if (!in.Container(cborMap, 2, entries)) return false;
  int64_t time = 0;
  int64_t width = 0;
  int64_t height = 0;
  out.Cells.clear();
  for (uint64_t i = 0; i < entries; ++i) {
    std::string_view key;
    if (!in.Text(key)) return false;
    bool ok = true;
    if (key == "Time") {
      ok = in.Int(std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max(), time);
    } else if (key == "Cells") {
      ok = parseCells(in, out.Cells);
    } else if (key == "Width") {
      ok = in.Int(0, maxFrameSide, width);
    } else if (key == "Height") {
      ok = in.Int(0, maxFrameSide, height);
    } else {
      ok = in.Skip();
    }
    if (!ok) return false;
  }
  if (in.Left() != 0 || width * height > maxFrameCells) return false;
  out.Time = Time(std::chrono::duration_cast<Time::duration>(std::chrono::nanoseconds(time)));
  out.Width = static_cast<int>(width);
  out.Height = static_cast<int>(height);
  return true;
}

}  // namespace

std::unique_ptr<FrameRecorder> newFrameEncoder(Writer& writer) {
  return std::make_unique<frameEncoder>(writer);
}

Error EndOfRecording() { return Error("EOF"); }

FrameDecoderResult NewFrameDecoder(Reader& reader) {
  FrameDecoderResult result;
  auto gzr = std::make_unique<GzipReader>(reader);
  if (Error err = gzr->Open()) {
    result.Err = Error("frame decoding: " + err.Text());
    return result;
  }
  result.Decoder.gzr = std::move(gzr);
  result.Decoder.input.resize(1 << 16);
  return result;
}

size_t FrameDecoder::readFull(std::span<uint8_t> buf, Error& err) {
  size_t got = 0;
  while (got < buf.size()) {
    if (inPos < inLen) {
      const size_t n = std::min(buf.size() - got, inLen - inPos);
      std::copy_n(input.begin() + static_cast<ptrdiff_t>(inPos), n, buf.begin() + got);
      inPos += n;
      got += n;
      continue;
    }
    // Small reads (a record's length, a short record) come through the buffer, so that a run
    // of them costs one call of the decompressor; long ones go straight to their place.
    const bool direct = buf.size() - got >= input.size();
    const ReadResult r = gzr->Read(direct ? buf.subspan(got) : std::span<uint8_t>(input));
    if (direct) {
      got += r.N;
    } else {
      inPos = 0;
      inLen = r.N;
    }
    if (r.Err) {
      err = r.Err;
      break;
    }
    if (r.N == 0) break;
  }
  return got;
}

FrameDecoder::readOutcome FrameDecoder::readRecord(Error& err) {
  std::array<uint8_t, 4> head;
  const size_t got = readFull(head, err);
  if (got == 0 && !err) return readOutcome::End;
  if (got < head.size()) {
    if (!err) err = Error("unexpected EOF");
    return readOutcome::Failed;
  }
  skipped += head.size();
  const uint32_t n = uint32_t{head[0]} | uint32_t{head[1]} << 8 | uint32_t{head[2]} << 16 |
                     uint32_t{head[3]} << 24;
  // The buffer grows with the bytes that actually arrive, never ahead of them, so a damaged
  // length costs no more memory than the stream holds.
  constexpr size_t chunk = 1 << 16;
  size_t have = 0;
  std::array<uint8_t, 4096> discard;
  while (have < n) {
    const size_t step = std::min<size_t>(chunk, n - have);
    std::span<uint8_t> into;
    if (n > maxFrameRecord) {
      if (skipped > maxSkippedBytes) return readOutcome::NoFrame;
      into = std::span<uint8_t>(discard).first(std::min(step, discard.size()));
    } else {
      if (record.size() < have + step) record.resize(have + step);
      into = std::span<uint8_t>(record).subspan(have, step);
    }
    const size_t r = readFull(into, err);
    have += r;
    skipped += r;
    if (r < into.size()) {
      if (!err) err = Error("unexpected EOF");
      return readOutcome::Failed;
    }
  }
  if (n > maxFrameRecord) return readOutcome::TooLarge;
  recordLen = n;
  return readOutcome::Record;
}

Error FrameDecoder::Decode(Frame* frame) {
  if (!frame) return Error("frame decoding: attempt to decode into nil pointer");
  if (!gzr) return Error("frame decoding: no recording");
  // Errors stay: a retry would meet the same damage without advancing.
  if (failed) return failed;
  for (;;) {
    Error err;
    switch (readRecord(err)) {
      case readOutcome::End:
        return EndOfRecording();
      case readOutcome::Failed:
        failed = Error("frame decoding: " + err.Text());
        return failed;
      case readOutcome::NoFrame:
        failed = Error(fmt::format("frame decoding: no frame in {} bytes", skipped));
        return failed;
      case readOutcome::TooLarge:
        continue;
      case readOutcome::Record:
        if (!parseFrame({record.data(), recordLen}, scratch)) {
          if (skipped > maxSkippedBytes) {
            failed = Error(fmt::format("frame decoding: no frame in {} bytes", skipped));
            return failed;
          }
          continue;
        }
        skipped = 0;
        frame->Time = scratch.Time;
        frame->Width = scratch.Width;
        frame->Height = scratch.Height;
        // Swapping hands the caller's old list to the next decoding, so a caller that reuses its
        // frame makes the decoder allocate nothing once warm.
        std::swap(frame->Cells, scratch.Cells);
        return {};
    }
  }
}

}  // namespace tessera
