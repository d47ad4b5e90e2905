// Whether the terminal the screen is to run on can be drawn on at all, from its terminfo entry
// alone, before anything is written to it.
#pragma once

#include "tessera/error.h"

namespace tessera::term {

// Fails for an unknown terminal type and for one that cannot place its cursor (TERM=dumb,
// printing and generic terminals), with a message naming the type. fd is the terminal.
Error CheckTerminalType(int fd);

}  // namespace tessera::term
