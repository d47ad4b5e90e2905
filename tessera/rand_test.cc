/*
 * Checks the generator under fixed seeds, so the statistical bounds below give the same outcome on
 * every run.
 */
#include "tessera/rand.h"

#include <array>

#include "gtest/gtest.h"

namespace tessera {
namespace {

TEST(RandTest, SameSeedSameDraws) {
  Rand a(42);
  Rand b(42);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(a.IntN(1000), b.IntN(1000));
  Rand c(43);
  int same = 0;
  // Unrelated streams should agree about 100/1000 = 0.1 times.
  for (int i = 0; i < 100; ++i) same += a.IntN(1000) == c.IntN(1000);
  EXPECT_LT(same, 10);
}

TEST(RandTest, IntNStaysInRangeAndCoversIt) {
  Rand r(1);
  EXPECT_EQ(r.IntN(0), 0);
  EXPECT_EQ(r.IntN(-5), 0);
  EXPECT_EQ(r.IntN(1), 0);
  std::array<int, 6> counts{};
  for (int i = 0; i < 60000; ++i) {
    const int v = r.IntN(6);
    ASSERT_GE(v, 0);
    ASSERT_LT(v, 6);
    ++counts[static_cast<size_t>(v)];
  }
  // The standard deviation is sqrt(60000 * 1/6 * 5/6), about 91, so 500 allows over five.
  for (int n : counts) EXPECT_NEAR(n, 10000, 500);
}

TEST(RandTest, Float64IsInUnitInterval) {
  Rand r(7);
  double sum = 0;
  for (int i = 0; i < 10000; ++i) {
    const double f = r.Float64();
    ASSERT_GE(f, 0.0);
    ASSERT_LT(f, 1.0);
    sum += f;
  }
  // The mean's standard deviation is about 0.289/100 = 0.003.
  EXPECT_NEAR(sum / 10000, 0.5, 0.02);
}

}  // namespace
}  // namespace tessera
