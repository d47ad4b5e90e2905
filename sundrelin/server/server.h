// `sundrelin --serve`: the page and a WebSocket endpoint on one port; one child process per game
// (the game binary in its pipe mode), players told apart by their tokens, watchers of any game,
// and a shut-down on SIGTERM or SIGINT that lets every game save before the server exits.
#pragma once

#include <chrono>
#include <map>
#include <memory>
#include <string>

#include "boost/asio/io_context.hpp"
#include "boost/asio/ip/tcp.hpp"
#include "boost/asio/signal_set.hpp"
#include "boost/asio/steady_timer.hpp"
#include "boost/beast/http.hpp"
#include "nlohmann/json.hpp"
#include "sundrelin/server/child.h"
#include "sundrelin/server/client.h"
#include "sundrelin/server/runlist.h"
#include "sundrelin/server/tokens.h"
#include "sundrelin/server/webassets.h"

namespace sundrelin::server {

class Game;

struct ServeConfig {
  std::string Host = "127.0.0.1";
  uint16_t Port = 0;  // 0: any free port (tests read it back)
  size_t MaxGames = 64;
  // Replays of finished games at once, counted apart from the games: a replay is light, and a
  // server full of games still shows them.
  size_t MaxReplays = 16;
  size_t ListedRuns = 20;  // games of each list of finished games in the lobby
  std::string DataDir;     // players' folders go in DataDir/players
  WebAssets Assets;
  ChildLimits Limits;
  ClientLimits Clients;
  std::chrono::milliseconds HangUpGrace{10000};
  std::chrono::seconds WatchdogInterval{10};
};

class Server {
 public:
  Server(boost::asio::io_context& io, ServeConfig config);
  // Binds the port and starts accepting; the port really bound is Port() afterwards.
  tessera::Error Listen();
  uint16_t Port() const { return port; }
  // Hangs every game up and stops once all have ended.
  void Shutdown();

  using Request = boost::beast::http::request<boost::beast::http::string_body>;
  using Response = boost::beast::http::response<boost::beast::http::string_body>;
  Response Route(const Request& req) const;
  // A WebSocket upgrade is for /ws and from a page of this server (or from no page at all).
  bool UpgradeAllowed(const Request& req) const;

  void OnMessage(const std::shared_ptr<Client>& c, const nlohmann::json& msg);
  void OnClosed(Client& c);
  const ClientLimits& Limits() const { return config.Clients; }

 private:
  void accept();
  void waitSignals();
  void waitChildren();
  void watchdog();
  void play(const std::shared_ptr<Client>& c, const nlohmann::json& msg);
  void watch(const std::shared_ptr<Client>& c, const nlohmann::json& msg);
  void replay(const std::shared_ptr<Client>& c, const nlohmann::json& msg);
  // A replay of a game of the lobby's lists of finished games, by the id the list gave.
  void replayRun(const std::shared_ptr<Client>& c, const nlohmann::json& id);
  void input(Client& c, const nlohmann::json& msg);
  // Starts the player's game and gives it the browser, or says why not.
  void startGame(const std::string& id, const std::shared_ptr<Client>& c, bool replay = false);
  // Starts it once the player's last game (or replay) has ended.
  void startWhenFree(const std::string& id, const std::shared_ptr<Client>& c);
  void gameExited(Game& g, int status);
  void replayExited(Game& g, int status);
  void stopWhenDone();
  std::string lobby() const;
  size_t runningGames() const;

  boost::asio::io_context& io;
  ServeConfig config;
  PlayerStore players;
  mutable RunList runs;  // read again for each lobby, where changed
  boost::asio::ip::tcp::acceptor acceptor;
  boost::asio::signal_set quitSignals;
  boost::asio::signal_set childSignals;
  boost::asio::steady_timer watchdogTimer;
  uint16_t port = 0;
  bool stopping = false;
  // By player id: the game in progress (or ending), and a browser waiting for it to end so that
  // its next game can load the save.
  std::map<std::string, std::shared_ptr<Game>> games;
  std::map<std::string, std::shared_ptr<Client>> waiting;
  // Replays of finished games, by an id of their own.
  std::map<std::string, std::shared_ptr<Game>> replays;
};

}  // namespace sundrelin::server
