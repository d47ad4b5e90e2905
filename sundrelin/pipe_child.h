// The hidden mode in which the server runs one game: the game on the pipe driver (keys in and
// frames out on one socket the server gave it), its data directory in the HOME and LOCALAPPDATA
// the server set. The end of its input is a hang-up, after which the game saves and ends. With
// --replay it shows the recording of the last finished game of that directory instead, and with
// --replay NAME the recording of the game of that name in its morgue.
#pragma once

#include <string>
#include <vector>

namespace sundrelin {

bool IsPipeChild(const std::vector<std::string>& args);
// Plays one game (or replays the last) and returns the process's exit status.
int RunPipeChild(const std::vector<std::string>& args);

}  // namespace sundrelin
