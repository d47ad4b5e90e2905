/*
 * Takes an exclusive lock on a file in the data directory, held while the returned object keeps
 * the descriptor open, and clears leftover temporary files there. The cleanup goes by name prefix
 * and does not ask for the lock, so it belongs after a successful lock.
 */
#include "sundrelin/persist/datalock.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>
#include <utility>

#include "sundrelin/persist/io.h"

namespace sundrelin {

DataLock::~DataLock() {
  if (fd >= 0) ::close(fd);
}

DataLock& DataLock::operator=(DataLock&& other) noexcept {
  if (this != &other) {
    if (fd >= 0) ::close(fd);
    // The source is left with -1 and closes nothing, so the descriptor keeps a single owner.
    fd = std::exchange(other.fd, -1);
  }
  return *this;
}

DataLockResult LockDataDir(const std::string& dir) {
  const std::string path = dir + "/" + LockFileName;
  OpenedFile file = OpenRegularFile(path, O_RDWR | O_CREAT, 0644);
  if (file.Fd < 0) return {DataLock(), false, std::move(file.Err)};
  // Owned from here on, so the early returns below close the descriptor.
  DataLock lock(file.Fd);
  while (::flock(file.Fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    // A lock held elsewhere is reported by the flag alone, without an error.
    if (errno == EWOULDBLOCK) return {DataLock(), true, {}};
    return {DataLock(), false,
            tessera::Error("lock " + path + ": " + std::string(std::strerror(errno)))};
  }
  return {std::move(lock), false, {}};
}

void RemoveStaleTemps(const std::string& dir) {
  DIR* d = ::opendir(dir.c_str());
  if (d == nullptr) return;
  while (const dirent* e = ::readdir(d)) {
    const std::string_view name = e->d_name;
    if (!name.starts_with(TempFilePrefix)) continue;
    // Only files: a directory of that name is not one of ours.
    if (e->d_type == DT_REG || e->d_type == DT_LNK || e->d_type == DT_UNKNOWN) {
      ::unlinkat(::dirfd(d), e->d_name, 0);
    }
  }
  ::closedir(d);
}

}  // namespace sundrelin
