/*
 * Tests the pager by sending it messages and looking at the reported outcomes and at the text left
 * in an in-memory grid. Most cases use a boxed pager, built by big, and the helpers row and inside
 * pick single rows out of the grid. Drawing happens only in Draw, so the tests call it before they
 * look at the cells. The last tests send MsgInit or run a whole App to cover the pager as a
 * program's model.
 */
#include "tessera/ui/pager.h"

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "tessera/testdriver.h"

namespace tessera::ui {
namespace {

constexpr Style lineNum{4, 0, 0};

MsgKeyDown key(const char* k) {
  MsgKeyDown msg;
  msg.Key = k;
  return msg;
}

MsgMouse mouse(MouseAction action, int32_t x, int32_t y) {
  MsgMouse msg;
  msg.Action = action;
  msg.P = {x, y};
  return msg;
}

// The format can be replaced to make lines wide enough for horizontal scrolling.
std::vector<StyledText> numbered(int n, const char* format = "line %d") {
  std::vector<StyledText> out;
  for (int i = 0; i < n; ++i) out.push_back(Textf(format, i));
  return out;
}

std::string row(const Grid& gd, int32_t y) {
  std::string text = gd.Slice({{0, y}, {gd.Size().X, y + 1}}).String();
  // Drops the newline that ends the row's text.
  text.pop_back();
  return text;
}

// The text of row y between the box's sides, without trailing blanks.
std::string inside(const Grid& gd, int32_t y) {
  const std::string text = row(gd.Slice({{1, 0}, gd.Size().Shift(-1, 0)}), y);
  // On a blank row find_last_not_of gives npos, and npos + 1 wraps to 0, so the result is an empty
  // string.
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

std::vector<PagerAction> run(Pager& pg, const std::vector<Msg>& msgs) {
  std::vector<PagerAction> out;
  for (const Msg& msg : msgs) {
    // These pagers have not received MsgInit, so even a quit must not return an effect.
    EXPECT_TRUE(pg.Update(msg).IsNull());
    out.push_back(pg.Action());
  }
  return out;
}

Pager big(Grid gd, int lines) {
  return NewPager(std::move(gd), Box{}, numbered(lines), PagerStyle{.LineNum = lineNum});
}

TEST(PagerTest, HundredLinesScrollToTheEnd) {
  Grid gd = NewGrid(80, 23);
  Pager pg = big(gd, 100);
  EXPECT_EQ(pg.Draw().Size(), (Point{80, 23}));
  EXPECT_EQ(inside(gd, 1), "line 0");
  EXPECT_EQ(inside(gd, 21), "line 20");
  const std::string footer = row(gd, 22);
  EXPECT_EQ(footer.substr(footer.find('0'), 7), "0-20/99");
  // The seven characters are centred in 78 inner columns: (78 - 7) / 2 = 35, plus 1 for the frame,
  // is column 36.
  EXPECT_EQ(gd.At({36, 22}), (Cell{'0', lineNum}));

  // The last index is 100 - 21 = 79. The second End finds the view there already and passes.
  EXPECT_EQ(run(pg, {key("End"), key("End")}), (std::vector{PagerMove, PagerPass}));
  pg.Draw();
  EXPECT_EQ(inside(gd, 1), "line 79");
  EXPECT_EQ(inside(gd, 21), "line 99");
  EXPECT_NE(row(gd, 22).find("79-99/99"), std::string::npos);
}

TEST(PagerTest, FewLinesGetAShortAreaWithoutFooter) {
  Grid gd = NewGrid(12, 23);
  Pager pg = big(gd, 5);
  const Grid drawn = pg.Draw();
  // Five lines and the frame need 7 rows. The area is then lower than the grid, which also keeps
  // the position out of the footer.
  EXPECT_EQ(drawn.Size(), (Point{12, 7}));
  EXPECT_EQ(drawn.String(),
            "┌──────────┐\n│line 0    │\n│line 1    │\n│line 2    │\n"
            "│line 3    │\n│line 4    │\n└──────────┘\n");
  // Everything is visible, the last index is 0, and no key can move the view.
  EXPECT_EQ(run(pg, {key("ArrowDown"), key("PageDown"), key("G")}),
            (std::vector{PagerPass, PagerPass, PagerPass}));
}

TEST(PagerTest, Keys) {
  // Ten lines in a boxed grid of 7 rows: five visible, the last index is 5.
  const struct {
    const char* name;
    std::vector<Msg> msgs;
    std::vector<PagerAction> want;
    std::string top;  // the first visible line afterwards
  } cases[] = {
      {"down and up",
       {key("j"), key("ArrowDown"), key("k")},
       {PagerMove, PagerMove, PagerMove},
       "line 1"},
      {"up at the top", {key("ArrowUp")}, {PagerPass}, "line 0"},
      {"page down stops at the last page",
       {key("f"), key("PageDown"), key("PageDown")},
       {PagerMove, PagerMove, PagerPass},
       "line 5"},
      {"half pages",
       {key("Enter"), key("d"), key("u")},
       {PagerMove, PagerMove, PagerMove},
       "line 2"},
      {"page up",
       {key("G"), key("b"), key("PageUp"), key("PageUp")},
       {PagerMove, PagerMove, PagerMove, PagerPass},
       "line 0"},
      {"top and bottom",
       {key("g"), key("Home"), key("End"), key("g")},
       {PagerPass, PagerPass, PagerMove, PagerMove},
       "line 0"},
      {"half page up", {key("End"), key("Backspace")}, {PagerMove, PagerMove}, "line 3"},
      {"quit keys",
       {key("Escape"), key("q"), key("Q")},
       {PagerQuit, PagerQuit, PagerQuit},
       "line 0"},
      {"other keys pass", {key("x"), MsgScreen{}}, {PagerPass, PagerPass}, "line 0"},
  };
  // With five visible lines a page step is 4 and a half step is 2. Paging down goes 0, 4, 5 and
  // then passes; paging up from 5 goes 1, 0 and then passes; the half pages go 2, 4, 2.
  for (const auto& c : cases) {
    Grid gd = NewGrid(10, 7);
    Pager pg = big(gd, 10);
    EXPECT_EQ(run(pg, c.msgs), c.want) << c.name;
    pg.Draw();
    EXPECT_EQ(inside(gd, 1), c.top) << c.name;
  }
}

TEST(PagerTest, HorizontalScrolling) {
  Grid gd = NewGrid(80, 23);
  // The number is padded to 24 columns, so three steps of 8 bring "abcdef" to the left edge.
  std::vector<StyledText> lines = numbered(30, "%-24dabcdef");
  // The markup gives the letters their own style, while the rest of the row must show the base
  // style {2, 3, 0}.
  lines[1] = NewStyledText("@rshort", {2, 3, 0}).WithMarkup('r', {5, 0, 0});
  lines[2] = Text("ab\ncd");
  Pager pg = NewPager(gd, Box{}, lines, PagerStyle{.LineNum = lineNum});
  // The first two keys pass because the view is at column 0 already; the other three reach column
  // 24.
  EXPECT_EQ(run(pg, {key("ArrowLeft"), key("^"), key("l"), key("ArrowRight"), key("l")}),
            (std::vector{PagerPass, PagerPass, PagerMove, PagerMove, PagerMove}));
  pg.Draw();
  EXPECT_EQ(inside(gd, 1), "abcdef");
  EXPECT_EQ(inside(gd, 2), "");
  // The short line is scrolled out completely, yet its row keeps the line's background.
  EXPECT_EQ(gd.At({1, 2}), (Cell{' ', {2, 3, 0}}));
  EXPECT_NE(row(gd, 22).find("0-20/29+24"), std::string::npos);

  // One step left goes from 24 to 16, then "0" jumps to column 0, and a second "0" has nothing to
  // do.
  EXPECT_EQ(run(pg, {key("h"), key("0"), key("0")}),
            (std::vector{PagerMove, PagerMove, PagerPass}));
  pg.Draw();
  EXPECT_EQ(inside(gd, 2), "short");
  // A line is one row: what follows a newline in it is not shown over it.
  EXPECT_EQ(inside(gd, 3), "ab");
  EXPECT_EQ(gd.At({1, 2}), (Cell{'s', {5, 0, 0}}));
  EXPECT_NE(row(gd, 22).find("0-20/29"), std::string::npos);
  // The column suffix must vanish once the view is back at column 0.
  EXPECT_EQ(row(gd, 22).find('+'), std::string::npos);
}

TEST(PagerTest, Mouse) {
  // Ten lines in a boxed grid of 7 rows: five visible, rows above 3 are the lower half.
  const struct {
    const char* name;
    std::vector<Msg> msgs;
    std::vector<PagerAction> want;
    std::string top;
  } cases[] = {
      {"wheel",
       {mouse(MouseWheelDown, 3, 3), mouse(MouseWheelDown, 0, 0), mouse(MouseWheelUp, 9, 6)},
       {PagerMove, PagerMove, PagerMove},
       "line 1"},
      {"click in the lower half pages down",
       {mouse(MouseMain, 3, 3), mouse(MouseMain, 3, 6), mouse(MouseMain, 3, 6)},
       {PagerMove, PagerMove, PagerPass},
       "line 5"},
      {"click in the upper half pages up",
       {key("G"), mouse(MouseMain, 3, 2)},
       {PagerMove, PagerMove},
       "line 1"},
      {"click outside quits",
       {mouse(MouseMain, 10, 1), mouse(MouseMain, 3, 7)},
       {PagerQuit, PagerQuit},
       "line 0"},
      {"other actions outside pass",
       {mouse(MouseWheelDown, 3, 7), mouse(MouseMove, 20, 1)},
       {PagerPass, PagerPass},
       "line 0"},
  };
  // A page step is 4: clicks at y = 3 and below go 0, 4, 5 and then pass, and a click at y = 2
  // goes from 5 back to 1. The wheel also works on the frame, as at (0, 0) and (9, 6).
  for (const auto& c : cases) {
    Grid gd = NewGrid(10, 7);
    Pager pg = big(gd, 10);
    EXPECT_EQ(run(pg, c.msgs), c.want) << c.name;
    pg.Draw();
    EXPECT_EQ(inside(gd, 1), c.top) << c.name;
  }
}

TEST(PagerTest, ClickBelowAShortAreaQuits) {
  Pager pg = big(NewGrid(10, 23), 3);
  // Three lines and the frame fill rows 0 to 4. Row 4 is still inside, where a page down has
  // nowhere to go, while row 5 is outside and quits.
  EXPECT_EQ(run(pg, {mouse(MouseMain, 2, 4), mouse(MouseMain, 2, 5)}),
            (std::vector{PagerPass, PagerQuit}));
}

TEST(PagerTest, SetLinesCursorAndBoxKeepTheViewWithinTheLines) {
  Grid gd = NewGrid(10, 7);
  Pager pg = big(gd, 10);
  pg.SetCursor(-3, 4);
  pg.Draw();
  EXPECT_EQ(inside(gd, 1), "line 4");
  // 50 is cut to the last index, 10 - 5 = 5.
  pg.SetCursor(0, 50);
  pg.Draw();
  EXPECT_EQ(inside(gd, 1), "line 5");
  // Seven lines with five visible allow index 2 at most, so the view moves back from 5.
  pg.SetLines(numbered(7));
  pg.Draw();
  EXPECT_EQ(inside(gd, 1), "line 2");
  EXPECT_EQ(inside(gd, 5), "line 6");
  // Without the frame all seven lines fit, so the index must drop from 2 to 0 to leave no row past
  // the end.
  pg.SetBox(std::nullopt);
  EXPECT_EQ(pg.Draw().String(),
            "line 0    \nline 1    \nline 2    \nline 3    \nline 4    \n"
            "line 5    \nline 6    \n");
  pg.SetLines(numbered(2));
  EXPECT_EQ(pg.Draw().String(), "line 0    \nline 1    \n");
  pg.SetCursor(0, -1);
  EXPECT_EQ(run(pg, {key("End"), key("ArrowDown")}), (std::vector{PagerPass, PagerPass}));
}

TEST(PagerTest, OwnFooterAndCustomQuitKeys) {
  Grid gd = NewGrid(10, 4);
  // A given key list replaces the defaults instead of adding to them, so "q" no longer quits. The
  // given footer also wins over the position, although lines are hidden.
  Pager pg =
      NewPager(gd, Box{.Footer = Text("ft")}, numbered(5), {}, PagerKeys{.Quit = {" ", "x"}});
  EXPECT_EQ(pg.Draw().String(), "┌────────┐\n│line 0  │\n│line 1  │\n└───ft───┘\n");
  EXPECT_EQ(run(pg, {key("q"), key("x"), key(" ")}),
            (std::vector{PagerPass, PagerQuit, PagerQuit}));
}

TEST(PagerTest, DrawIsCached) {
  Grid gd = NewGrid(10, 4);
  Pager pg = big(gd, 5);
  const Grid first = pg.Draw();
  // These dots stay as long as Draw does not paint again, which exposes a needless redraw.
  gd.Fill({'.', {}});
  EXPECT_TRUE(pg.Draw().SameView(first));
  pg.Update(key("x"));
  pg.Draw();
  EXPECT_EQ(gd.At({1, 1}).Rune, '.');
  // A move marks the view dirty, so the next Draw replaces the dots and updates the footer.
  pg.Update(key("j"));
  EXPECT_EQ(pg.Draw().String(), "┌────────┐\n│line 1  │\n│line 2  │\n└─1-2/4──┘\n");
}

TEST(PagerTest, StandalonePagerClearsItsGridAndEnds) {
  Grid gd = NewGrid(10, 6);
  gd.Fill({'.', {}});
  Pager pg = big(gd, 2);
  EXPECT_TRUE(pg.Update(MsgInit{}).IsNull());
  const Grid drawn = pg.Draw();
  // A standalone pager returns the whole grid and not just its four rows, and the dots below the
  // box must have been blanked.
  EXPECT_TRUE(drawn.SameView(gd));
  EXPECT_EQ(drawn.String(),
            "┌────────┐\n│line 0  │\n│line 1  │\n└────────┘\n          \n          \n");
  // With nothing changed, an empty view stands for no new output.
  EXPECT_TRUE(pg.Draw().Range().Empty());
  EXPECT_TRUE(pg.Update(key("j")).IsNull());
  // Two lines and the frame use rows 0 to 3, so row 5 is outside. As a model the pager now returns
  // a command, and running it must yield the end message.
  const Effect quit = pg.Update(mouse(MouseMain, 0, 5));
  EXPECT_EQ(pg.Action(), PagerQuit);
  ASSERT_NE(quit.AsCmd(), nullptr);
  EXPECT_EQ((*quit.AsCmd())().type(), typeid(msgEnd));
}

TEST(PagerTest, StandalonePagerRunsAsTheProgram) {
  Pager pg = big(NewGrid(80, 24), 100);
  TestDriver driver;
  driver.Post(key("j"));
  driver.Post(key("q"));
  App app = NewApp(pg, driver, nullptr);
  ASSERT_FALSE(app.Start());
  const std::vector<Frame> frames = driver.Frames();
  // The driver gets one scrolling key and one quit key. Two frames are expected, the first
  // covering the whole grid.
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(frames[0].Width, 80);
  EXPECT_EQ(frames[0].Height, 24);
}

}  // namespace
}  // namespace tessera::ui
