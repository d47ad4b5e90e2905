// Monsters in a real terminal: a saved first level whose guard stands beside the player is
// resumed; the guard is drawn with its letter and, after one turn, notices the player; a guard
// beside a wounded player brings the critical warning, then death and the end of the game.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "sundrelin/persist/io.h"
#include "sundrelin/rules/game.h"
#include "sundrelin/rules/utils.h"
#include "sundrelin/testing/testhome.h"
#include "tessera/log.h"
#include "tests/e2e/gamesession.h"
#include "tests/e2e/guardbeside.h"
#include "tests/e2e/screen.h"
#include "tests/e2e/tmux.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;
using tessera::Point;

class MonstersE2ETest : public testing::Test {
 protected:
  fs::path dataDir() const { return home.DataDir(); }

  // Saves g where the game looks for it and starts the game past its welcome screen.
  void resume(const sundrelin::game& g, std::unique_ptr<TmuxSession>& s) {
    ASSERT_TRUE(WriteSavedGame(g, dataDir()));
    tessera::LogToStderr();
    ASSERT_TRUE(StartPastWelcome(s, root));
  }

  sundrelin::testHome home;  // also the home of the programs the test starts
  const fs::path root = home.Root();
};

TEST_F(MonstersE2ETest, AGuardBesideThePlayerIsDrawnAndNoticesThePlayer) {
  tessera::LogDiscard();
  sundrelin::game g;
  const Point guard = GuardBesidePlayer(g);
  ASSERT_TRUE(sundrelin::valid(guard)) << "no guard with free ground beside it";
  std::unique_ptr<TmuxSession> session;
  resume(g, session);
  ASSERT_TRUE(session);
  TmuxSession& s = *session;
  const Point onScreen = guard.Shift(0, 2);
  ASSERT_TRUE(s.WaitUntil([&](const std::string& screen) {
    return RuneAt(screen, onScreen) == 'g';
  })) << s.Capture();

  s.SendKeys({"."});
  EXPECT_TRUE(s.WaitUntil([](const std::string& screen) {
    return LogText(screen).find("The guard notices you.") != std::string::npos;
  })) << s.Capture();
  s.SendKeys({"Q"});
  s.SendKeys({"y"});
}

TEST_F(MonstersE2ETest, AHuntingGuardBringsTheWarningThenDeathAndTheGameEnds) {
  tessera::LogDiscard();
  sundrelin::game g;
  ASSERT_TRUE(sundrelin::valid(GuardBesidePlayer(g))) << "no guard with free ground beside it";
  g.Player.HP = 2;
  std::unique_ptr<TmuxSession> session;
  resume(g, session);
  ASSERT_TRUE(session);
  TmuxSession& s = *session;
  // Lost points of health have a shape of their own.
  EXPECT_TRUE(s.WaitForText("HP:\u2665\u2665\u2661\u2661\u2661 MP:")) << s.Capture();

  s.SendKeys({"."});
  ASSERT_TRUE(s.WaitForText("*** CRITICAL HP WARNING ***")) << s.Capture();
  s.SendKeys({"x"});
  s.SendKeys({"."});
  ASSERT_TRUE(s.WaitForText("You die...")) << s.Capture();
  s.SendKeys({"Space"});
  // The end screen says what killed the player.
  EXPECT_TRUE(s.WaitForText("You were killed by a guard.")) << s.Capture();
  s.SendKeys({"Escape"});
  ASSERT_EQ(s.WaitExit(), 0) << s.Capture();
  EXPECT_TRUE(fs::exists(dataDir() / "replay"));
  EXPECT_FALSE(fs::exists(dataDir() / "save"));
}

}  // namespace
}  // namespace e2e
