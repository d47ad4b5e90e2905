/*
 * Tests the driver over a real socket pair: the test writes encoded keys and mouse events into one
 * end and reads frames back from it, while the driver uses the other end for both directions.
 * Input tests queue all their bytes first and then let receive run PollMsgs on a second thread
 * until the expected messages have come.
 */
#include "tessera-pipe/driver.h"

#include <sys/socket.h>
#include <unistd.h>

#include <any>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "tessera-term/translate.h"

namespace tessera::pipe {
namespace {

// Foreground from the style's own number, so a test can see the manager was asked.
class numberStyles : public term::StyleManager {
 public:
  // Colours are shifted down by one and attribute bit 2 becomes reverse: {5, 1, 2} gives colours 4
  // and 0 with reverse, and a 0 gives -1, which the frame test expects as the default colour.
  term::TermStyle GetStyle(Style s) override {
    return {static_cast<term::PaletteColor>(s.Fg - 1), static_cast<term::PaletteColor>(s.Bg - 1),
            (s.Attrs & 2) != 0 ? term::AttrReverse : 0u};
  }
};

struct socketPair {
  socketPair() { EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0); }
  ~socketPair() {
    for (int& fd : fds) {
      if (fd >= 0) ::close(fd);
    }
  }
  int fds[2] = {-1, -1};
};

// The driver on one end of a socket pair, the test on the other.
struct pipeFixture : ::testing::Test {
  pipeFixture() { EXPECT_FALSE(driver.Init()); }

