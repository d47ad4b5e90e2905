// A driver of the application loop for a program served to a remote screen: key and mouse
// events arrive on one file descriptor and the changed cells of each frame leave on another, in
// the messages of protocol.h. The screen is always 80×24. The messages are those the terminal
// driver makes of the same keys and buttons, and cells carry the terminal styles the program's
// StyleManager gives, so a program behaves on both alike. The end of the input (the other side
// went away) is a hang-up: one MsgQuit, as the terminal driver gives for a closed terminal.
#pragma once

#include <chrono>
#include <stop_token>
#include <string>
#include <vector>

#include "tessera-pipe/protocol.h"
#include "tessera-term/style.h"
#include "tessera-term/translate.h"
#include "tessera/app.h"
#include "tessera/error.h"

namespace tessera::pipe {

class Driver : public tessera::Driver {
 public:
  // The descriptors stay the caller's; they may be the same one (a socket).
  Driver(int in, int out, term::StyleManager* sm);
  Driver(const Driver&) = delete;
  Driver& operator=(const Driver&) = delete;
  ~Driver() override;

  Error Init() override;
  Error PollMsgs(std::stop_token stop, MsgQueue& queue) override;
  void Flush(const Frame& frame) override;
  void Close() override;

  // How long a program may go on after a hang-up before PollMsgs ends it with an error.
  std::chrono::milliseconds HangUpGrace{10000};

 private:
  // Posts what the bytes decode to; false once the input ended or stop fired.
  bool deliver(std::stop_token stop, MsgQueue& queue);
  void hangUp(std::stop_token stop, MsgQueue& queue);
  void write(const std::string& bytes);

  int in;
  int out;
  term::StyleManager* sm;
  int wake[2] = {-1, -1};
  bool init = false;
  bool hungUp = false;
  std::chrono::steady_clock::time_point hungUpAt;
  bool outBroken = false;
  term::DragState drag;
  Decoder decoder;
  std::vector<WireCell> cells;
  std::string outBuf;
};

}  // namespace tessera::pipe
