/*
 * Loads the terminal's terminfo entry, tests its capabilities and puts the library's current
 * terminal back on every path.
 */
#include "tessera-term/terminaltype.h"

#include <curses.h>
#include <term.h>

#include <cstdlib>
#include <string>

namespace tessera::term {

Error CheckTerminalType(int fd) {
  const char* env = std::getenv("TERM");
  const std::string type = env != nullptr ? env : "";
  // The library's current terminal belongs to a screen that may be open; it is put back.
  TERMINAL* previous = cur_term;
  int status = 0;
  // The status pointer makes setupterm return a failure instead of printing it and exiting.
  if (setupterm(nullptr, fd, &status) != OK) {
    set_curterm(previous);
    return Error("cannot start the terminal of type \"" + type + "\"");
  }
  const char* address = tigetstr("cup");
  const bool addressable = address != nullptr && address != reinterpret_cast<const char*>(-1) &&
                           *address != '\0' && tigetflag("hc") <= 0 && tigetflag("gn") <= 0;
  // set_curterm returns the entry loaded above, which is freed here, so address is tested before
  // this.
  del_curterm(set_curterm(previous));
  if (!addressable) {
    return Error("the terminal of type \"" + type +
                 "\" cannot move its cursor: a full-screen terminal is needed");
  }
  return {};
}

}  // namespace tessera::term
