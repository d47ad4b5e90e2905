// The command line of the server mode: --serve [HOST:]PORT, --max-games N and --max-replays N.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tessera/error.h"

namespace sundrelin::server {

inline constexpr char ServeFlag[] = "--serve";

struct ParsedServeOptions {
  std::string Host = "127.0.0.1";  // another only when named
  uint16_t Port = 0;
  size_t MaxGames = 64;
  size_t MaxReplays = 16;  // replays of finished games, counted apart from the games
  tessera::Error Err;
};

// Whether the command line asks for the server mode.
bool WantsServe(const std::vector<std::string>& args);
ParsedServeOptions ParseServeOptions(const std::vector<std::string>& args);
std::string ServeUsage();

// The program's --serve mode: args are the whole command line. Returns the exit status.
int ServeMain(const std::vector<std::string>& args);

}  // namespace sundrelin::server
