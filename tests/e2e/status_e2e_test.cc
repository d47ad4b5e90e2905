// The status line and the statistics dump in a real terminal, with the data directory in a fresh
// home: the bottom row shows the depth and the hearts, pointing at a button describes it, and
// the dump key writes the statistics file.

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "sundrelin/testing/testhome.h"
#include "tests/e2e/tmux.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> statusScreenLines(const std::string& screen) {
  std::vector<std::string> out;
  std::istringstream in(screen);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  out.resize(24);
  return out;
}

std::string bottomRow(const std::string& screen) { return statusScreenLines(screen)[23]; }

// The screen column where text starts on the row, counted in characters; -1 when absent.
int columnOf(const std::string& row, const std::string& text) {
  const size_t at = row.find(text);
  if (at == std::string::npos) return -1;
  int column = 0;
  for (size_t i = 0; i < at; ++i) {
    if ((static_cast<unsigned char>(row[i]) & 0xC0) != 0x80) ++column;
  }
  return column;
}

class StatusE2ETest : public testing::Test {
 protected:
  SessionOptions options() const {
    SessionOptions o;
    o.Command = {SUNDRELIN_BINARY};
    o.Env.push_back("HOME=" + root.string());
    o.Env.push_back("LOCALAPPDATA=");
    return o;
  }

  sundrelin::testHome home;  // also the home of the programs the test starts
  const fs::path root = home.Root();
};

TEST_F(StatusE2ETest, StatusLineShowsDepthAndHeartsAndTheDumpKeyWritesTheFile) {
  TmuxSession s(options());
  ASSERT_EQ(s.Error(), "");
  ASSERT_TRUE(s.WaitForText("SUNDRELIN")) << s.Capture();
  s.SendKeys({"Space"});
  const std::string hearts = "HP:\u2665\u2665\u2665\u2665\u2665 MP:";
  ASSERT_TRUE(s.WaitUntil([&](const std::string& screen) {
    const std::string row = bottomRow(screen);
    return row.starts_with(" D:1 T:") && row.find(hearts) != std::string::npos &&
           row.find("[M][I][V]") != std::string::npos;
  })) << s.Capture();

  // Pointing at the menu button describes it just above the status line.
  const int menuColumn = columnOf(bottomRow(s.Capture()), "[M]");
  ASSERT_GE(menuColumn, 0);
  s.SendMouse(MouseNoButton | MouseMotionBit, menuColumn + 1, 23);
  ASSERT_TRUE(s.WaitUntil([](const std::string& screen) {
    return statusScreenLines(screen)[21].find("Click to open menu.") != std::string::npos;
  })) << s.Capture();

  s.SendKeys({"#"});
  ASSERT_TRUE(s.WaitForText("Game statistics written")) << s.Capture();
  const fs::path dump = root / ".local/share/sundrelin/dump";
  ASSERT_TRUE(fs::exists(dump));
  std::ifstream in(dump);
  std::string first;
  std::getline(in, first);
  EXPECT_EQ(first, " -- Sundrelin version v0.4.1 character file --");

  s.SendKeys({"S"});
  EXPECT_EQ(s.WaitExit(), 0);
}

}  // namespace
}  // namespace e2e
