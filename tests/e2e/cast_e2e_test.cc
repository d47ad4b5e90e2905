// Sharing a run: a game played in a real terminal is exported as an asciicast, and the cast's
// output, printed into a fresh terminal, shows the replay viewer's last frame cell by cell, in
// its characters, colours and reverse video.
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "nlohmann/json.hpp"
#include "sundrelin/interface/terminal.h"
#include "sundrelin/testing/testhome.h"
#include "tessera/recording.h"
#include "tessera/stream.h"
#include "tessera/ui/replay.h"
#include "tessera/utf8.h"
#include "tests/e2e/tmux.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;
using tessera::term::ColorDefault;
using tessera::term::PaletteColor;

struct shownCell {
  int32_t rune = ' ';
  PaletteColor fg = ColorDefault;
  PaletteColor bg = ColorDefault;
  bool reverse = false;

  friend bool operator==(const shownCell&, const shownCell&) = default;
};

using shownScreen = std::vector<std::vector<shownCell>>;

std::ostream& operator<<(std::ostream& os, const shownCell& c) {
  return os << "'" << tessera::EncodeUTF8(c.rune) << "' fg " << c.fg << " bg " << c.bg
            << (c.reverse ? " reverse" : "");
}

// One SGR code as tmux writes it in a styled capture; 256-colour codes take two more.
void applyCode(const std::vector<int>& codes, size_t& i, shownCell& pen) {
  const int c = codes[i];
  if (c == 0) {
    pen = shownCell{};
  } else if (c == 7 || c == 27) {
    pen.reverse = c == 7;
  } else if (c / 10 == 3 || c / 10 == 9 || c / 10 == 4 || c / 10 == 10) {
    PaletteColor& target = (c / 10 == 3 || c / 10 == 9) ? pen.fg : pen.bg;
    const int digit = c % 10;
    if (digit == 9) {
      target = ColorDefault;
    } else if (digit == 8 && i + 2 < codes.size() && codes[i + 1] == 5) {
      target = static_cast<PaletteColor>(codes[i + 2]);
      i += 2;
    } else {
      target = static_cast<PaletteColor>(digit + (c >= 90 ? 8 : 0));
    }
  }
}

// The 80×24 screen of a styled capture.
shownScreen parseCapture(const std::string& capture) {
  shownScreen screen(1);
  shownCell pen;
  for (size_t i = 0; i < capture.size();) {
    if (capture.compare(i, 2, "\033[") == 0) {
      const size_t end = capture.find('m', i);
      std::vector<int> codes;
      std::istringstream params(capture.substr(i + 2, end - i - 2));
      for (std::string p; std::getline(params, p, ';');) codes.push_back(p.empty() ? 0 : stoi(p));
      if (codes.empty()) codes.push_back(0);
      for (size_t k = 0; k < codes.size(); ++k) applyCode(codes, k, pen);
      i = end + 1;
    } else if (capture[i] == '\n') {
      screen.emplace_back();
      ++i;
    } else {
      const tessera::DecodedRune r = tessera::DecodeUTF8(std::string_view(capture).substr(i));
      shownCell c = pen;
      c.rune = r.Rune;
      screen.back().push_back(c);
      i += r.Size;
    }
  }
  // tmux leaves out blanks on the default background at the ends of rows.
  screen.resize(24);
  for (std::vector<shownCell>& row : screen) row.resize(80);
  return screen;
}

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<uint8_t> fileBytes(const fs::path& path) {
  const std::string text = readFile(path);
  return {text.begin(), text.end()};
}

// The time of the recording's first frame, in whole seconds since the epoch.
int64_t startSeconds(const fs::path& recording) {
  const std::vector<uint8_t> bytes = fileBytes(recording);
  tessera::BytesReader rd(bytes);
  tessera::FrameDecoderResult dec = tessera::NewFrameDecoder(rd);
  tessera::Frame first;
  EXPECT_FALSE(dec.Decoder.Decode(&first));
  return std::chrono::duration_cast<std::chrono::seconds>(first.Time.time_since_epoch()).count();
}

