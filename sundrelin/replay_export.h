// Sharing a run: a recording exported as an asciicast v2 file, in the game's colours as its
// terminal shows them, written whole through a temporary file or not at all.
#pragma once

#include <string>

#include "sundrelin/persist/io.h"
#include "tessera/asciicast.h"
#include "tessera/error.h"
#include "tessera/grid.h"

namespace sundrelin {

// Writes the recording at path ("_": the file "replay" of the data directory) to the cast file
// out, and returns the process's exit status: 0 once the cast is written, also when the
// recording is damaged (the cast then holds the frames before the damage, and the damage is
// logged); 1 with a logged message when nothing could be written or the recording holds no
// frame.
int ExportReplay(const std::string& path, const std::string& out);
// The same, writing through fs.
int ExportReplayWith(fileSystem& fs, const std::string& path, const std::string& out);

// What is said of the recording file that holds no frame at all (damage: what ended it early).
std::string NoFrameMessage(const std::string& file, const tessera::Error& damage);

// How a game style looks on the terminal, as the game's style manager shows it.
tessera::CastStyle CastStyleOf(tessera::Style style);

}  // namespace sundrelin
