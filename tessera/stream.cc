/*
 * Moves bytes to and from file descriptors and out of a memory span, retrying interrupted system
 * calls and reporting failures as Error values.
 */
#include "tessera/stream.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace tessera {

Error FileWriter::Write(std::span<const uint8_t> data) {
  while (!data.empty()) {
    const ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return Error(std::strerror(errno));
    }
    // write may accept only part of the data: after 3 of 10 bytes, the next round sends the other
    // 7.
    data = data.subspan(static_cast<size_t>(n));
  }
  return {};
}

ReadResult FileReader::Read(std::span<uint8_t> buf) {
  // A zero-length read could return 0, which would be reported as the end below.
  if (buf.empty()) return {};
  for (;;) {
    const ssize_t n = ::read(fd, buf.data(), buf.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return {0, false, Error(std::strerror(errno))};
    return {static_cast<size_t>(n), n == 0, {}};
  }
}

ReadResult BytesReader::Read(std::span<uint8_t> buf) {
  if (bytes.empty()) return {0, true, {}};
  const size_t n = std::min(buf.size(), bytes.size());
  std::copy_n(bytes.begin(), n, buf.begin());
  bytes = bytes.subspan(n);
  return {n, false, {}};
}

}  // namespace tessera
