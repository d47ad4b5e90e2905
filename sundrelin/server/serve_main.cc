/*
 * Turns the arguments into a ServeConfig, prepares the data directory and the web assets, and runs
 * a Server until its io_context stops. Bad options return 2, a failed start 1 and an ordinary stop
 * 0. The server's handlers run on the one thread that calls io.run(), so they share its maps
 * without locks.
 */
#include <sys/stat.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "boost/asio/io_context.hpp"
#include "fmt/format.h"
#include "sundrelin/persist/io.h"
#include "sundrelin/server/options.h"
#include "sundrelin/server/server.h"
#include "tessera/log.h"

namespace sundrelin::server {

int ServeMain(const std::vector<std::string>& args) {
  const ParsedServeOptions parsed = ParseServeOptions(args);
  if (parsed.Err) {
    std::fprintf(stderr, "%s\n%s", parsed.Err.Text().c_str(), ServeUsage().c_str());
    return 2;
  }
  ServeConfig config;
  config.Host = parsed.Host;
  config.Port = parsed.Port;
  config.MaxGames = parsed.MaxGames;
  config.MaxReplays = parsed.MaxReplays;
  const DataDirResult dir = DataDir();
  if (dir.Err) {
    tessera::LogLine(dir.Err.Text());
    return 1;
  }
  config.DataDir = dir.Path + "/server";
  LoadedAssets assets = LoadWebAssets();
  if (assets.Err) {
    tessera::LogLine(assets.Err.Text());
    return 1;
  }
  config.Assets = std::move(assets.Assets);
  // A directory kept from an earlier run is no error. It must exist before Listen, which makes the
  // players folder inside it, one level at a time.
  if (::mkdir(config.DataDir.c_str(), 0700) != 0 && errno != EEXIST) {
    tessera::LogLine(fmt::format("mkdir {}: {}", config.DataDir, std::strerror(errno)));
    return 1;
  }
  // A browser that went away is seen as an error on its socket, not as a signal.
  std::signal(SIGPIPE, SIG_IGN);
  boost::asio::io_context io(1);
  Server server(io, std::move(config));
  if (tessera::Error err = server.Listen()) {
    tessera::LogLine(err.Text());
    return 1;
  }
  // An IPv6 address needs brackets in a URL, or its colons would run into the port's: ::1 becomes
  // [::1].
  const std::string host =
      parsed.Host.find(':') != std::string::npos ? "[" + parsed.Host + "]" : parsed.Host;
  std::printf("Sundrelin is served at http://%s:%u/ (open it in a browser)\n", host.c_str(),
              server.Port());
  std::fflush(stdout);
  io.run();
  tessera::LogLine("every game has ended: the server stops");
  return 0;
}

}  // namespace sundrelin::server
