// The finished games of every player of the server, from each player's own record of runs: a
// hall of fame across players and the most recent games, each with a recording that can be
// replayed named by an id the server made. A browser names a run only by such an id; the file
// it stands for is found from the server's own record, never from what a browser sends.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "nlohmann/json.hpp"
#include "sundrelin/persist/runs.h"

namespace sundrelin::server {

class RunList {
 public:
  struct Player {
    std::string Id;
    std::string DataDir;  // the game's data directory: "runs" and "morgue/" are there
  };
  // Reads the record of each player again where it changed since the last time.
  void Refresh(const std::vector<Player>& players);

  struct Listed {
    const Player* Who;
    const runEntry* Entry;
    std::string ReplayId;  // empty when the morgue keeps no recording of the game
  };
  // The games of the hall of fame (wizard games are not ranked), best first, at most n.
  std::vector<Listed> Best(size_t n);
  // The newest games first, wizard games included, at most n.
  std::vector<Listed> Recent(size_t n);
  // Both lists as the lobby sends them.
  nlohmann::json Json(size_t n);

  struct Recording {
    std::string PlayerId;
    std::string Morgue;  // a plain file name, from the player's record
  };
  // The run an id of Best or Recent stands for, while its recording is still there.
  std::optional<Recording> Find(std::string_view id) const;

 private:
  struct playerRuns {
    Player who;
    int64_t mtimeNs = -1;
    off_t size = -1;
    std::vector<runEntry> entries;
  };
  std::vector<Listed> listed(std::vector<Listed> all, size_t n);
  std::string replayIdOf(const Player& who, const runEntry& e);

  std::map<std::string, playerRuns> byPlayer;
  // Ids given out, both ways: "player/morgue" → id, and id → the run.
  std::map<std::string, std::string> ids;
  std::map<std::string, Recording> recordings;
};

}  // namespace sundrelin::server
