// The terminal screen on ncursesw: created on a terminal, it sets cells and shows them, and
// delivers key, mouse, resize and posted events to one reading task. ncursesw is not
// thread-safe, so every call into it runs under one mutex; the reader waits with poll() on the
// terminal and on self-pipes (posted events, SIGWINCH, quit and suspend signals) and drains the
// library's input after every wake-up, since the library can hold input that poll() cannot see.
// Control-C asks to quit and Control-Z suspends, as the terminal's own signals would. Once the
// terminal has gone away nothing more is written to it: the screen asks to quit, and reports
// the terminal closed if it is still running a few seconds later.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "tessera-term/colorpairs.h"
#include "tessera-term/events.h"
#include "tessera-term/keydecoder.h"
#include "tessera-term/mousedecoder.h"
#include "tessera-term/style.h"
#include "tessera/error.h"
#include "tessera/grid.h"

struct screen;   // ncurses' SCREEN
struct _win_st;  // ncurses' WINDOW

namespace tessera::term {

class Screen {
 public:
  struct Opened;

  // On the terminal open at fd (which stays the caller's), or with fd -1 on the process's own
  // terminal: standard input and output when both are one, else /dev/tty. A terminal that cannot
  // place its cursor is refused before anything is written to it.
  static Opened Open(int fd);

  Screen(const Screen&) = delete;
  Screen& operator=(const Screen&) = delete;
  ~Screen();

  // Sets the input modes and colours and clears the screen.
  Error Init();
  void SetDefaultStyle(TermStyle style);
  // Reports presses, releases, wheel turns and every pointer move, also without a held button.
  void EnableMouse(bool on);
  void HideCursor();
  // In cells.
  Point Size();

  // From any thread; fails when the queue of posted events is full.
  Error PostEvent(Event ev);
  // Waits for the next event; nothing once the screen is finalised. One reader at a time.
  std::optional<Event> WaitEvent();

  // Holds the library for one frame: cells set through it appear at Show.
  class Canvas {
   public:
    // Blanks every cell.
    void Clear();
    void SetContent(Point p, int32_t rune, TermStyle style);
    void Show();

   private:
    friend class Screen;
    explicit Canvas(Screen& s) : screen(&s), lock(s.mu) {}
    Screen* screen;
    std::unique_lock<std::mutex> lock;
  };
  Canvas Draw() { return Canvas(*this); }

  // Gives the terminal back to its earlier state; later calls do nothing.
  void Fini();

 private:
  Screen() = default;

  std::optional<Event> takeEvent();
  void readInputLocked();
  // Gives up on a begun key sequence whose rest did not come in time.
  void flushSequenceLocked();
  void readMouseLocked();
  void moveKeys();
  void resize();
  void resizeLocked();
  void wake();
  void setMouseLocked(bool on);
  // Gives the terminal back, stops the process until it is continued, then takes the terminal
  // again and asks for a full redraw.
  void suspendLocked();
  // True once the terminal has hung up; from then on its output goes to /dev/null.
  bool silencedAfterHangUpLocked();
  // The terminal went away: a quit request now, a closed terminal after the grace period.
  void hungUpNow();
  void setContentLocked(Point p, int32_t rune, TermStyle style);
  void updateRestoreTextLocked();
  // Control strings the library has no call for go straight to the terminal.
  void writeControlLocked(const char* text);

  std::mutex mu;  // every call into the library
  screen* sp = nullptr;
  _win_st* pad = nullptr;  // keys are read from it, so that reading never refreshes the screen
  std::FILE* inFile = nullptr;
  std::FILE* outFile = nullptr;
  int ttyIn = -1;
  int ttyOut = -1;
  int wakePipe[2] = {-1, -1};
  bool utf8 = true;
  bool mouseOn = false;
  bool silenced = false;  // under mu
  // Read by the reader only.
  bool hungUp = false;
  std::chrono::steady_clock::time_point hungUpAt;
  std::atomic<bool> finished = false;
  ColorPairs pairs;
  KeyDecoder keys;
  MouseDecoder mice;

  // Read by the reader only.
  std::vector<Event> input;
  size_t inputHead = 0;
  std::vector<Event> keyScratch;
  // When the key decoder gives up waiting for the rest of a begun sequence.
  std::optional<std::chrono::steady_clock::time_point> sequenceDeadline;

  static constexpr size_t postedCapacity = 10;
  std::mutex postMu;
  std::array<Event, postedCapacity> posted;
  size_t postedHead = 0;
  size_t postedCount = 0;
};

struct Screen::Opened {
  std::unique_ptr<Screen> S;
  Error Err;
};

}  // namespace tessera::term
