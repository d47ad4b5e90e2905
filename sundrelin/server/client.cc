/*
 * Serves one browser connection, first as HTTP and then as a WebSocket. An httpSession reads and
 * answers requests in turn until one asks for an upgrade that the server allows; the stream then
 * moves into a Client. The Client passes parsed messages to the server and sends frames and texts
 * from one queue, one write at a time. Nothing here owns these objects for long: each pending
 * operation holds a shared pointer to its object. The end of the read loop is where the server
 * learns that a client is gone.
 */
#include "sundrelin/server/client.h"

#include <algorithm>
#include <utility>

#include "sundrelin/server/game.h"
#include "sundrelin/server/server.h"

namespace sundrelin::server {

namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;

namespace {

constexpr std::chrono::seconds requestTimeout{30};
constexpr size_t maxRequestHeader = 8 * 1024;
constexpr size_t maxRequestBody = 1024;

// Reads requests on one connection and answers them, until the connection ends or upgrades.
class httpSession : public std::enable_shared_from_this<httpSession> {
 public:
  httpSession(boost::asio::ip::tcp::socket socket, Server& server)
      : stream(std::move(socket)), server(server) {}

  void Read() {
    // A parser serves for one message only, so each request gets a new one, with its limits set
    // before reading.
    parser.emplace();
    parser->header_limit(maxRequestHeader);
    parser->body_limit(maxRequestBody);
    // The deadline is not renewed for the answer, so the 30 seconds cover reading the request and
    // writing the response.
    stream.expires_after(requestTimeout);
    http::async_read(
        stream, buffer, *parser,
        [self = shared_from_this()](beast::error_code ec, size_t) { self->onRequest(ec); });
  }

 private:
  void onRequest(beast::error_code ec) {
    if (ec) {
      // An end of stream means the browser closed between requests, which is answered by ending
      // the sending side; other errors close the socket at once.
      if (ec != http::error::end_of_stream) return fail();
      return shutdown();
    }
    Server::Request req = parser->release();
    if (websocket::is_upgrade(req)) {
      if (!server.UpgradeAllowed(req)) {
        Server::Response res{http::status::forbidden, req.version()};
        res.set(http::field::content_type, "text/plain");
        res.body() = "This WebSocket is only for the pages of this server.\n";
        // This makes the completion handler in respond shut the connection down instead of reading
        // another request.
        res.keep_alive(false);
        return respond(std::move(res));
      }
      // The WebSocket has timeouts of its own, set in Accept, and the deadline of the HTTP stage
      // must not cut it off.
      stream.expires_never();
      auto client = std::make_shared<Client>(std::move(stream), server);
      client->Accept(std::move(req));
      return;
    }
    respond(server.Route(req));
  }

  void respond(Server::Response res) {
    // The response has to outlive this call, as the write refers to it until the handler has run.
    auto shared = std::make_shared<Server::Response>(std::move(res));
    shared->prepare_payload();
    http::async_write(stream, *shared,
                      [self = shared_from_this(), shared](beast::error_code ec, size_t) {
                        if (ec || !shared->keep_alive()) return self->shutdown();
                        self->buffer.consume(self->buffer.size());
                        self->Read();
                      });
  }

  void shutdown() {
    beast::error_code ignored;
    stream.socket().shutdown(boost::asio::ip::tcp::socket::shutdown_send, ignored);
  }
  void fail() {
    beast::error_code ignored;
    stream.socket().close(ignored);
  }

