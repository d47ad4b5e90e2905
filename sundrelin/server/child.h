// Starting one game as a child process of the real game binary, in the pipe mode, with its own
// data directory, a clean environment and resource limits, talking over a socket.
#pragma once

#include <sys/types.h>

#include <string>

#include "tessera/error.h"

namespace sundrelin::server {

// The hidden argument that runs one game on the pipe driver (fd PipeChildFd).
inline constexpr char PipeChildFlag[] = "--pipe-child";
inline constexpr int PipeChildFd = 3;
// After PipeChildFlag: replay the last finished game of the data directory instead of playing,
// or, followed by the name of a game of its morgue, that game's recording.
inline constexpr char PipeReplayFlag[] = "--replay";

// What a child does: play, or replay the last game or one of the morgue.
struct ChildMode {
  bool Replay = false;
  std::string Morgue;  // with Replay: a name of the record of runs (a plain file name), or empty
};

struct ChildLimits {
  long CpuSeconds = 4 * 3600;   // a whole game uses a few processor minutes
  long MemoryBytes = 2L << 30;  // address space; skipped under sanitizers
  long FileBytes = 512L << 20;  // the largest file (the recording)
  long OpenFiles = 64;
};

struct SpawnedChild {
  pid_t Pid = -1;
  int Fd = -1;  // the server's end of the socket; keys in, frames out
  tessera::Error Err;
};

// Runs `program --pipe-child` (and --replay [MORGUE] for a replay) with HOME and LOCALAPPDATA
// set to home (which the server made).
SpawnedChild SpawnGame(const std::string& program, const std::string& home,
                       const ChildLimits& limits, const ChildMode& mode = {});

// "exited with status 1", "killed by signal 9 (Killed)": how a child ended, from waitpid.
std::string DescribeExit(int status);
// Whether a child that ended so failed (a crash or a kill rather than its own exit 0).
bool FailedExit(int status);

}  // namespace sundrelin::server
