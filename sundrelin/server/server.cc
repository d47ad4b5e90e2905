/*
 * Serves the lobby and the web assets over HTTP, and ties each WebSocket client to a child process
 * that plays a game or shows a replay. A client's first message chooses play, watch or replay;
 * from then on only a player's keys and mouse are passed on. Children live in games, by player id,
 * or in replays, by an id of their own, and leave those maps when their exit is handled. A client
 * whose player still has a child ending is parked in waiting until gameExited starts its turn.
 * Shutdown hangs up all children, and the last exit stops the io_context.
 */
#include "sundrelin/server/server.h"

#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>

#include "fmt/format.h"
#include "sundrelin/server/game.h"
#include "sundrelin/server/keys.h"
#include "tessera/log.h"

namespace sundrelin::server {

namespace http = boost::beast::http;
using tcp = boost::asio::ip::tcp;

namespace {

// The host part and port of an Origin ("http://host:port"), or empty when it has another form.
std::string originHost(std::string_view origin) {
  for (std::string_view scheme : {"http://", "https://"}) {
    if (origin.substr(0, scheme.size()) == scheme) {
      std::string_view rest = origin.substr(scheme.size());
      return std::string(rest.substr(0, rest.find('/')));
    }
  }
  return {};
}

const char* exitReason(int status) {
  return FailedExit(status) ? "The game stopped unexpectedly; it goes on from its last save."
                            : "The game is over or was saved.";
}

}  // namespace

// players has to read this->config: the parameter of the same name has been moved from by then.
// This works because the class declares config before players, and members are built in that
// order.
Server::Server(boost::asio::io_context& io, ServeConfig config)
    : io(io),
      config(std::move(config)),
      players(this->config.DataDir + "/players"),
      acceptor(io),
      quitSignals(io, SIGINT, SIGTERM),
      childSignals(io, SIGCHLD),
      watchdogTimer(io) {}

// Players are loaded before the first accept, so a returning browser's token is known from the
// start. Each socket step runs only while ec is clear, which keeps the first failure for the
// message.
tessera::Error Server::Listen() {
  if (tessera::Error err = players.Load()) return err;
  boost::system::error_code ec;
  const auto address = boost::asio::ip::make_address(config.Host, ec);
  if (ec) return tessera::Error("not an address: " + config.Host);
  const tcp::endpoint endpoint(address, config.Port);
  acceptor.open(endpoint.protocol(), ec);
  if (!ec) acceptor.set_option(boost::asio::socket_base::reuse_address(true), ec);
  if (!ec) acceptor.bind(endpoint, ec);
  if (!ec) acceptor.listen(boost::asio::socket_base::max_listen_connections, ec);
  if (ec) {
    return tessera::Error(
        fmt::format("cannot listen on {}:{}: {}", config.Host, config.Port, ec.message()));
  }
  // Read back from the socket because a configured port of 0 lets the system choose one.
  port = acceptor.local_endpoint().port();
  accept();
  waitSignals();
  waitChildren();
  watchdog();
  return {};
}

void Server::accept() {
  acceptor.async_accept([this](boost::system::error_code ec, tcp::socket socket) {
    // Closing the acceptor in Shutdown completes the pending accept with an error. Without this
    // check the handler would go on accepting on a closed acceptor.
    if (stopping) return;
    if (!ec) {
      // What waits for a slow browser is the server's to bound (Client's queue), not the
      // kernel's: a small send buffer per connection.
      boost::system::error_code ignored;
      socket.set_option(boost::asio::socket_base::send_buffer_size(64 * 1024), ignored);
      ServeConnection(std::move(socket), *this);
    }
    accept();
  });
}

void Server::waitSignals() {
  // The wait is not renewed, so one signal starts the shutdown. The set stays registered, and a
  // second Ctrl-C does not cut short the games that are saving.
  quitSignals.async_wait([this](boost::system::error_code ec, int signal) {
    if (ec) return;
    tessera::LogLine(fmt::format("signal {}: saving {} games and stopping", signal, games.size()));
    Shutdown();
  });
}

void Server::waitChildren() {
  childSignals.async_wait([this](boost::system::error_code ec, int) {
    if (ec) return;
    int status = 0;
    pid_t pid;
    // Signals of one kind merge while pending: two children that end together may raise a single
    // SIGCHLD, so this reaps until none is left. Asking for -1 also collects the status of
    // children that are in neither map.
    while ((pid = ::waitpid(-1, &status, WNOHANG)) > 0) {
      for (auto* children : {&games, &replays}) {
        const auto it = std::find_if(children->begin(), children->end(),
                                     [pid](const auto& g) { return g.second->Pid() == pid; });
        if (it != children->end()) it->second->Exited(status);
      }
    }
    waitChildren();
  });
}

void Server::watchdog() {
  // The same interval is the timer's period and the span handed to Spinning, so a check looks at
  // the time since the one before. Keep the two equal.
  watchdogTimer.expires_after(config.WatchdogInterval);
  watchdogTimer.async_wait([this](boost::system::error_code ec) {
    if (ec) return;
    for (const auto* children : {&games, &replays}) {
      for (const auto& [id, g] : *children) {
        if (g->Spinning(config.WatchdogInterval)) {
          g->Kill("it used all of its processor time for " +
                  std::to_string(config.WatchdogInterval.count()) + " s");
        }
      }
    }
    watchdog();
  });
}

// Setting stopping first turns away new clients in OnMessage and keeps gameExited from starting
// the next game. The waiting clients are ended here because their turn will not come. The last
// call covers a server with no children, where no exit would follow to stop it.
void Server::Shutdown() {
  if (stopping) return;
  stopping = true;
  boost::system::error_code ignored;
  acceptor.close(ignored);
  quitSignals.cancel();
  for (auto& [id, c] : waiting) c->End("The server is stopping.");
  waiting.clear();
  for (const auto* children : {&games, &replays}) {
    for (const auto& [id, g] : *children) g->HangUp(config.HangUpGrace);
  }
  stopWhenDone();
}

void Server::stopWhenDone() {
  if (stopping && games.empty() && replays.empty()) io.stop();
}

// The shared headers are set before any return, so the error answers carry them too. The status
// starts as ok and is changed only where it differs.
Server::Response Server::Route(const Request& req) const {
  Response res{http::status::ok, req.version()};
  res.keep_alive(req.keep_alive());
  res.set(http::field::server, "sundrelin");
  res.set(http::field::cache_control, "no-cache");
  res.set("X-Content-Type-Options", "nosniff");
  res.set("X-Frame-Options", "DENY");
  res.set("Referrer-Policy", "no-referrer");
  res.set("Content-Security-Policy",
          "default-src 'self'; connect-src 'self' ws: wss:; frame-ancestors 'none'");
  if (req.method() != http::verb::get && req.method() != http::verb::head) {
    res.result(http::status::method_not_allowed);
    res.set(http::field::allow, "GET, HEAD");
    res.set(http::field::content_type, "text/plain");
    res.body() = "Only GET and HEAD are served.\n";
    return res;
  }
  std::string_view target = req.target();
  // The query is cut off: "/games?x=1" is routed as "/games". Without a '?', find gives npos and
  // the whole target stays.
  target = target.substr(0, target.find('?'));
  if (target == "/favicon.ico") {
    res.result(http::status::no_content);
  } else if (target == "/games") {
    res.set(http::field::content_type, "application/json");
    res.body() = lobby();
  } else if (const auto it = config.Assets.ByTarget.find(std::string(target));
             it != config.Assets.ByTarget.end()) {
    res.set(http::field::content_type, it->second.ContentType);
    res.body() = it->second.Body;
  } else {
    res.result(http::status::not_found);
    res.set(http::field::content_type, "text/plain");
    res.body() = "Not found.\n";
  }
  // A HEAD answer states the length GET would have sent, so the length is taken before the body is
  // cleared.
  if (req.method() == http::verb::head) {
    res.content_length(res.body().size());
    res.body().clear();
  }
  return res;
}

bool Server::UpgradeAllowed(const Request& req) const {
  std::string_view target = req.target();
  if (target.substr(0, target.find('?')) != "/ws") return false;
  const auto origin = req.find(http::field::origin);
  // A page always says where it comes from; a program that is no browser may say nothing.
  if (origin == req.end()) return true;
  const auto host = req.find(http::field::host);
  return host != req.end() && !host->value().empty() &&
         originHost(origin->value()) == std::string_view(host->value());
}

std::string Server::lobby() const {
  nlohmann::json list = nlohmann::json::array();
  const auto now = std::chrono::steady_clock::now();
  for (const auto& [id, g] : games) {
    // A game that has stopped running stays in the map until its exit is handled, but is not
    // listed. Depth and turn are 0 while the game's screen gives no status.
    if (!g->Running()) continue;
    const auto status = g->Status();
    list.push_back({
        {"id", id},
        {"depth", status ? status->Depth : 0},
        {"turn", status ? status->Turn : 0},
        {"idle", std::chrono::duration_cast<std::chrono::seconds>(now - g->LastInput()).count()},
        {"watchers", g->Watchers()},
        {"replay", g->Replay},
    });
  }
  std::vector<RunList::Player> known;
  for (const std::string& id : players.Ids()) known.push_back({id, players.DataDirOf(id)});
  runs.Refresh(known);
  return nlohmann::json{
      {"games", list}, {"max", config.MaxGames}, {"runs", runs.Json(config.ListedRuns)}}
      .dump();
}

// Counts each entry of games, so a game that is still saving and a replay started by token take up
// a place as well.
size_t Server::runningGames() const { return games.size(); }

void Server::OnMessage(const std::shared_ptr<Client>& c, const nlohmann::json& msg) {
  const auto type = msg.find("type");
  if (type == msg.end() || !type->is_string()) return c->End("That message is not understood.");
  const std::string& t = type->get_ref<const std::string&>();
  // The role is set once and decides which messages count. A client that already has one cannot
  // choose again: a second "play" falls through to the last line and ends the connection.
  if (c->role == Client::Role::None) {
    if (stopping) return c->End("The server is stopping.");
    if (t == "play") return play(c, msg);
    if (t == "watch") return watch(c, msg);
    if (t == "replay") return replay(c, msg);
    return c->End("Say whether you play or watch first.");
  }
  if (t == "key" || t == "mouse") {
    if (c->role != Client::Role::Player) return;  // watchers only watch
    return input(*c, msg);
  }
  c->End("That message is not understood.");
}

void Server::play(const std::shared_ptr<Client>& c, const nlohmann::json& msg) {
  std::optional<std::string> id;
  const auto token = msg.find("token");
  if (token != msg.end() && token->is_string()) {
    id = players.Find(token->get_ref<const std::string&>());
  }
  // A missing or unknown token is no error: it makes a new player. The token is sent only here,
  // since the server keeps just its hash and could not repeat it.
  if (!id) {
    PlayerStore::NewPlayer p = players.Create();
    if (p.Err) {
      tessera::LogLine("cannot make a player's folder: " + p.Err.Text());
      return c->End("The server cannot keep a new game now.");
    }
    id = p.Id;
    c->SendText(nlohmann::json{{"type", "token"}, {"token", p.Token}}.dump());
  }
  c->role = Client::Role::Player;
  c->playerId = *id;
  const auto it = games.find(*id);
  if (it != games.end() && it->second->Replay) {
    // A replay of the last game gives way to the next game.
    it->second->HangUp(config.HangUpGrace);
  }
  // A running game is taken over rather than started twice. The browser joins in the middle, so it
  // is sent the whole screen first, numbered with the game's current Seq.
  if (it != games.end() && it->second->Running()) {
    const auto& g = it->second;
    g->SetPlayer(c);
    c->game = g;
    c->SendText(nlohmann::json{{"type", "playing"}, {"game", *id}}.dump());
    c->SendFrame(std::make_shared<const std::string>(g->Screen().Snapshot(g->Seq())));
    return;
  }
  startWhenFree(*id, c);
}

void Server::startWhenFree(const std::string& id, const std::shared_ptr<Client>& c) {
  if (games.count(id) == 0) return startGame(id, c, c->wantsReplay);
  // The last game of this player is still saving: the next one starts when it has ended.
  if (auto old = waiting.find(id); old != waiting.end()) {
    old->second->End("The game was taken over by another window.");
  }
  // One client waits per player, and a newer one takes the place of an older. gameExited picks the
  // entry up, or OnClosed drops it if the browser leaves first.
  waiting[id] = c;
}

void Server::replay(const std::shared_ptr<Client>& c, const nlohmann::json& msg) {
  if (const auto run = msg.find("run"); run != msg.end()) return replayRun(c, *run);
  const auto token = msg.find("token");
  const std::optional<std::string> id = token != msg.end() && token->is_string()
                                            ? players.Find(token->get_ref<const std::string&>())
                                            : std::nullopt;
  struct stat st {};
  if (!id || ::stat((players.HomeOf(*id) + "/sundrelin/replay").c_str(), &st) != 0) {
    return c->End("You have no finished game to replay yet.");
  }
  if (const auto it = games.find(*id); it != games.end() && it->second->Running()) {
    return c->End("Your game is still being played: replay it once it has ended.");
  }
  c->role = Client::Role::Player;
  c->playerId = *id;
  // Kept on the client because the start may come later, from gameExited, which has only the
  // client to tell it what was asked for.
  c->wantsReplay = true;
  startWhenFree(*id, c);
}

void Server::startGame(const std::string& id, const std::shared_ptr<Client>& c, bool replay) {
  // Checked here and not in play, because places may fill while a client waits. gameExited erases
  // the old game before it calls this, so a player's own place counts as free.
  if (runningGames() >= config.MaxGames) {
    c->SendText(nlohmann::json{{"type", "full"}, {"max", config.MaxGames}}.dump());
    return c->End(fmt::format("The server is full: {} games are being played. Try again later.",
                              config.MaxGames));
  }
  const SpawnedChild child =
      SpawnGame("sundrelin", players.HomeOf(id), config.Limits, {.Replay = replay, .Morgue = ""});
  if (child.Err) {
    tessera::LogLine("cannot start a game: " + child.Err.Text());
    return c->End("The server cannot start a game now.");
  }
  auto g = std::make_shared<Game>(io, id, child.Pid, child.Fd,
                                  [this](Game& ended, int status) { gameExited(ended, status); });
  g->Replay = replay;
  // The game is in the map and has its player before Start, so an exit reported from then on finds
  // both.
  games[id] = g;
  g->SetPlayer(c);
  c->game = g;
  g->Start();
  c->SendText(nlohmann::json{{"type", "playing"}, {"game", id}, {"replay", replay}}.dump());
  tessera::LogLine(
      fmt::format("{} {} started (pid {})", replay ? "replay" : "game", id, child.Pid));
}

void Server::replayRun(const std::shared_ptr<Client>& c, const nlohmann::json& id) {
  const std::optional<RunList::Recording> rec =
      id.is_string() ? runs.Find(id.get_ref<const std::string&>()) : std::nullopt;
  // Past this line id is known to be a string, which get_ref in the log line below needs: it
  // throws on any other type.
  if (!rec) return c->End("That finished game is not in the lists, or its recording is gone.");
  if (replays.size() >= config.MaxReplays) {
    return c->End(
        fmt::format("The server is showing as many replays as it can: {}. Try again later.",
                    config.MaxReplays));
  }
  // The recording is read in its player's data directory: the name is the record's own.
  const SpawnedChild child = SpawnGame("sundrelin", players.HomeOf(rec->PlayerId), config.Limits,
                                       {.Replay = true, .Morgue = rec->Morgue});
  if (child.Err) {
    tessera::LogLine("cannot start a replay: " + child.Err.Text());
    return c->End("The server cannot start a replay now.");
  }
  // A replay gets a fresh id instead of the player's, so several can run for one player, and none
  // holds up that player's next game.
  std::string replayId = NewId();
  while (replays.count(replayId) != 0) replayId = NewId();
  auto g = std::make_shared<Game>(io, replayId, child.Pid, child.Fd,
                                  [this](Game& ended, int status) { replayExited(ended, status); });
  g->Replay = true;
  replays[replayId] = g;
  // The player of a replay: its keys reach only the replay viewer.
  c->role = Client::Role::Player;
  g->SetPlayer(c);
  c->game = g;
  g->Start();
  c->SendText(nlohmann::json{{"type", "playing"}, {"game", replayId}, {"replay", true}}.dump());
  tessera::LogLine(fmt::format("replay {} of run {} started (pid {})", replayId,
                               id.get_ref<const std::string&>(), child.Pid));
}

void Server::replayExited(Game& g, int status) {
  const std::string id = g.Id();
  if (FailedExit(status)) {
    tessera::LogLine(fmt::format("replay {} (pid {}) {}", id, g.Pid(), DescribeExit(status)));
  }
  const char* reason =
      FailedExit(status) ? "The replay stopped unexpectedly." : "The replay is over.";
  for (const auto& c : g.Clients()) c->End(reason);
  const std::shared_ptr<Game> keep = replays[id];  // g lives until this returns
  replays.erase(id);
  stopWhenDone();
}

void Server::watch(const std::shared_ptr<Client>& c, const nlohmann::json& msg) {
  const auto id = msg.find("game");
  // A missing or non-string id ends up as games.end(), the same as an unknown one. Only games is
  // searched, so a replay from the finished lists cannot be watched.
  const auto it = id != msg.end() && id->is_string() ? games.find(id->get_ref<const std::string&>())
                                                     : games.end();
  if (it == games.end() || !it->second->Running()) return c->End("That game is not being played.");
  const auto& g = it->second;
  c->role = Client::Role::Watcher;
  c->game = g;
  g->AddWatcher(c);
  c->SendText(nlohmann::json{{"type", "watching"}, {"game", it->first}}.dump());
  c->SendFrame(std::make_shared<const std::string>(g->Screen().Snapshot(g->Seq())));
}

void Server::input(Client& c, const nlohmann::json& msg) {
  const auto g = c.game.lock();
  // No game yet means a player who is still waiting for the last one to end: the input is dropped
  // without closing the connection.
  if (!g) return;
  // The key must exist, since operator[] on a const object does not add it; OnMessage has checked
  // that.
  if (msg["type"] == "key") {
    if (const auto key = BrowserKey(msg)) return g->SendKey(*key);
  } else if (const auto mouse = BrowserMouse(msg)) {
    return g->SendMouse(*mouse);
  }
  c.End("That key or button is not understood.");
}

void Server::OnClosed(Client& c) {
  // The client itself is compared, not just the id: a newer window of the same player may hold the
  // entry by now, and it must keep its place.
  if (auto it = waiting.find(c.playerId); it != waiting.end() && it->second.get() == &c) {
    waiting.erase(it);
  }
  const auto g = c.game.lock();
  if (!g) return;
  // Asked before Remove takes the client off the game. If another window has become the player,
  // closing the old tab leaves the game running.
  const bool wasPlayer = g->Player().get() == &c;
  g->Remove(&c);
  // A closed tab is a closed terminal: the game saves and ends.
  if (wasPlayer) g->HangUp(config.HangUpGrace);
}

void Server::gameExited(Game& g, int status) {
  const std::string id = g.Id();
  const std::string how = DescribeExit(status);
  if (FailedExit(status)) {
    tessera::LogLine(fmt::format("game {} (pid {}) {}", id, g.Pid(), how));
  } else {
    tessera::LogLine(fmt::format("game {} ended", id));
  }
  const char* reason = exitReason(status);
  // The later lines win: a replay that ends well during a shutdown still says that it is over,
  // while a game says that the server stopped.
  if (stopping) reason = "The server stopped; the game was saved.";
  if (g.Replay && !FailedExit(status)) reason = "The replay is over.";
  for (const auto& c : g.Clients()) c->End(reason);
  const std::shared_ptr<Game> keep = games[id];  // g lives until this returns
  games.erase(id);
  if (stopping) return stopWhenDone();
  // The old game has to be out of games by now, since startGame stores the new one under the same
  // id. The client is copied out before erase destroys the entry that holds it.
  if (auto w = waiting.find(id); w != waiting.end()) {
    const std::shared_ptr<Client> next = w->second;
    waiting.erase(w);
    startGame(id, next, next->wantsReplay);
  }
}

}  // namespace sundrelin::server
