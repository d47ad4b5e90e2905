/*
 * Runs a full-screen session on ncursesw, from taking the terminal over to handing it back. Open
 * creates the screen and Init sets its modes before anything is drawn or read; Fini ends both.
 * WaitEvent turns whatever wakes its poll() into entries of two queues, the ring that PostEvent
 * fills and the reader's own input vector, and returns posted entries first. Keys pass through the
 * key decoder into keyScratch and on into input, while mouse reports go through the mouse decoder.
 * Frames go the other way: a Canvas changes stdscr, and Show sends the difference to the terminal.
 * Methods whose names end in Locked expect the caller to hold mu.
 */
#include "tessera-term/screen.h"

#include <curses.h>
#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>
#include <string_view>
#include <utility>

#include "tessera-term/terminalguard.h"
#include "tessera-term/terminaltype.h"

namespace tessera::term {

namespace {

constexpr int escapeDelayMs = 25;
// How long a program may take to save and end after its terminal went away, before the screen
// reports the terminal closed.
constexpr std::chrono::seconds hangUpGrace{3};
constexpr const char* anyMotionOn = "\033[?1003h";
constexpr const char* anyMotionOff = "\033[?1003l";
// Every xterm mouse mode the library or we may have asked for, for restoring in a hurry.
constexpr const char* mouseOff = "\033[?1003l\033[?1002l\033[?1000l\033[?1006l";

// Wall-clock time, for stamping events only; deadlines use the steady clock, so that setting the
// system's time cannot stretch or cut them.
tessera::Time now() { return std::chrono::system_clock::now(); }

// Reads errno, so it has to be called before anything else can overwrite it.
Error systemError(const std::string& what) { return Error(what + ": " + std::strerror(errno)); }

// Sequences that terminals (tmux among them) send for keys whose terminfo entry says otherwise.
constexpr std::pair<const char*, int> alternativeKeys[] = {
    {"\033[1~", KEY_HOME}, {"\033[4~", KEY_END}, {"\033[7~", KEY_HOME}, {"\033[8~", KEY_END},
    {"\033[H", KEY_HOME},  {"\033[F", KEY_END},  {"\033OH", KEY_HOME},  {"\033OF", KEY_END},
    {"\033[A", KEY_UP},    {"\033[B", KEY_DOWN}, {"\033[C", KEY_RIGHT}, {"\033[D", KEY_LEFT},
    {"\033OA", KEY_UP},    {"\033OB", KEY_DOWN}, {"\033OC", KEY_RIGHT}, {"\033OD", KEY_LEFT},
};

// Box-drawing characters that a terminal in a locale without them draws from its own set.
struct lineDrawing {
  int32_t rune;
  // A function rather than a value, because the ACS_ macros read a table that the library fills
  // only when it starts.
  chtype (*acs)();
};
constexpr lineDrawing lineDrawings[] = {
    {0x2500, [] { return ACS_HLINE; }},    {0x2502, [] { return ACS_VLINE; }},
    {0x250C, [] { return ACS_ULCORNER; }}, {0x2510, [] { return ACS_URCORNER; }},
    {0x2514, [] { return ACS_LLCORNER; }}, {0x2518, [] { return ACS_LRCORNER; }},
    {0x251C, [] { return ACS_LTEE; }},     {0x2524, [] { return ACS_RTEE; }},
    {0x252C, [] { return ACS_TTEE; }},     {0x2534, [] { return ACS_BTEE; }},
    {0x253C, [] { return ACS_PLUS; }},
};

// A terminfo string without its padding delays ("$<5>"), empty when the terminal has none.
std::string capability(const char* name) {
  const char* s = tigetstr(name);
  // tigetstr returns null for a string the terminal lacks and -1 for a name that is not a string
  // capability.
  if (s == nullptr || s == reinterpret_cast<const char*>(-1)) return {};
  std::string out;
  for (const char* c = s; *c != '\0'; ++c) {
    if (c[0] == '$' && c[1] == '<') {
      if (const char* end = std::strchr(c, '>'); end != nullptr) {
        // The loop's own step then moves past the '>', so "ab$<5>c" gives "abc". A "$<" that is
        // never closed is copied as it stands.
        c = end;
        continue;
      }
    }
    out += *c;
  }
  return out;
}

void writeAll(int fd, std::string_view text) {
  // A write may take only part of the text, so the rest is tried again. Any error but an
  // interruption drops what is left.
  while (!text.empty()) {
    const ssize_t n = ::write(fd, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    text.remove_prefix(static_cast<size_t>(n));
  }
}

attr_t attributes(uint32_t attrs) {
  attr_t a = A_NORMAL;
  if (attrs & AttrReverse) a |= A_REVERSE;
  if (attrs & AttrBold) a |= A_BOLD;
  if (attrs & AttrUnderline) a |= A_UNDERLINE;
  if (attrs & AttrDim) a |= A_DIM;
  return a;
}

void drainPipe(int fd) {
  char buf[64];
  // Ends when the empty pipe makes read fail, so the descriptor must be non-blocking, or the
  // reader would hang here. Any number of waiting bytes counts as one wake-up.
  while (::read(fd, buf, sizeof buf) > 0) {
  }
}

// What the reader waits on, by index.
enum watched { watchTerminal, watchWake, watchResize, watchQuit, watchSuspend, watchedCount };

bool hungUpTerminal(int fd) {
  pollfd p{fd, POLLIN, 0};
  // A timeout of 0 only looks and never waits. poll reports the three failure flags whether or not
  // they are asked for.
  return ::poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
}

}  // namespace

Screen::Opened Screen::Open(int fd) {
  // The library, nl_langinfo and wcrtomb all take the character encoding from the locale, so it is
  // set before any of them is used.
  std::setlocale(LC_CTYPE, "");
  // Owned from the start, so that each early return below closes, through the destructor, whatever
  // was opened so far.
  std::unique_ptr<Screen> s(new Screen());
  if (fd < 0 && ::isatty(STDIN_FILENO) && ::isatty(STDOUT_FILENO)) {
    s->ttyIn = ::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 0);
    s->ttyOut = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0);
  } else if (fd < 0) {
    s->ttyIn = ::open("/dev/tty", O_RDWR | O_CLOEXEC | O_NOCTTY);
    if (s->ttyIn < 0) return {nullptr, systemError("cannot open /dev/tty")};
    s->ttyOut = ::fcntl(s->ttyIn, F_DUPFD_CLOEXEC, 0);
  } else {
    s->ttyIn = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    s->ttyOut = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  }
  if (s->ttyIn < 0 || s->ttyOut < 0) return {nullptr, systemError("cannot use the terminal")};
  termios saved{};
  if (::tcgetattr(s->ttyIn, &saved) != 0) return {nullptr, systemError("not a terminal")};
  // Non-blocking at both ends: drainPipe relies on it to stop, and wake() must not block when the
  // pipe is full.
  if (::pipe2(s->wakePipe, O_CLOEXEC | O_NONBLOCK) != 0) {
    return {nullptr, systemError("cannot create a pipe")};
  }
  // Each stream gets a descriptor of its own, since fclose closes it and the destructor closes
  // ttyIn and ttyOut separately.
  s->inFile = ::fdopen(::fcntl(s->ttyIn, F_DUPFD_CLOEXEC, 0), "r");
  s->outFile = ::fdopen(::fcntl(s->ttyOut, F_DUPFD_CLOEXEC, 0), "w");
  if (s->inFile == nullptr || s->outFile == nullptr) {
    return {nullptr, systemError("cannot use the terminal")};
  }
  const char* nl = nl_langinfo(CODESET);
  s->utf8 = nl != nullptr && std::strcmp(nl, "UTF-8") == 0;
  if (Error err = CheckTerminalType(s->ttyOut)) {
    s->finished = true;
    return {nullptr, err};
  }

