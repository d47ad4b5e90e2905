// What a game that stopped on an internal error leaves for the player to send: the "crash" file of
// the data directory, with what it takes to replay and understand the failure.
#pragma once

#include <cstdint>
#include <string>

#include "sundrelin/rules/game.h"
#include "tessera/error.h"

namespace sundrelin {

inline constexpr char CrashFileName[] = "crash";
// The newest log entries the report keeps.
inline constexpr size_t CrashLogLines = 20;

struct crashFailure {
  std::string Text;
  std::string Trace;  // empty when the failure carried none
};

// The report's text: the version, the run's seed, the error, the stack trace and the newest
// entries of the game's log.
std::string CrashReport(const game& g, uint64_t seed, const crashFailure& failure);

// Writes the report to "crash" in the data directory dir (replacing an older one, atomically);
// returns the error of the write.
tessera::Error WriteCrashReport(const std::string& dir, const game& g, uint64_t seed,
                                const crashFailure& failure);

}  // namespace sundrelin
