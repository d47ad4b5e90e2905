// The run history in a real terminal: a death, a wizard's descent onto the portal and a quit
// without saving each leave their line in "runs" and their character file in the morgue; the end
// screen says where the game ranks and opens the hall of fame; "--runs" prints the three games;
// the menu's hall of fame lists them, shows a character file and replays a recording. A game
// whose window closes on its death screen is recorded too.

#include <signal.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "sundrelin/persist/runs.h"
#include "sundrelin/rules/game.h"
#include "sundrelin/rules/settings.h"
#include "sundrelin/testing/testhome.h"
#include "tessera/log.h"
#include "tessera/rl/events.h"
#include "tests/e2e/gamesession.h"
#include "tests/e2e/guardbeside.h"
#include "tests/e2e/screen.h"
#include "tests/e2e/tmux.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

constexpr uint64_t runsSeed = 2026;

// The level at depth as the game makes it, without its creatures and pending events.
void emptyLevelAt(sundrelin::game& g, int32_t depth) {
  using namespace sundrelin;
  ProcessRand().Seed(runsSeed);
  InitLevel(g, runsSeed);
  if (depth != 1) {
    g.Depth = depth;
    InitLevel(g, runsSeed);
  }
  for (monster& m : g.Monsters) m.Dead = true;
  std::fill(g.MonstersPosCache.begin(), g.MonstersPosCache.end(), 0);
  g.Events = tessera::rl::NewEventQueue<event>();
}

std::string commandOutput(const std::string& command) {
  std::string out;
  if (FILE* p = ::popen(command.c_str(), "r")) {
    char buf[4096];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    ::pclose(p);
  }
  return out;
}

class RunsE2ETest : public testing::Test {
 protected:
  void SetUp() override { tessera::LogDiscard(); }

  void start(const sundrelin::game* g, std::unique_ptr<TmuxSession>& s) {
    if (g != nullptr) {
      ASSERT_TRUE(WriteSavedGame(*g, home.DataDir()));
    }
    ASSERT_TRUE(StartPastWelcome(s, home.Root(), {"-s", std::to_string(runsSeed)}));
  }

  // A game of one heart beside an awake guard, played to its death screen.
  void playToDeath(std::unique_ptr<TmuxSession>& s) {
    sundrelin::game g;
    ASSERT_TRUE(sundrelin::valid(GuardBesidePlayer(g)));
    g.Player.HP = 1;
    start(&g, s);
    ASSERT_TRUE(s);
    for (int turn = 0; turn < 5 && s->Capture().find("You die...") == std::string::npos; ++turn) {
      s->SendKeys({"."});
      s->WaitForText("You die...");
    }
    ASSERT_TRUE(s->WaitForText("You die...")) << s->Capture();
  }

  std::vector<sundrelin::runEntry> recorded() const {
    return sundrelin::ReadRuns(home.File(sundrelin::RunsFileName).string()).Runs.Entries;
  }

  sundrelin::testHome home;
};

