// One game in progress: its child process, the socket to it, its screen, and the browsers that
// see it (the player's and any number of watchers). Everything runs on the server's one I/O
// thread, so nothing here is locked.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "boost/asio/local/stream_protocol.hpp"
#include "boost/asio/steady_timer.hpp"
#include "sundrelin/server/screen.h"
#include "tessera-pipe/protocol.h"

namespace sundrelin::server {

class Client;

class Game : public std::enable_shared_from_this<Game> {
 public:
  // Called once the child has ended and been reaped, with how it ended.
  using ExitHandler = std::function<void(Game&, int status)>;

  Game(boost::asio::io_context& io, std::string id, pid_t pid, int fd, ExitHandler onExit);

  void Start();
  const std::string& Id() const { return id; }
  pid_t Pid() const { return pid; }
  bool Running() const { return !hungUp && !exited; }
  // A replay of the player's last finished game rather than a game.
  bool Replay = false;
  std::chrono::steady_clock::time_point LastInput() const { return lastInput; }
  std::optional<StatusInfo> Status() const { return mirror.Status(); }
  const ScreenMirror& Screen() const { return mirror; }
  uint32_t Seq() const { return seq; }

  void SendKey(const tessera::term::KeyEvent& ev);
  void SendMouse(const tessera::term::MouseEvent& ev);

  // The player's browser; a new one replaces the old, which is told so. Null detaches.
  void SetPlayer(std::shared_ptr<Client> c);
  const std::shared_ptr<Client>& Player() const { return player; }
  void AddWatcher(std::shared_ptr<Client> c);
  void Remove(const Client* c);
  size_t Watchers() const { return watchers.size(); }
  // Every browser of the game, the player's first.
  std::vector<std::shared_ptr<Client>> Clients() const;

  // Ends the child's input, as a closed terminal would: it saves and exits. If it has not
  // exited after grace, it is killed.
  void HangUp(std::chrono::milliseconds grace);
  // Ends the child at once (SIGKILL) and says why in the server's log.
  void Kill(const std::string& why);
  // From the server's SIGCHLD handling.
  void Exited(int status);
  // Processor time the child used so far, from /proc; -1 when unknown.
  double CpuSeconds() const;
  // The watchdog: true when the child used nearly all of the last interval's processor time.
  bool Spinning(std::chrono::steady_clock::duration interval);

 private:
  void read();
  void onBytes(size_t n);
  void queueInput(std::string bytes);
  void write();
  void broadcast(const std::string& frame);

  std::string id;
  pid_t pid;
  boost::asio::local::stream_protocol::socket sock;
  boost::asio::steady_timer killTimer;
  ExitHandler onExit;
  tessera::pipe::Decoder decoder;
  ScreenMirror mirror;
  uint32_t seq = 0;
  std::array<uint8_t, 16384> readBuf{};
  std::string pendingInput;
  std::string writingInput;
  bool writing = false;
  bool hungUp = false;
  bool exited = false;
  std::chrono::steady_clock::time_point lastInput;
  double lastCpu = 0;
  std::shared_ptr<Client> player;
  std::vector<std::shared_ptr<Client>> watchers;
};

}  // namespace sundrelin::server
