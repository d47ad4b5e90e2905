/*
 * Converts grid values to and from JSON objects, decodes CBOR under limits, and wraps zlib for
 * whole buffers and for gzip streams. ParseCBOR walks the bytes twice: depthLimit first checks
 * nesting and claimed sizes without building anything, then from_cbor builds the value. The gzip
 * classes keep a z_stream and a fixed chunk in their state; the writer pushes deflate's output to
 * a Writer through pump, and the reader pulls input from a Reader through refill. A GzipReader
 * needs a successful Open before Read, and a GzipWriter needs Close to complete its stream.
 */
#include "tessera/encoding.h"

#include <zlib.h>

#include <array>

namespace tessera {

// The json library finds these pairs by argument-dependent lookup, so they must stay in the
// namespace of their types.
void to_json(json& j, const Point& p) { j = json{{"X", p.X}, {"Y", p.Y}}; }
// Fields are filled one by one, so a throw on Y leaves a new X in p; FromCBOR therefore decodes
// into a fresh value.
void from_json(const json& j, Point& p) {
  ReadField(j, "X", p.X);
  ReadField(j, "Y", p.Y);
}

void to_json(json& j, const Range& r) { j = json{{"Min", r.Min}, {"Max", r.Max}}; }
void from_json(const json& j, Range& r) {
  ReadField(j, "Min", r.Min);
  ReadField(j, "Max", r.Max);
}

void to_json(json& j, const Style& s) { j = json{{"Fg", s.Fg}, {"Bg", s.Bg}, {"Attrs", s.Attrs}}; }
void from_json(const json& j, Style& s) {
  ReadField(j, "Fg", s.Fg);
  ReadField(j, "Bg", s.Bg);
  ReadField(j, "Attrs", s.Attrs);
}

void to_json(json& j, const Cell& c) { j = json{{"Rune", c.Rune}, {"Style", c.Style}}; }
void from_json(const json& j, Cell& c) {
  ReadField(j, "Rune", c.Rune);
  ReadField(j, "Style", c.Style);
}

namespace {

// Walks a record without building it, stopping as soon as it nests deeper than allowed or a list
// or map claims more entries than there are bytes left to hold them.
class depthLimit : public nlohmann::json_sax<json> {
 public:
  depthLimit(int maxDepth, size_t bytes) : maxDepth(maxDepth), bytes(bytes) {}
  bool Exceeded() const { return exceeded; }

  bool null() override { return true; }
  bool boolean(bool) override { return true; }
  bool number_integer(number_integer_t) override { return true; }
  bool number_unsigned(number_unsigned_t) override { return true; }
  bool number_float(number_float_t, const string_t&) override { return true; }
  bool string(string_t&) override { return true; }
  bool binary(binary_t&) override { return true; }
  bool start_object(std::size_t n) override { return enter(n); }
  bool key(string_t&) override { return true; }
  bool end_object() override { return leave(); }
  bool start_array(std::size_t n) override { return enter(n); }
  bool end_array() override { return leave(); }
  // False ends the walk without setting exceeded; ParseCBOR's second pass then reports the
  // malformed input.
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
    return false;
  }

 private:
  bool enter(std::size_t entries) {
    // The library passes -1 for a list or map of indefinite length, which claims no count to
    // check. Otherwise an entry takes at least one byte, so a count above the input size cannot be
    // true. With maxDepth 64, level 64 passes and level 65 stops the walk.
    const bool unbounded = entries == static_cast<std::size_t>(-1);
    exceeded = ++depth > maxDepth || (!unbounded && entries > bytes);
    return !exceeded;
  }
  bool leave() {
    --depth;
    return true;
  }

  int maxDepth;
  size_t bytes;
  int depth = 0;
  bool exceeded = false;
};

}  // namespace

Error ParseCBOR(std::span<const uint8_t> bytes, json& out, int maxDepth) {
  try {
    depthLimit limit(maxDepth, bytes.size());
    json::sax_parse(bytes.begin(), bytes.end(), &limit, json::input_format_t::cbor, true);
    if (limit.Exceeded()) return Error("record nested too deeply or too large");
    // The arguments ask for the whole input to be one item and for a discarded value instead of a
    // parse exception. It must run after the limit check, since this decoder recurses and
    // allocates as the input directs.
    json j = json::from_cbor(bytes.begin(), bytes.end(), true, false);
    if (j.is_discarded()) return Error("invalid record encoding");
    out = std::move(j);
  } catch (const json::exception& e) {
    return Error(e.what());
  }
  return {};
}

