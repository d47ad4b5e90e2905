/*
 * Starts a game by running the server's own executable again in a forked child, joined to the
 * server by a socket pair. SpawnGame builds the arguments and the environment, forks, and returns
 * the process id and the server's end of the socket, which the caller then has to reap and close.
 * The child side sets up its descriptors, limits and signals before the exec. The last two
 * functions interpret the status that waitpid gives for such a child.
 */
#include "sundrelin/server/child.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "fmt/format.h"

#if defined(__SANITIZE_ADDRESS__)
// AddressSanitizer reserves a huge range of addresses, so a limit on address space would keep the
// child from starting.
#define SUNDRELIN_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SUNDRELIN_SANITIZED 1
#endif
#endif

namespace sundrelin::server {

namespace {

// Only async-signal-safe calls between fork and exec.
[[noreturn]] void execChild(int sock, const ChildLimits& limits, char* const argv[],
                            char* const envp[]) {
  ::setsid();  // the server's terminal signals are the server's to handle
  // The descriptors first: the server has many open, and the limit below would refuse a new one.
  const int devNull = ::open("/dev/null", O_RDWR);
  // Standard error stays the server's. Status 126 means the setup failed, 127 that the exec did.
  if (devNull < 0 || ::dup2(devNull, 0) < 0 || ::dup2(devNull, 1) < 0) ::_exit(126);
  // The copy made by dup2 lacks the close-on-exec flag of the original, so it stays open in the
  // game.
  if (::dup2(sock, PipeChildFd) < 0) ::_exit(126);
  ::close_range(PipeChildFd + 1, ~0U, 0);
  // Soft and hard limits are equal, here and below, so an unprivileged game cannot raise them.
  const rlimit cpu{static_cast<rlim_t>(limits.CpuSeconds), static_cast<rlim_t>(limits.CpuSeconds)};
  ::setrlimit(RLIMIT_CPU, &cpu);
  const rlimit files{static_cast<rlim_t>(limits.FileBytes), static_cast<rlim_t>(limits.FileBytes)};
  ::setrlimit(RLIMIT_FSIZE, &files);
  const rlimit fds{static_cast<rlim_t>(limits.OpenFiles), static_cast<rlim_t>(limits.OpenFiles)};
  ::setrlimit(RLIMIT_NOFILE, &fds);
  const rlimit core{0, 0};
  ::setrlimit(RLIMIT_CORE, &core);
#ifndef SUNDRELIN_SANITIZED
  const rlimit memory{static_cast<rlim_t>(limits.MemoryBytes),
                      static_cast<rlim_t>(limits.MemoryBytes)};
  ::setrlimit(RLIMIT_AS, &memory);
#endif
  // The signal mask and ignored signals survive an exec, so both are reset.
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  ::signal(SIGPIPE, SIG_DFL);
  ::execve("/proc/self/exe", argv, envp);
  ::_exit(127);
}

}  // namespace

SpawnedChild SpawnGame(const std::string& program, const std::string& home,
                       const ChildLimits& limits, const ChildMode& mode) {
  int sv[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0) {
    return {-1, -1, tessera::Error(std::string("socketpair: ") + std::strerror(errno))};
  }
  // Everything the child needs is made before the fork.
  std::vector<std::string> args = {program, PipeChildFlag};
  if (mode.Replay) args.emplace_back(PipeReplayFlag);
  if (mode.Replay && !mode.Morgue.empty()) args.push_back(mode.Morgue);
  std::vector<std::string> env = {"HOME=" + home, "LOCALAPPDATA=" + home, "LANG=C.UTF-8",
                                  "LC_ALL=C.UTF-8", "PATH=/usr/bin:/bin"};
  // These pointers lead into the strings above, which must not change from here on.
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);

  const pid_t pid = ::fork();
  if (pid < 0) {
    // The close calls may overwrite errno.
    const int err = errno;
    ::close(sv[0]);
    ::close(sv[1]);
    return {-1, -1, tessera::Error(std::string("fork: ") + std::strerror(err))};
  }
  if (pid == 0) execChild(sv[1], limits, argv.data(), envp.data());
  ::close(sv[1]);
  return {pid, sv[0], {}};
}

std::string DescribeExit(int status) {
  if (WIFEXITED(status)) return fmt::format("exited with status {}", WEXITSTATUS(status));
  if (WIFSIGNALED(status)) {
    return fmt::format("killed by signal {} ({})", WTERMSIG(status), strsignal(WTERMSIG(status)));
  }
  return "ended";
}

bool FailedExit(int status) { return !WIFEXITED(status) || WEXITSTATUS(status) != 0; }

}  // namespace sundrelin::server
