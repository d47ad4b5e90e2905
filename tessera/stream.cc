/*
 * Moves bytes through POSIX descriptors and out of memory, retrying reads and writes that a signal
 * interrupts. SyncedFileWriter writes on the caller's thread while its task runs fdatasync; the
 * two meet only in pending and failed, both guarded by mu.
 */
#include "tessera/stream.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <utility>

namespace tessera {

Error FileWriter::Write(std::span<const uint8_t> data) {
  while (!data.empty()) {
    const ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return Error(std::strerror(errno));
    }
    // The kernel may take fewer bytes than offered: after 6 of 10, the loop offers the last 4.
    data = data.subspan(static_cast<size_t>(n));
  }
  return {};
}

SyncedFileWriter::SyncedFileWriter(int fd)
    : file(fd), fd(fd), task([this](std::stop_token stop) { syncLoop(stop); }) {}

Error SyncedFileWriter::Sync() {
  std::lock_guard lock(mu);
  pending = true;
  wake.notify_all();
  // Reports a failure once, then clears it.
  return std::exchange(failed, Error());
}

void SyncedFileWriter::syncLoop(std::stop_token stop) {
  std::unique_lock lock(mu);
  for (;;) {
    // A sync asked for before the stop is still done.
    if (!wake.wait(lock, stop, [&] { return pending; })) return;
    // Cleared before unlocking, so that a Sync arriving during fdatasync gets another pass.
    pending = false;
    lock.unlock();
    const bool ok = ::fdatasync(fd) == 0;
    // Saved before relocking, which may change errno.
    const int code = errno;
    lock.lock();
    if (!ok) failed = Error(std::string("fdatasync: ") + std::strerror(code));
  }
}

ReadResult FileReader::Read(std::span<uint8_t> buf) {
  // Otherwise a zero-byte read would look like the end.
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
