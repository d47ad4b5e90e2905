// The game's data directory and its files: where the directory is (created on first use); each
// file written through a temporary file that is flushed to disk and renamed (and the directory
// flushed), so that a completed write survives a power cut and a failed one leaves the old file;
// the saved game (encoded, zlib-compressed) and the configuration (encoded), with decoders that
// refuse damaged or hostile data.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "nlohmann/json.hpp"
#include "sundrelin/interface/actions.h"
#include "sundrelin/rules/game.h"
#include "tessera/error.h"

namespace sundrelin {

struct DataDirResult {
  std::string Path;
  tessera::Error Err;
};

// LOCALAPPDATA, else $HOME/.local/share, joined with "sundrelin"; created with its parents
// (permissions 0755) when missing. A relative LOCALAPPDATA, and a HOME that is empty or relative,
// are refused: the directory would land wherever the program was started.
DataDirResult DataDir();

inline constexpr char SaveFileName[] = "save";
// Where a saved game that could not be loaded is kept, out of the way of the new game's saves.
inline constexpr char BadSaveFileName[] = "save.bad";
inline constexpr char ConfigFileName[] = "config.cbor";
inline constexpr char ReplayPartFileName[] = "replay.part";
inline constexpr char ReplayFileName[] = "replay";
// Every temporary file of the data directory starts with it.
inline constexpr char TempFilePrefix[] = "temp-";

// Files larger than these are not read: nothing this game writes comes near them.
inline constexpr size_t MaxSaveFileSize = size_t{16} << 20;
inline constexpr size_t MaxSaveDecodedSize = size_t{64} << 20;
inline constexpr size_t MaxConfigFileSize = size_t{1} << 20;

// The system calls through which files are written; tests replace them to fail at a chosen step.
// Each returns what its POSIX namesake returns, with errno set on failure.
class fileSystem {
 public:
  virtual ~fileSystem() = default;
  virtual int Open(const std::string& path, int flags, mode_t mode);
  virtual ssize_t Write(int fd, const void* data, size_t n);
  virtual int Fsync(int fd);
  virtual int Close(int fd);
  virtual int Rename(const std::string& from, const std::string& to);
  virtual int Unlink(const std::string& path);
};

// The real system calls.
fileSystem& SystemFiles();

struct OpenedFile {
  int Fd = -1;
  bool Missing = false;  // the open failed because there is no such file
  tessera::Error Err;
};

// Opens path (close-on-exec) only when it is a regular file, without waiting on a FIFO or a
// device: anything else is refused with "open PATH: not a regular file". The descriptor is
// blocking.
OpenedFile OpenRegularFile(const std::string& path, int flags, mode_t mode = 0);

struct FileBytes {
  std::vector<uint8_t> Bytes;
  bool Missing = false;  // there is no such file
  tessera::Error Err;
};

// The whole of the regular file path; a larger one than maxSize is refused ("read PATH: file too
// large") rather than read.
FileBytes ReadRegularFile(const std::string& path, size_t maxSize);

// Writes bytes to the file name of the data directory: a temporary file of its own,
// "temp-NAME.PID-N", is created exclusively (0644), written, flushed to disk and closed, then
// renamed to name, and the directory is flushed. The first failing step's error is returned;
// until the rename the old file is intact, and a failed temporary file is removed.
tessera::Error SaveFile(std::string_view name, std::span<const uint8_t> bytes);
// The same in the directory dir through fs.
tessera::Error SaveFileIn(fileSystem& fs, const std::string& dir, std::string_view name,
                          std::span<const uint8_t> bytes);

// Removes the file name of the data directory when it exists.
tessera::Error RemoveDataFile(std::string_view name);

struct EncodedBytes {
  std::vector<uint8_t> Bytes;
  tessera::Error Err;
};

struct DecodedGame {
  game Game;
  tessera::Error Err;
};

// The game record, encoded and zlib-compressed.
EncodedBytes GameSave(const game& g);
// A fresh game record from a saved game. Besides the checks of the record encoding, the record
// must hold a level to play (a depth of 1 to 11 and its 80×21 terrain).
DecodedGame DecodeGameSave(std::span<const uint8_t> bytes);

// Writes the game to "save"; an error also goes to the game's message log.
tessera::Error Save(game& g);

struct LoadResult {
  bool Loaded = false;
  tessera::Error Err;
  // The path of the file that exists but could not be loaded; empty when there was none to read
  // (the data directory failed).
  std::string File;
};

// Resumes the saved game of the data directory into g: without a save, or with a save of another
// version, nothing is loaded and there is no error. A loaded game keeps g's interface reference
// and gets a new generator seeded from the run's seed.
LoadResult Load(game& g);

// Moves the saved game that could not be loaded to "save.bad", replacing an older one; returns
// the new path.
struct MovedFile {
  std::string Path;
  tessera::Error Err;
};
MovedFile KeepBadSave();

void to_json(nlohmann::json& j, const config& c);
void from_json(const nlohmann::json& j, config& c);

struct DecodedConfig {
  sundrelin::config Config;
  tessera::Error Err;
};

EncodedBytes ConfigSave(const config& c);
DecodedConfig DecodeConfigSave(std::span<const uint8_t> bytes);

// Writes GameConfig() to the configuration file.
tessera::Error SaveConfig();
// Replaces GameConfig() by the configuration file when it exists and has the same version.
LoadResult LoadConfig();
// The start-up configuration: the defaults, then LoadConfig. A configuration that cannot be
// loaded is replaced by the defaults on disk, and the error "Error loading config: %v" returned.
tessera::Error initConfig();

}  // namespace sundrelin
