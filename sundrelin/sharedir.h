// Where the installed game finds the files it reads and never writes (the browser page's assets
// in web/): share/sundrelin of the prefix the binary is installed in.
#pragma once

#include <filesystem>

namespace sundrelin {

// From the running binary's own path, never from the current directory, so that the game finds
// the same folder wherever it is started from and through whatever link; empty when the
// binary's path cannot be read. The folder may not exist (a game run from its build tree).
std::filesystem::path ShareDir();

// The same for a binary at this absolute path.
std::filesystem::path ShareDirOf(const std::filesystem::path& binary);

}  // namespace sundrelin
