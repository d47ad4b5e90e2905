/*
 * Parses the command line of the server mode and stops at the first error. ParseServeOptions walks
 * the arguments once, passing the address to one helper and the limits to the other. An error
 * comes back in a fresh result whose other fields hold their defaults, so Err must be looked at
 * before the rest.
 */
#include "sundrelin/server/options.h"

#include <algorithm>
#include <charconv>
#include <string_view>

namespace sundrelin::server {

namespace {

// The whole text must be a number from lo to hi. On failure value is left as it was. from_chars
// stops at the first character that does not fit, so "80x" fails because ptr is not at the end.
template <class T>
bool parseNumber(std::string_view text, T& value, T lo, T hi) {
  T v{};
  const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (text.empty() || ec != std::errc() || ptr != text.data() + text.size() || v < lo || v > hi) {
    return false;
  }
  value = v;
  return true;
}

// "8080", "0.0.0.0:8080", "[::1]:8080".
tessera::Error parseAddress(std::string_view text, ParsedServeOptions& out) {
  // Without a colon the whole text is the port, and out.Host keeps its default.
  std::string_view port = text;
  if (!text.empty() && text.front() == '[') {
    // An IPv6 host has colons of its own, so the bracket marks its end. In "[::1]:9000" close is
    // 4: the host is the 3 characters from 1, and the port starts at 6.
    const size_t close = text.find("]:");
    if (close == std::string_view::npos)
      return tessera::Error("not [HOST]:PORT: " + std::string(text));
    out.Host = std::string(text.substr(1, close - 1));
    port = text.substr(close + 2);
  } else if (const size_t colon = text.rfind(':'); colon != std::string_view::npos) {
    out.Host = std::string(text.substr(0, colon));
    port = text.substr(colon + 1);
  }
  // ":80" and "[]:80" have replaced the default host with nothing; they are refused, not given the
  // default back.
  if (out.Host.empty()) return tessera::Error("no host before the port: " + std::string(text));
  uint32_t p = 0;
  if (!parseNumber<uint32_t>(port, p, 0, 65535)) {
    return tessera::Error("not a port number: " + std::string(port));
  }
  // The range check has kept p to 65535 at most, so nothing is lost here. Port 0 is accepted.
  out.Port = static_cast<uint16_t>(p);
  return {};
}

}  // namespace

bool WantsServe(const std::vector<std::string>& args) {
  return std::find(args.begin(), args.end(), ServeFlag) != args.end();
}

ParsedServeOptions ParseServeOptions(const std::vector<std::string>& args) {
  ParsedServeOptions out;
  bool haveAddress = false;
  // args[0] is the program's name.
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& arg = args[i];
    const bool last = i + 1 == args.size();
    if (arg == ServeFlag) {
      if (last) return {.Err = tessera::Error("--serve needs [HOST:]PORT")};
      if (tessera::Error err = parseAddress(args[++i], out)) return {.Err = err};
      haveAddress = true;
    } else if (arg == "--max-games") {
      // last is tested first, so that ++i never steps past the end; otherwise it consumes the
      // value and the loop goes on behind it.
      if (last || !parseNumber<size_t>(args[++i], out.MaxGames, 1, 4096)) {
        return {.Err = tessera::Error("--max-games needs a number from 1 to 4096")};
      }
    } else if (arg == "--max-replays") {
      if (last || !parseNumber<size_t>(args[++i], out.MaxReplays, 1, 4096)) {
        return {.Err = tessera::Error("--max-replays needs a number from 1 to 4096")};
      }
    } else {
      // Options of the other modes end up here as well: "-n" beside --serve is an error.
      return {.Err = tessera::Error("not an option of --serve: " + arg)};
    }
  }
  if (!haveAddress) return {.Err = tessera::Error("--serve needs [HOST:]PORT")};
  return out;
}

std::string ServeUsage() {
  return "  --serve [HOST:]PORT\n    \tserve the game to browsers (HOST defaults to 127.0.0.1)\n"
         "  --max-games N\n    \twith --serve, the most games at once (default 64)\n"
         "  --max-replays N\n    \twith --serve, the most replays at once (default 16)\n";
}

}  // namespace sundrelin::server
