// The character dump: a plain-text report of the game (state, equipment, last messages, the level,
// kills, the timeline and the detailed statistics) written to the data directory, and the short
// summary that the end screen shows.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "sundrelin/monsters/monster.h"
#include "tessera/error.h"

namespace sundrelin {

struct game;

inline constexpr char DumpFileName[] = "dump";
// The summary's line after which, without a data directory, the whole dump follows.
inline constexpr std::string_view StatisticsBelow = "Full game statistics written below.";

std::string Dump(const game& g);
// The level, row by row, framed on both sides.
std::string DumpDungeon(const game& g);
std::string DumpStatuses(const game& g);
// The kinds killed at least once, most dangerous first.
std::vector<monsterKind> SortedKilledMonsters(const game& g);
std::string DumpedKilledMonsters(const game& g);
// Appends the statistics section to out.
void DetailedStatistics(const game& g, std::string& out);
// What killed the player, as the timeline recorded it ("You were killed by a guard."); empty
// while the player lives or when no creature dealt the last blow.
std::string DeathCause(const game& g);
// The end-screen summary; err is the failure of writing the dump file, if any.
std::string SimplifedDump(const game& g, const tessera::Error& err);

// Writes Dump to "dump" in the data directory, replacing the old one.
tessera::Error WriteDump(const game& g);
// Where WriteDump writes; empty when the data directory is unknown.
std::string DumpPath();

}  // namespace sundrelin
