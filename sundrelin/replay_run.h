// Replaying a recorded run instead of playing: the replay viewer as the whole application.
#pragma once

#include <string>

#include "tessera/app.h"

namespace sundrelin {

// Plays the recording at path ("_": the file "replay" of the data directory) on driver until the
// viewer quits, and returns the process's exit status.
int RunReplay(const std::string& path, tessera::Driver& driver);

}  // namespace sundrelin
