/*
 * Keeps the process-wide flags and two separately seeded generators; SeedGenerators has to run
 * before the first draw from ProcessRand or NextSeed, or the run cannot be repeated from RunSeed.
 */
#include "sundrelin/rules/settings.h"

#include <atomic>

namespace sundrelin {

namespace {
std::atomic<bool> noAnimations = false;
std::atomic<bool> loggingToFile = false;
uint64_t runSeed = 0;

// Built on first use, so static initialization order does not matter.
tessera::Rand& seedSource() {
  static tessera::Rand rand;
  return rand;
}
}  // namespace

bool NoAnimations() { return noAnimations; }
void SetNoAnimations(bool on) { noAnimations = on; }

bool LoggingToFile() { return loggingToFile; }
void SetLoggingToFile(bool on) { loggingToFile = on; }

tessera::Rand& ProcessRand() {
  static tessera::Rand rand;
  return rand;
}

void SeedGenerators(uint64_t seed) {
  runSeed = seed;
  ProcessRand().Seed(seed);
  // A different stream from the process-wide one for the same seed.
  seedSource().Seed(~seed);
}

uint64_t RunSeed() { return runSeed; }

uint64_t NextSeed() { return seedSource().Uint64(); }

}  // namespace sundrelin
