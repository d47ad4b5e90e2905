// The record of runs: the entry each ending gives, lines that survive damage and appends from two
// writers at once, the hall of fame's order and rank, and the morgue files of a recorded game.
#include "sundrelin/persist/runs.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "sundrelin/persist/morgue.h"
#include "sundrelin/rules/game.h"
#include "sundrelin/testing/testhome.h"

namespace sundrelin {
namespace {

namespace fs = std::filesystem;

// 2027-01-04T11:50:00Z.
const std::chrono::system_clock::time_point runsEndTime =
    std::chrono::system_clock::from_time_t(1799063400);

// Opened in binary so that the bytes come back unchanged. A file that can't be opened gives an
// empty string, so a missing file shows up as a failed comparison in the caller and not as an
// exception.
std::string runsFileText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Truncates whatever the file held. The stream closes when the function returns, so the text is in
// the file before the caller's next step reads it.
void writeRunsFile(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

// The timeline's form of a story line at depth d.
std::string timelineLine(int32_t d, int32_t turn, const std::string& text) {
  char buf[128];
  // The widths pad depth and turn with spaces: depth 3 and turn 1490 give "Depth  3|Turn  1490| "
  // and then the text. A line that would not fit in buf is cut, not overrun.
  std::snprintf(buf, sizeof buf, "Depth %2d|Turn %5d| %s", d, turn, text.c_str());
  return buf;
}

// One game to build and the entry expected from it. The fields up to story are what endingEntry
// copies into the game; ending, outcome and deepest are compared with the result. A depth of -1
// stands for a game that got out. In the table deepest is the larger of depth and explored: 4 for
// a quit at depth 4 with 3 explored, 8 for an escape at -1 with 8.
struct endingCase {
  const char* name;
  int32_t depth;
  int32_t explored;
  int32_t hp;
  bool artifact;
  bool wizard;
  std::vector<std::string> story;
  runEnding ending;
  std::string outcome;
  int32_t deepest;
};

runEntry endingEntry(const endingCase& c) {
  game g;
  g.Depth = c.depth;
  g.ExploredLevels = c.explored;
  g.Player.HP = c.hp;
  // Derived from the depth, so the artifact case sets both flags and shows that the artifact
  // decides the ending when both are set.
  g.LiberatedRudurad = c.depth == -1;
  g.LiberatedArtifact = c.artifact;
  g.Wizard = c.wizard;
  g.Stats.Story = c.story;
  g.Seed = 12345;
  g.Version = Version;
  g.Turn = 1500;
  g.Player.Bananas = 2;
  g.Stats.MagarasUsed = 7;
  // Given out of alphabetical order and with numbers, while the entry is expected to hold the bare
  // names, sorted.
  g.Stats.Achievements = {{"Tree Climber", 900}, {"Acrobat", 300}};
  return NewRunEntry(g, runsEndTime);
}

// The cases differ in what decides the ending. "fell" has no health left but only a "Hit by" line,
// so no killer can be named. In the earth dragon case an achievement follows the "Killed by" line,
// so looking at the last line alone would miss the killer.
TEST(RunsTest, EachEndingGivesItsEntry) {
  const std::vector<endingCase> cases = {
      {"killed",
       3,
       2,
       0,
       false,
       false,
       {timelineLine(3, 1490, "Hit by guard (HP: 1)"), timelineLine(3, 1500, "Killed by guard")},
       EndingKilled,
       "killed by a guard at depth 3",
       3},
      {"killed by a monster whose name takes an",
       6,
       5,
       0,
       false,
       false,
       {timelineLine(6, 1500, "Killed by earth dragon"),
        timelineLine(6, 1500, "Achievement: Acrobat")},
       EndingKilled,
       "killed by an earth dragon at depth 6",
       6},
      {"fell",
       8,
       7,
       0,
       false,
       false,
       {timelineLine(8, 1400, "Hit by dog (HP: 3)")},
       EndingFell,
       "fell into the abyss at depth 8",
       8},
      {"Rudurad", -1, 8, 4, false, false, {}, EndingRudurad, "escaped with Rudurad", 8},
      {"artifact", -1, 11, 4, true, false, {}, EndingArtifact, "escaped with the artifact", 11},
      {"quit", 4, 3, 5, false, false, {}, EndingQuit, "quit at depth 4", 4},
      {"wizard", -1, 8, 4, false, true, {}, EndingRudurad, "escaped with Rudurad", 8},
  };
  for (const endingCase& c : cases) {
    // Names the case in each failure message, as all cases share the same checks.
    SCOPED_TRACE(c.name);
    const runEntry e = endingEntry(c);
    EXPECT_EQ(e.Ending, c.ending);
    EXPECT_EQ(e.Outcome, c.outcome);
    EXPECT_EQ(e.Depth, c.deepest);
    EXPECT_EQ(e.Wizard, c.wizard);
    EXPECT_EQ(e.Date, "2027-01-04T11:50:00Z");
    // A literal, while endingEntry copies the Version constant: when the constant changes, this
    // text and the JSON text in ALineIsOneJSONObjectWithNamedFields must change with it.
    EXPECT_EQ(e.Version, "v0.4.1");
    EXPECT_EQ(e.Seed, 12345u);
    EXPECT_EQ(e.Turns, 1500);
    EXPECT_EQ(e.Bananas, 2);
    EXPECT_EQ(e.MagarasUsed, 7);
    EXPECT_EQ(e.Achievements, (std::vector<std::string>{"Acrobat", "Tree Climber"}));
    // What is written is what is read back.
    const std::string line = EncodeRunLine(e);
    ASSERT_EQ(line.back(), '\n');
    // DecodeRunLine takes a line without its line end, so the last character is dropped. The check
    // above must hold first, or a character of the JSON would be cut instead.
    const decodedRunLine d = DecodeRunLine(std::string_view(line).substr(0, line.size() - 1));
    ASSERT_FALSE(d.Err) << d.Err.Text();
    // Compares every field through the defaulted operator==, so a field added to runEntry but not
    // to the encoding fails here once a case gives it a value other than its default.
    EXPECT_EQ(*d.Entry, e);
    if (c.wizard) {
      EXPECT_TRUE(BestRuns({e}).empty());
      EXPECT_EQ(RankOf({e}, e).Rank, 0);
    }
  }
}

// Turns double as the identity of the run: 100 turns also give seed 100 and morgue name "m100".
// Tests rely on this to find fields in the encoded text and to tell entries apart.
runEntry runOf(std::string date, runEnding ending, int32_t depth, int32_t turns,
               bool wizard = false) {
  runEntry e;
  e.Date = std::move(date);
  e.Version = Version;
  e.Seed = static_cast<uint64_t>(turns);
  e.Ending = ending;
  e.Outcome = "some outcome";
  e.Depth = depth;
  e.Turns = turns;
  e.Wizard = wizard;
  e.Morgue = "m" + std::to_string(turns);
  return e;
}

TEST(RunsTest, ALineIsOneJSONObjectWithNamedFields) {
  runEntry e = runOf("2027-01-04T11:50:00Z", EndingKilled, 3, 1234);
  e.Outcome = "killed by a guard at depth 3";
  e.Bananas = 1;
  e.MagarasUsed = 4;
  e.Achievements = {"Acrobat"};
  // The whole line is compared byte for byte, so the names, the order of the fields and the lack
  // of spaces are all fixed here; other tools read this form.
  EXPECT_EQ(EncodeRunLine(e),
            "{\"date\":\"2027-01-04T11:50:00Z\",\"version\":\"v0.4.1\",\"seed\":1234,"
            "\"outcome\":\"killed by a guard at depth 3\",\"ending\":\"killed\",\"depth\":3,"
            "\"turns\":1234,\"bananas\":1,\"magaras\":4,\"achievements\":[\"Acrobat\"],"
            "\"wizard\":false,\"morgue\":\"m1234\"}\n");
}

TEST(RunsTest, DamagedAndPartlyWrittenLinesAreSkippedAlone) {
  const std::string good1 = EncodeRunLine(runOf("2027-01-01T10:00:00Z", EndingQuit, 2, 100));
  const std::string good2 = EncodeRunLine(runOf("2027-01-02T10:00:00Z", EndingKilled, 5, 200));
  const std::string good3 = EncodeRunLine(runOf("2027-01-03T10:00:00Z", EndingFell, 8, 300));
  std::string wrongType = good1;
  // The count must be the length of the text searched for: "turns":100 with its quotes is 11
  // characters. If the encoding changes and find fails, replace throws instead of leaving the line
  // undamaged.
  wrongType.replace(wrongType.find("\"turns\":100"), 11, "\"turns\":\"100\"");
  std::string noSeed = good1;
  noSeed.replace(noSeed.find("\"seed\":100,"), 11, "");
  std::string badMorgue = good1;
  badMorgue.replace(badMorgue.find("\"morgue\":\"m100\""), 15, "\"morgue\":\"../../x\"");
  std::string badDate = good1;
  badDate.replace(badDate.find("2027-01-01T10:00:00Z"), 20, "yesterday");
  std::string control = good1;
  // The escape is legal JSON and the line itself holds only printable characters; the control
  // character appears only once the string is decoded, so the check has to look at the decoded
  // value.
  control.replace(control.find("some outcome"), 12, "some\\u001b[2Joutcome");
  std::string deep = good1;
  // Still an integer of the right type: this line must be refused for its value alone.
  deep.replace(deep.find("\"depth\":2"), 9, "\"depth\":40");
  const std::string text = good1 + "garbage\n" + wrongType + good2 + "[1,2]\n" + noSeed + "\n" +
                           badMorgue + badDate + control + deep + std::string(9000, '{') + "\n" +
                           good3 + good1.substr(0, good1.size() / 2);
  const decodedRuns d = DecodeRuns(text);
  ASSERT_EQ(d.Entries.size(), 3u);
  EXPECT_EQ(d.Entries[0].Turns, 100);
  EXPECT_EQ(d.Entries[1].Turns, 200);
  EXPECT_EQ(d.Entries[2].Turns, 300);
  // Each bad line is named once; the empty one is no damage.
  ASSERT_EQ(d.Problems.size(), 10u);
  EXPECT_EQ(d.Problems[0], "runs line 2: not JSON");
  EXPECT_EQ(d.Problems[1], "runs line 3: \"turns\" is not an integer");
  EXPECT_EQ(d.Problems.back(), "runs line 14: the line is incomplete");
}

TEST(RunsTest, AnAppendAfterALineCutShortKeepsItsOwnLine) {
  testHome home;
  fs::create_directories(home.DataDir());
  const fs::path path = home.File(RunsFileName);
  const runEntry before = runOf("2027-01-01T10:00:00Z", EndingQuit, 2, 100);
  const std::string line = EncodeRunLine(before);
  // One whole line, then the first 30 bytes of another with no line end. Appended straight after
  // these, the new entry would join the fragment in one line that does not decode, and be lost
  // too.
  writeRunsFile(path, line + line.substr(0, 30));
  const runEntry after = runOf("2027-01-02T10:00:00Z", EndingKilled, 5, 200);
  ASSERT_FALSE(AppendRun(path.string(), after));
  const readRuns read = ReadRuns(path.string());
  ASSERT_FALSE(read.Err);
  EXPECT_EQ(read.Runs.Entries, (std::vector<runEntry>{before, after}));
  EXPECT_EQ(read.Runs.Problems.size(), 1u);
}

// A FIFO in place of the record is refused at once, by the game that ends and by a reader.
TEST(RunsTest, ARecordThatIsNotARegularFileIsRefusedWithoutWaiting) {
  testHome home;
  fs::create_directories(home.DataDir());
  const fs::path path = home.File(RunsFileName);
  // Opening a FIFO normally blocks until the other end is opened, and nobody opens it here: code
  // that simply opened the path would hang the test rather than fail it.
  ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0);
  const tessera::Error appended =
      AppendRun(path.string(), runOf("2027-01-01T10:00:00Z", EndingQuit, 2, 100));
  ASSERT_TRUE(appended);
  EXPECT_EQ(appended.Text(), "recording the game: open " + path.string() + ": not a regular file");
  const readRuns read = ReadRuns(path.string());
  ASSERT_TRUE(read.Err);
  EXPECT_TRUE(read.Runs.Entries.empty());
  // The refused append must not have removed the FIFO or put a regular file in its place.
  EXPECT_TRUE(fs::is_fifo(path));
}

TEST(RunsTest, TwoWritersAppendingAtOnceLoseNothing) {
  testHome home;
  fs::create_directories(home.DataDir());
  const std::string path = home.File(RunsFileName).string();
  constexpr int perWriter = 300;
  const auto writer = [&](int id) {
    for (int i = 0; i < perWriter; ++i) {
      // Writer 0 uses turns 0 to 299 and writer 1 uses 300 to 599, so each entry has its own
      // number.
      runEntry e = runOf("2027-01-01T10:00:00Z", EndingKilled, 3, id * perWriter + i);
      // Long lines make interleaving likelier if the writes were not whole.
      e.Achievements.assign(40, "Barrel Enthousiast");
      // A failed assertion here leaves only the lambda, ending that writer early; the count of
      // entries below then fails as well.
      ASSERT_FALSE(AppendRun(path, e));
    }
  };
  std::thread a(writer, 0);
  std::thread b(writer, 1);
  // Both writers must be done before the record is read, and a thread still joinable when
  // destroyed would end the program.
  a.join();
  b.join();
  const readRuns read = ReadRuns(path);
  EXPECT_TRUE(read.Runs.Problems.empty());
  ASSERT_EQ(read.Runs.Entries.size(), 2u * perWriter);
  std::vector<bool> seen(2 * perWriter);
  // Turns serve as the index. With exactly 600 entries, 600 marked places mean that none is
  // missing and none is there twice.
  for (const runEntry& e : read.Runs.Entries) seen[static_cast<size_t>(e.Turns)] = true;
  EXPECT_EQ(std::count(seen.begin(), seen.end(), true), 2 * perWriter);
}

TEST(RunsTest, TheHallOfFameOrdersVictoriesThenDepthThenFewerTurns) {
  const runEntry deepDeath = runOf("2027-01-01T10:00:00Z", EndingKilled, 10, 900);
  const runEntry slowWin = runOf("2027-01-02T10:00:00Z", EndingRudurad, 8, 5000);
  const runEntry fastWin = runOf("2027-01-03T10:00:00Z", EndingRudurad, 8, 3000);
  // The slowest of the victories, yet first: depth 11 beats depth 8 before turns are looked at.
  const runEntry artifact = runOf("2027-01-04T10:00:00Z", EndingArtifact, 11, 8000);
  // Deep, victorious and only 10 turns long, it would lead the hall of fame if wizard games
  // counted.
  const runEntry wizardWin = runOf("2027-01-05T10:00:00Z", EndingArtifact, 11, 10, true);
  const runEntry shallowQuit = runOf("2027-01-06T10:00:00Z", EndingQuit, 2, 50);
  // Equal to deepDeath in ending, depth and turns, so only the date can put it second.
  const runEntry sameButLater = runOf("2027-01-07T10:00:00Z", EndingKilled, 10, 900);
  // Oldest first, as in the file. RecentRuns is expected to give the last three of these in
  // reverse, the wizard game among them.
  const std::vector<runEntry> all = {deepDeath, slowWin,     fastWin,     artifact,
                                     wizardWin, shallowQuit, sameButLater};
  EXPECT_EQ(BestRuns(all), (std::vector<runEntry>{artifact, fastWin, slowWin, deepDeath,
                                                  sameButLater, shallowQuit}));
  EXPECT_EQ(RecentRuns(all, 3), (std::vector<runEntry>{sameButLater, shallowQuit, wizardWin}));
  EXPECT_EQ(RankOf(all, slowWin).Rank, 3);
  // Seven games less the wizard one.
  EXPECT_EQ(RankOf(all, slowWin).Games, 6);
  EXPECT_EQ(RankLine(RankOf(all, slowWin)), "This game is your 3rd best of 6 games.");
  EXPECT_EQ(RankLine(RankOf(all, artifact)), "This game is your best of 6 games.");
  EXPECT_EQ(RankLine({1, 1}), "This is your first game in the hall of fame.");
  // An unranked game has rank 0 and gets no sentence at all.
  EXPECT_EQ(RankLine(RankOf(all, wizardWin)), "");
  // 11, 12, 13 and 111 take "th" in spite of their last digit, while 21 and 102 follow it.
  for (const auto& [n, text] : std::vector<std::pair<int32_t, std::string>>{{1, "1st"},
                                                                            {2, "2nd"},
                                                                            {3, "3rd"},
                                                                            {4, "4th"},
                                                                            {11, "11th"},
                                                                            {12, "12th"},
                                                                            {13, "13th"},
                                                                            {21, "21st"},
                                                                            {102, "102nd"},
                                                                            {111, "111th"}}) {
    EXPECT_EQ(Ordinal(n), text);
  }
  const std::string report = RunsReport(all);
  EXPECT_LT(report.find("Hall of fame"), report.find("The most recent games"));
  EXPECT_NE(report.find("  1. some outcome"), std::string::npos) << report;
  // The date is cut to minutes, and the 10 after it is the seed, which runOf takes from the turns.
  // BestRuns leaves this game out, so the row can only come from the list of recent games.
  EXPECT_NE(report.find("2027-01-05 10:00  10  (wizard)"), std::string::npos) << report;
}

TEST(RunsTest, ARecordedGameLeavesItsLineAndCharacterFileAndRanks) {
  testHome home;
  game g;
  g.Depth = -1;
  g.ExploredLevels = 8;
  g.Player.HP = 3;
  g.LiberatedRudurad = true;
  g.Seed = 777;
  g.Version = Version;
  const recordedRun first = RecordRun(g, runsEndTime);
  ASSERT_FALSE(first.Err) << first.Err.Text();
  // The end time with its colons turned into dashes, then the seed.
  EXPECT_EQ(first.Entry.Morgue, "2027-01-04T11-50-00Z-seed-777");
  EXPECT_EQ(first.Rank.Rank, 1);
  EXPECT_EQ(first.Rank.Games, 1);
  const std::string dump =
      runsFileText(home.DataDir() / "morgue/2027-01-04T11-50-00Z-seed-777.txt");
  EXPECT_NE(dump.find("You escaped from Zudezazi Clan's domain alive!"), std::string::npos);
  EXPECT_NE(dump.find("Seed: 777 (play it again with -s 777)."), std::string::npos);

  // The same seed ending in the same second takes another name, and ranks below the first.
  g.Depth = 4;
  // The escape must be undone for a second ending. HP is still 3 and the story is empty, so the
  // game now counts as a quit and not as a death.
  g.LiberatedRudurad = false;
  const recordedRun second = RecordRun(g, runsEndTime);
  ASSERT_FALSE(second.Err) << second.Err.Text();
  EXPECT_EQ(second.Entry.Morgue, "2027-01-04T11-50-00Z-seed-777-2");
  EXPECT_EQ(second.Rank.Rank, 2);
  EXPECT_EQ(second.Rank.Games, 2);
  // The first game's file must still be there: the second was written beside it, not over it.
  EXPECT_TRUE(fs::exists(home.DataDir() / "morgue/2027-01-04T11-50-00Z-seed-777.txt"));
  EXPECT_TRUE(fs::exists(home.DataDir() / "morgue/2027-01-04T11-50-00Z-seed-777-2.txt"));

  const readRuns read = ReadRuns(home.File(RunsFileName).string());
  ASSERT_EQ(read.Runs.Entries.size(), 2u);
  EXPECT_EQ(read.Runs.Entries[0].Outcome, "escaped with Rudurad");
  EXPECT_EQ(read.Runs.Entries[1].Outcome, "quit at depth 4");

  // The recording is kept beside it and outlives the next game's "replay".
  const fs::path replay = home.File("replay");
  writeRunsFile(replay, "first recording");
  // Takes the morgue name from the recorded entry, so it can run only after RecordRun has chosen
  // one.
  ASSERT_FALSE(KeepMorgueReplay(home.DataDir().string(), first.Entry.Morgue, replay.string()));
  writeRunsFile(home.File("replay.next"), "second recording");
  // The new recording replaces the old by rename. Writing to the path directly would truncate the
  // existing file in place, and a kept copy that is a hard link to it would change too.
  fs::rename(home.File("replay.next"), replay);
  EXPECT_EQ(runsFileText(home.DataDir() / "morgue/2027-01-04T11-50-00Z-seed-777.replay"),
            "first recording");
}

}  // namespace
}  // namespace sundrelin
