/*
 * Checks the menu from the outside: a test builds one on an in-memory grid, sends it key and mouse
 * messages, and compares the reported action, the active index and the drawn cells. The menu draws
 * into the grid it was given, so tests that keep their own handle read the result straight from
 * it. The helper boxed builds the usual framed menu, and run records the state after each message,
 * which makes an expected list a step-by-step trace. Pages and entries count from zero, and ranges
 * exclude their lower right corner.
 */
#include "tessera/ui/menu.h"

#include <string>
#include <vector>

#include "gtest/gtest.h"

namespace tessera::ui {
namespace {

// A zero field leaves the entry's own value in place. Lettered entries have the default style, so
// their highlighted cells carry exactly this value.
constexpr Style activeStyle{0, 9, 1};
constexpr Style pageNum{4, 0, 0};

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

// Entries named by the given letters; upper-case letters are disabled.
std::vector<MenuEntry> lettered(const std::string& letters) {
  std::vector<MenuEntry> out;
  for (const char c : letters) {
    out.push_back({.Text = Text(std::string(1, c)), .Disabled = c >= 'A' && c <= 'Z'});
  }
  return out;
}

std::vector<MenuEntry> numbered(int n) {
  std::vector<MenuEntry> out;
  for (int i = 0; i < n; ++i) out.push_back({.Text = Textf("e%d", i)});
  return out;
}

// Layout keeps its default, which stacks the entries in one column. The frame takes two rows and
// two columns of the grid.
Menu boxed(Grid gd, std::vector<MenuEntry> entries) {
  return NewMenu(std::move(gd), std::move(entries), Box{},
                 MenuStyle{.Active = activeStyle, .PageNum = pageNum});
}

// Sends each message and collects the actions and the active entries that follow.
std::vector<std::pair<MenuAction, int>> run(Menu& m, const std::vector<Msg>& msgs) {
  std::vector<std::pair<MenuAction, int>> out;
  for (const Msg& msg : msgs) {
    // Action and Active describe the latest message, so they are read right after its Update. The
    // effect must be null: even a quit is merely reported, for the caller to act on.
    EXPECT_TRUE(m.Update(msg).IsNull());
    out.emplace_back(m.Action(), m.Active());
  }
  return out;
}

// The text of a one-row slice still ends with a newline, so expected rows must include it.
std::string row(const Grid& gd, int32_t y) {
  return gd.Slice({{0, y}, {gd.Size().X, y + 1}}).String();
}

TEST(MenuTest, ColumnPagesWithIndicator) {
  Grid gd = NewGrid(8, 5);
  Menu m = boxed(gd, lettered("abcde"));
  // The frame uses two of the five rows, which leaves three entries a page. Five entries then make
  // pages 0 and 1, and the footer shows the current page and the last one.
  EXPECT_EQ(m.Draw().String(), "┌──────┐\n│a     │\n│b     │\n│c     │\n└─0/1──┘\n");
  EXPECT_EQ(gd.At({1, 1}), (Cell{'a', activeStyle}));
  // The highlight runs to the last inner column, well past the one-letter text.
  EXPECT_EQ(gd.At({6, 1}), (Cell{' ', activeStyle}));
  EXPECT_EQ(gd.At({1, 2}), (Cell{'b', {}}));
  EXPECT_EQ(gd.At({2, 4}), (Cell{'0', pageNum}));
  EXPECT_EQ(m.Bounds(), (Range{{0, 0}, {8, 5}}));
  EXPECT_EQ(m.ActiveBounds(), (Range{{1, 1}, {7, 2}}));

  // PageDown selects the first entry of the next page, index 3. Two entries remain for that page,
  // so the box shrinks to 2 + 2 = 4 rows.
  run(m, {key("PageDown")});
  EXPECT_EQ(m.Active(), 3);
  EXPECT_EQ(m.Bounds(), (Range{{0, 0}, {8, 4}}));
  EXPECT_EQ(m.Draw().String(), "┌──────┐\n│d     │\n│e     │\n└─1/1──┘\n");
}

TEST(MenuTest, ThirtyEntriesInTheGeneralMenu) {
  Grid gd = NewGrid(40, 23);
  Menu m = boxed(gd, numbered(30));
  const Grid first = m.Draw();
  EXPECT_EQ(first.Size(), (Point{40, 23}));
  // 23 rows less the frame hold 21 entries, so row 21 shows e20, the last one of page 0.
  EXPECT_EQ(row(gd, 21), "│e20                                   │\n");
  EXPECT_NE(row(gd, 22).find("0/1"), std::string::npos);

  // Twenty-one steps from entry 0 cross the page border and stop on e21, which opens page 1.
  for (int i = 0; i < 21; ++i) m.Update(key("ArrowDown"));
  EXPECT_EQ(m.Active(), 21);
  const Grid second = m.Draw();
  // Page 1 holds the other 30 - 21 = 9 entries, 11 rows with the frame.
  EXPECT_EQ(second.Size(), (Point{40, 11}));
  EXPECT_EQ(row(gd, 1), "│e21                                   │\n");
  EXPECT_NE(row(gd, 10).find("1/1"), std::string::npos);

  // Fewer entries: a single page, no indicator, page keys do nothing.
  m.SetEntries(numbered(5));
  // Index 21 no longer exists, so the selection falls back to the last of the five entries.
  EXPECT_EQ(m.Active(), 4);
  // Wipes what the earlier pages left in the shared grid, so that row 6 below can only come from
  // the new drawing.
  gd.Fill({' ', {}});
  EXPECT_EQ(m.Draw().Size(), (Point{40, 7}));
  EXPECT_EQ(row(gd, 6), "└──────────────────────────────────────┘\n");
  EXPECT_EQ(run(m, {key("PageUp"), key("PageDown")}),
            (std::vector<std::pair<MenuAction, int>>{{MenuPass, 4}, {MenuPass, 4}}));
}

TEST(MenuTest, Keys) {
  const auto a = [](MenuAction action, int active) { return std::make_pair(action, active); };
  // Three entries fit a page here. In "Abc" the menu starts on index 1, the first enabled entry,
  // so two steps down give 2 and then 1 again. PageUp from index 3 selects index 2, the last entry
  // of the page before, and not that page's first one.
  const struct {
    const char* name;
    std::string letters;
    std::vector<Msg> msgs;
    std::vector<std::pair<MenuAction, int>> want;
  } cases[] = {
      {"down wraps from the last page",
       "abcde",
       {key("j"), key("ArrowDown"), key("ArrowDown"), key("ArrowDown"), key("ArrowDown")},
       {a(MenuMove, 1), a(MenuMove, 2), a(MenuMove, 3), a(MenuMove, 4), a(MenuMove, 0)}},
      {"up wraps to the last enabled entry",
       "abcdE",
       {key("ArrowUp"), key("k")},
       {a(MenuMove, 3), a(MenuMove, 2)}},
      {"down wraps to the first enabled entry",
       "Abc",
       {key("ArrowDown"), key("ArrowDown")},
       {a(MenuMove, 2), a(MenuMove, 1)}},
      {"arrows skip disabled entries",
       "aBCde",
       {key("ArrowDown"), key("ArrowUp")},
       {a(MenuMove, 3), a(MenuMove, 0)}},
      {"page keys do not wrap",
       "abcde",
       {key("PageUp"), key("PageDown"), key("PageDown"), key("PageUp")},
       {a(MenuPass, 0), a(MenuMove, 3), a(MenuPass, 3), a(MenuMove, 2)}},
      {"enter invokes an enabled entry only",
       "aBc",
       {key("Enter"), key("ArrowDown"), key("Enter")},
       {a(MenuInvoke, 0), a(MenuMove, 2), a(MenuInvoke, 2)}},
      {"quit keys",
       "ab",
       {key("Escape"), key("q"), key("Q")},
       {a(MenuQuit, 0), a(MenuQuit, 0), a(MenuQuit, 0)}},
      {"unknown keys pass", "ab", {key("x"), MsgInit{}}, {a(MenuPass, 0), a(MenuPass, 0)}},
      {"a single entry does not move",
       "a",
       {key("ArrowDown"), key("ArrowLeft")},
       {a(MenuPass, 0), a(MenuPass, 0)}},
  };
  for (const auto& c : cases) {
    // A fresh menu for each case: the expected indexes assume the initial selection.
    Menu m = boxed(NewGrid(8, 5), lettered(c.letters));
    EXPECT_EQ(run(m, c.msgs), c.want) << c.name;
  }
}

TEST(MenuTest, EntryKeysInvokeEvenDisabledEntries) {
  std::vector<MenuEntry> entries = lettered("abC");
  entries[0].Keys = {"x"};
  entries[1].Keys = {"y"};
  // Entries 1 and 2 both claim "y", and the expected winner is the later one, although it is
  // disabled. Its "Enter" has no effect while entry 0 is active: Enter invokes the active entry
  // first.
  entries[2].Keys = {"y", "Enter"};
  Menu m = boxed(NewGrid(8, 5), entries);
  EXPECT_EQ(
      run(m, {key("y"), key("x"), key("Enter")}),
      (std::vector<std::pair<MenuAction, int>>{{MenuInvoke, 2}, {MenuInvoke, 0}, {MenuInvoke, 0}}));
}

TEST(MenuTest, Mouse) {
  // Rows 1..3 hold the entries a, B, c; the box is 8×5.
  const auto a = [](MenuAction action, int active) { return std::make_pair(action, active); };
  // Row 0 is the frame, so a click at y = 3 hits index 2. Column 8 and row 5 are the first
  // positions outside the box and dismiss the menu, while the frame itself swallows a click. A
  // second pointer position within the same entry passes, because the selection has not changed.
  const struct {
    const char* name;
    std::vector<Msg> msgs;
    std::vector<std::pair<MenuAction, int>> want;
  } cases[] = {
      {"click invokes", {mouse(MouseMain, 3, 3)}, {a(MenuInvoke, 2)}},
      {"click on a disabled entry only moves", {mouse(MouseMain, 3, 2)}, {a(MenuMove, 1)}},
      {"click outside quits",
       {mouse(MouseMain, 8, 1), mouse(MouseMain, 3, 5)},
       {a(MenuQuit, 0), a(MenuQuit, 0)}},
      {"click on the border does nothing",
       {mouse(MouseMain, 0, 2), mouse(MouseMain, 3, 0)},
       {a(MenuPass, 0), a(MenuPass, 0)}},
      {"pointer moves onto disabled entries once",
       {mouse(MouseMove, 1, 2), mouse(MouseMove, 6, 2), mouse(MouseMove, 6, 9)},
       {a(MenuMove, 1), a(MenuPass, 1), a(MenuPass, 1)}},
      {"wheel pages",
       {mouse(MouseWheelDown, 2, 1), mouse(MouseWheelDown, 2, 1), mouse(MouseWheelUp, 2, 1),
        mouse(MouseWheelUp, 0, 1)},
       {a(MenuMove, 3), a(MenuPass, 3), a(MenuMove, 2), a(MenuPass, 2)}},
      {"other buttons do nothing",
       {mouse(MouseSecondary, 3, 3), mouse(MouseRelease, 3, 3)},
       {a(MenuPass, 0), a(MenuPass, 0)}},
  };
  for (const auto& c : cases) {
    // Five entries give the wheel a second page to go to: down selects index 3, and up comes back
    // to index 2.
    Menu m = boxed(NewGrid(8, 5), lettered("aBcde"));
    EXPECT_EQ(run(m, c.msgs), c.want) << c.name;
  }
}

TEST(MenuTest, MouseOnTheSecondPage) {
  Menu m = boxed(NewGrid(8, 5), lettered("abcde"));
  // Now d and e are on rows 1 and 2, so a click at y = 2 means index 3 + (2 - 1) = 4.
  m.Update(key("PageDown"));
  // The second page is 4 rows high: row 4 is outside it.
  EXPECT_EQ(run(m, {mouse(MouseMain, 2, 2), mouse(MouseMain, 2, 4)}),
            (std::vector<std::pair<MenuAction, int>>{{MenuInvoke, 4}, {MenuQuit, 4}}));
}

TEST(MenuTest, DrawIsCachedUntilSomethingHappens) {
  Grid gd = NewGrid(8, 5);
  Menu m = boxed(gd, lettered("abc"));
  const Grid first = m.Draw();
  // Overwrites the cells behind the menu's back. Dots that survive a Draw prove that it returned
  // the old view without drawing again.
  gd.Fill({'.', {}});
  EXPECT_TRUE(m.Draw().SameView(first));
  // An unknown key passes and changes nothing, so the cached view must stay valid.
  m.Update(key("x"));
  EXPECT_TRUE(m.Draw().SameView(first));
  EXPECT_EQ(gd.At({1, 1}).Rune, '.');
  // A move invalidates the view, and the full redraw replaces the dots.
  m.Update(key("ArrowDown"));
  EXPECT_EQ(m.Draw().String(), "┌──────┐\n│a     │\n│b     │\n│c     │\n└──────┘\n");
  EXPECT_EQ(gd.At({1, 2}), (Cell{'b', activeStyle}));
}

TEST(MenuTest, ActiveStyleReplacesNonZeroFields) {
  Grid gd = NewGrid(4, 2);
  std::vector<MenuEntry> entries = {{.Text = NewStyledText("a", {1, 2, 0})},
                                    {.Text = NewStyledText("b", {1, 2, 0})}};
  // Merging {0, 7, 4} into {1, 2, 0} gives {1, 7, 4}: the zero keeps the entry's 1, the other two
  // fields replace. The inactive entry keeps {1, 2, 0}.
  Menu m = NewMenu(gd, entries, std::nullopt, MenuStyle{.Active = {0, 7, 4}});
  EXPECT_EQ(m.Draw().String(), "a   \nb   \n");
  EXPECT_EQ(gd.At({0, 0}), (Cell{'a', {1, 7, 4}}));
  EXPECT_EQ(gd.At({0, 1}), (Cell{'b', {1, 2, 0}}));
}

TEST(MenuTest, StatusLineStartsAHorizontalPage) {
  Grid gd = NewGrid(10, 1);
  std::vector<MenuEntry> entries = {{.Text = Text("[M]")},
                                    {.Text = Text("[I]")},
                                    {.Text = Text("[V]"), .Disabled = true},
                                    {.Text = Text("abcd")}};
  // This layout puts the entries side by side on one row. The first three take 9 of the 10
  // columns, so "abcd" does not fit and opens a second page.
  Menu m = NewMenu(gd, entries, std::nullopt, MenuStyle{.Layout = {0, 1}});
  EXPECT_EQ(m.Draw().String(), "[M][I][V]\n");
  EXPECT_EQ(m.Bounds(), (Range{{0, 0}, {9, 1}}));
  // Column 4 lies in the second entry, columns 3 to 5. Column 9 is inside the grid but outside the
  // 9 columns in use, so the click quits. ArrowRight then skips the disabled entry and reaches
  // index 3 on the next page.
  EXPECT_EQ(run(m, {mouse(MouseMove, 4, 0), mouse(MouseMain, 9, 0), key("ArrowRight")}),
            (std::vector<std::pair<MenuAction, int>>{{MenuMove, 1}, {MenuQuit, 1}, {MenuMove, 3}}));
  // The bounds already follow the new page before it has been drawn.
  EXPECT_EQ(m.ActiveBounds(), (Range{{0, 0}, {4, 1}}));
  EXPECT_EQ(m.Draw().String(), "abcd\n");
  // Page keys may select a disabled entry: PageUp stops on index 2. ArrowLeft skips it and goes
  // from 3 to 1.
  EXPECT_EQ(run(m, {key("PageUp"), key("PageDown"), key("ArrowLeft")}),
            (std::vector<std::pair<MenuAction, int>>{{MenuMove, 2}, {MenuMove, 3}, {MenuMove, 1}}));
}

TEST(MenuTest, BoxedLineWithBothPagesIndicator) {
  Grid gd = NewGrid(7, 3);
  // Seven columns leave five inside the frame, so "fg" goes to the second page, whose box is 2 + 2
  // = 4 columns wide.
  Menu m = NewMenu(gd, lettered("abcdefg"), Box{}, MenuStyle{.Layout = {0, 1}});
  EXPECT_EQ(m.Draw().String(), "┌─────┐\n│abcde│\n└─0/1─┘\n");
  m.Update(key("PageDown"));
  EXPECT_EQ(m.Active(), 5);
  EXPECT_EQ(m.Bounds(), (Range{{0, 0}, {4, 3}}));
  // The indicator 1/1 needs three columns and has two, so it is cut off.
  EXPECT_EQ(m.Draw().String(), "┌──┐\n│fg│\n└1/┘\n");
}

TEST(MenuTest, TableFillsColumnByColumn) {
  Grid gd = NewGrid(10, 3);
  // Two columns of three rows make six entries a page, and the seventh is alone on page 1. Each
  // column gets 10 / 2 = 5 cells.
  Menu m = NewMenu(gd, numbered(7), std::nullopt, MenuStyle{.Layout = {2, 3}});
  EXPECT_EQ(m.Draw().String(), "e0   e3   \ne1   e4   \ne2   e5   \n");
  // Up from the second page's first entry goes back along its column; right of the last column
  // wraps to the first entry.
  EXPECT_EQ(run(m, {key("ArrowRight"), key("ArrowDown"), key("ArrowDown"), key("ArrowDown"),
                    key("ArrowUp"), key("ArrowRight"), key("ArrowRight")}),
            (std::vector<std::pair<MenuAction, int>>{{MenuMove, 3},
                                                     {MenuMove, 4},
                                                     {MenuMove, 5},
                                                     {MenuMove, 6},
                                                     {MenuMove, 2},
                                                     {MenuMove, 5},
                                                     {MenuMove, 0}}));
  m.Update(key("PageDown"));
  EXPECT_EQ(m.Active(), 6);
  // The last page shrinks to the one row it needs but keeps the full width.
  EXPECT_EQ(m.Bounds(), (Range{{0, 0}, {10, 1}}));
  gd.Fill({' ', {}});
  EXPECT_EQ(m.Draw().String(), "e6        \n");
}

TEST(MenuTest, EmptyAndAllDisabledMenus) {
  Menu empty = boxed(NewGrid(8, 5), {});
  // With no entry to select the index is -1, so callers must check it before using it as an index.
  EXPECT_EQ(empty.Active(), -1);
  // The empty box is two rows high, so a click at y = 3 is outside it and quits.
  EXPECT_EQ(
      run(empty, {key("ArrowDown"), key("Enter"), mouse(MouseMain, 3, 3)}),
      (std::vector<std::pair<MenuAction, int>>{{MenuPass, -1}, {MenuPass, -1}, {MenuQuit, -1}}));
  EXPECT_EQ(empty.Draw().String(), "┌──────┐\n└──────┘\n");

  // A box that leaves no row for the entries.
  Menu flat = boxed(NewGrid(8, 2), lettered("ab"));
  // A page holds at least one entry even when no row is left to show it, hence two pages for two
  // entries. The selection can still move.
  EXPECT_EQ(flat.Draw().String(), "┌──────┐\n└─0/1──┘\n");
  EXPECT_EQ(run(flat, {key("ArrowDown"), key("PageUp")}),
            (std::vector<std::pair<MenuAction, int>>{{MenuMove, 1}, {MenuMove, 0}}));

  // When all entries are disabled the index is 0, not -1, and Enter does not invoke.
  Menu disabled = boxed(NewGrid(8, 5), lettered("AB"));
  EXPECT_EQ(run(disabled, {key("ArrowDown"), key("Enter")}),
            (std::vector<std::pair<MenuAction, int>>{{MenuPass, 0}, {MenuPass, 0}}));
}

TEST(MenuTest, SetBoxPlacesTheEntriesAgain) {
  Grid gd = NewGrid(6, 3);
  Menu m = NewMenu(gd, lettered("abc"), std::nullopt, MenuStyle{});
  EXPECT_EQ(m.Draw().String(), "a     \nb     \nc     \n");
  // The frame reduces three visible rows to one, so the menu must be split into pages again:
  // PageDown now goes to index 1. The box's own footer takes the place of the page indicator.
  m.SetBox(Box{.Footer = Text("ft")});
  EXPECT_EQ(m.Draw().String(), "┌────┐\n│a   │\n└─ft─┘\n");
  EXPECT_EQ(run(m, {key("PageDown")}), (std::vector<std::pair<MenuAction, int>>{{MenuMove, 1}}));
}

}  // namespace
}  // namespace tessera::ui
