#include "sundrelin/pipe_child.h"

#include <csignal>

#include "sundrelin/interface/terminal.h"
#include "sundrelin/persist/io.h"
#include "sundrelin/persist/morgue.h"
#include "sundrelin/replay_run.h"
#include "sundrelin/rules/settings.h"
#include "sundrelin/rungame.h"
#include "sundrelin/server/child.h"
#include "tessera-pipe/driver.h"
#include "tessera/log.h"
#include "tessera/rand.h"

namespace sundrelin {

namespace {

bool replays(const std::vector<std::string>& args) {
  return (args.size() == 3 || args.size() == 4) && args[2] == server::PipeReplayFlag;
}

// The recording to replay: the last game's ("_"), or that of the morgue's game named after the
// flag; empty when that is no name of the morgue.
std::string replayPath(const std::vector<std::string>& args) {
  if (args.size() == 3) return "_";
  if (args[3].empty() || !IsMorgueName(args[3])) return "";
  const DataDirResult dir = DataDir();
  if (dir.Err) {
    tessera::LogLine(dir.Err.Text());
    return "";
  }
  return MorgueReplayPath(dir.Path, args[3]);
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
  if (replays(args)) {
    const std::string path = replayPath(args);
    if (path.empty()) return 2;
    return RunReplay(path, driver);
  }
  return RunGame("", driver);
}

}  // namespace sundrelin
