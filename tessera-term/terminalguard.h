// Gives the terminal back on every way out while a screen is open: fatal signals (SIGSEGV,
// SIGBUS, SIGILL, SIGFPE, SIGABRT), std::terminate and exit restore it with async-signal-safe
// calls only, print the stack trace for a signal, and let the signal take its course. Also owns
// the self-pipes through which SIGWINCH, the quit signals (SIGINT, SIGTERM, SIGHUP) and the
// suspend signal (SIGTSTP) reach the input task. SIGQUIT counts among the fatal signals: the
// terminal comes back before its default action. Process-wide: signal dispositions are.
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

// Read ends of the self-pipes: a byte arrives for every resize, for every suspend signal and for
// the first quit signal. A second SIGINT or SIGTERM while the screen is open gives the terminal
// back and ends the process; a hang-up never does.
int ResizeSignalFd();
int QuitSignalFd();
int SuspendSignalFd();

// Stops the process as SIGTSTP's default action does, once the screen has given the terminal
// back, and returns when it is continued.
void StopLikeSuspendSignal();

}  // namespace tessera::term
