#include "tessera/recording_append.h"

#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>
#include <zlib.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>

#include "tessera/stream.h"

namespace tessera {

namespace {

Error sysError(const char* op) { return Error(std::string(op) + ": " + std::strerror(errno)); }

// Follows the records of the decompressed bytes (a 4-byte length, then that many bytes) as the
// frame decoder reads them, to tell where a whole record ends.
class recordBounds {
 public:
  void Feed(const uint8_t* p, size_t n) {
    while (n > 0) {
      if (headHave < 4) {
        length |= uint32_t{*p} << (8 * headHave);
        ++p;
        --n;
        if (++headHave == 4) {
          bodyLeft = length;
          if (bodyLeft == 0) reset();
        }
        continue;
      }
      const size_t take = bodyLeft < n ? bodyLeft : n;
      p += take;
      n -= take;
      bodyLeft -= take;
      if (bodyLeft == 0) reset();
    }
  }
  bool AtBoundary() const { return headHave == 0; }

 private:
  void reset() {
    headHave = 0;
    length = 0;
  }

  int headHave = 0;
  uint32_t length = 0;
  uint64_t bodyLeft = 0;
};

// Where the recording may be cut: after a whole member, or inside one at a byte-aligned block
// boundary that is also a record boundary, with what the member's trailer then needs.
struct cutPoint {
  off_t Offset = 0;
  bool MemberOpen = false;
  uint32_t Crc = 0;
  uint32_t Size = 0;
};

// Reads the whole file and returns the last point that keeps everything decodable before it.
struct scanResult {
  cutPoint Cut;
  Error Err;
};

scanResult lastCutPoint(int fd) {
  scanResult result;
  z_stream zs{};
  if (inflateInit2(&zs, 15 + 16) != Z_OK) {
    result.Err = Error("gzip: cannot initialise");
    return result;
  }
  std::array<uint8_t, 1 << 16> in;
  std::array<uint8_t, 1 << 16> out;
  off_t inStart = 0;  // the file offset of in[0]
  off_t readEnd = 0;
  recordBounds records;
  for (;;) {
    if (zs.avail_in == 0) {
      const ssize_t n = ::read(fd, in.data(), in.size());
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        result.Err = sysError("read");
        break;
      }
      if (n == 0) break;
      inStart = readEnd;
      readEnd += n;
      zs.next_in = in.data();
      zs.avail_in = static_cast<uInt>(n);
    }
    zs.next_out = out.data();
    zs.avail_out = out.size();
    // Z_BLOCK returns at every block boundary, where data_type tells whether the stream is
    // byte-aligned there (its low bits count the unused bits of the last byte).
    const int code = inflate(&zs, Z_BLOCK);
    records.Feed(out.data(), out.size() - zs.avail_out);
    const off_t consumed = inStart + (zs.next_in - in.data());
    if (code == Z_STREAM_END) {
      if (records.AtBoundary()) result.Cut = {consumed, false, 0, 0};
      inflateReset(&zs);
      continue;
    }
    // Damage: nothing after it decodes.
    if (code != Z_OK && code != Z_BUF_ERROR) break;
    if (code == Z_BUF_ERROR && zs.avail_in > 0) break;
    const bool blockBoundary = (zs.data_type & 128) != 0;
    const bool finalBlock = (zs.data_type & 64) != 0;
    const bool byteAligned = (zs.data_type & 7) == 0;
    if (blockBoundary && !finalBlock && byteAligned && records.AtBoundary()) {
      result.Cut = {consumed, true, static_cast<uint32_t>(zs.adler),
                    static_cast<uint32_t>(zs.total_out)};
    }
  }
  inflateEnd(&zs);
  return result;
}

void putLittleEndian(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

}  // namespace

Error PrepareRecordingAppend(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return sysError("fstat");
  if (!S_ISREG(st.st_mode)) return Error("not a regular file");
  if (::lseek(fd, 0, SEEK_SET) < 0) return sysError("lseek");
  const scanResult scan = lastCutPoint(fd);
  if (scan.Err) return scan.Err;
  const cutPoint& cut = scan.Cut;
  const off_t end = ::lseek(fd, 0, SEEK_END);
  if (end < 0) return sysError("lseek");
  if (cut.Offset != end && ::ftruncate(fd, cut.Offset) != 0) return sysError("ftruncate");
  if (::lseek(fd, cut.Offset, SEEK_SET) < 0) return sysError("lseek");
  if (!cut.MemberOpen) return {};
  // An empty final block with fixed codes, then the trailer: the CRC-32 and the length of the
  // member's data.
  std::array<uint8_t, 10> ending = {0x03, 0x00};
  putLittleEndian(&ending[2], cut.Crc);
  putLittleEndian(&ending[6], cut.Size);
  FileWriter file(fd);
  return file.Write(ending);
}

}  // namespace tessera
