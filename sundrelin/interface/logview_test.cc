#include "sundrelin/interface/logview.h"

#include <algorithm>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "sundrelin/rules/game.h"
#include "tessera/utf8.h"

namespace sundrelin {
namespace {

// The player's turn ends as the interface ends it: the next message opens a new turn.
void endTurn(game& g) { g.LogNextTick = g.LogIndex; }

TEST(LogViewTest, AtSignsInMessagesAreShownAsTyped) {
  game g;
  PrintStyled(g, "Key '@' does nothing. Type ? for help.", logError);
  Print(g, "Error: open /home/a@b/@N: denied");
  Print(g, "Error: open /home/a@b/@N: denied");
  std::string shown;
  DrawLog(g).Iter([&](tessera::Point, tessera::Cell c) { tessera::AppendUTF8(shown, c.Rune); });
  EXPECT_EQ(shown,
            "• Key '@' does nothing. Type ? for help. Error: open /home/a@b/@N: denied (2×)");
  EXPECT_EQ(g.Log[1].dumpString(), "Error: open /home/a@b/@N: denied (2×)");
}

// The drawn text of each line, without its styles.
std::vector<std::string> drawnLines(const tessera::ui::StyledText& st) {
  std::vector<std::string> lines;
  st.Iter([&](tessera::Point p, tessera::Cell c) {
    lines.resize(std::max(lines.size(), static_cast<size_t>(p.Y) + 1));
    tessera::AppendUTF8(lines[static_cast<size_t>(p.Y)], c.Rune);
  });
  return lines;
}

struct drawLogCase {
  const char* name;
  std::vector<std::vector<std::string>> turns;  // the messages of each turn
  std::vector<std::string> want;
};

class DrawLogTest : public testing::TestWithParam<drawLogCase> {};

TEST_P(DrawLogTest, ShowsTheNewestTurnsAsFarAsTwoRowsGo) {
  game g;
  for (const std::vector<std::string>& turn : GetParam().turns) {
    for (const std::string& msg : turn) Print(g, msg);
    endTurn(g);
  }
  EXPECT_EQ(drawnLines(DrawLog(g)), GetParam().want);
}

// Words of 38 columns: two of them and a space fill a line but for two columns.
const std::string A(38, 'a'), B(38, 'b'), C(38, 'c'), D(38, 'd'), E(38, 'e');

INSTANTIATE_TEST_SUITE_P(
    Cases, DrawLogTest,
    testing::Values(
        drawLogCase{"Empty", {}, {}}, drawLogCase{"OneTurnOnOneLine", {{"a", "b"}}, {"• a b"}},
        drawLogCase{"EachTurnOnItsOwnLine", {{"a"}, {"b", "c"}, {"d"}}, {"• b c", "• d"}},
        drawLogCase{
            "ALongTurnWrapsAndPushesOutOlderTurns", {{"old"}, {A, B, C}}, {"• " + A + " " + B, C}},
        drawLogCase{"OlderMessagesOfATurnGoWhenItIsTooLong", {{A, B, C, D, E}}, {C + " " + D, E}},
        drawLogCase{"AMessageLongerThanTwoRowsIsNotShown",
                    {{A + " " + B + " " + C + " " + D + " " + E}},
                    {}}),
    [](const testing::TestParamInfo<drawLogCase>& info) { return info.param.name; });

// Each line of a wrapped entry fits the width, the words (a path longer than a line too) read as
// they were, and every drawn code point of the text has the entry's style.
TEST(LogViewTest, WrappedLinesFitTheWidthInTheEntrysStyle) {
  const std::string path = "/home/" + std::string(70, 'p') + "/save";
  logEntry e;
  e.Text = "rename " + path + " failed @ once: Is a directory";
  e.Style = logError;
  e.Tick = true;
  e.Dups = 1;
  const auto lines = WrappedLines(e, 30);
  ASSERT_GE(lines.size(), 4u);
  std::string joined;
  const tessera::Style error = LogMarkups()->at('e');
  for (size_t i = 0; i < lines.size(); ++i) {
    EXPECT_LE(lines[i].Size().X, 30) << i;
    EXPECT_EQ(lines[i].Size().Y, 1) << i;
    lines[i].Iter([&](tessera::Point p, tessera::Cell c) {
      if (i > 0 || p.X > 1) {
        EXPECT_EQ(c.Style, error) << i << " " << p.X;
      }
      if (c.Rune != ' ') tessera::AppendUTF8(joined, c.Rune);
    });
  }
  // The wrapping takes the spaces where it breaks lines.
  EXPECT_EQ(joined, "•rename" + path + "failed@once:Isadirectory(2×)");
  logEntry shortOne;
  shortOne.Text = "short";
  EXPECT_EQ(WrappedLines(shortOne, 30).size(), 1u);
}

}  // namespace
}  // namespace sundrelin