  // Before the library starts, so that it leaves SIGWINCH and the quit signals to us.
  ArmTerminalGuard(s->ttyOut, saved);
  // Declared after s, so a failure below releases mu before s is destroyed; the destructor calls
  // Fini, which takes mu again.
  std::lock_guard lock(s->mu);
  s->sp = newterm(nullptr, s->outFile, s->inFile);
  if (s->sp == nullptr) {
    DisarmTerminalGuard();
    const char* term = std::getenv("TERM");
    s->finished = true;
    return {nullptr,
            Error(std::string("cannot start the terminal of type \"") + (term ? term : "") + "\"")};
  }
  set_term(s->sp);
  // tigetstr can answer only once newterm has loaded the terminal's entry, so this is the earliest
  // place to build the text.
  s->updateRestoreTextLocked();
  return {std::move(s), {}};
}

Screen::~Screen() {
  // Before the descriptors and streams are closed, as it still writes the terminal's restoring
  // sequences through them.
  Fini();
  for (int fd : {ttyIn, ttyOut, wakePipe[0], wakePipe[1]}) {
    if (fd >= 0) ::close(fd);
  }
  if (inFile != nullptr) std::fclose(inFile);
  if (outFile != nullptr) std::fclose(outFile);
}

Error Screen::Init() {
  std::lock_guard lock(mu);
  if (finished) return Error("screen was finished");
  // In raw mode Control-C and Control-Z arrive as ordinary keys, which moveKeys turns into a quit
  // event and a suspension.
  if (raw() == ERR || noecho() == ERR || nonl() == ERR) {
    return Error("cannot set the terminal's input modes");
  }
  set_escdelay(escapeDelayMs);
  // Stops the library from joining a press and a release into a click, a report for which the
  // mouse decoder gives no event.
  mouseinterval(0);
  leaveok(stdscr, TRUE);
  if (has_colors() && start_color() != ERR) {
    // Lets -1, the value of ColorDefault, stand for the terminal's own colour in a pair.
    use_default_colors();
    pairs = ColorPairs(COLORS, COLOR_PAIRS, [](int pair, PaletteColor fg, PaletteColor bg) {
      return init_extended_pair(pair, fg, bg) != ERR;
    });
  }
  pad = newpad(1, 1);
  if (pad == nullptr) return Error("cannot create the input window");
  keypad(pad, TRUE);
  // Makes wget_wch return ERR when no input is left, which is what ends the loop in
  // readInputLocked.
  nodelay(pad, TRUE);
  for (const auto& [sequence, code] : alternativeKeys) {
    // Binds only sequences that have no meaning yet, so the terminal's own entry wins where it
    // defines one.
    if (key_defined(sequence) == 0) define_key(sequence, code);
  }
  keys = KeyDecoder(FindModifiedKeys([](const char* name) -> int32_t {
    const std::string s = capability(name);
    if (s.empty()) return 0;
    const int code = key_defined(s.c_str());
    // key_defined gives -1 for a sequence that clashes with a longer one; that counts as no key,
    // like a missing capability.
    return code > 0 ? code : 0;
  }));
  wrefresh(stdscr);
  return {};
}

