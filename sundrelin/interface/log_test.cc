/*
 * Tests the message log through a fresh game for each case: how entries are folded, numbered and
 * trimmed, how they look as markup and as drawn cells, and what reaches the story list and the log
 * file. The drawing tests read the cells that a styled text yields, so style codes don't show up
 * in the expected strings. A turn ends only where a test calls endTurn, which makes the next
 * message open a new one. Two tests change state of the whole process, the log output and the
 * shared random generator.
 */
#include "sundrelin/interface/log.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "sundrelin/persist/settings.h"
#include "sundrelin/rules/game.h"
#include "tessera/log.h"
#include "tessera/utf8.h"

namespace sundrelin {
namespace {

using testing::ElementsAre;

// The player's turn ends as the interface ends it: the next message opens a new turn.
void endTurn(game& g) { g.LogNextTick = g.LogIndex; }

std::vector<std::string> markupForms(const game& g) {
  std::vector<std::string> forms;
  for (const logEntry& e : g.Log) forms.push_back(e.String());
  return forms;
}

TEST(LogTest, RepeatsWithinATurnCountAndANewTurnStartsAnEntryWithABullet) {
  game g;
  Print(g, "Tap-tap.");
  Print(g, "Tap-tap.");
  PrintStyled(g, "You feel hit.", logDamage);
  endTurn(g);
  // This repeats the last text, but it opens a turn and so gets its own entry. In the end seven
  // messages make four entries, which is why LogIndex is 4.
  Print(g, "You feel hit.");
  Print(g, "Tap-tap.");
  Print(g, "Tap-tap.");
  Print(g, "Tap-tap.");

  EXPECT_THAT(markupForms(g), ElementsAre("@t•@N @NTap-tap. (2×)@N", "@oYou feel hit.@N",
                                          "@t•@N @NYou feel hit.@N", "@NTap-tap. (3×)@N"));
  EXPECT_EQ(g.Log[0].dumpString(), "• Tap-tap. (2×)");
  EXPECT_EQ(g.Log[3].dumpString(), "Tap-tap. (3×)");
  EXPECT_EQ(g.Log[3].MText.Text(), g.Log[3].String()) << "a repeat rebuilds the markup";
  EXPECT_EQ(g.LogIndex, 4);
  EXPECT_EQ(g.Log[2].Index, 2);
  EXPECT_TRUE(g.Log[2].Tick);
}

TEST(LogTest, MarkupLettersShowTheStylesColours) {
  game g;
  PrintStyled(g, "x", logCritic);
  const tessera::ui::StyledText& st = g.Log[0].MText;
  std::vector<tessera::Cell> cells;
  st.Iter([&](tessera::Point, tessera::Cell c) { cells.push_back(c); });
  // The codes @t, @r and @N draw nothing, so only three cells remain: the bullet in colour 4, the
  // space in the default colour and the text in colour 10.
  ASSERT_EQ(cells.size(), 3u);  // bullet, space, x
  EXPECT_EQ(cells[0].Style.Fg, 4u);
  EXPECT_EQ(cells[1].Style.Fg, 0u);
  EXPECT_EQ(cells[2].Style.Fg, 10u);
}

TEST(LogTest, AtSignsInMessagesAreShownAsTyped) {
  game g;
  PrintStyled(g, "Key '@' does nothing. Type ? for help.", logError);
  // The path contains "@N", which would be read as a style code if it were not escaped. It is
  // printed twice because a repeat rebuilds the markup and must escape it again.
  Print(g, "Error: open /home/a@b/@N: denied");
  Print(g, "Error: open /home/a@b/@N: denied");
  std::string shown;
  DrawLog(g).Iter([&](tessera::Point, tessera::Cell c) { tessera::AppendUTF8(shown, c.Rune); });
  EXPECT_EQ(shown,
            "• Key '@' does nothing. Type ? for help. Error: open /home/a@b/@N: denied (2×)");
  EXPECT_EQ(g.Log[1].dumpString(), "Error: open /home/a@b/@N: denied (2×)");
}

TEST(LogTest, BeyondItsCapacityTheLogDropsItsOldestEntries) {
  game g;
  // Numbers serve as texts so that no message repeats the one before. The loop prints LogCapacity
  // + 1 of them, and the last one triggers the trim: entries 0 to LogTrimmed - 1 go, and the
  // oldest one left has the text LogTrimmed.
  for (size_t i = 0; i <= LogCapacity; ++i) Print(g, std::to_string(i));
  ASSERT_EQ(g.Log.size(), LogCapacity + 1 - LogTrimmed);
  EXPECT_EQ(g.Log.front().Text, std::to_string(LogTrimmed));
  EXPECT_EQ(g.Log.back().Index, static_cast<int32_t>(LogCapacity));
  // The log is below its capacity again, so this message is only appended.
  Print(g, "next");
  EXPECT_EQ(g.Log.size(), LogCapacity + 2 - LogTrimmed);
}

// The drawn text of each line, without its styles.
std::vector<std::string> drawnLines(const tessera::ui::StyledText& st) {
  std::vector<std::string> lines;
  st.Iter([&](tessera::Point p, tessera::Cell c) {
    // Grows the list to the row of the cell and never shrinks it. A text without cells gives no
    // lines at all, which is what the cases with an empty want expect.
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

// The bullet and its space bring A and B to 2 + 38 + 1 + 38 = 79 columns, just the width of the
// log. With five messages, C and D share a row above E, and B would need a third row. The last
// case has the same words in one message, which cannot be shown in part. The case names become
// part of the test names, so they must be unique and free of spaces.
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
TEST(LogTest, WrappedLinesFitTheWidthInTheEntrysStyle) {
  // The path has 6 + 70 + 5 = 81 code points, so at width 30 it has to be cut inside the word.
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
      // Columns 0 and 1 of the first line hold the bullet and its space, which have styles of
      // their own.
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

TEST(LogTest, StoryLinesCarryDepthAndTurn) {
  game g;
  g.Depth = 3;
  g.Turn = 42;
  // The depth is padded to two places and the turn to five, so that the story's lines stay
  // aligned.
  StoryPrintf(g, "Rested in barrel (bananas: %d)", 2);
  EXPECT_THAT(g.Stats.Story, ElementsAre("Depth  3|Turn    42| Rested in barrel (bananas: 2)"));
  EXPECT_TRUE(g.Log.empty());
}

TEST(LogTest, EntriesGoToTheLogFileWhenOneIsInUse) {
  std::FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  tessera::LogToFile(file);
  SetLoggingToFile(true);
  game g;
  g.Depth = 2;
  g.Turn = 7;
  Print(g, "Hello.");
  Print(g, "Hello.");  // a repetition adds no line
  SetLoggingToFile(false);
  Print(g, "Unlogged.");
  // The logger is turned away from the file before the file is closed, and logging is already off,
  // so later tests don't write to it.
  tessera::LogToStderr();

  std::rewind(file);
  std::string contents;
  std::array<char, 256> buf{};
  while (std::fgets(buf.data(), static_cast<int>(buf.size()), file)) contents += buf.data();
  std::fclose(file);
  // Only the end is compared, which leaves room for whatever the logger writes before the message.
  EXPECT_THAT(contents, testing::EndsWith(" Depth 2:Turn 7:• Hello.\n"));
  EXPECT_EQ(contents.find("Hello", contents.find("Hello") + 1), std::string::npos);
  EXPECT_EQ(contents.find("Unlogged"), std::string::npos);
}

TEST(LogTest, SoundsTakeOneDrawOfTheProcessGenerator) {
  for (uint64_t seed = 1; seed <= 8; ++seed) {
    // A second generator with the same seed foretells both draws. If CrackSound took more than one
    // number, the following ExplosionSound would be out of step with it.
    tessera::Rand want(seed);
    ProcessRand().Seed(seed);
    const std::array<std::string_view, 4> cracks = {"Crack!", "Crash!", "Crunch!", "Creak!"};
    const std::array<std::string_view, 3> booms = {"Bang!", "Pop!", "Boom!"};
    EXPECT_EQ(CrackSound(), cracks[static_cast<size_t>(want.IntN(4))]);
    EXPECT_EQ(ExplosionSound(), booms[static_cast<size_t>(want.IntN(3))]);
  }
}

}  // namespace
}  // namespace sundrelin
