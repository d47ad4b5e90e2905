/*
 * Sets up game states by hand, renders them with StatusScreenLines and compares the drawn lines
 * with the expected text. The first game has a cloak, a magara slot and four statuses, so that
 * gauges, equipment, remaining turns and the order of statuses show in one rendering. The second
 * has negative health and no statuses, for the lower bound and the empty list. Text is checked
 * through a helper that drops the markup, colours through one that reads the style of a single
 * cell.
 */
#include "sundrelin/interface/statusscreen.h"

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "sundrelin/interface/colors.h"
#include "sundrelin/magic/objects.h"
#include "tessera/utf8.h"

namespace sundrelin {
namespace {

// The line as drawn, without its markup.
std::string drawn(const tessera::ui::StyledText& line) {
  std::string s;
  line.Iter([&s](tessera::Point, tessera::Cell c) { tessera::AppendUTF8(s, c.Rune); });
  return s;
}

tessera::Style styleAt(const tessera::ui::StyledText& line, int32_t column) {
  // Stays the default style when no cell lies at the column. Only X is compared, which is enough
  // for a text of one line.
  tessera::Style st;
  line.Iter([&](tessera::Point p, tessera::Cell c) {
    if (p.X == column) st = c.Style;
  });
  return st;
}

std::vector<std::string> texts(const game& g) {
  std::vector<std::string> out;
  for (const tessera::ui::StyledText& l : StatusScreenLines(g)) out.push_back(drawn(l));
  return out;
}

// The whole line must match, so the leading spaces in the expected strings are part of the check.
bool has(const std::vector<std::string>& lines, std::string_view line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

TEST(StatusScreenTest, ShowsGaugesEquipmentAndEveryStatusInFull) {
  game g;
  g.Turn = 10;
  g.Player.HP = 3;
  g.Player.HPbonus = 4;
  g.Player.MP = 0;
  g.Player.Bananas = 2;
  g.Player.Inventory.Body = CloakVitality;
  g.Player.Magaras = {magara{}};
  g.Player.Statuses[StatusExhaustion] = 4;
  g.Player.Statuses[StatusLignification] = 3;
  g.Player.Statuses[StatusSwiftness] = 1;
  // Expire holds a turn number, not a duration: 11 is one turn after Turn 10, in accord with "ends
  // next turn" below.
  g.Player.Expire[StatusSwiftness] = 11;
  g.Player.Statuses[StatusHidden] = 1;
  const std::vector<std::string> lines = texts(g);
  // The bonus of 4 stands apart from the 3 health points, and the maximum is 7 here against 5 in
  // the second game.
  EXPECT_TRUE(has(lines, " Health: 3+4/7 (4 extra while lignified)"))
      << testing::PrintToString(lines);
  EXPECT_TRUE(has(lines, " Magic:  0/6"));
  EXPECT_TRUE(has(lines, " Bananas: 2/4"));
  EXPECT_TRUE(has(lines, "  body: " + std::string(String(CloakVitality))));
  EXPECT_TRUE(has(lines, "  neck: empty slot"));
  EXPECT_TRUE(has(lines, "  magara 1: empty slot"));
  EXPECT_TRUE(has(lines, "  Exhaustion (Ex): 4 turns left"));
  EXPECT_TRUE(has(lines, "    Forbids some actions, such as jumping."));
  EXPECT_TRUE(has(lines, "  Swiftness (Sw): ends next turn"));
  EXPECT_TRUE(has(lines, "  Lignification (Lgf): 3 turns left"));
  EXPECT_TRUE(has(lines, "  Hidden (H+): for now; checked every turn"));
  EXPECT_TRUE(has(lines, "    No monster can see you."));
  // In the order of the status line.
  const auto at = [&lines](std::string_view prefix) {
    return std::find_if(lines.begin(), lines.end(),
                        [prefix](const std::string& l) { return l.starts_with(prefix); });
  };
  // The iterators compare by position. A missing line would give end(), which the presence checks
  // above already rule out.
  EXPECT_LT(at("  Exhaustion"), at("  Swiftness"));
  EXPECT_LT(at("  Swiftness"), at("  Lignification"));
  EXPECT_LT(at("  Lignification"), at("  Hidden"));

  // Colours follow the status line: a good status in its last turn in the expiry colour.
  const std::vector<tessera::ui::StyledText> styled = StatusScreenLines(g);
  const auto swift = std::find_if(styled.begin(), styled.end(), [](const auto& l) {
    return drawn(l).starts_with("  Swiftness");
  });
  // Ends the test here if the line is missing, since the next check dereferences the iterator.
  ASSERT_NE(swift, styled.end());
  // Column 2 is the first letter of the name, after the indent of two.
  EXPECT_EQ(styleAt(*swift, 2).Fg, ColorFgStatusExpire);

  game calm;
  // Health below zero is drawn as 0.
  calm.Player.HP = -2;
  calm.Player.Magaras = {};
  const std::vector<std::string> none = texts(calm);
  EXPECT_TRUE(has(none, " Health: 0/5"));
  EXPECT_TRUE(has(none, "  none"));
}

}  // namespace
}  // namespace sundrelin