void Screen::SetDefaultStyle(TermStyle style) {
  std::lock_guard lock(mu);
  if (finished) return;
  cchar_t blank;
  int pair = pairs.Pair(style.Fg, style.Bg);
  const wchar_t text[2] = {L' ', L'\0'};
  // The pair goes in through the last argument, as an int: the short one before it could not hold
  // a number above 32767.
  setcchar(&blank, text, attributes(style.Attrs), 0, &pair);
  // Leaves the cells already on the screen alone; the next Canvas::Clear fills them with this
  // blank.
  wbkgrndset(stdscr, &blank);
}

void Screen::EnableMouse(bool on) {
  std::lock_guard lock(mu);
  if (finished) return;
  setMouseLocked(on);
  updateRestoreTextLocked();
  doupdate();
}

void Screen::setMouseLocked(bool on) {
  if (on && !mouseOn) {
    // mousemask returns 0 where the terminal has no usable mouse; mouseOn then stays false and no
    // control string is sent.
    mouseOn = mousemask(ALL_MOUSE_EVENTS | REPORT_MOUSE_POSITION, nullptr) != 0;
    if (mouseOn) writeControlLocked(anyMotionOn);
  } else if (!on && mouseOn) {
    writeControlLocked(anyMotionOff);
    mousemask(0, nullptr);
    mouseOn = false;
  }
}

void Screen::HideCursor() {
  std::lock_guard lock(mu);
  if (finished) return;
  curs_set(0);
}

Point Screen::Size() {
  std::lock_guard lock(mu);
  if (finished) return {};
  return {COLS, LINES};
}

void Screen::writeControlLocked(const char* text) {
  // After what the library holds, which an update sends.
  doupdate();
  writeAll(ttyOut, text);
}

