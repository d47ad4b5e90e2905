// The program entry: options, the process-wide settings and the configuration, the terminal
// driver with the game's colours (and ASCII glyphs where the locale has no others) on a terminal
// of at least 80×24, then play or replay.
#include <csignal>
#include <cstdio>
#include <exception>
#include <string>
#include <utility>
#include <vector>

#include "sundrelin/interface/terminal.h"
#include "sundrelin/options.h"
#include "sundrelin/persist/datalock.h"
#include "sundrelin/persist/io.h"
#include "sundrelin/persist/morgue.h"
#include "sundrelin/pipe_child.h"
#include "sundrelin/replay_export.h"
#include "sundrelin/replay_run.h"
#include "sundrelin/rules/settings.h"
#include "sundrelin/rungame.h"
#include "sundrelin/server/options.h"
#include "tessera-term/driver.h"
#include "tessera/log.h"
#include "tessera/rand.h"

namespace {

struct playLock {
  sundrelin::DataLock Lock;
  bool Refused = false;
};

// A game holds its data directory alone. Without a data directory or a lock file the game still
// runs (it says why it cannot save); only another game holding the lock stops it.
playLock lockForPlay() {
  const sundrelin::DataDirResult dir = sundrelin::DataDir();
  if (dir.Err) return {};
  sundrelin::DataLockResult res = sundrelin::LockDataDir(dir.Path);
  if (res.Busy) {
    std::fprintf(stderr, "another Sundrelin game is running with the data directory %s\n",
                 dir.Path.c_str());
    return {{}, true};
  }
  if (res.Err) {
    tessera::LogLine(res.Err.Text());
    return {};
  }
  sundrelin::RemoveStaleTemps(dir.Path);
  return {std::move(res.Lock), false};
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv, argv + argc);
  if (sundrelin::IsPipeChild(args)) return sundrelin::RunPipeChild(args);
  if (sundrelin::server::WantsServe(args)) return sundrelin::server::ServeMain(args);
  const sundrelin::ParsedOptions parsed = sundrelin::ParseOptions(args);
  if (parsed.Exit) {
    std::fputs(parsed.Output.c_str(), parsed.Status == 0 ? stdout : stderr);
    return parsed.Status;
  }
  const sundrelin::Options& opts = parsed.Opts;
  sundrelin::SeedGenerators(opts.Seed.value_or(tessera::ClockSeed()));
  if (opts.Version) {
    std::printf("%s\n", sundrelin::Version);
    return 0;
  }
  if (opts.Runs) return sundrelin::PrintRuns();
  sundrelin::SetNoAnimations(opts.NoAnimations);
  // Taken before the configuration is read and the terminal touched; held until the end.
  const bool playing = opts.Replay.empty() && opts.Cast.empty();
  const playLock lock = playing ? lockForPlay() : playLock{};
  if (lock.Refused) return 1;
  if (tessera::Error err = sundrelin::initConfig()) tessera::LogLine(err.Text());
  sundrelin::styler styles;
  sundrelin::asciiRunes ascii;
  try {
    if (!opts.Cast.empty()) return sundrelin::ExportReplay(opts.Replay, opts.Cast);
    tessera::term::Driver driver = tessera::term::NewDriver(
        &styles, sundrelin::LocaleEncodesGlyphs() ? nullptr : &ascii, false);
    driver.RequireSize({80, 24});
    if (!opts.Replay.empty()) return sundrelin::RunReplay(opts.Replay, driver);
    // While the game runs, a hang-up saves it and ends it. One that comes after the game has
    // ended (the shell that goes away passes it on) must not cut short recording the run.
    std::signal(SIGHUP, SIG_IGN);
    return sundrelin::RunGame(opts.LogFile, driver, opts.Seed);
  } catch (const std::exception& e) {
    // The driver has given the terminal back while the failure unwound.
    tessera::LogToStderr();
    tessera::LogLine(e.what());
    return 1;
  }
}
