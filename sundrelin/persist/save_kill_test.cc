// A save cut short by SIGKILL at any moment leaves a complete game: the one saved before it or
// the new one. The next start resumes it, never warning of damage nor starting afresh.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "gtest/gtest.h"
#include "sundrelin/interface/model.h"
#include "sundrelin/persist/io.h"
#include "sundrelin/persist/settings.h"
#include "sundrelin/testing/testhome.h"
#include "tessera/rand.h"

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

TEST(SaveKillTest, TheNextStartResumesACompleteGame) {
  const testHome home;
  SeedGenerators(5);
  game g;
  InitLevel(g, 5);
  g.Turn = 1;
  ASSERT_FALSE(Save(g));
  tessera::Rand rd(99);
  int cutShort = 0;  // runs killed between the temporary file's creation and its rename
  for (int run = 0; run < 150; ++run) {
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
    // A few saves' time at most, so that some kills land in the first one.
    ::usleep(static_cast<useconds_t>(rd.IntN(4000)));
    ASSERT_EQ(::kill(child, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "run " << run << ": the saver failed first";
    const std::filesystem::path temp = home.File(std::string("temp-") + SaveFileName);
    cutShort += std::filesystem::exists(temp) ? 1 : 0;
    std::filesystem::remove(temp);

    model md(tessera::NewGrid(80, 24));
    md.Update(tessera::MsgInit{});
    EXPECT_GE(md.g.Turn, 1) << "run " << run << ": a new game began";
    for (const logEntry& e : md.g.Log) {
      EXPECT_EQ(e.Text.find("Warning"), std::string::npos) << "run " << run << ": " << e.Text;
    }
    EXPECT_FALSE(std::filesystem::exists(home.File(BadSaveFileName))) << "run " << run;
  }
  // Most kills land in the encoding before the file is opened; some must land inside the write.
  EXPECT_GT(cutShort, 0);
}

}  // namespace
}  // namespace sundrelin
