/*
 * Checks how marked-up text is read, measured, wrapped and drawn. Many cases start from marked,
 * whose table knows r and b, and cellsOf turns the calls made by Iter into a list that can be
 * compared. The drawing tests look at the target grid for what was written and at the returned
 * view for how much of it the text covers after clipping.
 */
#include "tessera/ui/styledtext.h"

#include <string>
#include <vector>

#include "gtest/gtest.h"

namespace tessera::ui {
namespace {

constexpr Style plain{1, 0, 0};
constexpr Style red{2, 0, 0};
constexpr Style blue{3, 0, 0};

StyledText marked(std::string s) {
  return NewStyledText(std::move(s), plain).WithMarkup('r', red).WithMarkup('b', blue);
}

struct drawnCell {
  Point P;
  Cell C;
  friend bool operator==(const drawnCell&, const drawnCell&) = default;
};

std::vector<drawnCell> cellsOf(const StyledText& st) {
  std::vector<drawnCell> out;
  st.Iter([&](Point p, Cell c) { out.push_back({p, c}); });
  return out;
}

TEST(StyledTextTest, MarkupSwitchesStyles) {
  EXPECT_EQ(cellsOf(marked("a@rb@Nc")),
            (std::vector<drawnCell>{
                {{0, 0}, {'a', plain}}, {{1, 0}, {'b', red}}, {{2, 0}, {'c', plain}}}));
  EXPECT_EQ(cellsOf(marked("x@@y")),
            (std::vector<drawnCell>{
                {{0, 0}, {'x', plain}}, {{1, 0}, {'@', plain}}, {{2, 0}, {'y', plain}}}));
  // An unknown letter falls back to the default; the style survives a newline.
  EXPECT_EQ(
      cellsOf(marked("@ra\nb@qc")),
      (std::vector<drawnCell>{{{0, 0}, {'a', red}}, {{0, 1}, {'b', red}}, {{1, 1}, {'c', plain}}}));
  EXPECT_TRUE(cellsOf(marked("@q")).empty());
  EXPECT_EQ(marked("@q").Size(), (Point{0, 0}));
}

// Values escaped into a marked-up text draw as they stand, also once wrapped.
TEST(StyledTextTest, EscapedValuesDrawAsTheyStand) {
  for (const std::string value : {"@", "a@rb", "@@N", "x@", "mail@host @N"}) {
    // Unescaped, "x@" would run into the closing code as "x@@N" and draw "x@N". Doubled, it reads
    // as a literal sign followed by the code.
    const StyledText st = marked("@r" + EscapeMarkup(value) + "@N");
    std::string drawn;
    for (const drawnCell& c : cellsOf(st.Format(80))) {
      drawn += static_cast<char>(c.C.Rune);
      EXPECT_EQ(c.C.Style, red) << value;
    }
    EXPECT_EQ(drawn, value);
  }
}

TEST(StyledTextTest, WithoutTableTheAtSignIsPlain) {
  const std::vector<drawnCell> cells = cellsOf(NewStyledText("a@rb", plain));
  ASSERT_EQ(cells.size(), 4u);
  EXPECT_EQ(cells[1].C, (Cell{'@', plain}));
  EXPECT_EQ(Text("a@rb").Size(), (Point{4, 1}));
}

TEST(StyledTextTest, WithMarkup) {
  const StyledText base = NewStyledText("@x", plain);
  EXPECT_EQ(base.WithMarkup(' ', red).Markups(), nullptr);
  EXPECT_EQ(base.WithMarkup('\n', red).Markups(), nullptr);

  // The letter N changes the default style and leaves the table empty, but an empty table still
  // turns markup on: "@x" becomes a code and draws nothing.
  const StyledText defaulted = base.WithMarkup('N', red);
  ASSERT_NE(defaulted.Markups(), nullptr);
  EXPECT_TRUE(defaulted.Markups()->empty());
  EXPECT_EQ(defaulted.Style(), red);
  EXPECT_EQ(defaulted.Size(), (Point{0, 0}));

  // A copy never sees markups added to another copy.
  const StyledText one = base.WithMarkup('r', red);
  const StyledText two = one.WithMarkup('b', blue);
  EXPECT_EQ(one.Markups()->size(), 1u);
  EXPECT_EQ(two.Markups()->size(), 2u);
  EXPECT_EQ(two.Markups()->at('r'), red);

  const auto shared = std::make_shared<const MarkupTable>(MarkupTable{{'r', red}});
  // Compares pointers: the table is shared, not copied.
  EXPECT_EQ(Text("").WithMarkups(shared).Markups(), shared);
}

TEST(StyledTextTest, ValueOperations) {
  const StyledText st = NewStyledText("abc", red);
  EXPECT_EQ(st.Text(), "abc");
  EXPECT_EQ(st.Style(), red);
  EXPECT_EQ(st.WithText("x").Text(), "x");
  EXPECT_EQ(st.WithText("x").Style(), red);
  EXPECT_EQ(st.WithStyle(blue).Style(), blue);
  EXPECT_EQ(st.WithTextf("%d/%d", 1, 2).Text(), "1/2");
  EXPECT_EQ(Textf("%s (for %d turns)", "Haste", 3).Text(), "Haste (for 3 turns)");
  EXPECT_EQ(Text("x").Style(), Style{});
}

// A newline opens a line even with nothing after it, so "abc" and a newline are two lines high.
// Width counts code points, so "é日x" is 3 wide; in "@r@@b@N" the doubled sign and b count, which
// gives 2.
TEST(StyledTextTest, Size) {
  const struct {
    std::string text;
    Point size;
  } cases[] = {
      {"", {0, 0}},          {"abc", {3, 1}},  {"abc\n", {3, 2}},   {"\n", {0, 2}},
      {"a\nbcd\ne", {3, 3}}, {"é日x", {3, 1}}, {"@r@@b@N", {2, 1}}, {"@r\n", {0, 2}},
  };
  for (const auto& c : cases) EXPECT_EQ(marked(c.text).Size(), c.size) << c.text;
}

// A word joins the line while columns + 1 + its length stay within the width: "aaa bbb" has 7
// columns and ccc would make 11, over 10. Leading spaces count and stay, so at width 9 the
// indented line is exactly full (2 + 3 + 1 + 3). Blanks and newlines at the very end are dropped.
TEST(StyledTextTest, Format) {
  const struct {
    std::string text;
    int32_t width;
    std::string want;
  } cases[] = {
      {"aaa bbb ccc", 10, "aaa bbb\nccc"},
      {"abcdef gh", 3, "abcdef\ngh"},
      {"aaa   bbb  ", 20, "aaa bbb"},
      {"  aaa bbb ccc\n  ddd", 9, "  aaa bbb\nccc\n  ddd"},
      {"aaa\n\nbbb\n\n", 20, "aaa\n\nbbb"},
      // Markup takes no room; between words it stands before the separator.
      {"@raaa @bbbb", 7, "@raaa@b bbb"},
      {"@raaa @bbbb", 6, "@raaa@b\nbbb"},
      {"a@rb@Nc dd", 6, "a@rb@Nc dd"},
      // "@@" is one column.
      {"a@@ bb", 5, "a@@ bb"},
      {"a@@ bb", 4, "a@@\nbb"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(marked(c.text).Format(c.width).Text(), c.want) << c.text << " / " << c.width;
  }
  // Without a table "@@" is two columns, so one line would need 3 + 1 + 2 = 6; with a table it
  // needs 5 and fits above.
  EXPECT_EQ(Text("a@@ bb").Format(5).Text(), "a@@\nbb");
  EXPECT_EQ(marked("x").Format(5).Style(), plain);
  EXPECT_NE(marked("x").Format(5).Markups(), nullptr);
}

TEST(StyledTextTest, DrawCutsLinesAtTheRightEdge) {
  Grid gd = NewGrid(4, 2);
  const Grid drawn = Text("abcdef").Draw(gd);
  EXPECT_EQ(gd.String(), "abcd\n    \n");
  // All six code points are measured, giving a width of 6; slicing gd cuts the result to its 4
  // columns.
  EXPECT_EQ(drawn.Size(), (Point{4, 1}));
  EXPECT_TRUE(drawn.SameView(gd.Slice({{0, 0}, {4, 1}})));
}

TEST(StyledTextTest, DrawStopsBelowTheGrid) {
  Grid gd = NewGrid(3, 2);
  // The newline after cd is counted before drawing stops, so the measured height is 3 and the
  // slice cuts it to the grid's 2 rows.
  const Grid drawn = marked("a@rb\ncd\nef").Draw(gd);
  EXPECT_EQ(gd.String(), "ab \ncd \n");
  EXPECT_EQ(drawn.Size(), (Point{2, 2}));
  EXPECT_EQ(gd.At({1, 0}), (Cell{'b', red}));
  EXPECT_EQ(gd.At({0, 1}), (Cell{'c', red}));
}

TEST(StyledTextTest, DrawLeavesUnreachedCellsAndReturnsTheCoveredPart) {
  Grid gd = NewGrid(5, 3);
  gd.Fill({'.', {}});
  // The target is itself a slice starting at column 1, so the text's 3 by 3 area is (1,0) to (4,3)
  // in the whole grid. The dots beside ab and on the empty line are not overwritten.
  const Grid drawn = Text("ab\n\nabc").Draw(gd.Slice({{1, 0}, {5, 3}}));
  EXPECT_EQ(gd.String(), ".ab..\n.....\n.abc.\n");
  EXPECT_EQ(drawn.Bounds(), (Range{{1, 0}, {4, 3}}));
  EXPECT_EQ(Text("abc").Draw(gd.Slice({})).Size(), (Point{0, 0}));
  EXPECT_EQ(Text("").Draw(gd).Size(), (Point{0, 0}));
}

TEST(StyledTextTest, DrawOnTheLastCellStops) {
  Grid gd = NewGrid(2, 1);
  // The b fills the last cell and reading stops there, so neither c nor the newline is measured.
  EXPECT_EQ(Text("abc\nd").Draw(gd).Size(), (Point{2, 1}));
  EXPECT_EQ(gd.String(), "ab\n");
}

}  // namespace
}  // namespace tessera::ui
