#include "tessera-term/driver.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "tessera/rand.h"

// ncurses keeps the start-up record of a screen it failed to create (1.6 KB, once per failure).
extern "C" const char* __lsan_default_suppressions() { return "leak:new_prescr\n"; }

namespace tessera::term {
namespace {

using namespace std::chrono_literals;

// A pseudo-terminal whose output is collected as the driver writes it.
class ptyTerminal {
 public:
  ptyTerminal() {
    winsize ws{};
    ws.ws_col = 80;
    ws.ws_row = 24;
    if (::openpty(&master, &slave, nullptr, nullptr, &ws) != 0) return;
    reader = std::jthread([this](std::stop_token stop) {
      while (!stop.stop_requested()) {
        pollfd fd{master, POLLIN, 0};
        if (::poll(&fd, 1, 10) <= 0 || (fd.revents & POLLIN) == 0) continue;
        char buf[4096];
        const ssize_t n = ::read(master, buf, sizeof buf);
        if (n <= 0) continue;
        std::lock_guard lock(mu);
        output.append(buf, static_cast<size_t>(n));
      }
    });
  }
  ~ptyTerminal() {
    reader = {};
    HangUp();
    if (slave >= 0) ::close(slave);
  }

  bool Ok() const { return slave >= 0; }
  // As a terminal window does when it is resized, SIGWINCH included.
  void Resize(int width, int height) const {
    winsize ws{};
    ws.ws_col = static_cast<unsigned short>(width);
    ws.ws_row = static_cast<unsigned short>(height);
    ::ioctl(master, TIOCSWINSZ, &ws);
    ::raise(SIGWINCH);
  }
  int Slave() const { return slave; }
  void Type(const std::string& bytes) const {
    [[maybe_unused]] const ssize_t n = ::write(master, bytes.data(), bytes.size());
  }
  // Closes the terminal's other side, as a terminal window that goes away does.
  void HangUp() {
    reader = {};
    if (master >= 0) ::close(master);
    master = -1;
  }

  // The output since the last call, once it has been quiet for a while (three looks 40 ms
  // apart, so that a loaded machine delivering a frame in pieces is not cut short).
  std::string Take() {
    size_t seen = static_cast<size_t>(-1);
    for (int i = 0, quiet = 0; i < 500 && quiet < 3; ++i) {
      std::this_thread::sleep_for(40ms);
      std::lock_guard lock(mu);
      quiet = output.size() == seen ? quiet + 1 : 0;
      seen = output.size();
    }
    std::lock_guard lock(mu);
    return std::exchange(output, {});
  }

 private:
  int master = -1;
  int slave = -1;
  std::mutex mu;
  std::string output;
  std::jthread reader;
};

// Colour c is palette entry c - 1.
class testStyles : public StyleManager {
 public:
  TermStyle GetStyle(Style st) override {
    ++calls;
    auto color = [](Color c) { return c == 0 ? ColorDefault : static_cast<PaletteColor>(c - 1); };
    return {color(st.Fg), color(st.Bg), st.Attrs & 2 ? uint32_t{AttrReverse} : 0};
  }
  int calls = 0;
};

class swapRunes : public RuneManager {
 public:
  int32_t GetRune(Cell c) override {
    ++calls;
    return c.Rune == 'a' ? 'Q' : c.Rune;
  }
  int calls = 0;
};

// A stop token that fires after a while, or when the deadline goes out of scope.
class deadline {
 public:
  explicit deadline(std::chrono::milliseconds wait)
      : timer([this, wait](std::stop_token cancel) {
          std::mutex mu;
          std::condition_variable_any cv;
          std::unique_lock lock(mu);
          cv.wait_for(lock, cancel, wait, [] { return false; });
          expired.request_stop();
        }) {}
  std::stop_token Token() const { return expired.get_token(); }

 private:
  std::stop_source expired;
  std::jthread timer;
};

class DriverTest : public testing::Test {
 protected:
  void SetUp() override {
    ::setenv("TERM", "xterm-256color", 1);
    ::setenv("LC_ALL", "C.UTF-8", 1);
    ASSERT_TRUE(pty.Ok());
  }

