#include "sundrelin/server/game.h"

#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>
#include <vector>

#include "boost/asio/io_context.hpp"
#include "gtest/gtest.h"

namespace sundrelin::server {
namespace {

// A child that stands for a game: one that spins, or one that waits for ever.
pid_t forkChild(bool spin) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    volatile uint64_t n = 0;
    for (;;) {
      if (spin) {
        n = n + 1;
      } else {
        ::pause();
      }
    }
  }
  return pid;
}

// Kills and reaps the children a failed check leaves behind.
struct reaper {
  std::vector<pid_t> pids;
  ~reaper() {
    for (const pid_t pid : pids) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
    }
  }
};

std::shared_ptr<Game> gameOf(boost::asio::io_context& io, pid_t pid, int& exitStatus) {
  int sv[2];
  EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv), 0);
  ::close(sv[1]);
  auto g = std::make_shared<Game>(io, "game", pid, sv[0],
                                  [&exitStatus](Game&, int status) { exitStatus = status; });
  g->Start();
  return g;
}

TEST(GameTest, TheWatchdogFindsTheGameThatSpinsAndKillsOnlyIt) {
  boost::asio::io_context io;
  int spinnerExit = -1;
  int idleExit = -1;
  reaper children;
  const auto spinner = gameOf(io, children.pids.emplace_back(forkChild(true)), spinnerExit);
  const auto idle = gameOf(io, children.pids.emplace_back(forkChild(false)), idleExit);
  const std::chrono::milliseconds interval{200};
  // However busy the machine is, the spinner has used a whole interval once its processor time
  // says so; the idle child has used next to none in the same time.
  const double start = spinner->CpuSeconds();
  ASSERT_GE(start, 0);
  while (spinner->CpuSeconds() - start < 0.25) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_TRUE(spinner->Spinning(interval));
  EXPECT_FALSE(idle->Spinning(interval));
  // The next interval starts from the last look: a child that stopped spinning is left alone.
  ::kill(spinner->Pid(), SIGSTOP);
  EXPECT_FALSE(spinner->Spinning(interval));

  spinner->Kill("it spins");
  int status = 0;
  ASSERT_EQ(::waitpid(spinner->Pid(), &status, 0), spinner->Pid());
  children.pids.erase(children.pids.begin());
  spinner->Exited(status);
  ASSERT_TRUE(WIFSIGNALED(spinnerExit));
  EXPECT_EQ(WTERMSIG(spinnerExit), SIGKILL);
  EXPECT_FALSE(spinner->Running());

  EXPECT_EQ(::waitpid(idle->Pid(), &status, WNOHANG), 0);  // still there
  EXPECT_TRUE(idle->Running());
  EXPECT_EQ(idleExit, -1);
}

}  // namespace
}  // namespace sundrelin::server
