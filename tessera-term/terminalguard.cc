#include "tessera-term/terminalguard.h"

#include <execinfo.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <mutex>

namespace tessera::term {

namespace {

struct signalName {
  int number;
  const char* name;
};

constexpr std::array<signalName, 6> fatalSignals = {{
    {SIGSEGV, "SIGSEGV"},
    {SIGBUS, "SIGBUS"},
    {SIGILL, "SIGILL"},
    {SIGFPE, "SIGFPE"},
    {SIGABRT, "SIGABRT"},
    {SIGQUIT, "SIGQUIT"},
}};
constexpr std::array<int, 3> quitSignals = {SIGINT, SIGTERM, SIGHUP};

// Everything a handler reads is set up before armed is set and left alone while it is.
struct guardState {
  std::atomic<bool> armed = false;
  std::atomic<bool> restored = false;
  std::atomic<int> quits = 0;
  int fd = -1;
  termios saved{};
  std::array<char, 1024> text{};
  std::atomic<size_t> textSize = 0;
  int resizePipe[2] = {-1, -1};
  int quitPipe[2] = {-1, -1};
  int suspendPipe[2] = {-1, -1};
  struct sigaction previous[NSIG] {};
  std::terminate_handler previousTerminate = nullptr;
};

guardState& state() {
  static guardState s;
  return s;
}

void writeAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    data += n;
    size -= static_cast<size_t>(n);
  }
}

void writeText(int fd, const char* text) { writeAll(fd, text, std::strlen(text)); }

// Async-signal-safe; only the first call after arming writes.
void restoreNow() {
  guardState& s = state();
  if (!s.armed.load() || s.restored.exchange(true)) return;
  writeAll(s.fd, s.text.data(), s.textSize.load());
  ::tcsetattr(s.fd, TCSANOW, &s.saved);
}

const char* fatalName(int sig) {
  for (const signalName& f : fatalSignals) {
    if (f.number == sig) return f.name;
  }
  return "signal";
}

extern "C" void onFatalSignal(int sig) {
  restoreNow();
  writeText(STDERR_FILENO, "Caught signal ");
  writeText(STDERR_FILENO, fatalName(sig));
  writeText(STDERR_FILENO, "\nStack Trace:\n");
  void* frames[64];
  const int n = ::backtrace(frames, 64);
  ::backtrace_symbols_fd(frames, n, STDERR_FILENO);
  // The signal is blocked until the handler returns; then it meets the earlier disposition
  // (a fault also happens again).
  ::sigaction(sig, &state().previous[sig], nullptr);
  ::raise(sig);
}

void notify(int fd, char byte) {
  const int saved = errno;
  [[maybe_unused]] const ssize_t n = ::write(fd, &byte, 1);
  errno = saved;
}

extern "C" void onResizeSignal(int) { notify(state().resizePipe[1], 'r'); }

extern "C" void onSuspendSignal(int) { notify(state().suspendPipe[1], 'z'); }

extern "C" void onQuitSignal(int sig) {
  const int saved = errno;
  guardState& s = state();
  // A hang-up comes with no one left to wait for, and often more than once (the shell that goes
  // away passes it on): only the first one counts, and it never ends the process by itself.
  if (s.armed.load()) {
    if (s.quits.fetch_add(1) == 0) {
      notify(s.quitPipe[1], 'q');
      return;
    }
    if (sig == SIGHUP) return;
  }
  // A handler of ours met after the guard was disarmed (another handler restored it late) stands
  // in for the disposition the program had before: an ignored signal stays ignored.
  if (!s.armed.load() && s.previous[sig].sa_handler == SIG_IGN) {
    errno = saved;
    return;
  }
  // Nobody answered the first request, or no screen is open: the default action, terminal
  // restored.
  restoreNow();
  ::signal(sig, SIG_DFL);
  ::raise(sig);
  errno = saved;
}

void onTerminate() {
  restoreNow();
  const std::terminate_handler previous = state().previousTerminate;
  if (previous != nullptr) previous();
  std::abort();
}

void restoreAtExit() { restoreNow(); }

void install(int sig, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  ::sigaction(sig, &action, &state().previous[sig]);
}

void makePipe(int fds[2]) {
  if (fds[0] < 0 && ::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) fds[0] = fds[1] = -1;
}

// Signals that arrived for an earlier screen are not this one's.
void drain(int fd) {
  char buf[64];
  while (fd >= 0 && ::read(fd, buf, sizeof buf) > 0) {
  }
}

}  // namespace

void ArmTerminalGuard(int fd, const termios& saved) {
  static std::once_flag once;
  guardState& s = state();
  if (s.armed.load()) return;
  std::call_once(once, [&s] {
    makePipe(s.resizePipe);
    makePipe(s.quitPipe);
    makePipe(s.suspendPipe);
    // The first backtrace loads the unwinder, which a signal handler must not have to do.
    void* frame[1];
    ::backtrace(frame, 1);
    std::atexit(restoreAtExit);
  });
  drain(s.resizePipe[0]);
  drain(s.quitPipe[0]);
  drain(s.suspendPipe[0]);
  s.fd = fd;
  s.saved = saved;
  s.textSize = 0;
  s.quits = 0;
  s.restored = false;
  s.armed = true;
  for (const signalName& f : fatalSignals) install(f.number, onFatalSignal);
  for (int sig : quitSignals) install(sig, onQuitSignal);
  install(SIGWINCH, onResizeSignal);
  install(SIGTSTP, onSuspendSignal);
  s.previousTerminate = std::set_terminate(onTerminate);
}

void SetRestoreText(std::string_view text) {
  guardState& s = state();
  const size_t size = std::min(text.size(), s.text.size());
  s.textSize = 0;
  std::memcpy(s.text.data(), text.data(), size);
  s.textSize = size;
}

void DisarmTerminalGuard() {
  guardState& s = state();
  if (!s.armed.load()) return;
  std::set_terminate(s.previousTerminate);
  for (const signalName& f : fatalSignals) ::sigaction(f.number, &s.previous[f.number], nullptr);
  for (int sig : quitSignals) ::sigaction(sig, &s.previous[sig], nullptr);
  for (int sig : {SIGWINCH, SIGTSTP}) ::sigaction(sig, &s.previous[sig], nullptr);
  s.armed = false;
}

int ResizeSignalFd() { return state().resizePipe[0]; }
int QuitSignalFd() { return state().quitPipe[0]; }
int SuspendSignalFd() { return state().suspendPipe[0]; }

void StopLikeSuspendSignal() {
  guardState& s = state();
  struct sigaction ours {};
  struct sigaction standard {};
  standard.sa_handler = SIG_DFL;
  sigemptyset(&standard.sa_mask);
  ::sigaction(SIGTSTP, &standard, &ours);
  // Sent to this thread, so that it stops before raise returns; the process goes on when it is
  // continued, or at once when its process group has no shell to continue it.
  ::raise(SIGTSTP);
  if (s.armed.load()) ::sigaction(SIGTSTP, &ours, nullptr);
}

}  // namespace tessera::term
