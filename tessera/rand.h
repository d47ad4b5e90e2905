// The one pseudo-random generator type: xoshiro256** (Blackman and Vigna), seeded through
// splitmix64 so that any 64-bit seed gives a well-mixed state.
#pragma once

#include <cstdint>

namespace tessera {

class Rand {
 public:
  explicit Rand(uint64_t seed = 0) { Seed(seed); }

  void Seed(uint64_t seed);
  // The draws are inline (IntN forced, as compilers keep it out of loops otherwise): level
  // building and the automata make hundreds of thousands a level.
  uint64_t Uint64() {
    const uint64_t result = rotl(s[1] * 5, 7) * 9;
    const uint64_t t = s[1] << 17;
    s[2] ^= s[0];
    s[3] ^= s[1];
    s[1] ^= s[2];
    s[0] ^= s[3];
    s[2] ^= t;
    s[3] = rotl(s[3], 45);
    return result;
  }
  // 0 when n <= 0, else uniform in 0..n-1.
  [[gnu::always_inline]] int IntN(int n) {
    if (n <= 0) return 0;
    // Lemire's multiply-and-reject: unbiased without a division in the common case. The rare
    // slow path stays inline too, so that a generator copied into a local can live in registers.
    const auto bound = static_cast<uint64_t>(n);
    uint128 m = static_cast<uint128>(Uint64()) * bound;
    if (static_cast<uint64_t>(m) < bound) [[unlikely]] {
      const uint64_t threshold = -bound % bound;
      while (static_cast<uint64_t>(m) < threshold) m = static_cast<uint128>(Uint64()) * bound;
    }
    return static_cast<int>(m >> 64);
  }
  // Uniform in [0, 1).
  double Float64() { return static_cast<double>(Uint64() >> 11) * 0x1.0p-53; }

 private:
  __extension__ using uint128 = unsigned __int128;

  static uint64_t rotl(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

  uint64_t s[4];
};

// Nanoseconds since the epoch, the seed every production generator starts from.
uint64_t ClockSeed();

}  // namespace tessera
