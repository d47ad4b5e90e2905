/*
 * Compares whole grids as text, and single cells where the style matters, for the smallest box,
 * grids too small for one, an untouched inside, and aligned or cut text.
 */
#include "tessera/ui/box.h"

#include <string>

#include "gtest/gtest.h"

namespace tessera::ui {
namespace {

constexpr Style frame{5, 0, 0};
constexpr Style titleStyle{6, 0, 0};

TEST(BoxTest, SmallestBoxIsFourCorners) {
  Grid gd = NewGrid(2, 2);
  const Grid drawn = Box{.Style = frame}.Draw(gd);
  EXPECT_EQ(gd.String(), "┌┐\n└┘\n");
  EXPECT_TRUE(drawn.SameView(gd));
  EXPECT_EQ(gd.At({1, 1}), (Cell{0x2518, frame}));
}

TEST(BoxTest, TooSmallGridGetsNothing) {
  // One size fails on width alone, one on height alone and one on both, so each half of the size
  // check is exercised.
  for (const Point size : {Point{1, 5}, Point{5, 1}, Point{0, 0}}) {
    Grid gd = NewGrid(size.X, size.Y);
    const std::string before = gd.String();
    const Box box{.Style = frame, .Title = Text("t")};
    EXPECT_TRUE(box.Draw(gd).Range().Empty());
    EXPECT_EQ(gd.String(), before);
  }
}

TEST(BoxTest, FrameLeavesTheInsideAlone) {
  Grid gd = NewGrid(5, 4);
  gd.Fill({'.', {}});
  Box{.Style = frame}.Draw(gd);
  EXPECT_EQ(gd.String(), "┌───┐\n│...│\n│...│\n└───┘\n");
  EXPECT_EQ(gd.At({0, 1}), (Cell{0x2502, frame}));
  EXPECT_EQ(gd.At({2, 3}), (Cell{0x2500, frame}));
}

TEST(BoxTest, TitleAndFooterAlignment) {
  const struct {
    Alignment align;
    std::string text;
    std::string top;
  } cases[] = {
      {AlignCenter, "abcd", "┌───abcd───┐"},
      {AlignLeft, "abcd", "┌abcd──────┐"},
      {AlignRight, "abcd", "┌──────abcd┐"},
      {AlignCenter, "abc", "┌───abc────┐"},
      {AlignCenter, "abcdefghijkl", "┌abcdefghij┐"},
      {AlignRight, "abcdefghijkl", "┌abcdefghij┐"},
      {AlignCenter, "", "┌──────────┐"},
  };
  // The 10 cells between the corners hold the text: 4 centered characters leave 3 cells on each
  // side, and 12 characters are cut to 10 whether centered or right-aligned.
  for (const auto& c : cases) {
    Grid gd = NewGrid(12, 3);
    const Box box{.Style = frame,
                  .Title = NewStyledText(c.text, titleStyle),
                  .Footer = NewStyledText(c.text, titleStyle),
                  .AlignTitle = c.align,
                  .AlignFooter = c.align};
    box.Draw(gd);
    std::string bottom = c.top;
    // Each corner takes 3 bytes in UTF-8, so replacing 3 bytes at either end turns the expected
    // top line into the bottom one.
    bottom.replace(0, 3, "└");
    bottom.replace(bottom.size() - 3, 3, "┘");
    EXPECT_EQ(gd.String(), c.top + "\n│          │\n" + bottom + "\n") << c.text;
  }
  Grid gd = NewGrid(12, 3);
  Box{.Style = frame, .Title = NewStyledText("abcd", titleStyle)}.Draw(gd);
  // The corner and 3 line cells come first, so the title starts at column 4 and column 3 keeps the
  // frame's style.
  EXPECT_EQ(gd.At({4, 0}), (Cell{'a', titleStyle}));
  EXPECT_EQ(gd.At({3, 0}), (Cell{0x2500, frame}));
}

}  // namespace
}  // namespace tessera::ui
