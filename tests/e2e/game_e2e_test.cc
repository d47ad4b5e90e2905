// The game in a real terminal, with its data directory in a fresh home: the welcome screen, the
// map, moving, help and messages, quitting with and without saving, resuming, signals, the log
// file, and saved games that are damaged or left by a failed write.

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <span>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "sundrelin/interface/draw.h"
#include "sundrelin/interface/terminal.h"
#include "sundrelin/testing/testhome.h"
#include "tessera/grid.h"
#include "tessera/recording.h"
#include "tessera/stream.h"
#include "tessera/utf8.h"
#include "tests/e2e/game_start.h"
#include "tests/e2e/screen.h"
#include "tests/e2e/tmux.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;
using tessera::term::PaletteColor;

constexpr std::string_view startMessage =
    "► Press ? for help on keys or use the mouse and [buttons].";

// One cell of the terminal as tmux shows it.
struct termCell {
  int32_t rune = ' ';
  PaletteColor fg = tessera::term::ColorDefault;
  PaletteColor bg = tessera::term::ColorDefault;

  friend bool operator==(const termCell&, const termCell&) = default;
};

using termScreen = std::vector<std::vector<termCell>>;

// Reads the colour escapes of a styled capture: the basic and bright SGR colours, 256-colour
// codes and resets, which is all that tmux writes there for this program.
void applySGR(const std::string& params, termCell& pen) {
  std::vector<int> codes;
  std::stringstream in(params);
  for (std::string part; std::getline(in, part, ';');)
    codes.push_back(part.empty() ? 0 : std::stoi(part));
  if (codes.empty()) codes.push_back(0);
  for (size_t i = 0; i < codes.size(); ++i) {
    const int c = codes[i];
    if (c == 0) {
      pen.fg = pen.bg = tessera::term::ColorDefault;
    } else if (c >= 30 && c <= 37) {
      pen.fg = static_cast<PaletteColor>(c - 30);
    } else if (c >= 90 && c <= 97) {
      pen.fg = static_cast<PaletteColor>(c - 90 + 8);
    } else if (c == 39) {
      pen.fg = tessera::term::ColorDefault;
    } else if (c >= 40 && c <= 47) {
      pen.bg = static_cast<PaletteColor>(c - 40);
    } else if (c >= 100 && c <= 107) {
      pen.bg = static_cast<PaletteColor>(c - 100 + 8);
    } else if (c == 49) {
      pen.bg = tessera::term::ColorDefault;
    } else if ((c == 38 || c == 48) && i + 2 < codes.size() && codes[i + 1] == 5) {
      (c == 38 ? pen.fg : pen.bg) = static_cast<PaletteColor>(codes[i + 2]);
      i += 2;
    }
  }
}

termScreen parseStyled(const std::string& capture) {
  termScreen screen;
  termCell pen;
  std::vector<termCell> line;
  for (size_t i = 0; i < capture.size();) {
    if (capture[i] == '\033' && i + 1 < capture.size() && capture[i + 1] == '[') {
      const size_t end = capture.find('m', i);
      if (end == std::string::npos) break;
      applySGR(capture.substr(i + 2, end - i - 2), pen);
      i = end + 1;
      continue;
    }
    if (capture[i] == '\n') {
      screen.push_back(std::move(line));
      line.clear();
      ++i;
      continue;
    }
    const tessera::DecodedRune r = tessera::DecodeUTF8(std::string_view(capture).substr(i));
    line.push_back({r.Rune, pen.fg, pen.bg});
    i += r.Size;
  }
  if (!line.empty()) screen.push_back(std::move(line));
  return screen;
}

// The map rows (2 to 22) of a screen.
std::string mapRows(const std::string& screen) {
  const std::vector<std::string> ls = ScreenLines(screen);
  std::string out;
  for (int y = 2; y <= 22; ++y) out += ls[static_cast<size_t>(y)] + "\n";
  return out;
}

