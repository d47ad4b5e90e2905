// The terminal driver in a real terminal: keys, mouse, resizes and colours as a program sees
// them, and the terminal given back on every way out.
#include <chrono>
#include <csignal>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "tests/e2e/tmux.h"

namespace e2e {
namespace {

// The numbered message lines ("#3 Key "a" None") that the probe shows in its box.
std::vector<std::string> messageLines(const std::string& screen) {
  // U+2502 is three bytes in UTF-8, so the code below cuts by border.size() and not by one
  // character.
  const std::string border = "\u2502";
  std::vector<std::string> lines;
  std::istringstream in(screen);
  for (std::string line; std::getline(in, line);) {
    // A row counts only if the border stands in its first column with the number right after it;
    // titles, other boxes and plain text are passed over.
    if (line.rfind(border + "#", 0) != 0) continue;
    line.erase(0, border.size());
    // With the left border gone, the last border left in the row is the right one. It is cut with
    // all that follows, and then the padding goes: a row holding #3 Key "a" None, blanks and a
    // border gives just the message. A row without a right border is kept whole.
    if (const size_t end = line.rfind(border); end != std::string::npos) line.erase(end);
    while (!line.empty() && line.back() == ' ') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// Each format expands to 0 or 1, so "000" means that no kind of mouse reporting is on.
constexpr const char* mouseFlags = "#{mouse_any_flag}#{mouse_button_flag}#{mouse_standard_flag}";

// Compares whole words, since a flag that is off is listed with a dash: a plain search for
// "icanon" would also find "-icanon".
bool hasFlag(const std::string& stty, const std::string& flag) {
  std::istringstream in(stty);
  for (std::string word; in >> word;) {
    if (word == flag) return true;
  }
  return false;
}

// The probe in a session, with the number of the next message it should show.
class probe {
 public:
  // The session is started in the initializer, where a failure can't be asserted; START_PROBE
  // checks session.Error() before anything else.
  explicit probe(std::vector<std::string> args = {}, std::vector<std::string> env = {})
      : session(options(std::move(args), std::move(env))) {}

  // Waits for the next message and checks that it reads `text`.
  testing::AssertionResult Next(const std::string& text) {
    // The blank after the number belongs to the prefix: without it, waiting for #1 would also
    // accept #10.
    std::string prefix = "#";
    prefix += std::to_string(next) + " ";
    std::optional<std::string> got;
    // The result of the wait is not needed, because got stays empty when the message did not come
    // in time.
    session.WaitUntil([&](const std::string& screen) {
      for (const std::string& line : messageLines(screen)) {
        if (line.rfind(prefix, 0) == 0) got = line.substr(prefix.size());
      }
      return got.has_value();
    });
    // Counted before the checks, so a message with the wrong text still uses up its number and the
    // calls after it stay in step.
    ++next;
    if (!got) {
      return testing::AssertionFailure()
             << "no message " << prefix << "for \"" << text << "\"; screen:\n"
             << session.Capture();
    }
    if (*got != text) {
      return testing::AssertionFailure()
             << prefix << "is \"" << *got << "\", not \"" << text << "\"";
    }
    return testing::AssertionSuccess();
  }

  // Checks that the input sent so far gave no message: a marker key must come next.
  testing::AssertionResult Nothing() {
    // If the earlier input did give a message, that message has the number expected here and Next
    // reports its text in place of the marker's. This needs no fixed pause to prove that nothing
    // came. The marker uses up one number itself.
    session.SendKeys({"z"});
    return Next("Key \"z\" None");
  }

  TmuxSession session;
  // Init is message #1. A test that makes the probe start its numbering again must set this back
  // to 1.
  int next = 1;

 private:
  // Static, because it runs before any member of the probe exists.
  static SessionOptions options(std::vector<std::string> args, std::vector<std::string> env) {
    SessionOptions opts;
    opts.Command = {DRIVER_PROBE};
    opts.Command.insert(opts.Command.end(), args.begin(), args.end());
    // Added behind the entries that SessionOptions already has, which stay in place.
    opts.Env.insert(opts.Env.end(), env.begin(), env.end());
    return opts;
  }
};

// Checks that the probe started and showed its first message.
#define START_PROBE(p)                \
  ASSERT_EQ((p).session.Error(), ""); \
  ASSERT_TRUE((p).Next("Init"));

struct keyCase {
  std::string name;
  std::vector<std::string> tmuxKeys;  // sent as tmux key names, unless bytes is set
  std::string bytes;
  std::string message;  // empty: no message
};

// All cases share one probe, so each also shows that the key before it left nothing behind that
// would disturb the next.
TEST(DriverE2ETest, KeysArriveAsTheirMessages) {
  const std::vector<keyCase> cases = {
      {"letter", {"a"}, "", "Key \"a\" None"},
      {"capital", {"A"}, "", "Key \"A\" None"},
      {"space", {"Space"}, "", "Key \" \" None"},
      {"e acute", {}, "\xc3\xa9", "Key \"\u00e9\" None"},
      {"enter", {"Enter"}, "", "Key \"Enter\" None"},
      {"backspace DEL", {}, "\x7f", "Key \"Backspace\" None"},
      {"backspace control-H", {}, "\x08", "Key \"Backspace\" None"},
      {"tab", {"Tab"}, "", "Key \"Tab\" None"},
      {"shift-tab", {"BTab"}, "", "Key \"Tab\" Shift"},
      {"up", {"Up"}, "", "Key \"ArrowUp\" None"},
      {"down", {"Down"}, "", "Key \"ArrowDown\" None"},
      {"right", {"Right"}, "", "Key \"ArrowRight\" None"},
      {"left", {"Left"}, "", "Key \"ArrowLeft\" None"},
      {"shift-up", {"S-Up"}, "", "Key \"ArrowUp\" Shift"},
      {"shift-down", {"S-Down"}, "", "Key \"ArrowDown\" Shift"},
      {"shift-right", {"S-Right"}, "", "Key \"ArrowRight\" Shift"},
      {"shift-left", {"S-Left"}, "", "Key \"ArrowLeft\" Shift"},
      {"control-up", {"C-Up"}, "", "Key \"ArrowUp\" Ctrl"},
      {"alt-left", {"M-Left"}, "", "Key \"ArrowLeft\" Alt"},
      {"control-shift-right", {"C-S-Right"}, "", "Key \"ArrowRight\" Ctrl+Shift"},
      {"escape", {"Escape"}, "", "Key \"Escape\" None"},
      {"page up", {"PPage"}, "", "Key \"PageUp\" None"},
      {"page down", {"NPage"}, "", "Key \"PageDown\" None"},
      {"home", {"Home"}, "", "Key \"Home\" None"},
      {"end", {"End"}, "", "Key \"End\" None"},
      {"insert", {"IC"}, "", "Key \"Insert\" None"},
      {"delete", {"DC"}, "", "Key \"Delete\" None"},
      {"shift-delete", {"S-DC"}, "", "Key \"Delete\" Shift"},
      {"alt-letter", {"M-a"}, "", "Key \"a\" Alt"},
      {"control-A", {"C-a"}, "", ""},
      {"control-J", {}, "\x0a", ""},
      {"alt-control-B", {"M-C-b"}, "", ""},
      {"F1", {"F1"}, "", ""},
      {"F5", {"F5"}, "", ""},
      {"unknown sequence", {}, "\033[99;9~", ""},
  };
  probe p;
  // START_PROBE is a macro so that its ASSERT lines leave the test body itself. It reads Init, so
  // the first case waits for message #2.
  START_PROBE(p);
  for (const keyCase& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.bytes.empty()) {
      // Named keys are left to tmux, which chooses the bytes to send for them.
      p.session.SendKeys(c.tmuxKeys);
    } else if (static_cast<unsigned char>(c.bytes[0]) >= 0x80) {
      // A first byte of 0x80 or more begins a multi-byte character, which goes as text; control
      // bytes and escape sequences go as raw bytes. The cast matters where char is signed: 0xc3
      // would be -61 there and fail the comparison.
      p.session.SendText(c.bytes);
    } else {
      p.session.SendBytes(c.bytes);
    }
    EXPECT_TRUE(c.message.empty() ? p.Nothing() : p.Next(c.message));
  }
}

struct mouseCase {
  std::string name;
  // The button, with the bits for motion and for modifier keys or-ed in.
  int code;
  // Cells counted from 0, as in the messages: the far corner of an 80x24 screen is (79,23).
  int x, y;
  // A release carries the same code as its press, so only this flag tells them apart.
  bool release;
  std::string message;  // empty: no message
};

// A drag is reported even when it stays in its cell, while a move without a button is reported
// only when its cell differs from that of the last such move.
TEST(DriverE2ETest, MouseReportsFollowTheDragRules) {
  // The order of the rows matters. The move to (13,5) is remembered through the presses, drags and
  // releases elsewhere, so the same move near the end must give no message.
  const std::vector<mouseCase> cases = {
      {"press", MousePrimary, 9, 4, false, "Mouse MouseMain (9,4) None"},
      {"drag", MousePrimary | MouseMotionBit, 10, 4, false, "Mouse MouseMove (10,4) None"},
      {"drag on", MousePrimary | MouseMotionBit, 11, 4, false, "Mouse MouseMove (11,4) None"},
      {"drag in place", MousePrimary | MouseMotionBit, 11, 4, false, "Mouse MouseMove (11,4) None"},
      {"release", MousePrimary, 11, 4, true, "Mouse MouseRelease (11,4) None"},
      {"move", MouseNoButton | MouseMotionBit, 12, 5, false, "Mouse MouseMove (12,5) None"},
      {"move in place", MouseNoButton | MouseMotionBit, 12, 5, false, ""},
      {"move on", MouseNoButton | MouseMotionBit, 13, 5, false, "Mouse MouseMove (13,5) None"},
      {"wheel up", MouseWheelUp, 3, 3, false, "Mouse MouseWheelUp (3,3) None"},
      {"wheel down", MouseWheelDown, 3, 3, false, "Mouse MouseWheelDown (3,3) None"},
      {"secondary press", MouseSecondary, 5, 6, false, "Mouse MouseSecondary (5,6) None"},
      {"secondary drag", MouseSecondary | MouseMotionBit, 6, 6, false,
       "Mouse MouseMove (6,6) None"},
      {"secondary release", MouseSecondary, 6, 6, true, "Mouse MouseRelease (6,6) None"},
      {"middle press", MouseMiddle, 7, 7, false, "Mouse MouseAuxiliary (7,7) None"},
      {"middle drag", MouseMiddle | MouseMotionBit, 8, 7, false, "Mouse MouseMove (8,7) None"},
      {"middle release", MouseMiddle, 8, 7, true, "Mouse MouseRelease (8,7) None"},
      {"shift press", MousePrimary | MouseShiftBit, 1, 1, false, "Mouse MouseMain (1,1) Shift"},
      {"shift release", MousePrimary | MouseShiftBit, 1, 1, true, "Mouse MouseRelease (1,1) Shift"},
      {"control press", MousePrimary | MouseCtrlBit, 2, 1, false, "Mouse MouseMain (2,1) Ctrl"},
      {"control release", MousePrimary | MouseCtrlBit, 2, 1, true, "Mouse MouseRelease (2,1) Ctrl"},
      {"release leaves the last move", MouseNoButton | MouseMotionBit, 13, 5, false, ""},
      {"far corner", MousePrimary, 79, 23, false, "Mouse MouseMain (79,23) None"},
      {"far corner release", MousePrimary, 79, 23, true, "Mouse MouseRelease (79,23) None"},
  };
  probe p;
  START_PROBE(p);
  EXPECT_EQ(p.session.WaitForFormat("#{mouse_any_flag}", "1"), "1") << "motion reporting is on";
  for (const mouseCase& c : cases) {
    SCOPED_TRACE(c.name);
    p.session.SendMouse(c.code, c.x, c.y, c.release);
    EXPECT_TRUE(c.message.empty() ? p.Nothing() : p.Next(c.message));
  }
}

TEST(DriverE2ETest, BurstOfMouseReportsKeepsItsOrder) {
  probe p;
  START_PROBE(p);
  // Five reports in one write. Coordinates in the sequences count from 1, so 2;2 is cell (1,1).
  // Adding 32 marks motion, 35 is motion without a button, and a final small m is a release.
  p.session.SendBytes("\033[<0;2;2M\033[<32;3;2M\033[<32;4;2M\033[<0;4;2m\033[<35;5;3M");
  EXPECT_TRUE(p.Next("Mouse MouseMain (1,1) None"));
  EXPECT_TRUE(p.Next("Mouse MouseMove (2,1) None"));
  EXPECT_TRUE(p.Next("Mouse MouseMove (3,1) None"));
  EXPECT_TRUE(p.Next("Mouse MouseRelease (3,1) None"));
  EXPECT_TRUE(p.Next("Mouse MouseMove (4,2) None"));
}

// Over a slow link the parts of a key's or a mouse report's sequence can come further apart than
// the terminal library waits for them: each is still read as what it is, never as stray keys.
TEST(DriverE2ETest, SequencesWhosePartsComeApartAreReadWhole) {
  struct splitCase {
    std::string name;
    std::vector<std::string> parts;
    // All the messages the parts give together, in order.
    std::vector<std::string> messages;
  };
  // An ESC that comes alone can't be told from the Escape key, so the first case expects that key,
  // and then the rest of the click as a mouse report and not as typed characters. Once the bracket
  // has come too, no Escape is expected.
  const std::vector<splitCase> cases = {
      {"click split after its ESC",
       {"\033", "[<0;5;4M", "\033[<0;5;4m"},
       {"Key \"Escape\" None", "Mouse MouseMain (4,3) None", "Mouse MouseRelease (4,3) None"}},
      {"click split after its introducer",
       {"\033[", "<0;6;4M", "\033[<0;6;4m"},
       {"Mouse MouseMain (5,3) None", "Mouse MouseRelease (5,3) None"}},
      {"click split among its numbers",
       {"\033[<0;7", ";4M", "\033[<0;7;4m"},
       {"Mouse MouseMain (6,3) None", "Mouse MouseRelease (6,3) None"}},
      {"arrow split after its introducer", {"\033[", "A"}, {"Key \"ArrowUp\" None"}},
      {"ctrl-arrow split among its numbers", {"\033[1;", "5D"}, {"Key \"ArrowLeft\" Ctrl"}},
  };
  for (const std::string term : {"xterm-256color", "screen"}) {
    // A new probe for each terminal type, so the numbering starts again with it.
    probe p({}, {"TERM=" + term});
    START_PROBE(p);
    for (const splitCase& c : cases) {
      SCOPED_TRACE(term + ": " + c.name);
      for (const std::string& part : c.parts) {
        p.session.SendBytes(part);
        // Without the pause the parts could arrive in one read, and the test would pass without
        // any sequence having been split.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
      }
      // Checked after all parts are sent: the messages stay in the box under their numbers, so
      // waiting later loses none.
      for (const std::string& message : c.messages) EXPECT_TRUE(p.Next(message));
    }
    // A stray message between two cases would upset the next case; after the last case only this
    // marker reveals it.
    EXPECT_TRUE(p.Nothing());
  }
}

TEST(DriverE2ETest, WithoutMouseNoReportsAreAsked) {
  probe p({"--no-mouse"});
  START_PROBE(p);
  // Read after Init, since "000" is also the state before the probe has started and would prove
  // nothing then.
  EXPECT_EQ(p.session.Format(mouseFlags), "000");
}

TEST(DriverE2ETest, ResizesArriveAsScreenMessages) {
  probe p;
  START_PROBE(p);
  // Each size is awaited before the next is set; otherwise two changes could be seen as one.
  p.session.Resize(100, 30);
  EXPECT_TRUE(p.Next("Screen 100x30"));
  p.session.Resize(40, 12);
  EXPECT_TRUE(p.Next("Screen 40x12"));
  p.session.Resize(80, 24);
  EXPECT_TRUE(p.Next("Screen 80x24"));
  // What the small window cut off is drawn again.
  EXPECT_TRUE(p.session.WaitUntil([](const std::string& screen) {
    // The newlines tie both texts to the edges of their rows: the box's top right corner must end
    // a row, and ZERO must begin one.
    return screen.find("\u2500\u2510\n") != std::string::npos &&
           screen.find("\nZERO") != std::string::npos;
  })) << p.session.Capture();
}

TEST(DriverE2ETest, ColoursComeFromTheStyleManager) {
  probe p;
  START_PROBE(p);
  std::string styled;
  // The capture is taken inside the wait, so the checks below read the same one that satisfied it,
  // or the last one taken if the time ran out.
  p.session.WaitUntil([&](const std::string&) {
    styled = p.session.CaptureStyled();
    return styled.find("light") != std::string::npos;
  });
  // Colour c is palette entry c - 1: 2 is red, background 5 blue, 12 bright yellow; attribute 2
  // is reverse video.
  EXPECT_NE(styled.find("\033[31mred"), std::string::npos) << styled;
  // Entries below 8 are written as 30 plus the entry, or 40 plus it for a background: colour 5 is
  // entry 4, which gives 44.
  EXPECT_NE(styled.find("\033[44mblue"), std::string::npos) << styled;
  EXPECT_NE(styled.find("\033[7mrev"), std::string::npos) << styled;
  // Entries 8 to 15 are written as 90 plus the entry less 8: colour 12 is entry 11, which gives
  // 93.
  EXPECT_NE(styled.find("\033[93mlight"), std::string::npos) << styled;
}

TEST(DriverE2ETest, CellsWithRuneZeroAreLeftAsTheyWere) {
  probe p;
  START_PROBE(p);
  ASSERT_TRUE(p.session.WaitForText("\nZERO"));
  // The probe now draws rune 0 in red over "ZERO".
  p.session.SendKeys({"M-0"});
  ASSERT_TRUE(p.Next("Key \"0\" Alt"));
  // A further key and its message make sure that the screen was drawn again after M-0 before it is
  // captured.
  p.session.SendKeys({"z"});
  ASSERT_TRUE(p.Next("Key \"z\" None"));
  EXPECT_NE(p.session.Capture().find("\nZERO"), std::string::npos);
  const std::string styled = p.session.CaptureStyled();
  // The text alone would not show a change of colour, so the style in front of the Z is checked as
  // well.
  EXPECT_EQ(styled.find("\033[31mZ"), std::string::npos) << styled;
}

TEST(DriverE2ETest, WithoutUTF8LinesComeFromTheTerminalsOwnSet) {
  probe p({}, {"LC_ALL=C"});
  // START_PROBE can't be used here: it looks for the U+2502 border, which appears as the letter x
  // in this locale.
  ASSERT_EQ(p.session.Error(), "");
  // tmux shows the line-drawing set as the letters that select its glyphs, after a shift-out.
  ASSERT_TRUE(p.session.WaitForText("x#1 Init"));
  const std::string styled = p.session.CaptureStyled();
  // Byte 0x0e is the shift-out; l then selects the upper left corner and q the horizontal line.
  EXPECT_NE(styled.find("\x0elqqq"), std::string::npos) << styled;
}

TEST(DriverE2ETest, PreventQuitKeepsTheScreenForTheNextApp) {
  probe p({"--twice"});
  START_PROBE(p);
  ASSERT_TRUE(p.session.WaitForText("Messages (run 1)"));
  p.session.SendKeys({"M-q"});
  ASSERT_TRUE(p.session.WaitForText("Messages (run 2)"));
  // Reset only once the second run's title is shown, as the first run's box also holds a message
  // #1 that reads Init.
  p.next = 1;
  EXPECT_TRUE(p.Next("Init"));
  // In the first run the message after Init is already the first key; the second run reports the
  // screen size before any key.
  EXPECT_TRUE(p.Next("Screen 80x24"));
  EXPECT_EQ(p.session.Format("#{alternate_on}"), "1") << "the screen stayed open";
  p.session.SendKeys({"b"});
  EXPECT_TRUE(p.Next("Key \"b\" None"));
  p.session.SendKeys({"M-q"});
  EXPECT_EQ(p.session.WaitExit(), 0);
}

struct exitCase {
  std::string name;
  std::vector<std::string> args;
  std::vector<std::string> keys;  // sent to end the program, or
  // Each signal but the last must be answered by a Quit message before the next is sent.
  std::vector<int> signals;       // sent to end it, in order
  std::optional<int> status;      // the shell's view; none: any failure
  std::string shown;              // left on the screen afterwards
};

TEST(DriverE2ETest, TheTerminalIsGivenBackOnEveryWayOut) {
  // A shell reports a program ended by a signal as 128 plus its number, so SIGTERM, which is 15,
  // gives 143. Ways out that the program handles as a normal quit give 0.
  const std::vector<exitCase> cases = {
      {"quit key", {}, {"M-q"}, {}, 0, ""},
      {"quit signal", {}, {}, {SIGTERM}, 0, ""},
      {"interrupt signal", {}, {}, {SIGINT}, 0, ""},
      {"hang-up signal", {}, {}, {SIGHUP}, 0, ""},
      {"control-C, a key in raw mode", {}, {"C-c"}, {}, 0, ""},
      {"quit-and-dump signal", {}, {}, {SIGQUIT}, 128 + SIGQUIT, "Caught signal SIGQUIT"},
      {"second quit signal when the first is ignored",
       {"--ignore-quit"},
       {},
       {SIGTERM, SIGTERM},
       128 + SIGTERM,
       ""},
      {"failure caught by the App", {}, {"M-e"}, {}, 1, "probe: probe failure"},
      {"failure escaping the App", {"--no-catch"}, {"M-e"}, {}, 128 + SIGABRT, "probe failure"},
      // Sanitizer builds report the signal themselves and end with their own status.
      {"segmentation fault", {}, {}, {SIGSEGV}, std::nullopt, "Caught signal SIGSEGV"},
  };
  for (const exitCase& c : cases) {
    SCOPED_TRACE(c.name);
    probe p(c.args);
    START_PROBE(p);
    const std::string before = p.session.Stty();
    EXPECT_TRUE(hasFlag(before, "-icanon") && hasFlag(before, "-echo")) << before;
    // Shows that the alternate screen is on and the cursor hidden, so that finding both undone at
    // the end means something.
    EXPECT_EQ(p.session.WaitForFormat("#{alternate_on} #{cursor_flag}", "1 0"), "1 0");
    if (!c.keys.empty()) {
      p.session.SendKeys(c.keys);
    }
    for (size_t i = 0; i < c.signals.size(); ++i) {
      p.session.Signal(c.signals[i]);
      if (i + 1 < c.signals.size()) {
        // A second SIGTERM sent while the first is still pending would be merged with it, so the
        // test waits until the first has been handled.
        ASSERT_TRUE(p.Next("Quit"));
      }
    }
    const std::optional<int> status = p.session.WaitExit();
    // Stops here without a status, because the checks below dereference it.
    ASSERT_TRUE(status.has_value());
    if (c.status) {
      EXPECT_EQ(*status, *c.status);
    } else {
      EXPECT_NE(*status, 0);
    }
    // Read after the program has ended, so these are the modes that the terminal was left with.
    const std::string after = p.session.Stty();
    EXPECT_TRUE(hasFlag(after, "icanon") && hasFlag(after, "echo")) << after;
    EXPECT_EQ(p.session.WaitForFormat("#{alternate_on} #{cursor_flag}", "0 1"), "0 1");
    EXPECT_EQ(p.session.WaitForFormat(mouseFlags, "000"), "000");
    if (!c.shown.empty()) {
      // The history is searched too, since a long report can push the expected line off the
      // visible screen.
      EXPECT_TRUE(p.session.WaitForText(c.shown, TmuxSession::WithHistory))
          << p.session.CaptureHistory();
    }
  }
}

}  // namespace
}  // namespace e2e