// The replay viewer, jumped to the end of the recording: its grid as the game's style manager
// shows it on the terminal.
shownScreen viewerLastFrame(const fs::path& recording) {
  const std::vector<uint8_t> bytes = fileBytes(recording);
  tessera::BytesReader rd(bytes);
  tessera::FrameDecoderResult dec = tessera::NewFrameDecoder(rd);
  EXPECT_FALSE(dec.Err);
  tessera::ui::Replay viewer =
      tessera::ui::NewReplay(tessera::NewGrid(80, 24), std::move(dec.Decoder));
  viewer.Update(tessera::MsgInit{});
  viewer.Update(tessera::ui::msgTick{0});  // the first frame is shown on the first tick
  viewer.Seek(std::chrono::hours(24));
  const tessera::Grid grid = viewer.Draw();
  sundrelin::styler styles;
  shownScreen screen(24, std::vector<shownCell>(80));
  grid.Range().Iter([&](tessera::Point p) {
    const tessera::Cell c = grid.At(p);
    const tessera::term::TermStyle look = styles.GetStyle(c.Style);
    screen[p.Y][p.X] = {c.Rune, look.Fg, look.Bg, look.Attrs != 0};
  });
  return screen;
}

// Compares every cell of two 80×24 screens; a blank on the default background shows no foreground
// colour.
testing::AssertionResult sameScreen(const shownScreen& want, const shownScreen& got) {
  int differences = 0;
  testing::AssertionResult result = testing::AssertionFailure();
  for (size_t y = 0; y < 24; ++y) {
    for (size_t x = 0; x < 80; ++x) {
      const shownCell& w = want[y][x];
      const shownCell& g = got[y][x];
      const bool plainBlank = w.rune == ' ' && w.bg == ColorDefault && !w.reverse;
      if (plainBlank ? g.rune == ' ' && g.bg == ColorDefault && !g.reverse : g == w) continue;
      if (++differences <= 10) {
        result << "at (" << x << "," << y << "): want " << w << ", shown " << g << "\n";
      }
    }
  }
  if (differences == 0) return testing::AssertionSuccess();
  return result << differences << " cells differ";
}

class CastE2ETest : public testing::Test {
 protected:
  SessionOptions options(std::vector<std::string> args) const {
    SessionOptions o;
    o.Command = {SUNDRELIN_BINARY};
    o.Command.insert(o.Command.end(), args.begin(), args.end());
    o.Env.push_back("HOME=" + root.string());
    o.Env.push_back("LOCALAPPDATA=");
    return o;
  }

  // Plays a short game: the welcome screen, a few moves, the help page and its closing, the
  // message history, then saving and quitting, which leaves the run's recording "replay.part".
  void playAShortGame() {
    TmuxSession s(options({}));
    ASSERT_EQ(s.Error(), "");
    ASSERT_TRUE(s.WaitForText("SUNDRELIN")) << s.Capture();
    s.SendKeys({"Space"});
    ASSERT_TRUE(s.WaitForText("@")) << s.Capture();
    for (const char* key : {"h", "j", "l", "k", "l", "l", "j", "?", "Escape", "m", "x", "h"}) {
      s.SendKeys({key});
      // Keys typed faster than the game draws are drawn as one frame; let each be its own.
      ::usleep(150000);
    }
    s.SendKeys({"S"});
    ASSERT_EQ(s.WaitExit(), 0);
  }

  sundrelin::testHome home;
  const fs::path& root = home.Root();
};