// The map rows as code points, with the marks of heard monsters blanked: what the player hears
// is drawn anew, by chance, whenever the map information is refreshed, also when a game resumes.
std::vector<std::vector<int32_t>> mapWithoutNoise(const std::string& screen) {
  constexpr int32_t noiseMark = 0x266B;  // ♫
  const std::vector<std::string> ls = ScreenLines(screen);
  std::vector<std::vector<int32_t>> rows;
  for (int y = 2; y <= 22; ++y) {
    std::vector<int32_t> r = Runes(ls[static_cast<size_t>(y)]);
    std::replace(r.begin(), r.end(), noiseMark, int32_t{' '});
    rows.push_back(std::move(r));
  }
  return rows;
}

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The number of frames of a recording, all decoded up to its proper end; -1 when it is cut short
// or damaged.
int completeFrames(const fs::path& path) {
  const std::string bytes = readFile(path);
  tessera::BytesReader reader(
      std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
  tessera::FrameDecoderResult dec = tessera::NewFrameDecoder(reader);
  if (dec.Err) return -1;
  int frames = 0;
  tessera::Frame frame;
  for (;;) {
    const tessera::Error err = dec.Decoder.Decode(&frame);
    if (!err) {
      ++frames;
      continue;
    }
    return err.Text() == tessera::EndOfRecording().Text() ? frames : -1;
  }
}

constexpr const char* mouseFlags = "#{mouse_any_flag}#{mouse_button_flag}#{mouse_standard_flag}";

// The terminal as the shell had it: main screen, cursor shown, no mouse reports, and line
// editing unless an interactive shell has taken the terminal for its own line editor.
testing::AssertionResult givenBack(const TmuxSession& s, bool checkModes = true) {
  const std::string state = s.WaitForFormat("#{alternate_on} #{cursor_flag}", "0 1");
  if (state != "0 1") return testing::AssertionFailure() << "alternate screen, cursor: " << state;
  if (const std::string mouse = s.WaitForFormat(mouseFlags, "000"); mouse != "000") {
    return testing::AssertionFailure() << "mouse reporting: " << mouse;
  }
  if (!checkModes) return testing::AssertionSuccess();
  const std::string stty = s.Stty();
  if (stty.find(" icanon") == std::string::npos || stty.find(" echo ") == std::string::npos) {
    return testing::AssertionFailure() << stty;
  }
  return testing::AssertionSuccess();
}

// Terminal types that draw differently enough to matter: xterm's and the multiplexers' own.
const std::vector<std::string> terminalTypes = {"xterm-256color", "tmux-256color", "screen"};

class GameE2ETest : public testing::Test {
 protected:
  fs::path dataDir() const { return home.DataDir(); }

  SessionOptions options(std::vector<std::string> args = {}, std::string otherHome = "") const {
    return GameOptions(otherHome.empty() ? root.string() : otherHome, std::move(args));
  }

  // Leaves the welcome screen and waits for the map.
  static testing::AssertionResult enterGame(TmuxSession& s) {
    if (testing::AssertionResult left = LeaveWelcome(s); !left) return left;
    if (!s.WaitUntil([](const std::string& screen) { return PlayerAt(screen).has_value(); })) {
      return testing::AssertionFailure() << "no map:\n" << s.Capture();
    }
    return testing::AssertionSuccess();
  }

  sundrelin::testHome home;  // also the home of the programs the test starts
  const fs::path root = home.Root();
};

TEST_F(GameE2ETest, WelcomeScreenToTheCharacterAndColour) {
  TmuxSession s(options());
  ASSERT_EQ(s.Error(), "");
  ASSERT_TRUE(s.WaitForText("SUNDRELIN")) << s.Capture();
  ASSERT_TRUE(s.WaitForText("\"\"\"\"##")) << s.Capture();
  const termScreen got = parseStyled(s.CaptureStyled());
  tessera::Grid want = tessera::NewGrid(80, 24);
  sundrelin::drawWelcome(want);
  for (int32_t y = 0; y < 24; ++y) {
    for (int32_t x = 0; x < 80; ++x) {
      const tessera::Cell c = want.At({x, y});
      const termCell expected{c.Rune, sundrelin::TermColor(c.Style.Fg, true),
                              sundrelin::TermColor(c.Style.Bg, true)};
      const std::vector<termCell>& row = static_cast<size_t>(y) < got.size()
                                             ? got[static_cast<size_t>(y)]
                                             : std::vector<termCell>{};
      // tmux leaves out trailing blanks on the default background.
      termCell shown;
      if (static_cast<size_t>(x) < row.size()) shown = row[static_cast<size_t>(x)];
      if (expected.rune == ' ' && expected.bg == tessera::term::ColorDefault)
        shown.fg = expected.fg;
      EXPECT_EQ(shown, expected) << "at (" << x << "," << y << "): rune "
                                 << tessera::EncodeUTF8(shown.rune) << " fg " << shown.fg << " bg "
                                 << shown.bg;
    }
  }
}

TEST_F(GameE2ETest, PlayMoveHelpMessagesAndQuitWithoutSaving) {
  TmuxSession s(options());
  ASSERT_TRUE(enterGame(s));

  // Step onto a neighbouring floor cell. (The start message is checked in the message history
  // below: on some levels the sights of the first turn push it off the two message rows.)
  const std::string screen = s.Capture();
  const tessera::Point at = *PlayerAt(screen);
  const std::vector<std::pair<std::string, tessera::Point>> moves = {
      {"h", {-1, 0}}, {"j", {0, 1}}, {"k", {0, -1}}, {"l", {1, 0}}};
  bool moved = false;
  for (const auto& [k, d] : moves) {
    // Floor, or a door: the start room may have doors on every side.
    if (const int32_t r = RuneAt(screen, at.Add(d)); r != '.' && r != '+') continue;
    s.SendKeys({k});
    const tessera::Point to = at.Add(d);
    EXPECT_TRUE(s.WaitUntil([&](const std::string& now) { return PlayerAt(now) == to; }))
        << s.Capture();
    moved = true;
    break;
  }
  EXPECT_TRUE(moved) << "no floor or door next to the player:\n" << screen;

  s.SendKeys({"?"});
  ASSERT_TRUE(s.WaitForText(" Commands ")) << s.Capture();
  EXPECT_NE(s.Capture().find("Change settings and key bindings     ="), std::string::npos);
  s.SendKeys({"Escape"});
  ASSERT_TRUE(s.WaitUntil([](const std::string& now) {
    return now.find(" Commands ") == std::string::npos;
  })) << s.Capture();

  s.SendKeys({"m"});
  ASSERT_TRUE(s.WaitForText("│• " + std::string(startMessage))) << s.Capture();
  s.SendKeys({"x"});

  s.SendKeys({"Q"});
  ASSERT_TRUE(WaitForMessage(s, "Do you really want to quit without saving? [y/N]")) << s.Capture();
  s.SendKeys({"n"});
  s.SendKeys({"Z"});
  ASSERT_TRUE(WaitForMessage(s, "Key 'Z' does nothing. Type ? for help.")) << s.Capture();
  EXPECT_TRUE(fs::exists(dataDir() / "replay.part"));

  s.SendKeys({"Q"});
  s.SendKeys({"Y"});
  EXPECT_EQ(s.WaitExit(), 0);
  EXPECT_FALSE(fs::exists(dataDir() / "save"));
  EXPECT_FALSE(fs::exists(dataDir() / "replay.part"));
}

TEST_F(GameE2ETest, SaveAndResumeTheSameMap) {
  std::vector<std::vector<int32_t>> before;
  {
    TmuxSession s(options());
    ASSERT_TRUE(enterGame(s));
    before = mapWithoutNoise(s.Capture());
    s.SendKeys({"S"});
    EXPECT_EQ(s.WaitExit(), 0);
  }
  EXPECT_TRUE(fs::exists(dataDir() / "save"));
  EXPECT_TRUE(fs::exists(dataDir() / "replay.part"));
  EXPECT_FALSE(fs::exists(dataDir() / "replay"));

  // A save killed before its rename leaves its temporary file behind, which the next game removes.
  std::ofstream(dataDir() / "temp-save.4242-1") << "half a saved ga";
  TmuxSession s(options());
  ASSERT_TRUE(enterGame(s));
  const std::string after = s.Capture();
  std::vector<std::vector<int32_t>> resumed = mapWithoutNoise(after);
  // A mark drawn in only one of the two screens hides the cell beneath it.
  for (size_t y = 0; y < before.size() && y < resumed.size(); ++y) {
    for (size_t x = 0; x < before[y].size() && x < resumed[y].size(); ++x) {
      if (before[y][x] == ' ' || resumed[y][x] == ' ') before[y][x] = resumed[y][x] = ' ';
    }
    for (std::vector<int32_t>* r : {&before[y], &resumed[y]}) {
      while (!r->empty() && r->back() == ' ') r->pop_back();
    }
  }
  EXPECT_EQ(resumed, before) << after;
  EXPECT_EQ(after.find("Warning"), std::string::npos) << after;
  EXPECT_FALSE(fs::exists(dataDir() / "temp-save.4242-1"));
}

TEST_F(GameE2ETest, TerminationSignalSavesAndGivesTheTerminalBack) {
  TmuxSession s(options());
  ASSERT_TRUE(enterGame(s));
  EXPECT_EQ(s.WaitForFormat("#{alternate_on}", "1"), "1");
  s.Signal(SIGTERM);
  EXPECT_EQ(s.WaitExit(), 0);
  EXPECT_TRUE(fs::exists(dataDir() / "save"));
  EXPECT_EQ(s.WaitForFormat("#{alternate_on}", "0"), "0");
  const std::string stty = s.Stty();
  EXPECT_NE(stty.find(" icanon"), std::string::npos) << stty;
  EXPECT_NE(stty.find(" echo"), std::string::npos) << stty;
}

TEST_F(GameE2ETest, ClosingTheTerminalSavesTheGameAndKeepsItsRecording) {
  TmuxSession s(options());
  ASSERT_TRUE(enterGame(s));
  s.SendKeys({"Z"});
  ASSERT_TRUE(WaitForMessage(s, "Key 'Z' does nothing.")) << s.Capture();
  s.KillPane();
  EXPECT_EQ(s.WaitExit(), 0);
  EXPECT_GT(fs::file_size(dataDir() / "save"), 100u);
  EXPECT_GT(completeFrames(dataDir() / "replay.part"), 1);
  // The resumed game is the one that was played.
  TmuxSession again(options());
  ASSERT_TRUE(enterGame(again));
  EXPECT_EQ(again.Capture().find("Warning"), std::string::npos) << again.Capture();
}

TEST_F(GameE2ETest, TheQuitAndDumpSignalGivesTheTerminalBackBeforeItsDefaultAction) {
  TmuxSession s(options());
  ASSERT_TRUE(enterGame(s));
  EXPECT_EQ(s.WaitForFormat("#{alternate_on}", "1"), "1");
  s.Signal(SIGQUIT);
  EXPECT_EQ(s.WaitExit(), 128 + SIGQUIT);
  EXPECT_TRUE(givenBack(s));
}

TEST_F(GameE2ETest, ControlCSavesAndQuits) {
  TmuxSession s(options());
  ASSERT_TRUE(enterGame(s));
  s.SendKeys({"C-c"});
  EXPECT_EQ(s.WaitExit(), 0);
  EXPECT_TRUE(fs::exists(dataDir() / "save"));
  EXPECT_GT(completeFrames(dataDir() / "replay.part"), 1);
  EXPECT_TRUE(givenBack(s));
}

TEST_F(GameE2ETest, ControlZSuspendsAndTheShellsFgBringsTheGameBack) {
  for (const std::string& term : terminalTypes) {
    SCOPED_TRACE(term);
    SessionOptions o = options();
    o.Term = term;
    o.Shell = true;
    TmuxSession s(o);
    ASSERT_EQ(s.Error(), "");
    ASSERT_TRUE(s.WaitForText("$")) << s.Capture();
    s.SendText(std::string(SUNDRELIN_BINARY) + "\n");
    ASSERT_TRUE(enterGame(s));
    const std::string before = mapRows(s.Capture());
    s.SendKeys({"C-z"});
    ASSERT_TRUE(s.WaitForText("Stopped")) << s.Capture();
    EXPECT_TRUE(givenBack(s, false));
    // The modes the shell's commands get, then the game again.
    const fs::path modes = root / "stty";
    s.SendText("stty -a > " + modes.string() + "; fg\n");
    ASSERT_TRUE(s.WaitUntil([&](const std::string& screen) { return mapRows(screen) == before; }))
        << s.Capture();
    EXPECT_EQ(s.WaitForFormat("#{alternate_on} #{cursor_flag}", "1 0"), "1 0");
    const std::string stty = readFile(modes);
    EXPECT_TRUE(stty.find(" icanon") != std::string::npos &&
                stty.find(" echo ") != std::string::npos)
        << stty;
    // Keys reach the game again; it saves and ends.
    s.SendKeys({"S"});
    ASSERT_TRUE(s.WaitUntil([](const std::string& screen) {
      return screen.find("SUNDRELIN") == std::string::npos && !PlayerAt(screen);
    })) << s.Capture();
    EXPECT_TRUE(givenBack(s, false));
    EXPECT_TRUE(fs::exists(dataDir() / "save"));
    fs::remove(dataDir() / "save");
  }
}

TEST_F(GameE2ETest, ATooSmallTerminalShowsANoticeUntilItIsLargeEnough) {
  for (const std::string& term : terminalTypes) {
    SCOPED_TRACE(term);
    SessionOptions o = options();
    o.Term = term;
    o.Width = 60;
    o.Height = 20;
    TmuxSession s(o);
    ASSERT_EQ(s.Error(), "");
    const std::string notice = "The terminal is too small: 80×24 is needed (now 60×20).";
    ASSERT_TRUE(s.WaitForText(notice)) << s.Capture();
    // Centred: on the middle row, as far from the left as from the right.
    const std::vector<std::string> rows = ScreenLines(s.Capture());
    EXPECT_EQ(rows[9], std::string(2, ' ') + notice) << s.Capture();

    s.Resize(80, 24);
    ASSERT_TRUE(s.WaitForText("SUNDRELIN")) << s.Capture();
    EXPECT_EQ(s.Capture().find("too small"), std::string::npos) << s.Capture();
    s.SendKeys({"Space"});
    ASSERT_TRUE(s.WaitUntil([](const std::string& screen) { return PlayerAt(screen).has_value(); }))
        << s.Capture();
    const std::string map = mapRows(s.Capture());
    const std::string status = ScreenLines(s.Capture())[23];

    s.Resize(79, 30);
    ASSERT_TRUE(s.WaitForText("80×24 is needed (now 79×30).")) << s.Capture();
    // Keys pressed while the notice hides the map do nothing: no move, no turn.
    s.SendKeys({"l", "j", "h", "k", ".", "L", "o"});
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    s.Resize(100, 30);
    ASSERT_TRUE(s.WaitUntil([&](const std::string& screen) { return mapRows(screen) == map; }))
        << s.Capture();
    EXPECT_EQ(ScreenLines(s.Capture())[23], status);
    EXPECT_EQ(s.Capture().find("too small"), std::string::npos) << s.Capture();
    s.SendKeys({"S"});
    EXPECT_EQ(s.WaitExit(), 0);
  }
}

TEST_F(GameE2ETest, ATerminalThatCannotMoveItsCursorIsRefusedBeforeAnyOutput) {
  SessionOptions o = options();
  o.Term = "dumb";
  TmuxSession s(o);
  ASSERT_EQ(s.Error(), "");
  EXPECT_EQ(s.WaitExit(), 1);
  std::string screen = s.Capture();
  std::erase(screen, '\n');  // the message wraps at the terminal's width
  EXPECT_NE(screen.find("the terminal of type \"dumb\" cannot move its cursor: a full-screen "
                        "terminal is needed"),
            std::string::npos)
      << screen;
  EXPECT_EQ(screen.find("SUNDRELIN"), std::string::npos) << screen;
  EXPECT_EQ(s.Format("#{alternate_on} #{cursor_flag}"), "0 1");
}

TEST_F(GameE2ETest, WithoutUTF8EveryGlyphHasAnASCIIStandIn) {
  SessionOptions o = options();
  o.Env = {"LC_ALL=C", "LANG=C"};
  o.Env.push_back("HOME=" + root.string());
  TmuxSession s(o);
  ASSERT_TRUE(s.WaitForText("SUNDRELIN")) << s.Capture();
  // The welcome picture's water, noise, campfire, tree and stone.
  ASSERT_TRUE(s.WaitForText("#@.#~3..##*.&##..%.\".##")) << s.Capture();
  EXPECT_NE(s.Capture().find("#.##~~~..##+##..h.\"#._#"), std::string::npos) << s.Capture();
  s.SendKeys({"Space"});
  ASSERT_TRUE(s.WaitUntil([](const std::string& screen) { return PlayerAt(screen).has_value(); }))
      << s.Capture();
  const std::string map = mapRows(s.Capture());
  EXPECT_NE(ScreenLines(s.Capture())[23].find("HP:+++++ MP:++++++ "), std::string::npos)
      << s.Capture();
  // Frontier marks border what the player has seen.
  EXPECT_NE(map.find('`'), std::string::npos) << map;
  for (const int32_t r : Runes(map)) EXPECT_LT(r, 0x7f) << "glyph U+" << std::hex << r;
  // The start message's arrow, read in the history: the first turn's sights can push it off the
  // message rows.
  s.SendKeys({"m"});
  EXPECT_TRUE(s.WaitForText("> Press ? for help on keys")) << s.Capture();
  s.SendKeys({"x"});
  ASSERT_TRUE(s.WaitUntil([](const std::string& screen) { return PlayerAt(screen).has_value(); }))
      << s.Capture();
  s.SendKeys({"?"});
  ASSERT_TRUE(s.WaitForText("\".\" or 5 or enter or mouse left on @")) << s.Capture();
  s.SendKeys({"Escape"});
  ASSERT_TRUE(s.WaitUntil([](const std::string& now) {
    return now.find(" Commands ") == std::string::npos;
  })) << s.Capture();
  s.SendKeys({"S"});
  EXPECT_EQ(s.WaitExit(), 0);
}

TEST_F(GameE2ETest, LogFileReceivesTheMessages) {
  const fs::path logFile = root / "game.log";
  TmuxSession s(options({"-o", logFile.string(), "-s", "42"}));
  ASSERT_TRUE(enterGame(s));
  s.SendKeys({"Z"});
  ASSERT_TRUE(WaitForMessage(s, "Key 'Z' does nothing.")) << s.Capture();
  s.SendKeys({"S"});
  EXPECT_EQ(s.WaitExit(), 0);
  const std::string log = readFile(logFile);
  EXPECT_TRUE(log.substr(0, log.find('\n')).ends_with("seed 42")) << log;
  EXPECT_NE(log.find("Depth 1:Turn 0:• " + std::string(startMessage)), std::string::npos) << log;
  EXPECT_NE(log.find("Depth 1:Turn 0:Key 'Z' does nothing. Type ? for help."), std::string::npos)
      << log;
}

TEST_F(GameE2ETest, ASeedWithASavedGameSaysTheSaveWasResumed) {
  {
    TmuxSession first(options({"-s", "42"}));
    ASSERT_TRUE(enterGame(first));
    first.SendKeys({"S"});
    ASSERT_EQ(first.WaitExit(), 0);
  }
  const fs::path logFile = root / "game.log";
  TmuxSession s(options({"-o", logFile.string(), "-s", "7"}));
  ASSERT_TRUE(enterGame(s));
  const std::string note = "The saved game was resumed: the seed 7 applies to a new game only.";
  EXPECT_TRUE(WaitForMessage(s, note)) << s.Capture();
  s.SendKeys({"S"});
  EXPECT_EQ(s.WaitExit(), 0);
  EXPECT_NE(readFile(logFile).find(note), std::string::npos) << readFile(logFile);
}

TEST_F(GameE2ETest, DamagedSaveStartsANewGameWithAWarning) {
  fs::create_directories(dataDir());
  std::ofstream(dataDir() / "save") << "\x78\x9c damaged";
  TmuxSession s(options());
  ASSERT_TRUE(LeaveWelcome(s));
  // The warning stands over the map until the player closes it.
  ASSERT_TRUE(s.WaitForText("[(x) to continue]")) << s.Capture();
  s.SendKeys({"x"});
  ASSERT_TRUE(s.WaitUntil([](const std::string& screen) {
    return screen.find("[(x) to continue]") == std::string::npos && PlayerAt(screen).has_value();
  })) << s.Capture();
  // Read in the history: what the player hears on the new level can push it off the message rows.
  s.SendKeys({"m"});
  EXPECT_TRUE(s.WaitForText("Warning: could not load old saved game… starting new game."))
      << s.Capture();
  s.SendKeys({"Space"});
  ASSERT_TRUE(s.WaitUntil([](const std::string& screen) { return PlayerAt(screen).has_value(); }))
      << s.Capture();
  s.SendKeys({"S"});
  EXPECT_EQ(s.WaitExit(), 0);
  EXPECT_GT(fs::file_size(dataDir() / "save"), 100u);
}

TEST_F(GameE2ETest, WithoutADataDirectoryTheGameIsPlayedWithoutSaving) {
  std::ofstream(root / "file") << "not a directory";
  const fs::path logFile = root / "game.log";
  TmuxSession s(options({"-o", logFile.string()}, (root / "file").string()));
  ASSERT_TRUE(enterGame(s));
  s.SendKeys({"S"});
  ASSERT_TRUE(WaitForMessage(s, "Could not save state.")) << s.Capture();
  s.SendKeys({"Q"});
  s.SendKeys({"y"});
  EXPECT_EQ(s.WaitExit(), 0);
  EXPECT_NE(readFile(logFile).find("building data directory: mkdir"), std::string::npos)
      << readFile(logFile);
}

}  // namespace
}  // namespace e2e
