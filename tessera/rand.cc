/*
 * Expands one 64-bit seed into the generator's four state words, and reads the clock for a seed.
 */
#include "tessera/rand.h"

#include <chrono>

namespace tessera {

namespace {

uint64_t splitmix64(uint64_t& x) {
  uint64_t z = (x += 0x9E3779B97F4A7C15ULL);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}
}  // namespace

void Rand::Seed(uint64_t seed) {
  // Each call advances the local seed, so the words differ and are never all zero, a state xoshiro
  // cannot leave.
  for (uint64_t& word : s) word = splitmix64(seed);
}

uint64_t ClockSeed() {
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                   std::chrono::system_clock::now().time_since_epoch())
                                   .count());
}

}  // namespace tessera