  // The first message PollMsgs posts, or none when it ended first.
  static std::optional<Msg> firstMessage(Driver& d, Error& result) {
    MsgQueue queue(4);
    std::stop_source stop;
    std::jthread input([&] { result = d.PollMsgs(stop.get_token(), queue); });
    const deadline limit(5s);
    std::optional<Msg> msg = queue.Receive(limit.Token());
    stop.request_stop();
    return msg;
  }

  ptyTerminal pty;
  testStyles styles;
};

TEST_F(DriverTest, InitNeedsAStyleManager) {
  Driver d = NewDriverOn(pty.Slave(), nullptr, nullptr, false);
  EXPECT_EQ(d.Init().Text(), "no style manager provided");
}

TEST_F(DriverTest, InitReturnsTheScreensErrors) {
  int pipeFds[2];
  ASSERT_EQ(::pipe(pipeFds), 0);
  Driver onPipe = NewDriverOn(pipeFds[0], &styles, nullptr, false);
  EXPECT_EQ(onPipe.Init().Text().rfind("not a terminal", 0), 0u);
  ::close(pipeFds[0]);
  ::close(pipeFds[1]);

  ::setenv("TERM", "no-such-terminal", 1);
  Driver unknown = NewDriverOn(pty.Slave(), &styles, nullptr, false);
  EXPECT_EQ(unknown.Init().Text(), "cannot start the terminal of type \"no-such-terminal\"");
  EXPECT_EQ(pty.Take(), "");
}

TEST_F(DriverTest, ATerminalThatCannotMoveItsCursorIsRefusedUntouched) {
  ::setenv("TERM", "dumb", 1);
  Driver dumb = NewDriverOn(pty.Slave(), &styles, nullptr, false);
  EXPECT_EQ(
      dumb.Init().Text(),
      "the terminal of type \"dumb\" cannot move its cursor: a full-screen terminal is needed");
  EXPECT_EQ(pty.Take(), "");
  // The refusal leaves the library ready for a terminal that can.
  ::setenv("TERM", "xterm-256color", 1);
  Driver d = NewDriverOn(pty.Slave(), &styles, nullptr, false);
  EXPECT_FALSE(d.Init());
  d.Close();
}

TEST_F(DriverTest, StopEndsPollMsgsWithoutError) {
  Driver d = NewDriverOn(pty.Slave(), &styles, nullptr, false);
  ASSERT_FALSE(d.Init());
  MsgQueue queue(4);
  std::stop_source stop;
  Error result = Error("not returned");
  std::jthread input([&] { result = d.PollMsgs(stop.get_token(), queue); });
  std::this_thread::sleep_for(50ms);
  stop.request_stop();
  input.join();
  EXPECT_FALSE(result) << result.Text();
  // A token that has already fired ends it at once.
  EXPECT_FALSE(d.PollMsgs(stop.get_token(), queue));
  d.Close();
}

TEST_F(DriverTest, TypedKeysArriveAndAHangUpEndsPolling) {
  Driver d = NewDriverOn(pty.Slave(), &styles, nullptr, false);
  ASSERT_FALSE(d.Init());
  MsgQueue queue(4);
  std::stop_source stop;
  Error result;
  std::jthread input([&] { result = d.PollMsgs(stop.get_token(), queue); });
  // Control-C, which the raw terminal delivers as a key, asks to quit.
  pty.Type("a\033[1;5A\033[Z\003");
  std::vector<std::string> keys;
  const deadline limit(15s);
  for (int i = 0; i < 4; ++i) {
    std::optional<Msg> msg = queue.Receive(limit.Token());
    ASSERT_TRUE(msg.has_value());
    const auto* key = std::any_cast<MsgKeyDown>(&*msg);
    keys.push_back(key != nullptr                   ? key->Key.String() + " " + key->Mod.String()
                   : msg->type() == typeid(MsgQuit) ? "quit"
                                                    : "other");
  }
  EXPECT_EQ(keys, (std::vector<std::string>{"a None", "ArrowUp Ctrl", "Tab Shift", "quit"}));

  // A closed terminal asks to quit once; a program that stays on is told a while later.
  pty.HangUp();
  std::optional<Msg> msg = queue.Receive(limit.Token());
  ASSERT_TRUE(msg.has_value());
  EXPECT_EQ(msg->type(), typeid(MsgQuit));
  Frame frame{{}, {{Cell{'x', {}}, {0, 0}}}, 80, 24};
  d.Flush(frame);  // goes nowhere, without failing or waiting
  input.join();
  EXPECT_EQ(result.Text(), "the terminal was closed");
  EXPECT_EQ(queue.Size(), 0u);
  d.Close();
}

TEST_F(DriverTest, AfterAHangUpStopEndsPollingWithoutError) {
  Driver d = NewDriverOn(pty.Slave(), &styles, nullptr, false);
  ASSERT_FALSE(d.Init());
  pty.HangUp();
  Error result = Error("not returned");
  std::optional<Msg> msg = firstMessage(d, result);
  ASSERT_TRUE(msg.has_value());
  EXPECT_EQ(msg->type(), typeid(MsgQuit));
  d.Close();
  EXPECT_FALSE(result) << result.Text();
}

TEST_F(DriverTest, CloseEndsAWaitingPollMsgs) {
  Driver d = NewDriverOn(pty.Slave(), &styles, nullptr, false);
  ASSERT_FALSE(d.Init());
  MsgQueue queue(4);
  Error result;
  std::jthread input([&] { result = d.PollMsgs({}, queue); });
  std::this_thread::sleep_for(50ms);
  d.Close();
  input.join();
  EXPECT_EQ(result.Text(), "screen was finished");
}

TEST_F(DriverTest, PreventQuitKeepsTheScreenOpenForTheNextInit) {
  const std::string enterAlternate = "\033[?1049h";
  const std::string leaveAlternate = "\033[?1049l";
  Driver d = NewDriverOn(pty.Slave(), &styles, nullptr, false);
  ASSERT_FALSE(d.Init());
  EXPECT_NE(pty.Take().find(enterAlternate), std::string::npos);

  d.PreventQuit();
  d.Close();
  ASSERT_FALSE(d.Init());
  Error result;
  const std::optional<Msg> msg = firstMessage(d, result);
  ASSERT_TRUE(msg.has_value());
  const auto* screen = std::any_cast<MsgScreen>(&*msg);
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(screen->Width, 80);
  EXPECT_EQ(screen->Height, 24);
  std::string output = pty.Take();
  EXPECT_EQ(output.find(leaveAlternate), std::string::npos);
  EXPECT_EQ(output.find(enterAlternate), std::string::npos);

  // PreventQuit lasts for one Close only.
  d.Close();
  output = pty.Take();
  EXPECT_NE(output.find(leaveAlternate), std::string::npos);
  d.Close();
  ASSERT_FALSE(d.Init());
  EXPECT_NE(pty.Take().find(enterAlternate), std::string::npos);
  d.Close();
}

TEST(TooSmallNoticeTest, SaysWhatIsNeededWithinTheWidth) {
  EXPECT_THAT(TooSmallNotice({80, 24}, {60, 20}),
              testing::ElementsAre("The terminal is too small: 80×24 is needed (now 60×20)."));
  EXPECT_THAT(
      TooSmallNotice({80, 24}, {20, 10}),
      testing::ElementsAre("The terminal is too", "small: 80×24 is", "needed (now 20×10)."));
  // A word wider than the terminal stands alone on its line.
  EXPECT_EQ(TooSmallNotice({80, 24}, {4, 30})[5], "80×24");
}

// Keys and the mouse are dropped meanwhile, so that nothing acts unseen; a quit request is not.
TEST_F(DriverTest, BelowTheRequiredSizeANoticeStandsInForTheFrames) {
  Driver d = NewDriverOn(pty.Slave(), &styles, nullptr, false);
  d.RequireSize({80, 24});
  ASSERT_FALSE(d.Init());
  MsgQueue queue(4);
  std::stop_source stop;
  std::jthread input([&] { d.PollMsgs(stop.get_token(), queue); });
  const deadline limit(15s);
  auto resizeTo = [&](int width, int height) {
    pty.Resize(width, height);
    std::optional<Msg> msg = queue.Receive(limit.Token());
    ASSERT_TRUE(msg.has_value());
    ASSERT_EQ(msg->type(), typeid(MsgScreen));
    pty.Take();
  };
  Frame frame{{}, {{Cell{'M', {}}, {79, 23}}, {Cell{'A', {}}, {0, 0}}}, 80, 24};

  resizeTo(60, 20);
  d.Flush(frame);
  std::string output = pty.Take();
  EXPECT_NE(output.find("The terminal is too small: 80×24 is needed (now 60×20)."),
            std::string::npos)
      << output;
  EXPECT_EQ(output.find('A'), std::string::npos) << output;
  // A key, a click (SGR reports) and a wheel turn, then Control-C.
  pty.Type("l\033[<0;5;5M\033[<0;5;5m\033[<64;5;5M\003");
  std::optional<Msg> msg = queue.Receive(limit.Token());
  ASSERT_TRUE(msg.has_value());
  EXPECT_EQ(msg->type(), typeid(MsgQuit));

  resizeTo(80, 24);
  d.Flush(frame);
  output = pty.Take();
  EXPECT_NE(output.find('A'), std::string::npos) << output;
  EXPECT_NE(output.find('M'), std::string::npos) << output;
  pty.Type("k");
  msg = queue.Receive(limit.Token());
  ASSERT_TRUE(msg.has_value());
  const auto* key = std::any_cast<MsgKeyDown>(&*msg);
  ASSERT_NE(key, nullptr);
  EXPECT_EQ(key->Key.String(), "k");
  stop.request_stop();
  input.join();
  d.Close();
}

TEST_F(DriverTest, FlushShowsTheManagersChoiceAndSkipsRuneZero) {
  swapRunes runes;
  Driver d = NewDriverOn(pty.Slave(), &styles, &runes, false);
  ASSERT_FALSE(d.Init());
  pty.Take();
  Frame frame;
  frame.Cells = {{{'a', {2, 0, 0}}, {3, 1}}, {{0, {3, 0, 0}}, {4, 1}}};
  d.Flush(frame);
  EXPECT_EQ(runes.calls, 1);
  EXPECT_EQ(styles.calls, 1);
  const std::string output = pty.Take();
  EXPECT_NE(output.find("\033[31mQ"), std::string::npos) << output;
  d.Close();
}

// Measures the bytes written for a full screen of text (in one colour, and with the colour
// changing at random from cell to cell), for a change of one cell, and for an ordinary move (two
// map cells and a status line), against the goal of at most 2 KB for a move.
TEST_F(DriverTest, BytesWrittenForTypicalFrames) {
  Driver d = NewDriverOn(pty.Slave(), &styles, nullptr, false);
  ASSERT_FALSE(d.Init());
  pty.Take();
  Rand rng;
  rng.Seed(7);
  auto fullScreen = [&](bool colours) {
    Frame full;
    for (int32_t y = 0; y < 24; ++y) {
      for (int32_t x = 0; x < 80; ++x) {
        const Color fg = colours ? static_cast<Color>(1 + rng.IntN(8)) : 0;
        full.Cells.push_back({{'!' + rng.IntN(90), {fg, 0, 0}}, {x, y}});
      }
    }
    return full;
  };
  d.Flush(fullScreen(false));
  const size_t plainBytes = pty.Take().size();
  d.Flush(fullScreen(true));
  const size_t colouredBytes = pty.Take().size();

  Frame oneCell;
  oneCell.Cells = {{{'@', {4, 0, 0}}, {40, 12}}};
  d.Flush(oneCell);
  const size_t oneCellBytes = pty.Take().size();

  Frame move;
  move.Cells = {{{'.', {8, 0, 0}}, {40, 12}}, {{'@', {4, 0, 0}}, {41, 12}}};
  for (int32_t x = 0; x < 80; ++x) move.Cells.push_back({{"Turn: 1234 " [x % 11], {}}, {x, 23}});
  d.Flush(move);
  const size_t moveBytes = pty.Take().size();
  d.Close();

  RecordProperty("full_redraw_plain_bytes", static_cast<int>(plainBytes));
  RecordProperty("full_redraw_coloured_bytes", static_cast<int>(colouredBytes));
  RecordProperty("one_cell_bytes", static_cast<int>(oneCellBytes));
  RecordProperty("move_bytes", static_cast<int>(moveBytes));
  std::printf(
      "bytes written: full 80x24 redraw %zu (one colour), %zu (colours at random); one "
      "cell %zu; move %zu\n",
      plainBytes, colouredBytes, oneCellBytes, moveBytes);
  EXPECT_GE(plainBytes, 80u * 24u);
  EXPECT_LE(moveBytes, 2048u);
}

}  // namespace
}  // namespace tessera::term
