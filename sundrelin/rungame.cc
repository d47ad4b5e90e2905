#include "sundrelin/rungame.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <utility>

#include "fmt/format.h"
#include "sundrelin/interface/model.h"
#include "sundrelin/persist/io.h"
#include "sundrelin/persist/settings.h"
#include "tessera/log.h"
#include "tessera/stream.h"

namespace sundrelin {

namespace {

std::string sysError(std::string_view op, const std::string& path) {
  return std::string(op) + " " + path + ": " + std::strerror(errno);
}

// A file descriptor closed when it goes out of scope unless closed before.
class ownedFd {
 public:
  explicit ownedFd(int fd = -1) : fd(fd) {}
  ~ownedFd() { Close(); }
  ownedFd(const ownedFd&) = delete;
  ownedFd& operator=(const ownedFd&) = delete;

  int Fd() const { return fd; }
  void Close() {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }

 private:
  int fd;
};

struct fileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

// Keeps the recording of a finished game as "replay", in place of the previous one.
void keepReplay(const std::string& dir) {
  const std::string part = dir + "/" + ReplayPartFileName;
  struct stat st {};
  if (::stat(part.c_str(), &st) != 0) {
    tessera::LogLine("no replay file: " + sysError("stat", part));
    return;
  }
  const std::string replay = dir + "/" + ReplayFileName;
  if (::rename(part.c_str(), replay.c_str()) != 0) {
    tessera::LogLine("writing replay file: " + sysError("rename", part + " " + replay));
  }
}

// The terminal is back: a game that could not be saved when the player left is said so where the
// player reads it. True when there was such a failure.
bool reportQuitSave(const model& md) {
  if (!md.quitSaveError) return false;
  tessera::LogLine("Error: the game could not be saved: " + md.quitSaveError.Text());
  return true;
}

// The recording's writes name the file when they fail (a full disk, say).
class recordingWriter final : public tessera::Writer {
 public:
  recordingWriter(int fd, std::string path) : file(fd), path(std::move(path)) {}
  tessera::Error Write(std::span<const uint8_t> data) override {
    const tessera::Error err = file.Write(data);
    return err ? tessera::Error("writing to replay file: write " + path + ": " + err.Text()) : err;
  }

 private:
  tessera::FileWriter file;
  std::string path;
};

}  // namespace

int RunGame(const std::string& logFile, tessera::Driver& driver,
            std::optional<uint64_t> seedOption) {
  model md(tessera::NewGrid(80, 24));
  md.seedOption = seedOption;

  const DataDirResult dir = DataDir();
  int recordingFd = -1;
  const std::string recordingPath = dir.Path + "/" + ReplayPartFileName;
  if (dir.Err) {
    tessera::LogLine(dir.Err.Text());
  } else {
    recordingFd = ::open(recordingPath.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (recordingFd < 0) {
      tessera::LogLine("writing to replay file: " + sysError("open", recordingPath));
    }
  }
  ownedFd recording(recordingFd);

  std::unique_ptr<std::FILE, fileCloser> log;
  if (!logFile.empty()) {
    const int fd = ::open(logFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    std::FILE* f = fd < 0 ? nullptr : ::fdopen(fd, "w");
    if (f == nullptr) {
      tessera::LogLine("opening log file: " + sysError("open", logFile));
      if (fd >= 0) ::close(fd);
    } else {
      log.reset(f);
      tessera::LogToFile(f);
      SetLoggingToFile(true);
      // The first line: with the keys of the recording, the seed replays the game.
      tessera::LogLine(fmt::format("seed {}", RunSeed()));
    }
  }
  if (!log) tessera::LogDiscard();

  recordingWriter writer(recording.Fd(), recordingPath);
  tessera::App app = tessera::NewApp(md, driver, recording.Fd() >= 0 ? &writer : nullptr);
  const tessera::Error err = app.Start();

  if (!log) tessera::LogToStderr();
  if (err) {
    tessera::LogLine(err.Text());
    tessera::LogToStderr();
    reportQuitSave(md);
    return 1;
  }
  if (log) {
    tessera::LogToStderr();
    SetLoggingToFile(false);
    log.reset();
  }
  if (reportQuitSave(md)) return 1;
  recording.Close();
  if (md.finished && !dir.Err) {
    if (tessera::Error rm = RemoveDataFile(SaveFileName)) tessera::LogLine(rm.Text());
    keepReplay(dir.Path);
  }
  return 0;
}

}  // namespace sundrelin
