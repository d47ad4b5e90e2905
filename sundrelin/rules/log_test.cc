/*
 * Checks how repeats and turn starts shape the log's entries, what markup and colours they get,
 * and how trimming, story lines, the log file and the random sounds behave. The tests with a game
 * print messages and then read g.Log, g.LogIndex or g.Stats.Story back. The file and sound tests
 * also change process-wide state, the log destination and the shared generator; the file test
 * switches file logging off again before it ends.
 */
#include "sundrelin/rules/log.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "sundrelin/rules/game.h"
#include "sundrelin/rules/settings.h"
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
  // Same text as the last entry, but LogNextTick now equals LogIndex, both 2, so this opens a new
  // entry instead of counting as a repeat.
  Print(g, "You feel hit.");
  Print(g, "Tap-tap.");
  Print(g, "Tap-tap.");
  Print(g, "Tap-tap.");

  EXPECT_THAT(markupForms(g), ElementsAre("@t•@N @NTap-tap. (2×)@N", "@oYou feel hit.@N",
                                          "@t•@N @NYou feel hit.@N", "@NTap-tap. (3×)@N"));
  EXPECT_EQ(g.Log[0].dumpString(), "• Tap-tap. (2×)");
  EXPECT_EQ(g.Log[3].dumpString(), "Tap-tap. (3×)");
  EXPECT_EQ(g.Log[3].MText.Text(), g.Log[3].String()) << "a repeat rebuilds the markup";
  // Seven messages made four entries, since repeats take no index.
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
  ASSERT_EQ(cells.size(), 3u);  // bullet, space, x
  EXPECT_EQ(cells[0].Style.Fg, 4u);
  // The bullet's markup is closed by @N before the space, which therefore has the default colour
  // 0.
  EXPECT_EQ(cells[1].Style.Fg, 0u);
  EXPECT_EQ(cells[2].Style.Fg, 10u);
}

TEST(LogTest, BeyondItsCapacityTheLogDropsItsOldestEntries) {
  game g;
  // The texts differ, so none merge: 100001 entries lose the oldest 10000 and the front is then
  // message 10000, while indexes run on to 100000.
  for (size_t i = 0; i <= LogCapacity; ++i) Print(g, std::to_string(i));
  ASSERT_EQ(g.Log.size(), LogCapacity + 1 - LogTrimmed);
  EXPECT_EQ(g.Log.front().Text, std::to_string(LogTrimmed));
  EXPECT_EQ(g.Log.back().Index, static_cast<int32_t>(LogCapacity));
  Print(g, "next");
  EXPECT_EQ(g.Log.size(), LogCapacity + 2 - LogTrimmed);
}

TEST(LogTest, StoryLinesCarryDepthAndTurn) {
  game g;
  g.Depth = 3;
  g.Turn = 42;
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
  // The logger has to let go of the file before fclose ends it.
  tessera::LogToStderr();

  std::rewind(file);
  std::string contents;
  std::array<char, 256> buf{};
  while (std::fgets(buf.data(), static_cast<int>(buf.size()), file)) contents += buf.data();
  std::fclose(file);
  EXPECT_THAT(contents, testing::EndsWith(" Depth 2:Turn 7:• Hello.\n"));
  EXPECT_EQ(contents.find("Hello", contents.find("Hello") + 1), std::string::npos);
  EXPECT_EQ(contents.find("Unlogged"), std::string::npos);
}

TEST(LogTest, SoundsTakeOneDrawOfTheProcessGenerator) {
  for (uint64_t seed = 1; seed <= 8; ++seed) {
    tessera::Rand want(seed);
    ProcessRand().Seed(seed);
    const std::array<std::string_view, 4> cracks = {"Crack!", "Crash!", "Crunch!", "Creak!"};
    const std::array<std::string_view, 3> booms = {"Bang!", "Pop!", "Boom!"};
    // The twin generator makes the same draws in the same order, so a sound that took an extra
    // draw would put the two out of step.
    EXPECT_EQ(CrackSound(), cracks[static_cast<size_t>(want.IntN(4))]);
    EXPECT_EQ(ExplosionSound(), booms[static_cast<size_t>(want.IntN(3))]);
  }
}

}  // namespace
}  // namespace sundrelin