void Screen::updateRestoreTextLocked() {
  // Depends on mouseOn, so EnableMouse and suspendLocked build the text anew after they set the
  // mouse mode.
  std::string text = mouseOn ? mouseOff : "";
  for (const char* cap : {"sgr0", "cnorm", "rmkx", "rmcup"}) text += capability(cap);
  SetRestoreText(text);
}

Error Screen::PostEvent(Event ev) {
  {
    // A mutex apart from mu, so posting does not wait while a Canvas holds the library for a
    // frame.
    std::lock_guard lock(postMu);
    if (postedCount == postedCapacity) return Error("event queue is full");
    // The ring wraps round: with postedHead 8 and postedCount 3, slots 8, 9 and 0 are taken and
    // the new event goes to (8 + 3) % 10 = 1.
    posted[(postedHead + postedCount) % postedCapacity] = std::move(ev);
    ++postedCount;
  }
  wake();
  return {};
}

void Screen::wake() {
  const char byte = 'w';
  // A failure because the pipe is full does no harm: the bytes already in it will wake the reader.
  [[maybe_unused]] const ssize_t n = ::write(wakePipe[1], &byte, 1);
}

std::optional<Event> Screen::takeEvent() {
  {
    std::lock_guard lock(postMu);
    if (postedCount > 0) {
      Event ev = std::move(posted[postedHead]);
      postedHead = (postedHead + 1) % postedCapacity;
      --postedCount;
      return ev;
    }
  }
  if (inputHead < input.size()) {
    Event ev = std::move(input[inputHead++]);
    // Events are taken by index rather than erased from the front; once the last is out, the
    // vector is emptied and the index starts again.
    if (inputHead == input.size()) {
      input.clear();
      inputHead = 0;
    }
    return ev;
  }
  return std::nullopt;
}