  beast::tcp_stream stream;
  beast::flat_buffer buffer;
  std::optional<http::request_parser<http::string_body>> parser;
  Server& server;
};

}  // namespace

void ServeConnection(boost::asio::ip::tcp::socket socket, Server& server) {
  std::make_shared<httpSession>(std::move(socket), server)->Read();
}

// The allowance starts full: with the default of 60 messages a second, 120 may come at once.
Client::Client(beast::tcp_stream&& stream, Server& server)
    : ws(std::move(stream)),
      server(server),
      helloTimer(ws.get_executor()),
      tokens(2 * server.Limits().MessagesPerSecond),
      lastRefill(std::chrono::steady_clock::now()) {}

void Client::Accept(http::request<http::string_body> req) {
  websocket::stream_base::timeout timeouts{};
  timeouts.handshake_timeout = std::chrono::seconds(10);
  timeouts.idle_timeout = server.Limits().IdleTimeout;
  timeouts.keep_alive_pings = true;
  ws.set_option(timeouts);
  ws.read_message_max(server.Limits().MaxMessage);
  ws.async_accept(req, [self = shared_from_this()](beast::error_code ec) {
    if (ec) return;
    self->helloTimer.expires_after(self->server.Limits().HelloTimeout);
    // The weak pointer keeps the timer from holding a client alive that has already gone.
    self->helloTimer.async_wait([weak = std::weak_ptr<Client>(self)](beast::error_code ec) {
      auto c = weak.lock();
      if (!ec && c && c->role == Role::None) c->End("No hello was said in time.");
    });
    self->read();
  });
}

void Client::read() {
  ws.async_read(in, [self = shared_from_this()](beast::error_code ec, size_t) {
    if (ec) {
      // Closed by the browser, timed out, too large a message or a broken frame.
      self->closed = true;
      self->helloTimer.cancel();
      self->server.OnClosed(*self);
      return;
    }
    self->onMessage();
    // Reading goes on after a close is sent: the browser's answer to it ends the loop.
    self->read();
  });
}

// A token bucket: each message costs one token, and time refills it up to two seconds' worth. At a
// rate of 60, an empty bucket holds 30 tokens after half a second, and never more than 120 after a
// long silence.
bool Client::withinRate() {
  const double rate = server.Limits().MessagesPerSecond;
  const auto now = std::chrono::steady_clock::now();
  tokens =
      std::min(2 * rate, tokens + rate * std::chrono::duration<double>(now - lastRefill).count());
  lastRefill = now;
  if (tokens < 1) return false;
  tokens -= 1;
  return true;
}

void Client::onMessage() {
  const std::string text = beast::buffers_to_string(in.data());
  // The buffer is emptied before any of the returns below, or the next message would be appended
  // to this one.
  in.consume(in.size());
  if (closing) return;
  if (!withinRate()) return End("Too many messages.");
  if (!ws.got_text()) return End("Messages to the server are text.");
  // With exceptions turned off, broken JSON comes back as a discarded value, which is tested next.
  nlohmann::json msg = nlohmann::json::parse(text, nullptr, false);
  if (msg.is_discarded() || !msg.is_object()) return End("That message is not understood.");
  server.OnMessage(shared_from_this(), msg);
}

void Client::SendFrame(std::shared_ptr<const std::string> frame) {
  if (closing || closed) return;
  // After one dropped frame the later ones are refused as well, until write has queued a full
  // screen in their place.
  if (needResync || queuedBytes + frame->size() > server.Limits().MaxQueued) {
    // Too far behind: what is not being written yet is dropped, and once the browser has read
    // the rest it gets the whole screen as it is then.
    std::erase_if(queue, [this, first = true](const outgoing& o) mutable {
      const bool inFlight = first && writing;
      first = false;
      if (inFlight || !o.binary) return false;
      queuedBytes -= o.bytes->size();
      return true;
    });
    needResync = true;
    return;
  }
  enqueue({std::move(frame), true});
}

// Texts count towards the queued bytes but are not dropped for being over the limit.
void Client::SendText(std::string json) {
  if (closing || closed) return;
  enqueue({std::make_shared<const std::string>(std::move(json)), false});
}

void Client::enqueue(outgoing out) {
  queuedBytes += out.bytes->size();
  queue.push_back(std::move(out));
  write();
}

void Client::write() {
  // The stream allows one write at a time. The completion handler calls this again, so whatever
  // was queued meanwhile goes out then.
  if (writing || closed) return;
  // Waiting for an empty queue makes the snapshot show the screen at the moment it can be sent. If
  // the game is gone, there is none.
  if (queue.empty() && needResync) {
    needResync = false;
    if (auto g = game.lock()) {
      queue.push_back({std::make_shared<const std::string>(g->Screen().Snapshot(g->Seq())), true});
      queuedBytes += queue.back().bytes->size();
    }
  }
  if (queue.empty()) {
    // A client that is ending closes only here, once its last message has been written.
    if (closing) Close();
    return;
  }
  writing = true;
  ws.binary(queue.front().binary);
  // The buffer refers to the string at the front of the queue, so that entry is removed only in
  // the handler.
  ws.async_write(boost::asio::buffer(*queue.front().bytes),
                 [self = shared_from_this()](beast::error_code ec, size_t) {
                   self->writing = false;
                   self->queuedBytes -= self->queue.front().bytes->size();
                   self->queue.pop_front();
                   if (ec) {
                     // The server is not told here; the read loop does that when it fails in turn.
                     self->closed = true;
                     return;
                   }
                   self->write();
                 });
}

void Client::End(const std::string& reason) {
  if (closing || closed) return;
  // The text must be queued before closing is set, because SendText refuses everything after that.
  SendText(nlohmann::json{{"type", "ended"}, {"reason", reason}}.dump());
  closing = true;
  needResync = false;
  write();
}

void Client::Close() {
  if (closed || closeSent) return;
  // The connection counts as closed only when the read loop ends, so this separate flag keeps a
  // second close from being started.
  closeSent = true;
  helloTimer.cancel();
  ws.async_close(websocket::close_code::normal, [self = shared_from_this()](beast::error_code) {});
}

}  // namespace sundrelin::server
