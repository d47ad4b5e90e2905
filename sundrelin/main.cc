// The program entry: options, the process-wide settings, then play or replay.
#include <cstdio>
#include <string>
#include <vector>

#include "sundrelin/options.h"
#include "sundrelin/settings.h"
#include "tessera/log.h"
#include "tessera/rand.h"

int main(int argc, char** argv) {
  sundrelin::ProcessRand().Seed(tessera::ClockSeed());
  const sundrelin::ParsedOptions parsed =
      sundrelin::ParseOptions(std::vector<std::string>(argv, argv + argc));
  if (parsed.Exit) {
    std::fputs(parsed.Output.c_str(), parsed.Status == 0 ? stdout : stderr);
    return parsed.Status;
  }
  const sundrelin::Options& opts = parsed.Opts;
  if (opts.Version) {
    std::printf("%s\n", sundrelin::Version);
    return 0;
  }
  sundrelin::SetNoAnimations(opts.NoAnimations);
  tessera::LogLine(opts.Replay.empty() ? "playing is not built yet" : "replaying is not built yet");
  return 1;
}
