/*
 * Connects an application's message queue and frames to a pair of file descriptors. PollMsgs waits
 * for input and deliver decodes and translates it into messages; in the other direction Flush
 * turns changed cells into frames that write sends. Init has to come first, since its wake-up pipe
 * lets a stop request interrupt the wait. Losing the input starts a timed hang-up, while losing
 * the output only silences Flush.
 */
#include "tessera-pipe/driver.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <type_traits>
#include <utility>
#include <variant>

namespace tessera::pipe {

namespace {

// Resetting fd to -1 lets the destructor run after Close without closing a number that may by then
// belong to another file.
void closeFd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

}  // namespace

Driver::Driver(int in, int out, term::StyleManager* sm) : in(in), out(out), sm(sm) {}

Driver::~Driver() {
  closeFd(wake[0]);
  closeFd(wake[1]);
}

Error Driver::Init() {
  if (sm == nullptr) return Error("no style manager provided");
  // A repeated Init keeps the pipe it has; after Close a new one is made.
  if (!init && ::pipe2(wake, O_CLOEXEC | O_NONBLOCK) != 0) {
    return Error(std::string("cannot make the wake-up pipe: ") + std::strerror(errno));
  }
  init = true;
  return {};
}

Error Driver::PollMsgs(std::stop_token stop, MsgQueue& queue) {
  if (!init) return Error("screen was finished");
  const int wakeFd = wake[1];
  std::stop_callback watcher(stop, [wakeFd] {
    const char byte = 'w';
    [[maybe_unused]] const ssize_t n = ::write(wakeFd, &byte, 1);
  });
  while (!stop.stop_requested()) {
    // After a hang-up the input is passed as -1, which poll ignores; a closed input stays ready
    // and would wake every poll at once.
    pollfd fds[2] = {{wake[0], POLLIN, 0}, {hungUp ? -1 : in, POLLIN, 0}};
    int timeout = -1;
    if (hungUp) {
      // Rounded up, so that 0.4 ms left waits 1 ms rather than polling with timeout 0 until the
      // deadline.
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(
          hungUpAt + HangUpGrace - std::chrono::steady_clock::now());
      if (left.count() <= 0) return Error("the pipe was closed");
      timeout = static_cast<int>(left.count());
    }
    if (::poll(fds, 2, timeout) < 0) {
      if (errno == EINTR) continue;
      return Error(std::string("cannot wait for input: ") + std::strerror(errno));
    }
    if (fds[0].revents != 0) continue;  // stop fired
    if (fds[1].revents != 0 && !deliver(stop, queue)) {
      // A false from deliver can also mean that stop fired during a send, which is an ordinary end
      // and no hang-up.
      if (stop.stop_requested()) break;
      hangUp(stop, queue);
    }
  }
  return {};
}

bool Driver::deliver(std::stop_token stop, MsgQueue& queue) {
  uint8_t bytes[4096];
  const ssize_t n = ::read(in, bytes, sizeof bytes);
  if (n < 0 && (errno == EINTR || errno == EAGAIN)) return true;
  if (n <= 0) return false;
  decoder.Feed({bytes, static_cast<size_t>(n)});
  // One read may hold several messages or end inside one, so decoding goes on until the decoder
  // needs more bytes.
  for (;;) {
    Decoder::Message msg = decoder.Next();
    if (std::holds_alternative<Decoder::NeedMore>(msg)) return true;
    const Time now = std::chrono::system_clock::now();
    Msg translated;
    if (auto* key = std::get_if<term::KeyEvent>(&msg)) {
      key->Time = now;
      if (auto keyMsg = term::TranslateKey(*key)) translated = std::move(*keyMsg);
    } else if (auto* mouse = std::get_if<term::MouseEvent>(&msg)) {
      mouse->Time = now;
      if (auto mouseMsg = term::TranslateMouse(*mouse, drag)) translated = *mouseMsg;
    } else {
      // A frame or a damaged stream: the other side is not one we can follow any more.
      return false;
    }
    if (translated.has_value() && !queue.Send(std::move(translated), stop)) return false;
  }
}

void Driver::hangUp(std::stop_token stop, MsgQueue& queue) {
  if (hungUp) return;
  hungUp = true;
  hungUpAt = std::chrono::steady_clock::now();
  queue.Send(MsgQuit{}, stop);
}

void Driver::Flush(const Frame& frame) {
  if (!init || outBroken) return;
  cells.clear();
  for (const FrameCell& fc : frame.Cells) {
    if (fc.Cell.Rune == 0 || !PrintableRune(fc.Cell.Rune)) continue;
    if (fc.P.X < 0 || fc.P.Y < 0 || fc.P.X >= ScreenWidth || fc.P.Y >= ScreenHeight) continue;
    cells.push_back({fc.P, fc.Cell.Rune, sm->GetStyle(fc.Cell.Style)});
  }
  if (cells.empty()) return;
  outBuf.clear();
  // Each span runs from i to the end, so the step counts on AppendFrame taking at most MaxCells of
  // it.
  for (size_t i = 0; i < cells.size(); i += MaxCells) {
    AppendFrame(outBuf, std::span<const WireCell>(cells).subspan(i));
  }
  write(outBuf);
}

void Driver::write(const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    // A socket is written without SIGPIPE; a pipe as a pipe.
    ssize_t n = ::send(out, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (n < 0 && errno == ENOTSOCK) n = ::write(out, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // Part of a message may already be out, so nothing sent later could be in step; Flush drops
      // all further frames.
      outBroken = true;
      return;
    }
    done += static_cast<size_t>(n);
  }
}

void Driver::Close() {
  init = false;
  closeFd(wake[0]);
  closeFd(wake[1]);
}

}  // namespace tessera::pipe
