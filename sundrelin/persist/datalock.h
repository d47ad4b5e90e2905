// One game per data directory: an advisory lock on a file of the directory, held for the life of
// the process and released by the kernel when the process ends however it ends, so that no stale
// lock outlives a killed game. While it holds the lock, a game may clear what a killed one left.
#pragma once

#include <string>

#include "tessera/error.h"

namespace sundrelin {

inline constexpr char LockFileName[] = "lock";

// The held lock; it is released when the object goes.
class DataLock {
 public:
  DataLock() = default;
  explicit DataLock(int fd) : fd(fd) {}
  ~DataLock();
  DataLock(DataLock&& other) noexcept : fd(other.fd) { other.fd = -1; }
  DataLock& operator=(DataLock&& other) noexcept;
  DataLock(const DataLock&) = delete;
  DataLock& operator=(const DataLock&) = delete;

  bool Held() const { return fd >= 0; }

 private:
  int fd = -1;
};

struct DataLockResult {
  DataLock Lock;
  bool Busy = false;  // another process holds it
  tessera::Error Err;
};

// Takes the lock of the data directory dir without waiting.
DataLockResult LockDataDir(const std::string& dir);

// Removes the temporary files of dir, left by a process killed while it wrote them. Only the
// holder of the lock may call it: another game's files would go too.
void RemoveStaleTemps(const std::string& dir);

}  // namespace sundrelin
