// The terminal driver of the application loop: runs an App on the text terminal the process is
// in, turning keys, mouse and resizes into messages and writing the changed cells of each frame.
// Colours and characters are the program's: its StyleManager and optional RuneManager.
#pragma once

#include <memory>
#include <stop_token>
#include <string>
#include <vector>

#include "tessera-term/screen.h"
#include "tessera-term/style.h"
#include "tessera-term/translate.h"
#include "tessera/app.h"
#include "tessera/error.h"
#include "tessera/messages.h"

namespace tessera::term {

class Driver : public tessera::Driver {
 public:
  // fd: the terminal to use (it stays the caller's), or -1 for the process's own.
  Driver(StyleManager* sm, RuneManager* rm, bool mouse, int fd);
  Driver(Driver&&) = default;
  // Gives the terminal back, PreventQuit or not.
  ~Driver() override;

  Error Init() override;
  Error PollMsgs(std::stop_token stop, MsgQueue& queue) override;
  void Flush(const Frame& frame) override;
  void Close() override;
  // Keeps the screen open across the next Close, for another App to take over.
  void PreventQuit() { noQuit = true; }
  // While the terminal is smaller than size, frames are not drawn: a centred notice asks for a
  // larger terminal instead, and the next resize to a large enough one shows the program again.
  // Keys and mouse events are dropped meanwhile, so that nothing acts unseen; a quit request
  // (Control-C, a closed terminal) still arrives. Set before PollMsgs starts.
  void RequireSize(Point size) { minSize = size; }

 private:
  bool tooSmall(Screen& s) const;
  void drawNotice(Point size);

  StyleManager* sm;
  RuneManager* rm;
  std::unique_ptr<Screen> screen;
  bool mouse;
  DragState drag;  // mousedrag and mousePos
  bool init = false;
  bool noQuit = false;
  int fd;
  Point minSize;
  bool noticeShown = false;  // the screen holds the notice rather than a frame
};

// sm is required (Init fails without it); rm may be null. Neither is owned.
Driver NewDriver(StyleManager* sm, RuneManager* rm, bool disableMouse);
// The same on a given terminal, for programs that run a screen on a pseudo-terminal.
Driver NewDriverOn(int fd, StyleManager* sm, RuneManager* rm, bool disableMouse);

// "The terminal is too small: 80×24 is needed (now 60×20)." for a need of 80×24 on a 60×20
// terminal, word-wrapped to the terminal's width and centred on it, one text per line.
std::vector<std::string> TooSmallNotice(Point need, Point now);

}  // namespace tessera::term
