// One browser connection: the HTTP requests it makes (the page, its assets, the lobby), and its
// WebSocket once upgraded, through which it plays or watches one game. Bounded as a public
// service must be: request and message sizes, the rate of messages, time to say hello, and what
// is queued for a browser that does not read (frames are dropped for a full screen later).
#pragma once

#include <chrono>
#include <deque>
#include <memory>
#include <string>

#include "boost/asio/ip/tcp.hpp"
#include "boost/asio/steady_timer.hpp"
#include "boost/beast/core.hpp"
#include "boost/beast/http.hpp"
#include "boost/beast/websocket.hpp"

namespace sundrelin::server {

class Server;
class Game;

struct ClientLimits {
  size_t MaxMessage = 512;        // bytes of one message from a browser
  double MessagesPerSecond = 60;  // sustained, and twice that in a burst
  size_t MaxQueued = 256 * 1024;  // bytes queued for a browser before frames are dropped
  std::chrono::seconds HelloTimeout{10};
  std::chrono::seconds IdleTimeout{30};  // no answer to the server's pings for this long
};

// Serves HTTP on an accepted connection until it upgrades to a WebSocket or ends.
void ServeConnection(boost::asio::ip::tcp::socket socket, Server& server);

class Client : public std::enable_shared_from_this<Client> {
 public:
  enum class Role { None, Player, Watcher };

  Client(boost::beast::tcp_stream&& stream, Server& server);
  void Accept(boost::beast::http::request<boost::beast::http::string_body> req);

  // Queued in order; when too much is queued, frames are dropped and a full screen of the
  // game follows once the browser has read what is queued.
  void SendFrame(std::shared_ptr<const std::string> frame);
  void SendText(std::string json);
  // Tells the browser why its game ended for it ({"type":"ended"}) and closes the connection.
  void End(const std::string& reason);
  void Close();

  Role role = Role::None;
  std::weak_ptr<Game> game;
  std::string playerId;
  bool wantsReplay = false;  // the player asked for the replay of the last finished game

 private:
  struct outgoing {
    std::shared_ptr<const std::string> bytes;
    bool binary;
  };
  void read();
  void onMessage();
  bool withinRate();
  void enqueue(outgoing out);
  void write();

  boost::beast::websocket::stream<boost::beast::tcp_stream> ws;
  Server& server;
  boost::beast::flat_buffer in;
  boost::asio::steady_timer helloTimer;
  std::deque<outgoing> queue;
  size_t queuedBytes = 0;
  bool writing = false;
  bool needResync = false;
  bool closing = false;    // ending: nothing more is queued
  bool closeSent = false;  // the WebSocket close is on its way
  bool closed = false;     // the connection is gone
  double tokens = 0;
  std::chrono::steady_clock::time_point lastRefill;
};

}  // namespace sundrelin::server
