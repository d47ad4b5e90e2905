// The subscription that turns an interrupt, termination or hang-up signal into one quit request.
#pragma once

#include <chrono>

#include "tessera/messages.h"

namespace sundrelin {

// How long further quit signals wait for the game to end once it has been asked to.
inline constexpr std::chrono::milliseconds SaveSignalBound{5000};

// Registers for SIGINT, SIGTERM and SIGHUP until the stop token; the first signal posts one
// MsgQuit (zero time). Further signals are held back while the game saves and ends, but one of
// them ends the process after bound when the game is still running. The earlier handlers are
// restored at the end.
tessera::Effect subSigWithin(std::chrono::milliseconds bound);
tessera::Effect subSig();

}  // namespace sundrelin
