// Gives the terminal back on every way out while a screen is open: fatal signals (SIGSEGV,
// SIGBUS, SIGILL, SIGFPE, SIGABRT), std::terminate and exit restore it with async-signal-safe
// calls only, print the stack trace for a signal, and let the signal take its course. Also owns
// the self-pipes through which SIGWINCH and the quit signals (SIGINT, SIGTERM) reach the input
// task. Process-wide: signal dispositions are.
#pragma once

#include <termios.h>

#include <string_view>

namespace tessera::term {

// Installs the handlers; fd is the terminal and saved its settings before the screen library
// changed them. Called before the library starts, so that it leaves these signals alone.
void ArmTerminalGuard(int fd, const termios& saved);
// What to write to the terminal to undo the screen library's modes (at most 1 KB is kept).
void SetRestoreText(std::string_view text);
// Puts the earlier handlers back once the screen is given back in order.
void DisarmTerminalGuard();

// Read ends of the self-pipes: a byte arrives for every resize and for the first quit signal.
// A second quit signal while the screen is open gives the terminal back and ends the process.
int ResizeSignalFd();
int QuitSignalFd();

}  // namespace tessera::term
