// The files every finished game leaves: its character file and its recording under "morgue/" in
// the data directory, named by the date, the time and the seed, and its line in the record of
// runs, which says where the game ranks.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "sundrelin/persist/runs.h"
#include "tessera/error.h"

namespace sundrelin {

struct game;

inline constexpr char MorgueDirName[] = "morgue";

// "2027-01-04T11-50-00Z-seed-12345" for the date "2027-01-04T11:50:00Z" and the seed 12345.
std::string MorgueBaseName(std::string_view isoDate, uint64_t seed);
std::string MorgueDumpPath(const std::string& dataDir, const std::string& name);
std::string MorgueReplayPath(const std::string& dataDir, const std::string& name);

struct morgueFile {
  std::string Name;  // the base name taken
  tessera::Error Err;
};
// Writes text as morgue/<base>.txt in dataDir (the folder made when missing), flushed to disk
// before it takes its name; a name already taken is never replaced: "-2", "-3", … are added.
morgueFile WriteMorgueDump(const std::string& dataDir, const std::string& base,
                           std::string_view text);
// Keeps the recording at replay as morgue/<name>.replay: a hard link, or a copy where the file
// system has none.
tessera::Error KeepMorgueReplay(const std::string& dataDir, const std::string& name,
                                const std::string& replay);

struct recordedRun {
  runEntry Entry;
  runRank Rank;
  tessera::Error Err;  // the first failure; what could be kept is kept
};
// The end of a game at time end: its character file in the morgue, its line appended to "runs",
// and its rank among the games recorded.
recordedRun RecordRun(const game& g, std::chrono::system_clock::time_point end);

// "--runs": the record of the data directory as text on the standard output, each line skipped
// named on the standard error stream. The exit status: 1 when the record cannot be read.
int PrintRuns();

}  // namespace sundrelin