TEST_F(CastE2ETest, ExportedGameShowsTheViewersLastFrameInATerminal) {
  ASSERT_NO_FATAL_FAILURE(playAShortGame());
  // Only a death or a victory makes a run the last finished game; its recording is the same.
  const fs::path recording = root / ".local/share/sundrelin/replay";
  fs::rename(root / ".local/share/sundrelin/replay.part", recording);

  const fs::path cast = root / "run.cast";
  {
    TmuxSession s(options({"-r", "_", "-c", cast.string()}));
    ASSERT_EQ(s.Error(), "");
    ASSERT_EQ(s.WaitExit(), 0) << s.Capture();
    EXPECT_EQ(s.Capture().find_first_not_of('\n'), std::string::npos) << s.Capture();
  }

  std::istringstream lines(readFile(cast));
  std::string line;
  ASSERT_TRUE(std::getline(lines, line));
  const nlohmann::json header = nlohmann::json::parse(line);
  EXPECT_EQ(header["version"], 2);
  EXPECT_EQ(header["width"], 80);
  EXPECT_EQ(header["height"], 24);
  EXPECT_EQ(header["title"], "Sundrelin v0.4.1");
  EXPECT_EQ(header["env"]["TERM"], "xterm-256color");
  EXPECT_EQ(header["timestamp"], startSeconds(recording));

  std::string output;
  double last = 0;
  int events = 0;
  while (std::getline(lines, line)) {
    const nlohmann::json event = nlohmann::json::parse(line);
    ASSERT_TRUE(event.is_array() && event.size() == 3 && event[1] == "o") << line;
    EXPECT_GE(event[0].get<double>(), last) << line;
    last = event[0].get<double>();
    output += event[2].get<std::string>();
    ++events;
  }
  EXPECT_GT(events, 10);
  const fs::path text = root / "run.txt";
  std::ofstream(text, std::ios::binary) << output;

  SessionOptions print;
  print.Command = {"cat", text.string()};
  TmuxSession shown(print);
  ASSERT_EQ(shown.Error(), "");
  ASSERT_EQ(shown.WaitExit(), 0);
  // The cast hides the cursor while it plays and shows it again at its end.
  EXPECT_EQ(shown.Format("#{cursor_flag}"), "1");
  const shownScreen printed = parseCapture(shown.CaptureStyled());
  EXPECT_TRUE(sameScreen(viewerLastFrame(recording), printed)) << shown.Capture();

  // The viewer itself in a terminal, jumped a minute ahead: past the end of this short run.
  TmuxSession viewer(options({"-r", "_"}));
  ASSERT_EQ(viewer.Error(), "");
  ASSERT_TRUE(viewer.WaitUntil([](const std::string& screen) {
    return screen.find_first_not_of(" \n") != std::string::npos;
  })) << viewer.Capture();
  viewer.SendKeys({"k"});
  EXPECT_TRUE(viewer.WaitUntil([&] {
    return sameScreen(printed, parseCapture(viewer.CaptureStyled()));
  })) << sameScreen(printed, parseCapture(viewer.CaptureStyled())).message();
  viewer.SendKeys({"q"});
  EXPECT_EQ(viewer.WaitExit(), 0);
}

// A recording cut short, as a killed game leaves it, and one whose cast cannot be written.
TEST_F(CastE2ETest, DamagedRecordingAndUnwritableOutput) {
  tessera::BytesWriter bytes;
  auto enc = tessera::newFrameEncoder(bytes);
  const tessera::Time t0 = std::chrono::system_clock::now();
  for (int i = 0; i < 300; ++i) {
    const tessera::Cell c{'a' + i % 26, {tessera::Color(i % 16), 0, 0}};
    ASSERT_FALSE(enc->Encode({t0 + std::chrono::milliseconds(i), {{c, {i % 80, i / 80}}}, 80, 24}));
  }
  ASSERT_FALSE(enc->Close());
  bytes.Bytes.resize(bytes.Bytes.size() / 2);
  const fs::path cut = root / "cut";
  std::ofstream(cut, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.Bytes.data()),
             static_cast<std::streamsize>(bytes.Bytes.size()));
  std::ofstream(root / "file") << "a file, not a folder";

  struct outcome {
    std::string out;
    int status;
    std::string says;
  };
  const std::vector<outcome> cases = {
      {(root / "cut.cast").string(), 0, "replay file " + cut.string() + " is damaged: exported"},
      {(root / "file/cut.cast").string(), 1,
       "writing cast file: open " + (root / "file/temp-cut.cast.").string()},
  };
  for (const outcome& c : cases) {
    TmuxSession s(options({"-r", cut.string(), "-c", c.out}));
    ASSERT_EQ(s.Error(), "");
    EXPECT_EQ(s.WaitExit(), c.status) << c.out;
    // The message is long enough to wrap.
    EXPECT_TRUE(s.WaitUntil([&](std::string screen) {
      std::erase(screen, '\n');
      return screen.find(c.says) != std::string::npos;
    })) << s.Capture();
  }
  EXPECT_GT(fs::file_size(root / "cut.cast"), 1000u);
  EXPECT_FALSE(fs::exists(root / "file/temp-cut.cast"));
}

}  // namespace
}  // namespace e2e
