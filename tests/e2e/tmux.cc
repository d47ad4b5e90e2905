/*
 * Drives a program inside a tmux server of its own by starting a short-lived client process for
 * each request and reading what it prints. The constructor makes a scratch directory for the
 * server's socket and the status file, starts the session and looks up the pane's process; later
 * requests reach the server through that socket and the session name e2e. The exit status comes
 * back through the status file, the program's process id from a walk down /proc. The waiting
 * methods share one polling loop.
 */
#include "tests/e2e/tmux.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <utility>

namespace e2e {

namespace {

struct commandResult {
  int status = -1;
  std::string out;
};

// Runs argv with its output captured, without a shell in between.
commandResult run(const std::vector<std::string>& argv) {
  int pipeFds[2];
  // Close-on-exec drops the child's spare pipe ends when the command starts, while the copies made
  // by dup2 stay open. A spare write end inherited by the long-lived tmux server would keep the
  // read loop below from reaching end of file.
  if (::pipe2(pipeFds, O_CLOEXEC) != 0) return {};
  const pid_t pid = ::fork();
  if (pid < 0) {
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
    return {};
  }
  if (pid == 0) {
    // Our own server, also when the tests run inside a tmux session.
    ::unsetenv("TMUX");
    const int devNull = ::open("/dev/null", O_RDWR);
    ::dup2(devNull, STDIN_FILENO);
    ::dup2(pipeFds[1], STDOUT_FILENO);
    ::dup2(devNull, STDERR_FILENO);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    ::execvp(args[0], args.data());
    ::_exit(127);
  }
  ::close(pipeFds[1]);
  // Output is drained before waitpid: a child that fills the pipe blocks until someone reads, so
  // waiting first could hang both.
  commandResult result;
  char buf[4096];
  ssize_t n;
  while ((n = ::read(pipeFds[0], buf, sizeof buf)) > 0) result.out.append(buf, n);
  ::close(pipeFds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  // A child ended by a signal reports -1, as a failed pipe or fork does; a command that could not
  // be executed reports 127.
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

std::string trimmed(std::string s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
  return s;
}

// Runs the program, records its status, then holds the terminal without touching its modes. The
// status is recorded by an inner shell that outlives a hang-up: when the pane is killed, the outer
// one (the terminal's controlling process) dies and passes SIGHUP on to the program.
constexpr const char* wrapper =
    "status=$1; shift; "
    "sh -c 'trap : HUP; \"$@\"; echo $? > \"$0.tmp\"; mv \"$0.tmp\" \"$0\"' \"$status\" \"$@\"; "
    "exec sleep 100000";

// The first child of process pid, 0 when it has none.
int childOf(int pid) {
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    // A process can vanish between the listing and this open; its line is then empty, has no
    // parenthesis and is skipped.
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    std::getline(stat, line);
    // pid (comm) state ppid ...; comm may hold spaces, so read after its closing parenthesis.
    const size_t close = line.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream rest(line.substr(close + 1));
    std::string state;
    int ppid = 0;
    rest >> state >> ppid;
    if (ppid == pid) return std::atoi(name.c_str());
  }
  return 0;
}

// Two digits per byte, as send-keys -H takes them: 27 splits into 1 and 11 and gives 1b.
std::string hex(unsigned char c) {
  constexpr const char* digits = "0123456789abcdef";
  return {digits[c >> 4], digits[c & 15]};
}

}  // namespace

// On failure error is set and shellPid stays 0, so that ProgramPid finds nothing. Without a
// scratch directory socket stays empty too, which tells the destructor that there is no server to
// kill.
TmuxSession::TmuxSession(SessionOptions options) {
  char pattern[] = "/tmp/e2e-XXXXXX";
  if (::mkdtemp(pattern) == nullptr) {
    error = "cannot create a scratch directory";
    return;
  }
  dir = pattern;
  // A server of our own, whose socket goes away with the scratch directory.
  socket = dir + "/tmux.sock";
  std::vector<std::string> args = {"new-session", "-d",
                                   "-s",          "e2e",
                                   "-x",          std::to_string(options.Width),
                                   "-y",          std::to_string(options.Height),
                                   "env",         "TERM=" + options.Term};
  for (const std::string& e : options.Env) args.push_back(e);
  if (options.Shell) {
    for (const char* a : {"PS1=$ ", "HISTFILE=", "bash", "--norc", "--noprofile", "-i"}) {
      args.push_back(a);
    }
  } else {
    // After the script come its $0 (sh) and $1 (the status path); the wrapper shifts the path
    // away, and what remains is the command to run.
    for (const std::string& a : {std::string("sh"), std::string("-c"), std::string(wrapper),
                                 std::string("sh"), dir + "/status"}) {
      args.push_back(a);
    }
    for (const std::string& c : options.Command) args.push_back(c);
  }
  // env replaces itself with the shell it starts, so that shell is the pane's process: bash has
  // the program as its child, the wrapper has an inner sh in between.
  programDepth = options.Shell ? 1 : 2;
  std::vector<std::string> argv = {"tmux", "-S", socket, "-f", "/dev/null"};
  argv.insert(argv.end(), args.begin(), args.end());
  if (run(argv).status != 0) {
    error = "tmux did not start";
    return;
  }
  shellPid = std::atoi(Format("#{pane_pid}").c_str());
  if (shellPid <= 0) error = "tmux has no pane";
}

// The program's id is looked up before kill-server, because the walk starts at the pane's process,
// which ends with the server. The wait gives up after five seconds.
TmuxSession::~TmuxSession() {
  // A program still running saves on the hang-up that closing the server sends: wait until it has
  // ended, so that nothing writes into the test's home after the test has removed it.
  const int program = socket.empty() ? 0 : ProgramPid();
  if (!socket.empty()) run({"tmux", "-S", socket, "kill-server"});
  if (program > 0) {
    WaitUntil([program] { return ::kill(program, 0) != 0; }, std::chrono::seconds(5));
  }
  if (!dir.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
  }
}

// Drops the client's exit status, so a failed request looks like empty output.
std::string TmuxSession::tmux(std::vector<std::string> args) const {
  std::vector<std::string> argv = {"tmux", "-S", socket};
  argv.insert(argv.end(), args.begin(), args.end());
  return run(argv).out;
}

void TmuxSession::SendKeys(const std::vector<std::string>& keys) {
  std::vector<std::string> args = {"send-keys", "-t", "e2e"};
  args.insert(args.end(), keys.begin(), keys.end());
  tmux(args);
}

// With -l key names are not interpreted: the text Enter types five letters.
void TmuxSession::SendText(std::string_view text) {
  tmux({"send-keys", "-t", "e2e", "-l", std::string(text)});
}

void TmuxSession::SendBytes(std::string_view bytes) {
  std::vector<std::string> args = {"send-keys", "-t", "e2e", "-H"};
  for (const char c : bytes) args.push_back(hex(static_cast<unsigned char>(c)));
  tmux(args);
}

// Reports count cells from 1: code 0 pressed at cell (4, 2) is sent as ESC [<0;5;3M.
void TmuxSession::SendMouse(int code, int x, int y, bool release) {
  SendBytes("\033[<" + std::to_string(code) + ";" + std::to_string(x + 1) + ";" +
            std::to_string(y + 1) + (release ? "m" : "M"));
}

void TmuxSession::KillPane() { tmux({"kill-pane", "-t", "e2e"}); }

void TmuxSession::Resize(int width, int height) {
  tmux({"resize-window", "-t", "e2e", "-x", std::to_string(width), "-y", std::to_string(height)});
}

std::string TmuxSession::Capture() const { return tmux({"capture-pane", "-p", "-t", "e2e"}); }

std::string TmuxSession::CaptureStyled() const {
  return tmux({"capture-pane", "-p", "-e", "-t", "e2e"});
}

std::string TmuxSession::CaptureHistory() const {
  return tmux({"capture-pane", "-p", "-S", "-", "-t", "e2e"});
}

// The predicate runs before the clock is looked at, so even a zero timeout gets one try.
bool TmuxSession::WaitUntil(const std::function<bool()>& pred,
                            std::chrono::milliseconds timeout) const {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    if (pred()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

bool TmuxSession::WaitUntil(const std::function<bool(const std::string&)>& pred,
                            std::chrono::milliseconds timeout) const {
  return WaitUntil([&] { return pred(Capture()); }, timeout);
}

// Captured rows are separated by newlines, so text that wraps onto the next row is not found.
bool TmuxSession::WaitForText(std::string_view text, Lines lines,
                              std::chrono::milliseconds timeout) const {
  return WaitUntil(
      [&] {
        const std::string screen = lines == Visible ? Capture() : CaptureHistory();
        return screen.find(text) != std::string::npos;
      },
      timeout);
}

// The status file appears by a rename after the program has ended, so a half-written number is not
// read, and it stays readable once the pane is gone.
std::optional<int> TmuxSession::ExitStatus() const {
  std::ifstream in(dir + "/status");
  int status = 0;
  if (!(in >> status)) return std::nullopt;
  return status;
}

std::optional<int> TmuxSession::WaitExit(std::chrono::milliseconds timeout) const {
  std::optional<int> status;
  WaitUntil([&] { return (status = ExitStatus()).has_value(); }, timeout);
  return status;
}

int TmuxSession::ProgramPid() const {
  // Below the shells until it ends (and the outer shell becomes sleep).
  int pid = shellPid;
  // A missing child gives 0 and stops the walk.
  for (int i = 0; i < programDepth && pid > 0; ++i) pid = childOf(pid);
  return pid;
}

void TmuxSession::Signal(int sig) const {
  // The check on pid matters: kill with 0 would signal the test's own process group.
  if (const int pid = ProgramPid(); pid > 0) ::kill(pid, sig);
}

std::string TmuxSession::Format(std::string_view format) const {
  return trimmed(tmux({"display-message", "-p", "-t", "e2e", std::string(format)}));
}

std::string TmuxSession::WaitForFormat(std::string_view format, std::string_view want,
                                       std::chrono::milliseconds timeout) const {
  std::string value;
  WaitUntil([&] { return (value = Format(format)) == want; }, timeout);
  return value;
}

// Reads the terminal through its device path from outside, so nothing is typed into the pane.
std::string TmuxSession::Stty() const {
  return run({"stty", "-a", "-F", Format("#{pane_tty}")}).out;
}

}  // namespace e2e
