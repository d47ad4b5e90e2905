/*
 * Builds two players' records and recordings in a temporary directory and reads them through a
 * RunList as the server would. One test follows the order of both lists, their JSON and the ids
 * across refreshes. The other tries texts that are no valid id, and then an id whose recording was
 * deleted.
 */
#include "sundrelin/server/runlist.h"

#include <filesystem>
#include <fstream>

#include "gtest/gtest.h"
#include "sundrelin/persist/morgue.h"

namespace sundrelin::server {
namespace {

namespace fs = std::filesystem;

// The outcome is made from the morgue name, so that a run can be recognised in the JSON, which has
// no morgue field.
runEntry runOf(std::string date, runEnding ending, int32_t depth, int32_t turns, std::string morgue,
               bool wizard = false) {
  runEntry e;
  e.Date = std::move(date);
  e.Version = "v0.4.1";
  e.Seed = 18446744073709551557u;  // beyond what a number of the page keeps exactly
  e.Ending = ending;
  e.Outcome = "outcome of " + morgue;
  e.Depth = depth;
  e.Turns = turns;
  e.Wizard = wizard;
  e.Morgue = std::move(morgue);
  return e;
}

// Two players' data directories with their records and the morgue's recordings.
class RunListTest : public ::testing::Test {
 protected:
  // Each test gets a directory of its own. mkdtemp writes the name into its argument, so the
  // pattern must be an array and not a literal.
  void SetUp() override {
    char pattern[] = "/tmp/runlist-test-XXXXXX";
    root = ::mkdtemp(pattern);
    players = {{"aaaaaaaaaaaaaaaa", root + "/a"}, {"bbbbbbbbbbbbbbbb", root + "/b"}};
  }
  void TearDown() override { fs::remove_all(root); }

  // Adds a run to the player's record and, unless recorded is false, an accompanying recording.
  // Only the file's presence matters to RunList, so its content is a dummy.
  void finished(const RunList::Player& p, const runEntry& e, bool recorded = true) {
    fs::create_directories(p.DataDir + "/" + MorgueDirName);
    ASSERT_FALSE(AppendRun(p.DataDir + "/" + RunsFileName, e));
    if (recorded) std::ofstream(MorgueReplayPath(p.DataDir, e.Morgue)) << "recording";
  }

  // Reduces a list to its morgue names, which are unique here and make the expected order easy to
  // read.
  static std::vector<std::string> morgues(const std::vector<RunList::Listed>& l) {
    std::vector<std::string> names;
    for (const auto& r : l) names.push_back(r.Entry->Morgue);
    return names;
  }

  std::string root;
  std::vector<RunList::Player> players;
};

TEST_F(RunListTest, HallOfFameAcrossPlayersAndTheMostRecentGames) {
  // std::tie makes a and b references to the two players, not copies.
  const auto& [a, b] = std::tie(players[0], players[1]);
  finished(a, runOf("2027-01-01T10:00:00Z", EndingQuit, 1, 50, "a-quit"));
  finished(a, runOf("2027-01-03T10:00:00Z", EndingRudurad, 5, 900, "a-escape"));
  finished(a, runOf("2027-01-04T10:00:00Z", EndingRudurad, 9, 10, "a-wizard", true));
  // The one run without a recording; the checks on "replay" and on Find below depend on it.
  finished(b, runOf("2027-01-02T10:00:00Z", EndingKilled, 6, 700, "b-killed"), false);
  finished(b, runOf("2027-01-02T12:00:00Z", EndingArtifact, 4, 300, "b-artifact"));
  finished(b, runOf("2027-01-02T13:00:00Z", EndingKilled, 6, 650, "b-faster"));
  RunList list;
  list.Refresh(players);

  // Victories, then the deeper, then the fewer turns; wizard games are not ranked.
  EXPECT_EQ(morgues(list.Best(10)),
            (std::vector<std::string>{"a-escape", "b-artifact", "b-faster", "b-killed", "a-quit"}));
  // The limit cuts the ranked list, not the input. b-artifact at depth 4 stands before the runs at
  // depth 6 because it is a victory; of those two, b-faster leads with 650 turns against 700.
  EXPECT_EQ(morgues(list.Best(2)), (std::vector<std::string>{"a-escape", "b-artifact"}));
  EXPECT_EQ(morgues(list.Recent(10)),
            (std::vector<std::string>{"a-wizard", "a-escape", "b-faster", "b-artifact", "b-killed",
                                      "a-quit"}));

  const nlohmann::json json = list.Json(10);
  // Six here against five in the ranking, which leaves out the wizard game.
  ASSERT_EQ(json["recent"].size(), 6u);
  EXPECT_EQ(json["recent"][0]["wizard"], true);
  EXPECT_EQ(json["recent"][0]["seed"], "18446744073709551557");
  EXPECT_EQ(json["best"][0]["outcome"], "outcome of a-escape");
  // A game without its recording is listed but cannot be replayed.
  EXPECT_TRUE(json["recent"][4]["replay"].is_null());

  // Each id stands for its own game's recording, and stays the same from list to list.
  for (const RunList::Listed& l : list.Recent(10)) {
    // It has no recording, so its id is empty and Find would give nothing.
    if (l.Entry->Morgue == "b-killed") continue;
    const auto rec = list.Find(l.ReplayId);
    ASSERT_TRUE(rec) << l.Entry->Morgue;
    EXPECT_EQ(rec->PlayerId, l.Who->Id);
    EXPECT_EQ(rec->Morgue, l.Entry->Morgue);
  }
  // Kept as a copy, since Refresh may replace what a list points to. The records are unchanged
  // here, and the id must be too.
  const std::string id = list.Best(1)[0].ReplayId;
  list.Refresh(players);
  EXPECT_EQ(list.Best(1)[0].ReplayId, id);

  // A game added to a record is seen at the next refresh.
  finished(b, runOf("2027-01-05T10:00:00Z", EndingArtifact, 7, 400, "b-best"));
  // The added run makes the record longer, so the change shows in the size even if the file's time
  // were the same.
  list.Refresh(players);
  EXPECT_EQ(morgues(list.Recent(1)), (std::vector<std::string>{"b-best"}));
  // Both b-best and a-escape are victories, so depth decides: 7 against 5.
  EXPECT_EQ(morgues(list.Best(1)), (std::vector<std::string>{"b-best"}));
}

TEST_F(RunListTest, OnlyIdsItGaveOutNameARecording) {
  finished(players[0], runOf("2027-01-01T10:00:00Z", EndingQuit, 1, 50, "a-quit"));
  RunList list;
  list.Refresh(players);
  const std::string id = list.Recent(1)[0].ReplayId;
  ASSERT_TRUE(list.Find(id));
  std::string upper = id;
  for (char& c : upper) c = static_cast<char>(std::toupper(c));
  // id + "0" and id.substr(1) are one digit too long and too short. The zeros have the right shape
  // but were not given out, and the last text is the form of RunList's internal key, not an id.
  for (const std::string& bad :
       {std::string(), std::string("a-quit"), std::string("../a/morgue/a-quit"),
        std::string("0000000000000000"), id + "0", id.substr(1), upper,
        std::string("aaaaaaaaaaaaaaaa/a-quit")}) {
    EXPECT_FALSE(list.Find(bad)) << bad;
  }
  // Once the recording is gone, its id names nothing.
  fs::remove(MorgueReplayPath(players[0].DataDir, "a-quit"));
  // No Refresh comes between: Find looks at the file itself.
  EXPECT_FALSE(list.Find(id));
}

}  // namespace
}  // namespace sundrelin::server
