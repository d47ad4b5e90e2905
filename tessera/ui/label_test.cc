/*
 * Checks the size a label reports and the cells it leaves behind, boxed and unboxed, in grids
 * larger and smaller than the label.
 */
#include "tessera/ui/label.h"

#include "gtest/gtest.h"

namespace tessera::ui {
namespace {

constexpr Style text{3, 4, 0};

TEST(LabelTest, BoxedLabelFitsItsText) {
  Grid gd = NewGrid(8, 4);
  gd.Fill({'.', {}});
  Label label = NewLabel(NewStyledText("hi", text));
  label.Box = Box{};
  const Grid drawn = label.Draw(gd);
  // 2 characters plus 2 frame columns make 4, and 1 line plus 2 frame rows makes 3.
  EXPECT_EQ(drawn.Size(), (Point{4, 3}));
  EXPECT_EQ(gd.String(), "┌──┐....\n│hi│....\n└──┘....\n........\n");
  EXPECT_EQ(gd.At({1, 1}), (Cell{'h', text}));
}

TEST(LabelTest, BoxTitleWidensTheLabel) {
  Grid gd = NewGrid(10, 4);
  Label label = NewLabel(Text("a\nbc"));
  label.Box = Box{.Title = Text("wide")};
  // The title's 4 columns outdo the text's 2, giving 4 + 2 = 6 columns and 2 + 2 = 4 rows.
  EXPECT_EQ(label.Draw(gd).Size(), (Point{6, 4}));
  EXPECT_EQ(gd.String(), "┌wide┐    \n│a   │    \n│bc  │    \n└────┘    \n");
}

TEST(LabelTest, FullWidthLabelClearsItsBackground) {
  Grid gd = NewGrid(6, 3);
  gd.Fill({'.', {}});
  Label label = NewLabel(NewStyledText("ab", text));
  label.AdjustWidth = false;
  label.SetText("xyz");
  const Grid drawn = label.Draw(gd);
  EXPECT_EQ(drawn.Size(), (Point{6, 1}));
  EXPECT_EQ(gd.String(), "xyz   \n......\n......\n");
  // Column 5 lies past the 3 characters, so its style comes from the background fill.
  EXPECT_EQ(gd.At({5, 0}), (Cell{' ', text}));
}

TEST(LabelTest, LabelIsCutByTheGrid) {
  Grid gd = NewGrid(3, 2);
  Label label = NewLabel(Text("long text\nline\nline"));
  label.Box = Box{};
  // The label wants 11 by 5 cells; cut to 3 by 2, it has no row left for text.
  EXPECT_EQ(label.Draw(gd).Size(), (Point{3, 2}));
  EXPECT_EQ(gd.String(), "┌─┐\n└─┘\n");
}

}  // namespace
}  // namespace tessera::ui