std::vector<uint8_t> ZlibCompress(std::span<const uint8_t> data) {
  // compressBound gives the worst case, so one call has room enough. size goes in as the capacity
  // and comes back as the length used.
  uLongf size = compressBound(static_cast<uLong>(data.size()));
  std::vector<uint8_t> out(size);
  compress2(out.data(), &size, data.data(), static_cast<uLong>(data.size()), Z_DEFAULT_COMPRESSION);
  out.resize(size);
  return out;
}

namespace {
std::string zlibError(int code, const z_stream& zs) { return zs.msg ? zs.msg : zError(code); }
}  // namespace

Bytes ZlibDecompress(std::span<const uint8_t> data, size_t maxSize) {
  z_stream zs{};
  if (inflateInit(&zs) != Z_OK) return {{}, Error("zlib: cannot initialise")};
  zs.next_in = const_cast<Bytef*>(data.data());
  zs.avail_in = static_cast<uInt>(data.size());
  std::vector<uint8_t> out;
  std::array<uint8_t, 1 << 16> chunk;
  int code = Z_OK;
  while (code != Z_STREAM_END) {
    zs.next_out = chunk.data();
    zs.avail_out = chunk.size();
    code = inflate(&zs, Z_NO_FLUSH);
    if (code != Z_OK && code != Z_STREAM_END) {
      // Z_BUF_ERROR means no progress was possible: the chunk was empty, so the input must have
      // run out before the stream's end.
      std::string text = code == Z_BUF_ERROR ? "zlib: unexpected end of data" : zlibError(code, zs);
      inflateEnd(&zs);
      return {{}, Error("zlib: " + text)};
    }
    const size_t n = chunk.size() - zs.avail_out;
    // Tested before the chunk is appended, so out stays within maxSize; a result of exactly
    // maxSize bytes passes.
    if (out.size() + n > maxSize) {
      inflateEnd(&zs);
      return {{}, Error("zlib: data too large")};
    }
    out.insert(out.end(), chunk.begin(), chunk.begin() + static_cast<ptrdiff_t>(n));
  }
  inflateEnd(&zs);
  return {std::move(out), {}};
}

struct GzipWriter::state {
  Writer* out;
  z_stream zs{};
  bool open = false;
  std::array<uint8_t, 1 << 14> chunk;

  Error pump(int flush) {
    // A full chunk may mean that deflate holds more output, so it is called again with the same
    // flush until room is left over. If the output ended exactly at the chunk's end, the extra
    // call returns Z_BUF_ERROR with n = 0, which is harmless.
    do {
      zs.next_out = chunk.data();
      zs.avail_out = chunk.size();
      const int code = deflate(&zs, flush);
      if (code == Z_STREAM_ERROR) return Error("gzip: " + zlibError(code, zs));
      const size_t n = chunk.size() - zs.avail_out;
      if (n > 0) {
        if (Error err = out->Write({chunk.data(), n})) return err;
      }
    } while (zs.avail_out == 0);
    return {};
  }
};

GzipWriter::GzipWriter(Writer& out) : st(std::make_unique<state>()) {
  st->out = &out;
  // 15 window bits + 16 selects the gzip wrapper.
  st->open = deflateInit2(&st->zs, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8,
                          Z_DEFAULT_STRATEGY) == Z_OK;
}

GzipWriter::~GzipWriter() {
  if (st->open) deflateEnd(&st->zs);
}

Error GzipWriter::Write(std::span<const uint8_t> data) {
  if (!st->open) return Error("gzip: writer is closed");
  st->zs.next_in = const_cast<Bytef*>(data.data());
  st->zs.avail_in = static_cast<uInt>(data.size());
  // On success pump has consumed all of data, so the caller may reuse its buffer, though deflate
  // may still hold output back.
  return st->pump(Z_NO_FLUSH);
}

Error GzipWriter::Flush() {
  if (!st->open) return Error("gzip: writer is closed");
  st->zs.next_in = nullptr;
  st->zs.avail_in = 0;
  return st->pump(Z_SYNC_FLUSH);
}

Error GzipWriter::Close() {
  if (!st->open) return {};
  st->zs.next_in = nullptr;
  st->zs.avail_in = 0;
  Error err = st->pump(Z_FINISH);
  // Released even when pump failed; clearing open then keeps the destructor from releasing it
  // twice and makes a second Close do nothing.
  deflateEnd(&st->zs);
  st->open = false;
  return err;
}

