/*
 * Checks the folding of colours and the allocation of pairs without a terminal, by passing
 * callbacks in place of the one that would set up a pair. Most cases use a recorder, which notes
 * each request and can refuse it, so that a test sees both the number returned and whether a
 * set-up was attempted.
 */
#include "tessera-term/colorpairs.h"

#include <tuple>
#include <vector>

#include "gtest/gtest.h"

namespace tessera::term {
namespace {

TEST(ColorPairsTest, FoldsWhatThePaletteLacks) {
  struct foldCase {
    int colors;
    PaletteColor in;
    PaletteColor out;
  };
  const std::vector<foldCase> cases = {
      {8, 3, 3},
      {8, 11, 3},
      {8, 15, 7},
      {8, 16, ColorDefault},
      {8, -1, ColorDefault},
      {16, 12, 12},
      {256, 200, 200},
      {256, 300, ColorDefault},
  };
  for (const foldCase& c : cases) {
    const ColorPairs pairs(c.colors, 64, [](int, PaletteColor, PaletteColor) { return true; });
    EXPECT_EQ(pairs.Fold(c.in), c.out) << c.colors << " colours, " << c.in;
  }
}

struct recorder {
  std::vector<std::tuple<int, PaletteColor, PaletteColor>> calls;
  bool refuse = false;
  ColorPairs::InitPair init() {
    // The callback captures this, so the recorder has to outlive the ColorPairs that holds it.
    return [this](int pair, PaletteColor fg, PaletteColor bg) {
      calls.emplace_back(pair, fg, bg);
      return !refuse;
    };
  }
};

TEST(ColorPairsTest, AllocatesOncePerCombination) {
  recorder r;
  ColorPairs pairs(8, 64, r.init());
  EXPECT_EQ(pairs.Pair(ColorDefault, ColorDefault), 0);
  EXPECT_EQ(pairs.Pair(ColorRed, ColorDefault), 1);
  EXPECT_EQ(pairs.Pair(ColorGreen, ColorBlue), 2);
  EXPECT_EQ(pairs.Pair(ColorRed, ColorDefault), 1);
  EXPECT_EQ(pairs.Pair(ColorRed + 8, ColorDefault), 1) << "bright red folds onto red";
  using call = std::tuple<int, PaletteColor, PaletteColor>;
  EXPECT_EQ(r.calls, (std::vector<call>{{1, ColorRed, ColorDefault}, {2, ColorGreen, ColorBlue}}));
}

TEST(ColorPairsTest, FallsBackWhenPairsRunOut) {
  recorder r;
  ColorPairs pairs(8, 3, r.init());  // pairs 1 and 2 besides the default
  EXPECT_EQ(pairs.Pair(ColorRed, ColorDefault), 1);
  EXPECT_EQ(pairs.Pair(ColorGreen, ColorBlue), 2);
  // Both pairs are taken, so the lookup is repeated for red on the default background and finds
  // pair 1.
  EXPECT_EQ(pairs.Pair(ColorRed, ColorBlue), 1) << "its foreground on the default background";
  EXPECT_EQ(pairs.Pair(ColorCyan, ColorBlue), 0);
  // The two failed allocations add no calls, because the limit is checked before the callback is
  // asked.
  EXPECT_EQ(r.calls.size(), 2u);
}

TEST(ColorPairsTest, RefusedPairsAndNoColours) {
  recorder r;
  r.refuse = true;
  ColorPairs refused(8, 64, r.init());
  // Red on blue is refused, then red on the default background, which leaves pair 0.
  EXPECT_EQ(refused.Pair(ColorRed, ColorBlue), 0);
  ColorPairs none;
  EXPECT_EQ(none.Pair(ColorRed, ColorBlue), 0);
}

}  // namespace
}  // namespace tessera::term
