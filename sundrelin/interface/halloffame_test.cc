// The hall of fame screen over a record of runs: its two lists in their order, the character file
// read in the pager and back, and a game whose recording was not kept.
#include "sundrelin/interface/halloffame.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "sundrelin/persist/morgue.h"
#include "sundrelin/persist/runs.h"
#include "sundrelin/testing/testhome.h"
#include "tessera/messages.h"

namespace sundrelin {
namespace {

namespace fs = std::filesystem;

// Seed, version and turns are the same for the games made here; they differ by date, ending,
// outcome, depth and the wizard flag.
runEntry fameEntry(std::string date, runEnding ending, std::string outcome, int32_t depth,
                   bool wizard = false) {
  runEntry e;
  e.Date = std::move(date);
  e.Version = "v0.4.1";
  e.Seed = 4242;
  e.Ending = ending;
  e.Outcome = std::move(outcome);
  e.Depth = depth;
  e.Turns = 1000;
  e.Wizard = wizard;
  // Made by the same function from date and seed, so the test can write a file at the path that
  // the screen will look up.
  e.Morgue = MorgueBaseName(e.Date, e.Seed);
  return e;
}

// The returned effect is dropped, as no program is running to carry it out.
void press(hallOfFame& h, const char* k) { h.Update(tessera::Msg(tessera::MsgKeyDown{.Key = k})); }

TEST(HallOfFameTest, ListsTheBestThenTheRecentAndShowsTheCharacterFile) {
  testHome home;
  const fs::path dir = home.DataDir();
  // Opening an ofstream does not create directories, so the morgue must exist before the dump is
  // written.
  fs::create_directories(dir / MorgueDirName);
  const runEntry death =
      fameEntry("2027-01-01T10:00:00Z", EndingKilled, "killed by a dog at depth 5", 5);
  const runEntry win = fameEntry("2027-01-02T10:00:00Z", EndingRudurad, "escaped with Rudurad", 8);
  const runEntry wizard =
      fameEntry("2027-01-03T10:00:00Z", EndingArtifact, "escaped with the artifact", 11, true);
  // Appended oldest first, the reverse of the order expected in the recent part.
  for (const runEntry& e : {death, win, wizard}) {
    ASSERT_FALSE(AppendRun((dir / RunsFileName).string(), e));
  }
  std::ofstream(MorgueDumpPath(dir.string(), win.Morgue)) << "The winner's file\nSecond line\n";

  hallOfFame h(dir.string());
  const auto& rows = h.Rows();
  // One heading, two ranked games, a blank line, another heading and three recent games: 1 + 2 + 2
  // + 3 = 8. The wizard game counts among the recent ones only.
  ASSERT_EQ(rows.size(), 8u);
  EXPECT_FALSE(rows[0]);
  EXPECT_EQ(rows[1], win);
  EXPECT_EQ(rows[2], death);
  EXPECT_FALSE(rows[3]);
  EXPECT_FALSE(rows[4]);
  EXPECT_EQ(rows[5], wizard);
  EXPECT_EQ(rows[6], win);
  EXPECT_EQ(rows[7], death);

  std::string screen = h.Draw().String();
  EXPECT_NE(screen.find("  1. escaped with Rudurad"), std::string::npos) << screen;
  EXPECT_NE(screen.find("  2. killed by a dog at depth 5"), std::string::npos) << screen;
  EXPECT_NE(screen.find("Seed 4242"), std::string::npos) << screen;

  // The choice starts on the first game, not on the heading above it, and that game is the one
  // whose dump was written.
  press(h, "Enter");
  screen = h.Draw().String();
  EXPECT_NE(screen.find("The winner's file"), std::string::npos) << screen;
  press(h, "Escape");
  EXPECT_FALSE(h.Closed());
  EXPECT_NE(h.Draw().String().find("Most recent games"), std::string::npos);

  // The second game has neither its character file nor its recording.
  press(h, "ArrowDown");
  press(h, "r");
  EXPECT_EQ(h.Notice(), "No recording was kept for this game.");
  press(h, "Enter");
  EXPECT_NE(h.Notice().find("The character file cannot be read"), std::string::npos);
  // No pager opened after the failed read, so this Escape reaches the list and closes the screen.
  press(h, "Escape");
  EXPECT_TRUE(h.Closed());
}

TEST(HallOfFameTest, WithoutARecordItSaysSo) {
  testHome home;
  hallOfFame h(home.DataDir().string());
  EXPECT_NE(h.Draw().String().find("No finished game recorded yet."), std::string::npos);
  // The one entry is a heading, so active() is null and neither key has a game to open.
  press(h, "r");
  press(h, "Enter");
  EXPECT_FALSE(h.Closed());
}

}  // namespace
}  // namespace sundrelin
