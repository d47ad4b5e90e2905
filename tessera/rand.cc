#include "tessera/rand.h"

#include <chrono>

namespace tessera {

namespace {
__extension__ using uint128 = unsigned __int128;

uint64_t rotl(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

uint64_t splitmix64(uint64_t& x) {
  uint64_t z = (x += 0x9E3779B97F4A7C15ULL);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}
}  // namespace

void Rand::Seed(uint64_t seed) {
  for (uint64_t& word : s) word = splitmix64(seed);
}

uint64_t Rand::Uint64() {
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

int Rand::IntN(int n) {
  if (n <= 0) return 0;
  // Lemire's multiply-and-reject: unbiased without a division in the common case.
  const auto bound = static_cast<uint64_t>(n);
  uint128 m = static_cast<uint128>(Uint64()) * bound;
  auto low = static_cast<uint64_t>(m);
  if (low < bound) {
    const uint64_t threshold = -bound % bound;
    while (low < threshold) {
      m = static_cast<uint128>(Uint64()) * bound;
      low = static_cast<uint64_t>(m);
    }
  }
  return static_cast<int>(m >> 64);
}

double Rand::Float64() { return static_cast<double>(Uint64() >> 11) * 0x1.0p-53; }

uint64_t ClockSeed() {
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                   std::chrono::system_clock::now().time_since_epoch())
                                   .count());
}

}  // namespace tessera
