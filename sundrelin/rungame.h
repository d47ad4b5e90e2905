// Playing a game in the application loop: the model on an 80×24 screen, the recording of the run
// in "replay.part", the optional log file, and what the end of a finished game leaves behind.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "tessera/app.h"

namespace sundrelin {

// Plays on driver until the game's model ends the loop, writing the process-wide log to logFile
// when it is not empty, and returns the process's exit status. seedOption is the seed the command
// line gave, which a resumed game says it does not use.
int RunGame(const std::string& logFile, tessera::Driver& driver,
            std::optional<uint64_t> seedOption = std::nullopt);

}  // namespace sundrelin
