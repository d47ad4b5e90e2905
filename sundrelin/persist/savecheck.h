// What a game record must hold for the rules to play on it: the invariants that every turn keeps,
// and the range of every value the rules can reach, with room left for play to count on without
// overflowing. A saved game that breaks one of them is damaged, whatever its encoding says.
#pragma once

#include <cstdint>
#include <string>

#include "sundrelin/rules/game.h"

namespace sundrelin {

// The bound of counters that grow with play (turns, statistics, the log's numbering): far beyond
// any game, and far enough below the integers' limit that play cannot overflow them.
inline constexpr int32_t MaxPlayCount = 1'000'000'000;
// How many turns ahead the rules schedule an event or let a status run, at most, with a wide
// margin.
inline constexpr int32_t MaxTurnsAhead = 10'000;

// The invariants of a level in play: the player on the level on a cell he can stand on, with HP
// and MP within their maxima (HP may be spent once the game is over), statuses not negative, the
// monsters where the position cache says, no event due before the current turn, and the log
// numbered up to its next index. Empty when they hold, else
// what is broken.
std::string PlayInvariants(const game& g, bool over);

// Every enumeration, count, index, position, direction, counter and status of the record within
// what the rules can reach, and the references between its parts consistent. Holds for a fresh
// record too. Empty when it holds, else the field at fault.
std::string RecordRanges(const game& g);

// Both, for a game read from a save: the invariants only when the record holds a level.
std::string CheckSavedGame(const game& g);

}  // namespace sundrelin
