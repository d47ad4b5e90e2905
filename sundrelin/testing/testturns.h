// Small levels and probes for the tests of turns, timed events and the life of a game: a level
// drawn as ASCII rows with sight computed and an empty log, the texts of the log, and the events
// waiting in the queue.
//
// Glyphs: '#' wall, '"' foliage, '+' door, 'B' barrel, 'T' table, '&' tree, 'W' window,
// 'H' holed wall, ':' chasm, '~' water; '.', '@' (the player) and 'g' (a wandering guard) stand
// on ground.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "sundrelin/rules/game.h"

namespace sundrelin {

// The rows drawn in the top-left corner of a level of walls, at depth 1 with the player at full
// health. Every cell is explored, so that sight announces nothing, and the log starts empty.
game exploredLevel(const std::vector<std::string>& rows);

// Open ground everywhere, the player in the middle.
game openLevel();

// The texts of the log's entries, oldest first.
std::vector<std::string> logTexts(const game& g);

// The queue's entries with their ranks in the order they come out, read from a copy.
std::vector<std::pair<event, int>> queuedEvents(const game& g);

}  // namespace sundrelin
