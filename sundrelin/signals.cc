#include "sundrelin/signals.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <optional>

namespace sundrelin {

namespace {

// A closed terminal (SIGHUP) ends the game as a termination request does: saved, not lost.
constexpr std::array<int, 3> quitSignals = {SIGINT, SIGTERM, SIGHUP};

// The write end of the pipe the handler reports to; -1 when no subscription listens.
std::atomic<int> signalPipe = -1;

// Each signal is one byte, its number, in the pipe.
void forwardQuitSignal(int sig) {
  const int saved = errno;
  const int fd = signalPipe.load();
  if (fd >= 0) {
    const auto byte = static_cast<char>(sig);
    [[maybe_unused]] const ssize_t n = ::write(fd, &byte, 1);
  }
  errno = saved;
}

struct pipePair {
  int fds[2] = {-1, -1};
  pipePair() {
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) fds[0] = fds[1] = -1;
  }
  ~pipePair() {
    for (int fd : fds) {
      if (fd >= 0) ::close(fd);
    }
  }
  bool ok() const { return fds[0] >= 0; }
};

using steadyClock = std::chrono::steady_clock;

// Milliseconds until deadline for poll: -1 (no deadline) waits for ever.
int pollTimeout(const std::optional<steadyClock::time_point>& deadline) {
  if (!deadline) return -1;
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - steadyClock::now());
  return static_cast<int>(std::max<int64_t>(0, left.count()));
}

// The first signal asks the game to save and end; the handlers stay until the game has ended
// (the stop token), so that further signals cannot kill it in the middle of its save. A further
// signal still ends the process with that signal when the game has not ended within bound.
void listen(std::stop_token stop, tessera::MsgQueue& queue, std::chrono::milliseconds bound) {
  pipePair signals;
  pipePair wake;
  if (!signals.ok() || !wake.ok()) return;
  signalPipe = signals.fds[1];
  struct sigaction action {};
  action.sa_handler = forwardQuitSignal;
  sigemptyset(&action.sa_mask);
  std::array<struct sigaction, quitSignals.size()> previous{};
  for (size_t i = 0; i < quitSignals.size(); ++i) sigaction(quitSignals[i], &action, &previous[i]);
  auto restore = [&] {
    for (size_t i = 0; i < quitSignals.size(); ++i) {
      sigaction(quitSignals[i], &previous[i], nullptr);
    }
    signalPipe = -1;
  };

  bool posted = false;
  int further = 0;  // the last signal after the first, 0 for none
  std::optional<steadyClock::time_point> deadline;
  {
    std::stop_callback onStop(stop, [&] {
      const char byte = 's';
      [[maybe_unused]] const ssize_t n = ::write(wake.fds[1], &byte, 1);
    });
    pollfd fds[2] = {{signals.fds[0], POLLIN, 0}, {wake.fds[0], POLLIN, 0}};
    while (!stop.stop_requested()) {
      const int ready = ::poll(fds, 2, pollTimeout(deadline));
      if (ready < 0) {
        if (errno == EINTR) continue;
        break;
      }
      if (ready == 0) {
        // The save has hung: the signal has its way.
        restore();
        std::raise(further);
        return;
      }
      if (fds[1].revents) break;
      if (fds[0].revents & POLLIN) {
        char got[64];
        const ssize_t n = ::read(signals.fds[0], got, sizeof got);
        for (ssize_t i = 0; i < n; ++i) {
          if (!posted) {
            posted = true;
            if (!queue.Send(tessera::MsgQuit{}, stop)) break;
            continue;
          }
          further = got[i];
          if (!deadline) deadline = steadyClock::now() + bound;
        }
      }
    }
  }
  restore();
}

}  // namespace

tessera::Effect subSigWithin(std::chrono::milliseconds bound) {
  return tessera::Sub(
      [bound](std::stop_token stop, tessera::MsgQueue& queue) { listen(stop, queue, bound); });
}

tessera::Effect subSig() { return subSigWithin(SaveSignalBound); }

}  // namespace sundrelin