struct GzipReader::state {
  Reader* in;
  z_stream zs{};
  bool open = false;
  bool inputEnd = false;
  bool streamEnd = false;
  Error failed;
  std::array<uint8_t, 1 << 14> chunk;

  // Makes input available; false at the end of the underlying reader.
  bool refill() {
    // The chunk is refilled only once it is used up, or bytes that inflate has not read would be
    // overwritten.
    if (zs.avail_in > 0) return true;
    if (inputEnd) return false;
    ReadResult r = in->Read(chunk);
    if (r.Err) {
      failed = Error("gzip: " + r.Err.Text());
      return false;
    }
    if (r.N == 0) {
      inputEnd = true;
      return false;
    }
    zs.next_in = chunk.data();
    zs.avail_in = static_cast<uInt>(r.N);
    return true;
  }
};

GzipReader::GzipReader(Reader& in) : st(std::make_unique<state>()) { st->in = &in; }

GzipReader::~GzipReader() {
  if (st->open) inflateEnd(&st->zs);
}

Error GzipReader::Open() {
  if (inflateInit2(&st->zs, 15 + 16) != Z_OK) return Error("gzip: cannot initialise");
  st->open = true;
  // Decompress nothing yet, only the header: inflate stops after it with Z_BLOCK and a header
  // record that reports completion.
  gz_header header{};
  if (inflateGetHeader(&st->zs, &header) != Z_OK) return Error("gzip: cannot initialise");
  // inflate wants a non-null output pointer even with no room to write.
  std::array<uint8_t, 1> none;
  while (!header.done) {
    if (!st->refill()) {
      if (st->failed) return st->failed;
      return Error(st->inputEnd && st->zs.total_in == 0 ? "gzip: EOF" : "gzip: unexpected EOF");
    }
    st->zs.next_out = none.data();
    st->zs.avail_out = 0;
    const int code = inflate(&st->zs, Z_BLOCK);
    if (code != Z_OK && code != Z_BUF_ERROR) {
      return Error("gzip: " + std::string(st->zs.msg ? st->zs.msg : "invalid header"));
    }
    // Z_BUF_ERROR is normal when the chunk ran out inside the header. With input left it means no
    // progress, and going round again would not end.
    if (code == Z_BUF_ERROR && st->zs.avail_in > 0 && !header.done) {
      return Error("gzip: invalid header");
    }
  }
  return {};
}

ReadResult GzipReader::Read(std::span<uint8_t> buf) {
  if (!st->open) return {0, false, Error("gzip: reader is not open")};
  if (st->failed) return {0, false, st->failed};
  if (st->streamEnd) return {0, true, {}};
  st->zs.next_out = buf.data();
  st->zs.avail_out = static_cast<uInt>(buf.size());
  while (st->zs.avail_out > 0 && !st->streamEnd) {
    if (!st->refill()) {
      if (!st->failed) st->failed = Error("gzip: unexpected EOF");
      break;
    }
    const int code = inflate(&st->zs, Z_NO_FLUSH);
    if (code == Z_STREAM_END) {
      // Another member may follow; its header is read like the first one's.
      if (st->refill()) {
        // The reset keeps the input and output positions, so the next member starts at the
        // following byte and its data continues in buf.
        inflateReset(&st->zs);
      } else if (st->failed) {
        break;
      } else {
        st->streamEnd = true;
      }
    } else if (code != Z_OK && code != Z_BUF_ERROR) {
      st->failed = Error("gzip: " + zlibError(code, st->zs));
      break;
    }
  }
  const size_t n = buf.size() - st->zs.avail_out;
  // Data goes out before an end or error met in the same call; both are kept in the state, so the
  // next call reports them.
  if (n > 0) return {n, false, {}};
  if (st->streamEnd) return {0, true, {}};
  return {0, false, st->failed};
}

bool ReadInt(const json& j, int64_t lo, int64_t hi, int64_t& out) {
  // Tested first because is_number_integer is also true for unsigned values, and one above the
  // int64_t maximum would turn negative in the cast.
  if (j.is_number_unsigned()) {
    const uint64_t u = j.get<uint64_t>();
    if (u > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return false;
    out = static_cast<int64_t>(u);
  } else if (j.is_number_integer()) {
    out = j.get<int64_t>();
  } else {
    return false;
  }
  // out is already set here: with limits 0 and 10, a 12 is stored and false returned, so callers
  // must test the result before using out.
  return out >= lo && out <= hi;
}

}  // namespace tessera
