// The record of finished games: "runs" in the data directory, one JSON object a line, so that a
// person can read it and other tools parse it. Each game's line is appended with one write of the
// whole line, so that programs appending at once lose nothing and a reader sees either the whole
// line or a line that does not decode; a damaged line is skipped, never the whole file. Also the
// order of the hall of fame and the texts that show the record.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tessera/error.h"

namespace sundrelin {

struct game;

inline constexpr char RunsFileName[] = "runs";
// A line longer than this is damage: the longest entry the game writes is far shorter.
inline constexpr size_t MaxRunLine = 8192;
// Of a larger file only the newest part is read.
inline constexpr size_t MaxRunsRead = size_t{32} << 20;

enum runEnding : int32_t {
  EndingRudurad = 0,   // escaped with Rudurad
  EndingArtifact = 1,  // escaped with the artifact
  EndingKilled = 2,
  EndingFell = 3,
  EndingQuit = 4,  // quit without saving
};

struct runEntry {
  std::string Date;  // the end of the game, UTC, as "2027-01-04T11:50:00Z"
  std::string Version;
  uint64_t Seed = 0;
  runEnding Ending = EndingQuit;
  std::string Outcome;  // "killed by a guard at depth 3", …
  int32_t Depth = 0;    // the deepest depth reached
  int32_t Turns = 0;
  int32_t Bananas = 0;
  int32_t MagarasUsed = 0;
  std::vector<std::string> Achievements;  // sorted
  bool Wizard = false;
  // The name of the game's files under "morgue/" without their extension; empty when none.
  std::string Morgue;

  friend bool operator==(const runEntry&, const runEntry&) = default;
};

// How the game ended, as its record tells: an escape, a death (the last "Killed by" of the
// timeline names the monster; a death without one is a fall), or else a quit.
runEnding EndingOf(const game& g);
// The entry of a game that ended at time end, without its morgue name.
runEntry NewRunEntry(const game& g, std::chrono::system_clock::time_point end);
// "2027-01-04T11:50:00Z".
std::string ISODate(std::chrono::system_clock::time_point t);

// The entry as one line of JSON, line end included.
std::string EncodeRunLine(const runEntry& e);

struct decodedRunLine {
  std::optional<runEntry> Entry;
  tessera::Error Err;
};
// A name of the morgue's files: no path, no leading dot or dash, nothing a shell would read; the
// empty name (no files) is one too.
bool IsMorgueName(std::string_view s);

// One line without its line end. Every field must be there with its type; a morgue name must be a
// plain file name.
decodedRunLine DecodeRunLine(std::string_view line);

struct decodedRuns {
  std::vector<runEntry> Entries;  // in the order of the file: oldest first
  // One text per line that was skipped, naming the line.
  std::vector<std::string> Problems;
};
// Every complete line of text; a last line without its line end is a write still under way, or
// cut short, and is skipped like a damaged one. Empty lines are skipped silently.
decodedRuns DecodeRuns(std::string_view text);

// Appends the entry's line to the file at path (created 0644), in one write, then flushes it to
// disk. When the file does not end with a line end (a write cut short), the line starts with one,
// so that the damage stays on its own line.
tessera::Error AppendRun(const std::string& path, const runEntry& e);
// The record at path; a missing file is an empty record.
struct readRuns {
  decodedRuns Runs;
  tessera::Error Err;
};
readRuns ReadRuns(const std::string& path);

// The hall of fame's order: victories first, then the deeper, then the fewer turns, then the
// older game.
bool BetterRun(const runEntry& a, const runEntry& b);
// The games of the hall of fame (not the wizard ones), best first.
std::vector<runEntry> BestRuns(const std::vector<runEntry>& entries);
// The newest games first, at most n, wizard games included.
std::vector<runEntry> RecentRuns(const std::vector<runEntry>& entries, size_t n);

struct runRank {
  int32_t Rank = 0;   // 1 for the best; 0 when the game is not ranked (wizard, or not found)
  int32_t Games = 0;  // the games of the hall of fame
};
// Where the game stands among entries (which hold it).
runRank RankOf(const std::vector<runEntry>& entries, const runEntry& e);
// "1st", "2nd", "3rd", "11th", …
std::string Ordinal(int32_t n);
// "This game is your 3rd best of 17 games." and its variants for the first and the best.
std::string RankLine(const runRank& r);

// One row of the tables: outcome, depth, turns and date ("2027-01-04 11:50").
std::string RunRow(const runEntry& e);
// "--runs": the best runs, then the most recent games, with their seeds; the problems of the file
// are not part of it.
std::string RunsReport(const std::vector<runEntry>& entries);

}  // namespace sundrelin
