// The command line: the option table and its usage listing.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace sundrelin {

struct Options {
  bool Version = false;
  bool NoAnimations = false;
  bool Fullscreen = false;  // accepted; has no effect
  std::string Replay;       // "_" means the default location
  std::string LogFile;
  std::string Cast;              // export the replay to this asciicast file instead of playing it
  std::optional<uint64_t> Seed;  // seeds the game's generators; the clock when absent
  bool Runs = false;             // print the hall of fame and the recent games
};

struct ParsedOptions {
  Options Opts;
  // When set, the program prints Output (to the standard output for status 0, else to the
  // standard error stream) and ends with this status.
  bool Exit = false;
  int Status = 0;
  std::string Output;
};

ParsedOptions ParseOptions(const std::vector<std::string>& args);

// The usage listing with every option and its description.
std::string Usage(const std::string& program);

}  // namespace sundrelin
