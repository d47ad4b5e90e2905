/*
 * Turns the first quit signal into one MsgQuit by way of a pipe. The handler only writes a byte;
 * the poll in listen sees it, and the message is posted from ordinary code. A second pipe lets a
 * stop request wake the same poll. The handler finds its pipe through one process-wide variable,
 * so subscriptions must not overlap.
 */
#include "sundrelin/signals.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>

namespace sundrelin {

namespace {

// A closed terminal (SIGHUP) ends the game as a termination request does: saved, not lost.
constexpr std::array<int, 3> quitSignals = {SIGINT, SIGTERM, SIGHUP};

// The write end of the pipe the handler reports to; -1 when no subscription listens.
std::atomic<int> signalPipe = -1;

// errno is put back because the handler can interrupt code that is about to read it. The write end
// doesn't block, so a full pipe drops the byte instead of hanging the program.
void forwardQuitSignal(int) {
  const int saved = errno;
  const int fd = signalPipe.load();
  if (fd >= 0) {
    const char byte = 'q';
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

void listen(std::stop_token stop, tessera::MsgQueue& queue) {
  pipePair signals;
  pipePair wake;
  if (!signals.ok() || !wake.ok()) return;
  // Set before the handlers go in, so that the first signal they catch has a pipe to go to.
  signalPipe = signals.fds[1];
  struct sigaction action {};
  action.sa_handler = forwardQuitSignal;
  sigemptyset(&action.sa_mask);
  std::array<struct sigaction, quitSignals.size()> previous{};
  for (size_t i = 0; i < quitSignals.size(); ++i) sigaction(quitSignals[i], &action, &previous[i]);

  bool signalled = false;
  {
    // A stop that comes between the loop's check and the poll still ends the wait, since its byte
    // stays in the pipe.
    std::stop_callback onStop(stop, [&] {
      const char byte = 's';
      [[maybe_unused]] const ssize_t n = ::write(wake.fds[1], &byte, 1);
    });
    pollfd fds[2] = {{signals.fds[0], POLLIN, 0}, {wake.fds[0], POLLIN, 0}};
    while (!stop.stop_requested()) {
      if (::poll(fds, 2, -1) < 0) {
        if (errno == EINTR) continue;
        break;
      }
      if (fds[0].revents & POLLIN) {
        signalled = true;
        break;
      }
      if (fds[1].revents) break;
    }
  }
  for (size_t i = 0; i < quitSignals.size(); ++i) sigaction(quitSignals[i], &previous[i], nullptr);
  signalPipe = -1;
  // The earlier handlers are back by now, so a further signal acts as it did before the
  // subscription.
  if (signalled) queue.Send(tessera::MsgQuit{}, stop);
}

}  // namespace

tessera::Effect subSig() { return tessera::Sub(listen); }

}  // namespace sundrelin