  void send(const std::string& bytes) {
    ASSERT_EQ(::write(fds[0], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  void hangUp() {
    ::close(fds[0]);
    // fds points into pair, so the -1 also keeps the socketPair destructor from closing this
    // number a second time.
    fds[0] = -1;
  }
  // Runs PollMsgs until n messages came (or it ended) and returns them.
  std::vector<Msg> receive(size_t n) {
    std::stop_source stop;
    MsgQueue queue(64);
    auto result =
        std::async(std::launch::async, [&] { return driver.PollMsgs(stop.get_token(), queue); });
    std::vector<Msg> got;
    while (got.size() < n) {
      // This wait has no stop of its own, so n must not be more than the number of messages the
      // input makes.
      auto m = queue.Receive(std::stop_token{});
      got.push_back(std::move(*m));
    }
    stop.request_stop();
    // A stop request is a normal end, so PollMsgs must return no error, even when a hang-up came
    // before it within the grace time.
    EXPECT_FALSE(result.get());
    return got;
  }

  socketPair pair;
  int* fds = pair.fds;
  numberStyles styles;
  // The same descriptor serves as input and output, and the driver leaves closing it to pair.
  Driver driver{fds[1], fds[1], &styles};
};

TEST_F(pipeFixture, KeysAreTheTerminalDriversMessages) {
  const std::vector<term::KeyEvent> keys = {
      {term::KeyUp, 0, ModShift, {}},     {term::KeyCtrlM, 0, ModNone, {}},
      {term::KeyEscape, 0, ModNone, {}},  {term::KeyBacktab, 0, ModNone, {}},
      {term::KeyRune, 'j', ModNone, {}},  {term::KeyRune, ' ', ModNone, {}},
      {term::KeyRune, 0xE9, ModNone, {}}, {term::KeyDEL, 0, ModNone, {}},
  };
  std::string bytes;
  // Control-A and function keys have no message, as on the terminal.
  AppendKey(bytes, {static_cast<term::KeyCode>(1), 0, ModNone, {}});
  // Both silent keys go first: had either made a message, it would arrive as got[0] and fail the
  // comparison with keys[0].
  AppendKey(bytes, {term::KeyOther, 0, ModNone, {}});
  for (const auto& k : keys) AppendKey(bytes, k);
  send(bytes);
  const std::vector<Msg> got = receive(keys.size());
  for (size_t i = 0; i < keys.size(); ++i) {
    const auto want = term::TranslateKey(keys[i]);
    const auto& msg = std::any_cast<const MsgKeyDown&>(got[i]);
    EXPECT_EQ(msg.Key, want->Key) << i;
    EXPECT_EQ(msg.Mod, want->Mod) << i;
  }
}

TEST_F(pipeFixture, ADragIsAPressMovesAndARelease) {
  std::string bytes;
  // Six events make five messages: the press at (3, 23), a move to (4, 23) with the button held,
  // the release there, a move to (5, 10) without a button, nothing for its repeat, and the wheel.
  AppendMouse(bytes, {term::ButtonPrimary, {3, 23}, ModNone, {}});
  AppendMouse(bytes, {term::ButtonPrimary, {4, 23}, ModNone, {}});
  AppendMouse(bytes, {term::ButtonNone, {4, 23}, ModNone, {}});
  AppendMouse(bytes, {term::ButtonNone, {5, 10}, ModNone, {}});
  AppendMouse(bytes, {term::ButtonNone, {5, 10}, ModNone, {}});  // same cell: nothing
  AppendMouse(bytes, {term::ButtonWheelDown, {5, 10}, ModNone, {}});
  send(bytes);
  const std::vector<Msg> got = receive(5);
  const std::vector<MouseAction> want = {MouseMain, MouseMove, MouseRelease, MouseMove,
                                         MouseWheelDown};
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(std::any_cast<const MsgMouse&>(got[i]).Action, want[i]) << i;
  }
  EXPECT_EQ(std::any_cast<const MsgMouse&>(got[3]).P, (Point{5, 10}));
}

// A key, then the end of input (or bytes that are no message): the key, then one hang-up.
void expectKeyThenHangUp(pipeFixture& f, bool damaged) {
  std::string bytes;
  AppendKey(bytes, {term::KeyRune, 'x', ModNone, {}});
  // The length is given because the literal holds zero bytes; without it the string would end
  // after the first byte.
  if (damaged) bytes += std::string("\x02\0\0\0ZZ", 6);
  f.send(bytes);
  // In the damaged case the socket stays open, so the quit can only come from the failed decoding.
  if (!damaged) f.hangUp();
  const std::vector<Msg> got = f.receive(2);
  EXPECT_EQ(std::any_cast<const MsgKeyDown&>(got[0]).Key, "x");
  EXPECT_EQ(got[1].type(), typeid(MsgQuit));
}

TEST_F(pipeFixture, TheEndOfInputIsOneHangUp) { expectKeyThenHangUp(*this, false); }

TEST_F(pipeFixture, ADamagedStreamIsOneHangUp) { expectKeyThenHangUp(*this, true); }

TEST_F(pipeFixture, AHungUpProgramThatGoesOnIsEnded) {
  // Shortened from the default of ten seconds, since the test waits the grace time out.
  driver.HangUpGrace = std::chrono::milliseconds(50);
  hangUp();
  std::stop_source stop;
  MsgQueue queue(4);
  // Runs on the test's own thread without a stop request: the call returns by itself once the
  // grace time is over, and the quit waits in the queue until then.
  EXPECT_EQ(driver.PollMsgs(stop.get_token(), queue), Error("the pipe was closed"));
  EXPECT_EQ(queue.TryReceive()->type(), typeid(MsgQuit));
}

TEST_F(pipeFixture, FramesCarryTheStyleManagersStylesAndSkipEmptyCells) {
  Frame frame;
  frame.Cells = {
      {{'@', {5, 1, 2}}, {0, 2}},
      {{0, {3, 3, 0}}, {1, 2}},     // no rune: left as it was
      {{'x', {3, 3, 0}}, {80, 2}},  // off the screen
      {{0x263B, {8, 0, 0}}, {79, 23}},
  };
  // Nobody reads yet; the small message waits in the socket's buffer for the read below.
  driver.Flush(frame);
  driver.Flush(Frame{});  // nothing to send: no message
  uint8_t buf[256];
  const ssize_t n = ::read(fds[0], buf, sizeof buf);
  ASSERT_GT(n, 0);
  Decoder d;
  d.Feed({buf, static_cast<size_t>(n)});
  const FrameMessage* got = std::get<const FrameMessage*>(d.Next());
  const std::vector<WireCell> want = {
      {{0, 2}, '@', {4, 0, term::AttrReverse}},
      {{79, 23}, 0x263B, {7, term::ColorDefault, 0}},
  };
  EXPECT_EQ(got->Cells, want);
  // No bytes are left over, so neither the skipped cells nor the empty frame added anything after
  // the one message.
  EXPECT_EQ(d.Pending(), 0u);
}

TEST(PipeDriverTest, InitNeedsAStyleManager) {
  // The descriptors can be invalid because Init checks the style manager before anything else, and
  // the destructor closes only the wake-up pipe, which was never made.
  Driver d(-1, -1, nullptr);
  EXPECT_EQ(d.Init(), Error("no style manager provided"));
}

}  // namespace
}  // namespace tessera::pipe
