// Automatic play and examination in a real terminal: a saved first level is resumed; "o"
// explores it until exploration stops with its message, and "x" with the cursor keys shows the
// information box, which Escape takes away.

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "gtest/gtest.h"
#include "sundrelin/monsters/monster.h"
#include "sundrelin/perception/harmless.h"
#include "sundrelin/persist/io.h"
#include "sundrelin/rules/game.h"
#include "sundrelin/rules/settings.h"
#include "sundrelin/testing/testhome.h"
#include "tessera/log.h"
#include "tests/e2e/screen.h"
#include "tests/e2e/tmux.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

bool logHasOneOf(const std::string& screen, const std::vector<std::string_view>& texts) {
  const std::string log = LogText(screen);
  for (const std::string_view text : texts) {
    if (log.find(text) != std::string::npos) return true;
  }
  return false;
}

// What ends exploration for a while: a halt, or its end.
const std::vector<std::string_view> stopTexts = {"You stop exploring.", "You finished exploring.",
                                                 "You could not safely reach some places."};
// What leaves nothing more to explore now.
const std::vector<std::string_view> doneTexts = {
    "You finished exploring.",
    "You could not safely reach some places.",
    "You cannot auto-explore while there are monsters in view.",
    "Nothing left to explore.",
    "You cannot reach safely some places.",
    "Some excluded places remain unexplored."};

// Whether a box corner stands in a screen row of the map area.
bool boxShown(const std::string& screen) {
  const std::vector<std::string> ls = ScreenLines(screen);
  return ls[2].find("┌") != std::string::npos;
}

class ExploreE2ETest : public testing::Test {
 protected:
  void SetUp() override {
    tessera::LogDiscard();
    sundrelin::ProcessRand().Seed(2026);
    sundrelin::InitLevel(g, 2026);
  }

  fs::path dataDir() const { return home.DataDir(); }

  // Saves g where the game looks for it and starts the game past its welcome screen.
  void resume() {
    const sundrelin::EncodedBytes save = sundrelin::GameSave(g);
    ASSERT_FALSE(save.Err);
    fs::create_directories(dataDir());
    std::ofstream(dataDir() / "save", std::ios::binary)
        .write(reinterpret_cast<const char*>(save.Bytes.data()),
               static_cast<std::streamsize>(save.Bytes.size()));
    SessionOptions o;
    o.Command = {SUNDRELIN_BINARY};
    o.Env.push_back("HOME=" + root.string());
    o.Env.push_back("LOCALAPPDATA=");
    session = std::make_unique<TmuxSession>(o);
    ASSERT_EQ(session->Error(), "");
    ASSERT_TRUE(session->WaitForText("SUNDRELIN")) << session->Capture();
    session->SendKeys({"Space"});
    ASSERT_TRUE(session->WaitUntil([](const std::string& screen) {
      return PlayerAt(screen).has_value();
    })) << session->Capture();
  }

  sundrelin::testHome home;  // also the home of the programs the test starts
  const fs::path root = home.Root();
  sundrelin::game g;
  std::unique_ptr<TmuxSession> session;
};

TEST_F(ExploreE2ETest, ExplorationRunsUntilItStopsWithAMessage) {
  ASSERT_EQ(sundrelin::MonsterHoldingUpAuto(g), nullptr) << "a monster is in view at the start";
  resume();
  ASSERT_TRUE(session);
  TmuxSession& s = *session;
  const auto start = PlayerAt(s.Capture());
  s.SendKeys({"o"});
  ASSERT_TRUE(s.WaitUntil([](const std::string& screen) { return logHasOneOf(screen, stopTexts); }))
      << s.Capture();
  EXPECT_NE(PlayerAt(s.Capture()), start) << s.Capture();
  // Each object seen on the way halts exploration; "o" goes on until nothing is left for it.
  std::string screen = s.Capture();
  for (int presses = 0; presses < 60 && !logHasOneOf(screen, doneTexts); ++presses) {
    s.SendKeys({"o"});
    s.WaitUntil([&screen](const std::string& now) { return now != screen; });
    // The automatic steps come every 25 ms: the screen is settled once it stays the same.
    for (std::string before; before != screen;) {
      before = screen;
      usleep(300000);
      screen = s.Capture();
    }
  }
  EXPECT_TRUE(logHasOneOf(screen, doneTexts)) << screen;
  s.SendKeys({"Q"});
  s.SendKeys({"y"});
  EXPECT_EQ(s.WaitExit(), 0) << s.Capture();
}

TEST_F(ExploreE2ETest, ExaminationShowsTheInformationBoxUntilEscape) {
  resume();
  ASSERT_TRUE(session);
  TmuxSession& s = *session;
  s.SendKeys({"x"});
  ASSERT_TRUE(s.WaitUntil(boxShown)) << s.Capture();
  s.SendKeys({"Left", "Up"});
  ASSERT_TRUE(s.WaitUntil([](const std::string& screen) {
    return boxShown(screen) && (screen.find("paved ground") != std::string::npos ||
                                screen.find("wall") != std::string::npos ||
                                screen.find("unknown") != std::string::npos);
  })) << s.Capture();
  s.SendKeys({"Escape"});
  EXPECT_TRUE(s.WaitUntil([](const std::string& screen) { return !boxShown(screen); }))
      << s.Capture();
  s.SendKeys({"Q"});
  s.SendKeys({"y"});
  EXPECT_EQ(s.WaitExit(), 0) << s.Capture();
}

}  // namespace
}  // namespace e2e
