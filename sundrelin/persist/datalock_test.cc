/*
 * Checks the directory lock across processes and within one, and the sweep of leftover temporary
 * files. A forked child takes the lock and reports through a pipe, so the parent tests against a
 * lock that is surely held, then kills the child and takes the lock itself. Each test works in its
 * own testHome and creates the data directory before it locks or sweeps.
 */
#include "sundrelin/persist/datalock.h"

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "gtest/gtest.h"
#include "sundrelin/testing/testhome.h"

namespace sundrelin {
namespace {

namespace fs = std::filesystem;

// A process that holds the lock of dir until it is killed.
pid_t holder(const std::string& dir) {
  int ready[2];
  if (::pipe(ready) != 0) return -1;
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(ready[0]);
    const DataLockResult res = LockDataDir(dir);
    const char held = res.Lock.Held() ? 1 : 0;
    if (::write(ready[1], &held, 1) != 1) ::_exit(2);
    for (;;) ::pause();
  }
  ::close(ready[1]);
  // Closing the parent's write end comes first: if the child exits without reporting, no writer is
  // left, and the read returns 0 instead of blocking.
  char held = 0;
  const bool told = ::read(ready[0], &held, 1) == 1;
  ::close(ready[0]);
  return told && held ? child : -1;
}

TEST(DataLockTest, OneHolderAtATimeAndNoneAfterAKill) {
  const testHome home;
  fs::create_directories(home.DataDir());
  const std::string dir = home.DataDir().string();
  const pid_t other = holder(dir);
  ASSERT_GT(other, 0);
  {
    const DataLockResult res = LockDataDir(dir);
    EXPECT_TRUE(res.Busy);
    EXPECT_FALSE(res.Lock.Held());
    EXPECT_FALSE(res.Err) << res.Err.Text();
  }
  // Killed: the kernel releases its lock, and the lock file that stays is no stale lock.
  ASSERT_EQ(::kill(other, SIGKILL), 0);
  ASSERT_EQ(::waitpid(other, nullptr, 0), other);
  EXPECT_TRUE(fs::is_regular_file(home.File(LockFileName)));
  DataLockResult mine = LockDataDir(dir);
  EXPECT_TRUE(mine.Lock.Held()) << mine.Err.Text();
  EXPECT_FALSE(mine.Busy);
  // Within the process too, a second taker finds it held; once released it is free.
  EXPECT_TRUE(LockDataDir(dir).Busy);
  // The empty lock replaces the held one, which must be released by the move assignment and not
  // just overwritten.
  mine.Lock = DataLock();
  EXPECT_TRUE(LockDataDir(dir).Lock.Held());
}

TEST(DataLockTest, ALockFileThatIsNotARegularFileIsRefused) {
  const testHome home;
  fs::create_directories(home.DataDir());
  ASSERT_EQ(::mkfifo(home.File(LockFileName).c_str(), 0644), 0);
  const DataLockResult res = LockDataDir(home.DataDir().string());
  EXPECT_FALSE(res.Lock.Held());
  EXPECT_FALSE(res.Busy);
  EXPECT_EQ(res.Err.Text(), "open " + home.File(LockFileName).string() + ": not a regular file");
}

TEST(DataLockTest, StaleTemporaryFilesGoAndNothingElse) {
  const testHome home;
  fs::create_directories(home.DataDir() / "temp-dir");
  for (const char* name : {"temp-save.12-0", "temp-config.cbor.7-3", "save", "temp", "replay"}) {
    std::ofstream(home.File(name)) << name;
  }
  fs::create_symlink("/nonexistent", home.File("temp-link"));
  RemoveStaleTemps(home.DataDir().string());
  for (const char* gone : {"temp-save.12-0", "temp-config.cbor.7-3", "temp-link"}) {
    // symlink_status looks at the link itself; a plain exists would follow temp-link to its
    // missing target and pass even if the link were still there.
    EXPECT_FALSE(fs::exists(fs::symlink_status(home.File(gone)))) << gone;
  }
  // "temp" lacks the hyphen of the prefix, and "temp-dir" has the prefix but is a directory.
  for (const char* kept : {"save", "temp", "replay", "temp-dir"}) {
    EXPECT_TRUE(fs::exists(home.File(kept))) << kept;
  }
}

}  // namespace
}  // namespace sundrelin
