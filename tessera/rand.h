// The one pseudo-random generator type: xoshiro256** (Blackman and Vigna), seeded through
// splitmix64 so that any 64-bit seed gives a well-mixed state.
#pragma once

#include <cstdint>

namespace tessera {

class Rand {
 public:
  explicit Rand(uint64_t seed = 0) { Seed(seed); }

  void Seed(uint64_t seed);
  uint64_t Uint64();
  // 0 when n <= 0, else uniform in 0..n-1.
  int IntN(int n);
  // Uniform in [0, 1).
  double Float64();

 private:
  uint64_t s[4];
};

// Nanoseconds since the epoch, the seed every production generator starts from.
uint64_t ClockSeed();

}  // namespace tessera
