// A save cut short by SIGKILL at any moment leaves a complete game: the one saved before it or
// the new one. The next start resumes it, never warning of damage nor starting afresh.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "gtest/gtest.h"
#include "sundrelin/interface/model.h"
#include "sundrelin/persist/datalock.h"
#include "sundrelin/persist/io.h"
#include "sundrelin/rules/settings.h"
#include "sundrelin/testing/testhome.h"
#include "tessera/rand.h"
#include "tessera/rl/events.h"

namespace sundrelin {
namespace {

// Saves g with later and later turns, from before the first save on, until killed.
[[noreturn]] void saveUntilKilled(game& g, int ready) {
  const char go = 1;
  if (::write(ready, &go, 1) != 1) ::_exit(2);
  for (int32_t turn = 2;; ++turn) {
    g.Turn = turn;
    if (Save(g)) ::_exit(1);
  }
}

bool hasTemp(const testHome& home) {
  for (const auto& e : std::filesystem::directory_iterator(home.DataDir())) {
    if (e.path().filename().string().starts_with(TempFilePrefix)) return true;
  }
  return false;
}

TEST(SaveKillTest, TheNextStartResumesACompleteGame) {
  const testHome home;
  SeedGenerators(5);
  game g;
  InitLevel(g, 5);
  // The saves set the turn by hand: no queued event may fall behind it.
  g.Events = tessera::rl::NewEventQueue<event>();
  g.Turn = 1;
  const auto start = std::chrono::steady_clock::now();
  ASSERT_FALSE(Save(g));
  // One save's time in this build (far longer under the sanitizers): kills land within the first
  // three saves.
  const auto saveMicros = std::chrono::duration_cast<std::chrono::microseconds>(
                              std::chrono::steady_clock::now() - start)
                              .count();
  tessera::Rand rd(99);
  int cutShort = 0;  // runs killed between the temporary file's creation and its rename
  // The write is a small part of a save, the smaller under the sanitizers: beyond the first 100
  // runs, more are made until one has been cut short inside it.
  constexpr int runs = 100;
  constexpr int mostRuns = 1000;
  for (int run = 0; run < runs || (cutShort == 0 && run < mostRuns); ++run) {
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(ready[0]);
      saveUntilKilled(g, ready[1]);
    }
    ::close(ready[1]);
    char go = 0;
    ASSERT_EQ(::read(ready[0], &go, 1), 1);
    ::close(ready[0]);
    ::usleep(static_cast<useconds_t>(rd.IntN(static_cast<int>(3 * saveMicros + 1))));
    ASSERT_EQ(::kill(child, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "run " << run << ": the saver failed first";
    // The next start holds the data directory and clears what the killed game left.
    cutShort += hasTemp(home) ? 1 : 0;
    {
      const DataLockResult lock = LockDataDir(home.DataDir().string());
      ASSERT_TRUE(lock.Lock.Held()) << lock.Err.Text();
      RemoveStaleTemps(home.DataDir().string());
    }
    ASSERT_FALSE(hasTemp(home)) << "run " << run;

    // What the next start reads: a complete game of one of the saved turns.
    game resumed;
    const LoadResult loaded = Load(resumed);
    EXPECT_TRUE(loaded.Loaded) << "run " << run << ": " << loaded.Err.Text();
    EXPECT_GE(resumed.Turn, 1) << "run " << run;
  }
  EXPECT_FALSE(std::filesystem::exists(home.File(BadSaveFileName)));
  // The model's start resumes the last of them.
  model md(tessera::NewGrid(80, 24));
  md.Update(tessera::MsgInit{});
  EXPECT_GE(md.g.Turn, 1);
  for (const logEntry& e : md.g.Log) EXPECT_EQ(e.Text.find("Warning"), std::string::npos) << e.Text;
  // Most kills land in the encoding before the file is opened; some must land inside the write.
  EXPECT_GT(cutShort, 0);
}

}  // namespace
}  // namespace sundrelin