TEST_F(RunsE2ETest, DeathWinAndQuitAreRecordedRankedListedAndReplayed) {
  {
    std::unique_ptr<TmuxSession> session;
    playToDeath(session);
    ASSERT_TRUE(session);
    TmuxSession& s = *session;
    s.SendKeys({"x"});
    ASSERT_TRUE(s.WaitForText("This is your first game in the hall of fame.")) << s.Capture();
    EXPECT_TRUE(s.WaitForText("Press H for the hall of fame.")) << s.Capture();
    s.SendKeys({"H"});
    ASSERT_TRUE(s.WaitForText("1. killed by a guard at depth 1")) << s.Capture();
    s.SendKeys({"Escape"});
    ASSERT_TRUE(s.WaitForText("game summary")) << s.Capture();
    s.SendKeys({"Escape"});
    ASSERT_EQ(s.WaitExit(), 0) << s.Capture();
  }
  {
    // On the portal of Rudurad's prison, a wizard's descent frees her and escapes.
    sundrelin::game g;
    emptyLevelAt(g, sundrelin::WinDepth);
    g.Player.P = g.Places.Monolith;
    std::unique_ptr<TmuxSession> session;
    start(&g, session);
    ASSERT_TRUE(session);
    TmuxSession& s = *session;
    s.SendKeys({"W"});
    ASSERT_TRUE(WaitForMessage(s, "Do you really want to enter wizard mode")) << s.Capture();
    s.SendKeys({"y"});
    ASSERT_TRUE(WaitForMessage(s, "Wizard mode activated")) << s.Capture();
    s.SendKeys({">"});
    ASSERT_TRUE(WaitForMessage(s, "You escape by the magic portal! **WIZARD**")) << s.Capture();
    s.SendKeys({"x"});
    ASSERT_TRUE(s.WaitForText("Wizard games are recorded but kept out of the hall of fame."))
        << s.Capture();
    s.SendKeys({"Escape"});
    ASSERT_EQ(s.WaitExit(), 0) << s.Capture();
  }
  {
    std::unique_ptr<TmuxSession> session;
    start(nullptr, session);
    ASSERT_TRUE(session);
    TmuxSession& s = *session;
    s.SendKeys({"Q"});
    s.SendKeys({"y"});
    ASSERT_EQ(s.WaitExit(), 0) << s.Capture();
  }

  const std::vector<sundrelin::runEntry> runs = recorded();
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_EQ(runs[0].Outcome, "killed by a guard at depth 1");
  EXPECT_EQ(runs[1].Outcome, "escaped with Rudurad");
  EXPECT_TRUE(runs[1].Wizard);
  EXPECT_EQ(runs[2].Outcome, "quit at depth 1");
  EXPECT_EQ(runs[2].Seed, runsSeed);
  for (const sundrelin::runEntry& e : runs) {
    EXPECT_TRUE(fs::exists(home.DataDir() / "morgue" / (e.Morgue + ".txt"))) << e.Morgue;
  }
  // The finished games keep their recordings; the quit one leaves none.
  EXPECT_TRUE(fs::exists(home.DataDir() / "morgue" / (runs[0].Morgue + ".replay")));
  EXPECT_TRUE(fs::exists(home.DataDir() / "morgue" / (runs[1].Morgue + ".replay")));
  EXPECT_FALSE(fs::exists(home.DataDir() / "morgue" / (runs[2].Morgue + ".replay")));

  const std::string printed = commandOutput("HOME=" + home.Root().string() +
                                            " LOCALAPPDATA= " SUNDRELIN_BINARY " --runs 2>&1");
  const size_t recent = printed.find("The most recent games");
  ASSERT_NE(recent, std::string::npos) << printed;
  const std::string best = printed.substr(0, recent);
  EXPECT_NE(best.find("killed by a guard at depth 1"), std::string::npos) << printed;
  EXPECT_NE(best.find("quit at depth 1"), std::string::npos) << printed;
  EXPECT_EQ(best.find("escaped with Rudurad"), std::string::npos) << printed;
  EXPECT_NE(printed.find("escaped with Rudurad", recent), std::string::npos) << printed;
  EXPECT_NE(printed.find("(wizard)", recent), std::string::npos) << printed;

  // The menu's hall of fame: the wizard's game is the newest but one, and replays.
  std::unique_ptr<TmuxSession> session;
  start(nullptr, session);
  ASSERT_TRUE(session);
  TmuxSession& s = *session;
  s.SendKeys({"M"});
  ASSERT_TRUE(s.WaitForText("Hall of fame")) << s.Capture();
  s.SendKeys({"i"});
  ASSERT_TRUE(s.WaitForText("Most recent games")) << s.Capture();
  const std::string screen = s.Capture();
  EXPECT_NE(screen.find("escaped with Rudurad"), std::string::npos) << screen;
  EXPECT_NE(screen.find("quit at depth 1"), std::string::npos) << screen;
  // From the best game down past the other ranked one and the newest game (the quit one); the
  // blank line and the heading are passed over.
  s.SendKeys({"Down", "Down", "Down"});
  ASSERT_TRUE(s.WaitForText("· wizard")) << s.Capture();
  s.SendKeys({"Enter"});
  ASSERT_TRUE(s.WaitForText("**WIZARD MODE**")) << s.Capture();
  s.SendKeys({"q"});
  ASSERT_TRUE(s.WaitForText("Most recent games")) << s.Capture();
  s.SendKeys({"r"});
  // The replay runs at the game's pace: its escape may already have given way to the summary.
  ASSERT_TRUE(s.WaitUntil([](const std::string& sc) {
    return sc.find("You escape by the magic portal!") != std::string::npos ||
           sc.find("game summary") != std::string::npos;
  })) << s.Capture();
  s.SendKeys({"q"});
  ASSERT_TRUE(s.WaitForText("Most recent games")) << s.Capture();
  s.SendKeys({"Escape"});
  ASSERT_TRUE(s.WaitUntil([](const std::string& sc) {
    return sc.find("Most recent games") == std::string::npos;
  })) << s.Capture();
  s.SendKeys({"Q"});
  s.SendKeys({"y"});
  EXPECT_EQ(s.WaitExit(), 0) << s.Capture();
}

TEST_F(RunsE2ETest, AGameEndedWhileItsWindowClosesIsStillRecorded) {
  std::unique_ptr<TmuxSession> session;
  playToDeath(session);
  ASSERT_TRUE(session);
  TmuxSession& s = *session;
  s.KillPane();
  EXPECT_EQ(s.WaitExit(), 0);
  const std::vector<sundrelin::runEntry> runs = recorded();
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].Outcome, "killed by a guard at depth 1");
  EXPECT_TRUE(fs::exists(home.DataDir() / "morgue" / (runs[0].Morgue + ".replay")));
  EXPECT_FALSE(fs::exists(home.DataDir() / "save"));
}

// A closed terminal often sends more than one hang-up: those that come while the ended game
// records its run do not kill it.
TEST_F(RunsE2ETest, HangUpsAfterTheFirstDoNotCutTheRecordShort) {
  std::unique_ptr<TmuxSession> session;
  playToDeath(session);
  ASSERT_TRUE(session);
  TmuxSession& s = *session;
  // Without pause until the game has ended, so that some come after the terminal was given back.
  const int pid = s.ProgramPid();
  ASSERT_GT(pid, 0);
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (::kill(pid, SIGHUP) == 0 && !s.ExitStatus() && std::chrono::steady_clock::now() < until) {
  }
  EXPECT_EQ(s.WaitExit(), 0);
  const std::vector<sundrelin::runEntry> runs = recorded();
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_TRUE(fs::exists(home.DataDir() / "morgue" / (runs[0].Morgue + ".replay")));
}

}  // namespace
}  // namespace e2e
