// The few process-wide settings of the game: the version, the no-animations and logging-to-file
// flags, and the process-wide pseudo-random generator.
#pragma once

#include "tessera/rand.h"

namespace sundrelin {

inline constexpr char Version[] = "v0.4.1";

bool NoAnimations();
void SetNoAnimations(bool on);

// Set while the process-wide log goes to the file named by -o.
bool LoggingToFile();
void SetLoggingToFile(bool on);

// Seeded once at start from the clock; the game's own and the level builder's generators are
// separate.
tessera::Rand& ProcessRand();

}  // namespace sundrelin
