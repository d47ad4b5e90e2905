#include "sundrelin/pipe_child.h"

#include <csignal>

#include "sundrelin/interface/terminal.h"
#include "sundrelin/persist/io.h"
#include "sundrelin/rules/settings.h"
#include "sundrelin/replay_run.h"
#include "sundrelin/rungame.h"
#include "sundrelin/server/child.h"
#include "tessera-pipe/driver.h"
#include "tessera/log.h"
#include "tessera/rand.h"

namespace sundrelin {

namespace {

bool replays(const std::vector<std::string>& args) {
  return args.size() == 3 && args[2] == server::PipeReplayFlag;
}

}  // namespace

bool IsPipeChild(const std::vector<std::string>& args) {
  return (args.size() == 2 || replays(args)) && args[1] == server::PipeChildFlag;
}

int RunPipeChild(const std::vector<std::string>& args) {
  SeedGenerators(tessera::ClockSeed());
  // A server that went away is the end of the input, seen by the reading side.
  std::signal(SIGPIPE, SIG_IGN);
  if (tessera::Error err = initConfig()) tessera::LogLine(err.Text());
  styler styles;
  tessera::pipe::Driver driver(server::PipeChildFd, server::PipeChildFd, &styles);
  if (replays(args)) return RunReplay("_", driver);
  return RunGame("", driver);
}

}  // namespace sundrelin
