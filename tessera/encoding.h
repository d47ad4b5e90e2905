// Record encoding (CBOR through nlohmann-json: field names in the data, unknown fields skipped,
// missing fields left at their defaults) and the zlib and gzip streams around it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <span>
#include <string>
#include <type_traits>
#include <vector>

#include "nlohmann/json.hpp"
#include "tessera/error.h"
#include "tessera/grid.h"
#include "tessera/stream.h"

namespace tessera {

using json = nlohmann::json;

void to_json(json& j, const Point& p);
void from_json(const json& j, Point& p);
void to_json(json& j, const Range& r);
void from_json(const json& j, Range& r);
void to_json(json& j, const Style& s);
void from_json(const json& j, Style& s);
void to_json(json& j, const Cell& c);
void from_json(const json& j, Cell& c);

template <class T>
std::vector<uint8_t> ToCBOR(const T& value) {
  return json::to_cbor(json(value));
}

// Reads an integer in lo..hi into out; floats, texts and out-of-range values fail.
bool ReadInt(const json& j, int64_t lo, int64_t hi, int64_t& out);

// Records from outside never nest deeper than this; deeper input is refused before it can
// exhaust the stack of the recursive decoder.
inline constexpr int MaxRecordDepth = 64;

// Parses one CBOR item covering all of bytes.
Error ParseCBOR(std::span<const uint8_t> bytes, json& out, int maxDepth = MaxRecordDepth);

// Decodes bytes into out; on any error out is left as it was.
template <class T>
Error FromCBOR(std::span<const uint8_t> bytes, T& out) {
  json j;
  if (Error err = ParseCBOR(bytes, j)) return err;
  try {
    T value = j.get<T>();
    out = std::move(value);
  } catch (const json::exception& e) {
    return Error(e.what());
  }
  return {};
}

// The integer v as a T; a value that is not an integer or does not fit throws a json exception
// instead of being converted silently.
template <class T>
T ReadInt(const json& v) {
  static_assert(std::is_integral_v<T>);
  if (!v.is_number_integer()) throw json::type_error::create(302, "expected an integer", &v);
  if (v.is_number_unsigned()) {
    const auto u = v.get<uint64_t>();
    if (u > static_cast<uint64_t>(std::numeric_limits<T>::max())) {
      throw json::out_of_range::create(406, "integer out of range", &v);
    }
    return static_cast<T>(u);
  }
  const auto i = v.get<int64_t>();
  if constexpr (std::is_signed_v<T>) {
    if (i < std::numeric_limits<T>::min() || i > std::numeric_limits<T>::max()) {
      throw json::out_of_range::create(406, "integer out of range", &v);
    }
  } else {
    if (i < 0 || static_cast<uint64_t>(i) > std::numeric_limits<T>::max()) {
      throw json::out_of_range::create(406, "integer out of range", &v);
    }
  }
  return static_cast<T>(i);
}

// Reads the field name of object j into out when present; missing fields keep their value.
// Integers are read strictly (see ReadInt).
template <class T>
void ReadField(const json& j, const char* name, T& out) {
  const auto it = j.find(name);
  if (it == j.end()) return;
  if constexpr (std::is_integral_v<T> && !std::is_same_v<T, bool>) {
    out = ReadInt<T>(*it);
  } else {
    it->get_to(out);
  }
}

// zlib format (RFC 1950), default compression level.
std::vector<uint8_t> ZlibCompress(std::span<const uint8_t> data);

struct Bytes {
  std::vector<uint8_t> Data;
  Error Err;
};

// Fails on damaged input and when the result would exceed maxSize bytes.
Bytes ZlibDecompress(std::span<const uint8_t> data, size_t maxSize);

// A gzip stream (RFC 1952) at the default compression level, written into a Writer.
class GzipWriter {
 public:
  explicit GzipWriter(Writer& out);
  ~GzipWriter();
  GzipWriter(const GzipWriter&) = delete;
  GzipWriter& operator=(const GzipWriter&) = delete;

  Error Write(std::span<const uint8_t> data);
  // Writes what is pending so that everything written so far can be decompressed from the
  // Writer's bytes (a sync flush, which keeps the dictionary); the stream goes on.
  Error Flush();
  // Writes what is pending and the trailer; the Writer itself is left open.
  Error Close();

 private:
  struct state;
  std::unique_ptr<state> st;
};

// Reads the decompressed bytes of a gzip stream from a Reader: the members of a stream written
// one after another (as appending to a gzip file does) read as one.
class GzipReader {
 public:
  explicit GzipReader(Reader& in);
  ~GzipReader();
  GzipReader(const GzipReader&) = delete;
  GzipReader& operator=(const GzipReader&) = delete;

  // Reads and checks the gzip header.
  Error Open();
  // Fills as much of buf as the stream gives; End at the end of the last member.
  ReadResult Read(std::span<uint8_t> buf);

 private:
  struct state;
  std::unique_ptr<state> st;
};

}  // namespace tessera
