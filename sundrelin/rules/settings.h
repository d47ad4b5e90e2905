// The few process-wide settings of the game: the version, the no-animations and logging-to-file
// flags, and the process-wide pseudo-random generator.
#pragma once

#include <cstdint>

#include "tessera/rand.h"

namespace sundrelin {

inline constexpr char Version[] = "v0.4.1";

bool NoAnimations();
void SetNoAnimations(bool on);

// Set while the process-wide log goes to the file named by -o.
bool LoggingToFile();
void SetLoggingToFile(bool on);

// Seeded once at start by SeedGenerators; the game's own and the level builder's generators are
// separate.
tessera::Rand& ProcessRand();

// The run's seed (from -s, else from the clock) seeds the process-wide generator and the source
// of the seeds that the game's own and the level builder's generators start from, so that one
// seed and the same keys give the same game.
void SeedGenerators(uint64_t seed);
uint64_t RunSeed();
// The next seed for a generator of the game, drawn from the run's seed.
uint64_t NextSeed();

}  // namespace sundrelin
