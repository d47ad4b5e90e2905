#include "tessera-term/terminalguard.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include "gtest/gtest.h"

namespace tessera::term {
namespace {

// Another handler that saved the guard's and restores it after the guard was disarmed leaves the
// guard's handler in place: it then keeps to the disposition the program had before the guard.
TEST(TerminalGuardTest, AHandlerRestoredAfterDisarmingKeepsTheEarlierDisposition) {
  struct disposition {
    int sig;
    bool ignoredBefore;
  };
  for (const disposition d : {disposition{SIGHUP, true}, disposition{SIGHUP, false},
                              disposition{SIGTERM, true}, disposition{SIGTERM, false}}) {
    SCOPED_TRACE(std::to_string(d.sig) + (d.ignoredBefore ? " ignored" : " default"));
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ::signal(d.sig, d.ignoredBefore ? SIG_IGN : SIG_DFL);
      const int fd = ::open("/dev/null", O_WRONLY);
      ArmTerminalGuard(fd, termios{});
      struct sigaction guard {};
      ::sigaction(d.sig, nullptr, &guard);
      DisarmTerminalGuard();
      ::sigaction(d.sig, &guard, nullptr);
      ::raise(d.sig);
      ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    if (d.ignoredBefore) {
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    } else {
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == d.sig) << status;
    }
  }
}

}  // namespace
}  // namespace tessera::term
