/*
 * Checks the colour folding first through TermColor alone, then through whole styles built by a
 * styler. The variant comes from the shared GameConfig, which GetStyle reads on each call, so one
 * styler can be tested in both variants.
 */
#include "sundrelin/interface/terminal.h"

#include <vector>

#include "gtest/gtest.h"
#include "sundrelin/interface/actions.h"
#include "sundrelin/interface/colors.h"

namespace sundrelin {
namespace {

using tessera::term::ColorDefault;
using tessera::term::PaletteColor;
using tessera::term::TermStyle;

// Restores the configuration that a test changes.
class StylerTest : public testing::Test {
 protected:
  // The configuration outlives a test, so a DarkLOS set to false would leak into the next one.
  void TearDown() override { GameConfig() = config{}; }
};

TEST_F(StylerTest, ColoursFoldOntoTheBasicPaletteInBothVariants) {
  struct colourCase {
    tessera::Color c;
    PaletteColor dark;
    PaletteColor light;
  };
  // 1, 8 and 16 differ between the variants; 9 shares entry 0 with 1 in the dark but does not take
  // part in the light swap.
  const std::vector<colourCase> cases = {
      {0, ColorDefault, ColorDefault},
      {1, 0, 7},
      {3, 2, 2},
      {7, 6, 6},
      {8, 7, 0},
      {9, 0, 0},
      {10, 1, 1},
      {13, 4, 4},
      {16, 7, 0},
  };
  for (const colourCase& c : cases) {
    EXPECT_EQ(TermColor(c.c, true), c.dark) << c.c;
    EXPECT_EQ(TermColor(c.c, false), c.light) << c.c;
  }
}

TEST_F(StylerTest, SightColoursFollowTheConfiguration) {
  styler s;
  const tessera::Style inSight{ColorFgLOS, ColorBgLOS, 1};
  const tessera::Style remembered{ColorFgDark, ColorBgDark, 1};
  EXPECT_EQ(s.GetStyle(inSight), (TermStyle{2, 0, 0}));
  EXPECT_EQ(s.GetStyle(remembered), (TermStyle{7, ColorDefault, 0}));
  GameConfig().DarkLOS = false;
  EXPECT_EQ(s.GetStyle(inSight), (TermStyle{2, 7, 0}));
  EXPECT_EQ(s.GetStyle(remembered), (TermStyle{0, ColorDefault, 0}));
}

TEST_F(StylerTest, OnlyTheReverseBitBecomesAnAttribute) {
  styler s;
  // 3 contains the reverse bit 2 along with bit 1, which must be dropped; 0xfd is every low bit
  // except 2, so nothing may remain.
  EXPECT_EQ(s.GetStyle({5, 1, 3}), (TermStyle{4, 0, tessera::term::AttrReverse}));
  EXPECT_EQ(s.GetStyle({5, 1, 2}).Attrs, tessera::term::AttrReverse);
  EXPECT_EQ(s.GetStyle({5, 1, 1}).Attrs, 0u);
  EXPECT_EQ(s.GetStyle({5, 1, 0xfd}).Attrs, 0u);
}

}  // namespace
}  // namespace sundrelin
