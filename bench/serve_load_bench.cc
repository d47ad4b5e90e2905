// `sundrelin --serve` under load on the loopback: 50 players, each in its own game, send keys
// one after another (a key, then its frame) while 4 watchers a game (200 in all) follow the
// games. Reports the key-to-frame latency at the client (median and 99th percentile), the
// server's memory, the memory and processor time of each game's process, and whether any
// watcher lost a frame or saw one out of order. One run of the whole load; bounded in time.
#include <signal.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "benchmark/benchmark.h"
#include "boost/asio/connect.hpp"
#include "boost/asio/ip/tcp.hpp"
#include "boost/beast/core.hpp"
#include "boost/beast/websocket.hpp"
#include "nlohmann/json.hpp"

namespace {

namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = boost::asio::ip::tcp;
using clock_type = std::chrono::steady_clock;

constexpr int players = 50;
constexpr int watchersPerGame = 4;
constexpr int keysPerPlayer = 100;
constexpr auto deadline = std::chrono::seconds(120);

struct serverProcess {
  pid_t pid = -1;
  int port = 0;
  std::string home;
};

serverProcess startServer() {
  char pattern[] = "/tmp/serve-load-XXXXXX";
  serverProcess s;
  s.home = ::mkdtemp(pattern);
  int out[2];
  if (::pipe(out) != 0) std::abort();
  s.pid = ::fork();
  if (s.pid == 0) {
    ::dup2(out[1], 1);
    ::setenv("HOME", s.home.c_str(), 1);
    ::unsetenv("LOCALAPPDATA");
    ::execl(SUNDRELIN_BINARY, "sundrelin", "--serve", "127.0.0.1:0", "--max-games", "64",
            static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(out[1]);
  std::string line;
  char c;
  while (::read(out[0], &c, 1) == 1 && c != '\n') line += c;
  ::close(out[0]);
  const size_t colon = line.rfind(':');
  s.port = std::atoi(line.c_str() + colon + 1);
  return s;
}

struct connection {
  boost::asio::io_context io;
  websocket::stream<beast::tcp_stream> ws{io};
  beast::flat_buffer buf;

  explicit connection(int port) {
    tcp::resolver resolver(io);
    beast::get_lowest_layer(ws).connect(
        *resolver.resolve("127.0.0.1", std::to_string(port)).begin());
    // Reads give up after a while (a game that waits for another key, a server that hangs): the
    // synchronous calls of the stream do not watch its own timeouts.
    const timeval limit{10, 0};
    ::setsockopt(beast::get_lowest_layer(ws).socket().native_handle(), SOL_SOCKET, SO_RCVTIMEO,
                 &limit, sizeof limit);
    ws.handshake("127.0.0.1:" + std::to_string(port), "/ws");
  }
  void sendJson(const nlohmann::json& j) {
    ws.text(true);
    ws.write(boost::asio::buffer(j.dump()));
  }
  // The next message: true for a frame (its sequence number and whether it is a full screen).
  bool next(uint32_t& seq, bool& full, nlohmann::json& text) {
    buf.clear();
    ws.read(buf);
    const std::string data = beast::buffers_to_string(buf.data());
    if (!ws.got_binary()) {
      text = nlohmann::json::parse(data, nullptr, false);
      return false;
    }
    full = (static_cast<uint8_t>(data[1]) & 1) != 0;
    seq = 0;
    for (int i = 0; i < 4; ++i)
      seq |= static_cast<uint32_t>(static_cast<uint8_t>(data[2 + i])) << (8 * i);
    return true;
  }
  uint32_t nextFrame() {
    uint32_t seq = 0;
    bool full = false;
    nlohmann::json text;
    while (!next(seq, full, text)) {
    }
    return seq;
  }
};

long kbOf(pid_t pid, const char* field) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(f, line)) {
    if (line.rfind(field, 0) == 0) return std::atol(line.c_str() + std::strlen(field));
  }
  return 0;
}

double cpuSecondsOf(pid_t pid) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  std::istringstream fields(text.substr(text.rfind(')') + 2));
  std::string field;
  double ticks = 0;
  for (int i = 3; i <= 15 && fields >> field; ++i) {
    if (i >= 14) ticks += std::stod(field);
  }
  return ticks / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

std::vector<pid_t> childrenOf(pid_t parent) {
  std::vector<pid_t> kids;
  std::ifstream f("/proc/" + std::to_string(parent) + "/task/" + std::to_string(parent) +
                  "/children");
  pid_t pid;
  while (f >> pid) kids.push_back(pid);
  return kids;
}

struct figures {
  std::vector<double> latencies;
  long kidsKb = 0;
  double kidsCpu = 0;
  size_t games = 0;
  double serverCpu = 0;
  long serverKb = 0;
};

void ServeLoad(benchmark::State& state) {
  for (auto _ : state) {
    const serverProcess server = startServer();
    std::vector<std::string> games(players);
    std::vector<std::vector<double>> latencies(players);
    std::vector<uint32_t> lastSeq(players);
    std::vector<uint32_t> watcherLast(players * watchersPerGame);
    std::atomic<int> ready{0}, watching{0}, finished{0}, failures{0}, stalled{0};
    std::atomic<long> lost{0}, resyncs{0};
    std::atomic<bool> go{false}, measured{false};
    const auto start = clock_type::now();

    std::vector<std::thread> threads;
    for (int p = 0; p < players; ++p) {
      threads.emplace_back([&, p] {
        try {
          connection c(server.port);
          c.sendJson({{"type", "play"}});
          uint32_t seq = 0;
          bool full = false;
          nlohmann::json text;
          while (!c.next(seq, full, text)) {
            if (text.is_object() && text["type"] == "playing") games[p] = text["game"];
          }
          c.sendJson({{"type", "key"}, {"key", " "}});
          lastSeq[p] = c.nextFrame();
          ready++;
          while (!go) std::this_thread::sleep_for(std::chrono::milliseconds(5));
          for (int k = 0; k < keysPerPlayer && clock_type::now() - start < deadline; ++k) {
            const auto sent = clock_type::now();
            c.sendJson({{"type", "key"}, {"key", "."}});
            // A game that waits for another key (its player died, say) ends this player's run.
            try {
              lastSeq[p] = c.nextFrame();
            } catch (const std::exception&) {
              stalled++;
              break;
            }
            latencies[p].push_back(
                std::chrono::duration<double, std::micro>(clock_type::now() - sent).count());
            // Below the server's limit of messages a second, as a quick typist.
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
          }
          finished++;
          while (!measured) std::this_thread::sleep_for(std::chrono::milliseconds(5));
          // The tab closes: the game saves and ends, and its watchers are told.
          c.ws.close(websocket::close_code::normal);
        } catch (const std::exception& e) {
          std::fprintf(stderr, "player %d: %s\n", p, e.what());
          failures++;
          ready++;
          finished++;
        }
      });
    }
    while (ready < players) std::this_thread::sleep_for(std::chrono::milliseconds(10));

    // Each watcher follows its game until the game ends (its player closed the tab).
    std::vector<std::thread> watcherThreads;
    for (int p = 0; p < players; ++p) {
      for (int w = 0; w < watchersPerGame; ++w) {
        watcherThreads.emplace_back([&, p, w] {
          try {
            connection c(server.port);
            c.sendJson({{"type", "watch"}, {"game", games[p]}});
            uint32_t prev = 0, seq = 0;
            bool full = false, first = true;
            nlohmann::json text;
            watching++;
            for (;;) {
              if (!c.next(seq, full, text)) {
                if (text.is_object() && text["type"] == "ended") break;
                continue;
              }
              if (first && !full) lost++;
              if (!first && full) resyncs++;
              if (!first && !full && seq != prev + 1) lost++;
              first = false;
              prev = seq;
              watcherLast[p * watchersPerGame + w] = seq;
            }
          } catch (const std::exception&) {
            // the server closed the connection after the end of the game
          }
        });
      }
    }
    while (watching < players * watchersPerGame) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    const double cpuBefore = cpuSecondsOf(server.pid);
    go = true;
    while (finished < players) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const double loadSeconds = std::chrono::duration<double>(clock_type::now() - start).count();
    figures f;
    f.serverCpu = cpuSecondsOf(server.pid) - cpuBefore;
    f.serverKb = kbOf(server.pid, "VmRSS:");
    for (pid_t k : childrenOf(server.pid)) {
      f.kidsKb += kbOf(k, "VmRSS:");
      f.kidsCpu += cpuSecondsOf(k);
      ++f.games;
    }
    measured = true;
    for (auto& t : threads) t.join();
    for (auto& t : watcherThreads) t.join();

    for (const auto& l : latencies) f.latencies.insert(f.latencies.end(), l.begin(), l.end());
    std::sort(f.latencies.begin(), f.latencies.end());
    const auto pct = [&](double q) {
      if (f.latencies.empty()) return 0.0;
      return f
          .latencies[std::min(f.latencies.size() - 1,
                              static_cast<size_t>(q * static_cast<double>(f.latencies.size())))];
    };
    // Every watcher ends on its game's last frame: the last its player saw, or later ones.
    long behind = 0;
    for (int p = 0; p < players; ++p) {
      uint32_t newest = lastSeq[p];
      for (int w = 0; w < watchersPerGame; ++w) {
        newest = std::max(newest, watcherLast[p * watchersPerGame + w]);
      }
      for (int w = 0; w < watchersPerGame; ++w) {
        behind += watcherLast[p * watchersPerGame + w] != newest;
      }
    }
    const double gameCount = static_cast<double>(std::max<size_t>(1, f.games));
    state.counters["keys"] = static_cast<double>(f.latencies.size());
    state.counters["latency_p50_ms"] = pct(0.5) / 1000;
    state.counters["latency_p99_ms"] = pct(0.99) / 1000;
    state.counters["games"] = static_cast<double>(f.games);
    state.counters["watchers"] = static_cast<double>(watcherLast.size());
    state.counters["server_rss_MB"] = static_cast<double>(f.serverKb) / 1024;
    state.counters["server_cpu_ms_per_game"] = 1000 * f.serverCpu / gameCount;
    state.counters["game_rss_MB"] = static_cast<double>(f.kidsKb) / 1024 / gameCount;
    state.counters["game_cpu_ms"] = 1000 * f.kidsCpu / gameCount;
    state.counters["frames_lost_or_reordered"] = static_cast<double>(lost);
    state.counters["watchers_resynced"] = static_cast<double>(resyncs);
    state.counters["watchers_behind"] = static_cast<double>(behind);
    state.counters["failures"] = static_cast<double>(failures);
    state.counters["players_stalled"] = static_cast<double>(stalled);
    state.counters["load_s"] = loadSeconds;

    ::kill(server.pid, SIGTERM);
    int status = 0;
    ::waitpid(server.pid, &status, 0);
    state.counters["server_exit"] =
        WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    std::system(("rm -rf " + server.home).c_str());
  }
}

BENCHMARK(ServeLoad)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
