// A harness for end-to-end tests: runs a program in a detached tmux session of a given size and
// environment, types keys, sends raw bytes and mouse reports, resizes the window, reads the
// screen (text, or text with colour escapes) and reports how the program ended. The program runs
// under a shell that records its exit status (also when the pane is killed) and then keeps the
// terminal open, so that the state the program left it in can be inspected; or the pane runs an
// interactive shell with job control, into which the test types its commands.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace e2e {

// Generous, since sanitizer builds and busy machines are slow; waits end as soon as they can.
inline constexpr std::chrono::milliseconds DefaultTimeout{15000};

struct SessionOptions {
  std::vector<std::string> Command;  // the program and its arguments
  int Width = 80;
  int Height = 24;
  std::string Term = "xterm-256color";
  // "NAME=value" settings on top of the test's environment and TERM, applied in order.
  std::vector<std::string> Env = {"LC_ALL=C.UTF-8"};
  // An interactive bash (prompt "$ ") instead of the program; Command is not run.
  bool Shell = false;
};

// The SGR mouse report codes of the buttons, and the modifier bits added to them.
enum MouseCode : int {
  MousePrimary = 0,
  MouseMiddle = 1,
  MouseSecondary = 2,
  MouseShiftBit = 4,
  MouseAltBit = 8,
  MouseCtrlBit = 16,
  MouseMotionBit = 32,
  MouseWheelUp = 64,
  MouseWheelDown = 65,
  MouseNoButton = 3,  // with MouseMotionBit: a move without a held button
};

class TmuxSession {
 public:
  // Starts the session; Error() says why when it could not.
  explicit TmuxSession(SessionOptions options);
  TmuxSession(const TmuxSession&) = delete;
  TmuxSession& operator=(const TmuxSession&) = delete;
  // Ends the session and the program in it.
  ~TmuxSession();

  const std::string& Error() const { return error; }

  // tmux key names: "a", "Enter", "S-Up", "BTab", "M-a", "C-h", "F1", ...
  void SendKeys(const std::vector<std::string>& keys);
  // Typed as it stands (UTF-8).
  void SendText(std::string_view text);
  // Delivered byte for byte; ASCII only.
  void SendBytes(std::string_view bytes);
  // An SGR (1006) mouse report at the 0-based cell (x, y); release ends it with "m".
  void SendMouse(int code, int x, int y, bool release = false);
  void Resize(int width, int height);
  // Closes the pane as a closed terminal window does: the terminal hangs up.
  void KillPane();

  // The visible screen, one line per row, without trailing spaces.
  std::string Capture() const;
  // The same with the escapes of colours and attributes.
  std::string CaptureStyled() const;
  // The text of the screen and of all the lines that scrolled off it.
  std::string CaptureHistory() const;
  // Polls the screen until pred holds; false at the timeout.
  bool WaitUntil(const std::function<bool(const std::string& screen)>& pred,
                 std::chrono::milliseconds timeout = DefaultTimeout) const;
  bool WaitUntil(const std::function<bool()>& pred,
                 std::chrono::milliseconds timeout = DefaultTimeout) const;
  enum Lines { Visible, WithHistory };
  bool WaitForText(std::string_view text, Lines lines = Visible,
                   std::chrono::milliseconds timeout = DefaultTimeout) const;

  // The program's exit status as the shell reports it (128 + n after signal n), once it ended.
  std::optional<int> ExitStatus() const;
  std::optional<int> WaitExit(std::chrono::milliseconds timeout = DefaultTimeout) const;
  // The program's process id (in a shell pane, the shell's first child), 0 once it ended.
  int ProgramPid() const;
  void Signal(int sig) const;

  // A tmux format evaluated for the pane, e.g. "#{alternate_on}".
  std::string Format(std::string_view format) const;
  // Polls the format until it reads want and returns its last value (want, unless timed out).
  // tmux reads what the program wrote on its own time, so states it shows are waited for.
  std::string WaitForFormat(std::string_view format, std::string_view want,
                            std::chrono::milliseconds timeout = DefaultTimeout) const;
  // `stty -a` of the pane's terminal.
  std::string Stty() const;

 private:
  std::string tmux(std::vector<std::string> args) const;

  std::string dir;  // scratch directory for the socket and the status file
  std::string socket;
  std::string error;
  int shellPid = 0;
  int programDepth = 2;  // how far below the pane's process the program runs
};

}  // namespace e2e
