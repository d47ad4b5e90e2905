// Saved games that decode but hold what no game reaches, in a real terminal: the start refuses
// them as damaged, keeps them aside and begins a new game, which descends and saves as any other.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "sundrelin/interface/model.h"
#include "sundrelin/persist/io.h"
#include "sundrelin/rules/settings.h"
#include "sundrelin/testing/testhome.h"
#include "tests/e2e/game_start.h"
#include "tests/e2e/tmux.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

std::vector<uint8_t> fileBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// A real game at depth 2 whose plan asks the next level for more bananas than it has cells:
// loaded, its next descent would fail.
void saveARefusedGame() {
  sundrelin::SeedGenerators(5);
  sundrelin::model md(tessera::NewGrid(80, 24));
  sundrelin::InitLevel(md.g);
  sundrelin::Descend(md.g, false);
  md.g.Params.ExtraBanana[3] = 65535;
  ASSERT_FALSE(sundrelin::Save(md.g));
}

TEST(SaveCheckE2ETest, ASaveHoldingWhatNoGameReachesIsKeptAsideForANewGame) {
  const sundrelin::testHome home;
  saveARefusedGame();
  const std::vector<uint8_t> refused = fileBytes(home.File("save"));
  ASSERT_FALSE(refused.empty());
  for (const char* term : {"xterm-256color", "screen"}) {
    SCOPED_TRACE(term);
    SessionOptions o = GameOptions(home.Root().string());
    o.Term = term;
    TmuxSession s(o);
    ASSERT_TRUE(LeaveWelcome(s));
    // The warning stands over the map until it is closed, and stays in the history.
    ASSERT_TRUE(s.WaitForText("[(x) to continue]")) << s.Capture();
    s.SendKeys({"x"});
    ASSERT_TRUE(s.WaitUntil([](const std::string& screen) {
      return screen.find("[(x) to continue]") == std::string::npos;
    })) << s.Capture();
    s.SendKeys({"m"});
    EXPECT_TRUE(s.WaitUntil([](std::string screen) {
      std::erase(screen, '\n');
      return screen.find("Warning: could not load old saved game") != std::string::npos;
    })) << s.Capture();
    s.SendKeys({"Space"});
    s.SendKeys({"S"});
    ASSERT_EQ(s.WaitExit(), 0);
    EXPECT_EQ(fileBytes(home.File("save.bad")), refused);
    const sundrelin::DecodedGame resumed = sundrelin::DecodeGameSave(fileBytes(home.File("save")));
    ASSERT_FALSE(resumed.Err) << resumed.Err.Text();
    EXPECT_EQ(resumed.Game.Depth, 1);
    // The second start finds the new game's save, not the refused one.
    fs::remove(home.File("save"));
    fs::copy_file(home.File("save.bad"), home.File("save"));
    fs::remove(home.File("save.bad"));
  }
}

}  // namespace
}  // namespace e2e