std::optional<Event> Screen::WaitEvent() {
  for (;;) {
    if (finished) return std::nullopt;
    if (std::optional<Event> ev = takeEvent()) return ev;
    // A hung-up terminal polls ready for ever: it is left out once seen.
    pollfd fds[watchedCount] = {};
    // poll skips an entry whose descriptor is negative.
    fds[watchTerminal] = {hungUp ? -1 : ttyIn, POLLIN, 0};
    fds[watchWake] = {wakePipe[0], POLLIN, 0};
    fds[watchResize] = {ResizeSignalFd(), POLLIN, 0};
    fds[watchQuit] = {QuitSignalFd(), POLLIN, 0};
    fds[watchSuspend] = {SuspendSignalFd(), POLLIN, 0};
    int timeout = -1;
    if (hungUp) {
      // Rounded up, since 0.4 ms cut down to 0 would report the terminal closed before the grace
      // period is over.
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(
          hungUpAt + hangUpGrace - std::chrono::steady_clock::now());
      if (left.count() <= 0) return ErrorEvent{"the terminal was closed"};
      timeout = static_cast<int>(left.count());
    } else if (sequenceDeadline) {
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(
          *sequenceDeadline - std::chrono::steady_clock::now());
      // A deadline already past must give 0, because poll takes a negative timeout as no limit at
      // all.
      timeout = static_cast<int>(std::max<int64_t>(left.count(), 0));
    }
    if (::poll(fds, watchedCount, timeout) < 0) {
      if (errno == EINTR) continue;
      return ErrorEvent{std::string("cannot wait for input: ") + std::strerror(errno)};
    }
    // Emptied before the queue is looked at again at the top of the loop, so no post is lost: one
    // made later leaves a new byte.
    if (fds[watchWake].revents != 0) drainPipe(wakePipe[0]);
    if ((fds[watchTerminal].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) hungUpNow();
    if (fds[watchResize].revents != 0) {
      drainPipe(fds[watchResize].fd);
      if (!hungUp) resize();
    }
    if (fds[watchQuit].revents != 0) {
      drainPipe(fds[watchQuit].fd);
      if (!hungUp) input.emplace_back(QuitEvent{});
    }
    // Only here, because hungUpNow() and resize() above lock mu themselves and the mutex is not
    // recursive.
    std::lock_guard lock(mu);
    // Fini may have run on another thread during the wait, and the pad that the code below reads
    // from would be gone.
    if (finished || hungUp) continue;
    if (fds[watchSuspend].revents != 0) {
      drainPipe(fds[watchSuspend].fd);
      suspendLocked();
    }
    readInputLocked();
    flushSequenceLocked();
  }
}

void Screen::hungUpNow() {
  if (hungUp) return;
  hungUp = true;
  hungUpAt = std::chrono::steady_clock::now();
  {
    std::lock_guard lock(mu);
    silencedAfterHangUpLocked();
  }
  input.emplace_back(QuitEvent{});
}

bool Screen::silencedAfterHangUpLocked() {
  if (silenced) return true;
  // Asks the terminal itself instead of reading hungUp, which belongs to the reader; Show and Fini
  // may get here before the reader has noticed.
  if (!hungUpTerminal(ttyIn)) return false;
  // The library and the terminal guard keep writing (frames, the restore at the end); on a
  // vanished terminal those writes would fail or block, so they go nowhere instead.
  const int devNull = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  // dup2 changes what the existing descriptor numbers refer to, so whoever holds those numbers
  // writes to /dev/null without being told.
  if (devNull >= 0) {
    ::dup2(devNull, ttyOut);
    if (outFile != nullptr) ::dup2(devNull, ::fileno(outFile));
    ::close(devNull);
  }
  silenced = true;
  return true;
}

void Screen::moveKeys() {
  bool suspend = false;
  for (Event& ev : keyScratch) {
    const auto* k = std::get_if<KeyEvent>(&ev);
    if (k != nullptr && k->Code == KeyCtrlC) {
      input.emplace_back(QuitEvent{});
    } else if (k != nullptr && k->Code == KeyCtrlZ) {
      suspend = true;
    } else {
      input.emplace_back(std::move(ev));
    }
  }
  keyScratch.clear();
  // After the loop, so that keys read in the same batch are queued ahead of the resize event that
  // follows a suspension, and several Control-Zs stop the process once.
  if (suspend) suspendLocked();
}

void Screen::suspendLocked() {
  if (silencedAfterHangUpLocked()) return;
  const bool mouse = mouseOn;
  // Before endwin, because it calls doupdate, which after endwin would take the terminal back.
  setMouseLocked(false);
  endwin();
  StopLikeSuspendSignal();
  // The library takes the terminal again at the next update; everything is painted anew, at
  // the size the terminal has now.
  clearok(curscr, TRUE);
  doupdate();
  setMouseLocked(mouse);
  updateRestoreTextLocked();
  resizeLocked();
}

void Screen::readInputLocked() {
  wint_t ch = 0;
  bool read = false;
  for (;;) {
    const int rc = wget_wch(pad, &ch);
    if (rc == ERR) break;
    read = true;
    const auto value = static_cast<int32_t>(ch);
    if (rc == KEY_CODE_YES && value == KEY_MOUSE) {
      // Pushes out keys still held by the decoder, so that they come before the mouse events in
      // the queue.
      keys.Flush(now(), keyScratch);
      moveKeys();
      readMouseLocked();
      continue;
    }
    // The library queues its own resize key; the resize event comes from SIGWINCH.
    if (rc == KEY_CODE_YES && value == KEY_RESIZE) continue;
    // The decoder is given mice as well, so that mouse reports which reach it as plain characters
    // update the same set of held buttons.
    keys.Feed({rc == KEY_CODE_YES, value}, now(), mice, keyScratch);
  }
  keys.Finish(now(), keyScratch);
  moveKeys();
  // Each part that comes gives the rest of the sequence the same time again.
  if (!read) return;
  sequenceDeadline.reset();
  if (keys.Pending()) sequenceDeadline = std::chrono::steady_clock::now() + KeyDecoder::PartWait;
}

void Screen::flushSequenceLocked() {
  // WaitEvent's poll times out at this deadline, so the check is reached even if nothing more is
  // typed.
  if (!sequenceDeadline || std::chrono::steady_clock::now() < *sequenceDeadline) return;
  sequenceDeadline.reset();
  keys.Flush(now(), keyScratch);
  moveKeys();
}

void Screen::readMouseLocked() {
  // One mouse key can stand for several reports, and the library hands out the newest first.
  std::array<MEVENT, 16> reports{};
  size_t count = 0;
  while (count < reports.size() && getmouse(&reports[count]) == OK) ++count;
  const tessera::Time t = now();
  while (count > 0) {
    // Goes from the last index down to 0, oldest report first. For a press and its release, the
    // release sits at 0 and the press at 1; decoded in that order the button would seem to stay
    // held.
    const MEVENT& r = reports[--count];
    if (std::optional<MouseEvent> ev = mice.Decode(r.bstate, {r.x, r.y}, t)) {
      input.emplace_back(*ev);
    }
  }
}

void Screen::resize() {
  std::lock_guard lock(mu);
  if (!finished) resizeLocked();
}

void Screen::resizeLocked() {
  winsize ws{};
  // A size of zero means the terminal does not know its own; the earlier size then stays and no
  // event is queued.
  if (::ioctl(ttyOut, TIOCGWINSZ, &ws) != 0 || ws.ws_col == 0 || ws.ws_row == 0) return;
  resizeterm(ws.ws_row, ws.ws_col);
  // Terminals keep, cut or clear their contents on a resize as they see fit: paint it all anew.
  clearok(curscr, TRUE);
  input.emplace_back(ResizeEvent{ws.ws_col, ws.ws_row, now()});
}

// A Canvas holds mu for as long as it lives, so its methods take no lock, and its thread must let
// go of it before calling Size, Fini or other methods that lock mu.
void Screen::Canvas::Clear() {
  if (!screen->finished) werase(stdscr);
}

void Screen::Canvas::SetContent(Point p, int32_t rune, TermStyle style) {
  if (!screen->finished) screen->setContentLocked(p, rune, style);
}

void Screen::Canvas::Show() {
  if (screen->finished) return;
  screen->silencedAfterHangUpLocked();
  wnoutrefresh(stdscr);
  doupdate();
}

void Screen::setContentLocked(Point p, int32_t rune, TermStyle style) {
  if (p.X < 0 || p.Y < 0 || p.X >= COLS || p.Y >= LINES) return;
  int pair = pairs.Pair(style.Fg, style.Bg);
  const attr_t attrs = attributes(style.Attrs);
  auto drawable = [&](int32_t r) {
    if (r < 0 || r > 0x10FFFF || (r >= 0xD800 && r <= 0xDFFF)) return false;
    // Refuses control characters (-1) and combining marks (0), which cannot fill a cell by
    // themselves.
    if (::wcwidth(static_cast<wchar_t>(r)) <= 0) return false;
    if (utf8) return true;
    char bytes[MB_LEN_MAX];
    std::mbstate_t st{};
    // Outside UTF-8 a character counts only if the locale can encode it. Where it cannot, 0x2500
    // falls back to ACS_HLINE below, and a character not in the table to '?'.
    return std::wcrtomb(bytes, static_cast<wchar_t>(r), &st) != static_cast<size_t>(-1);
  };
  if (!drawable(rune)) {
    for (const lineDrawing& line : lineDrawings) {
      if (line.rune == rune) {
        // The chtype that mvwaddch takes has no room for a large pair number, so the look is set
        // on the window, then put back to plain to keep it off later cells.
        wattr_set(stdscr, attrs, 0, &pair);
        mvwaddch(stdscr, p.Y, p.X, line.acs());
        int none = 0;
        wattr_set(stdscr, A_NORMAL, 0, &none);
        return;
      }
    }
    rune = '?';
  }
  cchar_t cell;
  const wchar_t text[2] = {static_cast<wchar_t>(rune), L'\0'};
  setcchar(&cell, text, attrs, 0, &pair);
  // In the bottom right cell the library reports an error, as the cursor cannot move on, although
  // the cell is set; the result is therefore not checked.
  mvwadd_wch(stdscr, p.Y, p.X, &cell);
}

void Screen::Fini() {
  {
    std::lock_guard lock(mu);
    // The exchange lets only the first call through. A null sp means that the library never
    // started, so there is nothing to undo.
    if (finished.exchange(true) || sp == nullptr) return;
    silencedAfterHangUpLocked();
    if (mouseOn) {
      writeControlLocked(anyMotionOff);
      mousemask(0, nullptr);
    }
    curs_set(1);
    if (pad != nullptr) delwin(pad);
    pad = nullptr;
    endwin();
    delscreen(sp);
    sp = nullptr;
    // Last, so that the guard stays armed until the library has given the terminal back.
    DisarmTerminalGuard();
  }
  // A reader blocked in poll() would not notice the change of finished; the byte makes it look
  // again and return nothing.
  wake();
}

}  // namespace tessera::term
