/*
 * Connects one running child process with the browsers that play or watch it. Bytes from the
 * child's socket are decoded into frames, applied to a mirror of the screen and sent to all
 * clients; keys and mouse events go the other way through a bounded buffer. The child ends by
 * itself, after HangUp closes its input, or by Kill. In each case the object counts as finished
 * only when Exited is called with the status, which closes the socket and runs the exit handler.
 */
#include "sundrelin/server/game.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <variant>

#include "boost/asio/write.hpp"
#include "sundrelin/server/client.h"
#include "tessera/log.h"

namespace sundrelin::server {

namespace {

// Keys a game has not taken yet beyond this are dropped: it is not reading.
constexpr size_t maxPendingInput = 4096;

}  // namespace

Game::Game(boost::asio::io_context& io, std::string id, pid_t pid, int fd, ExitHandler onExit)
    : id(std::move(id)),
      pid(pid),
      sock(io, boost::asio::local::stream_protocol(), fd),
      killTimer(io),
      onExit(std::move(onExit)),
      lastInput(std::chrono::steady_clock::now()) {}

void Game::Start() {
  // CpuSeconds gives -1 when it cannot measure; the baseline is then zero.
  lastCpu = std::max(0.0, CpuSeconds());
  read();
}

void Game::read() {
  sock.async_read_some(boost::asio::buffer(readBuf),
                       [self = shared_from_this()](boost::system::error_code ec, size_t n) {
                         if (ec) return;  // the child is ending; its exit is reaped elsewhere
                         self->onBytes(n);
                       });
}

void Game::onBytes(size_t n) {
  decoder.Feed({readBuf.data(), n});
  // One read may hold several frames or part of one, so decoding goes on until the decoder asks
  // for more.
  for (;;) {
    tessera::pipe::Decoder::Message msg = decoder.Next();
    if (std::holds_alternative<tessera::pipe::Decoder::NeedMore>(msg)) break;
    const auto* frame = std::get_if<const tessera::pipe::FrameMessage*>(&msg);
    if (frame == nullptr) {
      const auto* err = std::get_if<tessera::Error>(&msg);
      Kill("it sent what is not a frame: " + (err != nullptr ? err->Text() : "a key"));
      // Returning without another read stops listening to this child for good.
      return;
    }
    // The mirror and the sequence number are brought up to date before sending, so a snapshot
    // taken later already contains this frame.
    mirror.Apply((*frame)->Cells);
    broadcast(EncodeBrowserFrame(++seq, 0, (*frame)->Cells));
  }
  read();
}

void Game::broadcast(const std::string& frame) {
  // All clients share one copy of the encoded frame.
  const auto shared = std::make_shared<const std::string>(frame);
  if (player) player->SendFrame(shared);
  for (const auto& w : watchers) w->SendFrame(shared);
}

void Game::SendKey(const tessera::term::KeyEvent& ev) {
  std::string bytes;
  tessera::pipe::AppendKey(bytes, ev);
  queueInput(std::move(bytes));
}

void Game::SendMouse(const tessera::term::MouseEvent& ev) {
  std::string bytes;
  tessera::pipe::AppendMouse(bytes, ev);
  queueInput(std::move(bytes));
}

void Game::queueInput(std::string bytes) {
  // An event is dropped whole, never cut: with 4090 bytes waiting, one of 8 bytes is refused. The
  // bytes already being written do not count, and a refused event does not renew lastInput.
  if (!Running() || pendingInput.size() + bytes.size() > maxPendingInput) return;
  lastInput = std::chrono::steady_clock::now();
  pendingInput += bytes;
  write();
}

void Game::write() {
  if (writing || pendingInput.empty()) return;
  writing = true;
  // The buffer being written must not change until the handler runs, so new input gathers in the
  // other string.
  writingInput.swap(pendingInput);
  pendingInput.clear();
  boost::asio::async_write(sock, boost::asio::buffer(writingInput),
                           [self = shared_from_this()](boost::system::error_code ec, size_t) {
                             self->writing = false;
                             self->writingInput.clear();
                             if (ec) return;
                             // HangUp leaves the shutdown to this handler when it finds a write
                             // under way.
                             if (self->hungUp) {
                               boost::system::error_code ignored;
                               self->sock.shutdown(boost::asio::socket_base::shutdown_send,
                                                   ignored);
                               return;
                             }
                             self->write();
                           });
}

void Game::SetPlayer(std::shared_ptr<Client> c) {
  // Setting the same client again must not end its own connection.
  if (player && player != c) player->End("The game was taken over by another window.");
  player = std::move(c);
}

void Game::AddWatcher(std::shared_ptr<Client> c) { watchers.push_back(std::move(c)); }

void Game::Remove(const Client* c) {
  if (player.get() == c) player.reset();
  std::erase_if(watchers, [c](const auto& w) { return w.get() == c; });
}

// The result holds its own references, so a caller can go through it while clients are being
// removed from the game.
std::vector<std::shared_ptr<Client>> Game::Clients() const {
  std::vector<std::shared_ptr<Client>> all;
  if (player) all.push_back(player);
  all.insert(all.end(), watchers.begin(), watchers.end());
  return all;
}

void Game::HangUp(std::chrono::milliseconds grace) {
  if (hungUp || exited) return;
  hungUp = true;
  // Keys already sent are delivered before the end of input.
  if (!writing) {
    boost::system::error_code ignored;
    sock.shutdown(boost::asio::socket_base::shutdown_send, ignored);
  }
  killTimer.expires_after(grace);
  killTimer.async_wait([self = shared_from_this(), grace](boost::system::error_code ec) {
    // Exited cancels the timer, which arrives here as an error.
    if (ec || self->exited) return;
    self->Kill("it did not end within " + std::to_string(grace.count()) + " ms of its hang-up");
  });
}

void Game::Kill(const std::string& why) {
  // After the child has been reaped its process id may belong to another process, so no signal may
  // be sent then.
  if (exited) return;
  tessera::LogLine("game " + id + " (pid " + std::to_string(pid) + ") killed: " + why);
  hungUp = true;
  ::kill(pid, SIGKILL);
}

void Game::Exited(int status) {
  if (exited) return;
  exited = true;
  killTimer.cancel();
  boost::system::error_code ignored;
  // Closing the socket also ends the pending read, whose handler then lets go of its reference to
  // the game.
  sock.close(ignored);
  if (onExit) onExit(*this, status);
}

double Game::CpuSeconds() const {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  // The command name (field 2) may hold spaces; the fields after it follow its ')'.
  const size_t close = text.rfind(')');
  if (close == std::string::npos) return -1;
  // Skipping the parenthesis and the space puts the stream at field 3, where the count below
  // starts. Fields 14 and 15 are user and system time in clock ticks: 250 and 50 ticks at 100 a
  // second make 3 seconds.
  std::istringstream fields(text.substr(close + 2));
  std::string field;
  unsigned long utime = 0, stime = 0;
  for (int i = 3; i <= 15 && fields >> field; ++i) {
    if (i == 14) utime = std::stoul(field);
    if (i == 15) stime = std::stoul(field);
  }
  return static_cast<double>(utime + stime) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

// Compares the processor time used since the last measurement with the interval, so it has to be
// called once per interval. For 10 seconds, 9 or more of processor time count as spinning. A
// failed measurement gives false and leaves the baseline alone.
bool Game::Spinning(std::chrono::steady_clock::duration interval) {
  const double now = CpuSeconds();
  if (now < 0) return false;
  const double used = now - lastCpu;
  lastCpu = now;
  return used >= 0.9 * std::chrono::duration<double>(interval).count();
}

}  // namespace sundrelin::server
