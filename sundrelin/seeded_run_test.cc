// A run's seed decides the whole game: the same seed and keys give the same frames.
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "sundrelin/rules/settings.h"
#include "sundrelin/rungame.h"
#include "sundrelin/testing/testhome.h"
#include "tessera/testdriver.h"

namespace sundrelin {
namespace {

// The cells of every frame of a game played from seed with the keys, in a fresh home; the last
// key saves and quits.
std::vector<std::vector<tessera::FrameCell>> play(uint64_t seed) {
  const testHome home;
  SetNoAnimations(true);
  SeedGenerators(seed);
  tessera::TestDriver driver;
  for (const char* key : {" ", "h", "j", "j", "l", ".", "k", "l", "l", ".", "h", "S"}) {
    driver.Post(tessera::MsgKeyDown{.Key = key});
  }
  EXPECT_EQ(RunGame("", driver), 0);
  std::vector<std::vector<tessera::FrameCell>> cells;
  for (const tessera::Frame& f : driver.Frames()) cells.push_back(f.Cells);
  return cells;
}

TEST(SeededRunTest, TheSeedAndTheKeysDecideTheFrames) {
  const auto first = play(1234);
  ASSERT_GT(first.size(), 3u);
  EXPECT_EQ(play(1234), first);
  EXPECT_NE(play(1235), first);
  EXPECT_EQ(RunSeed(), 1235u);
}

}  // namespace
}  // namespace sundrelin
