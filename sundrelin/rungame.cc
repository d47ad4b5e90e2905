#include "sundrelin/rungame.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "fmt/format.h"
#include "sundrelin/crashreport.h"
#include "sundrelin/interface/model.h"
#include "sundrelin/persist/io.h"
#include "sundrelin/persist/morgue.h"
#include "sundrelin/rules/settings.h"
#include "tessera/error.h"
#include "tessera/log.h"
#include "tessera/recording_append.h"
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

// The finished game's recording also stays beside its character file.
void keepInMorgue(const model& md, const std::string& dir) {
  if (!md.run || md.run->Entry.Morgue.empty()) return;
  const std::string replay = dir + "/" + ReplayFileName;
  if (tessera::Error err = KeepMorgueReplay(dir, md.run->Entry.Morgue, replay)) {
    tessera::LogLine("keeping the recording in the morgue: " + err.Text());
  }
}

// The terminal is back: a game that could not be saved when the player left is said so where the
// player reads it. True when there was such a failure.
bool reportQuitSave(const model& md) {
  if (!md.quitSaveError) return false;
  tessera::LogLine("Error: the game could not be saved: " + md.quitSaveError.Text());
  return true;
}

// The recording of the run, synced to disk as the recorder asks. Its first write decides what the
// file keeps: a resumed game's sessions go on after the earlier ones, a new game's run starts the
// file anew. Failures name the file (a full disk, say).
class recordingWriter final : public tessera::Writer {
 public:
  recordingWriter(int fd, std::string path, const model& md)
      : fd(fd), file(fd), path(std::move(path)), md(md) {}

  tessera::Error Write(std::span<const uint8_t> data) override {
    if (!started) {
      started = true;
      if (tessera::Error err = prepare()) {
        failed = tessera::Error("writing to replay file: " + path + ": " + err.Text());
      }
    }
    if (failed) return failed;
    return named("write", file.Write(data));
  }
  tessera::Error Sync() override { return named("sync", file.Sync()); }

 private:
  tessera::Error prepare() const {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return tessera::Error(std::string("fstat: ") + std::strerror(errno));
    // What is not a file (a device, say) is written to as it is.
    if (!S_ISREG(st.st_mode)) return {};
    if (md.resumed) return tessera::PrepareRecordingAppend(fd);
    if (::ftruncate(fd, 0) != 0) {
      return tessera::Error(std::string("ftruncate: ") + std::strerror(errno));
    }
    return {};
  }
  tessera::Error named(std::string_view op, const tessera::Error& err) const {
    if (!err) return err;
    return tessera::Error("writing to replay file: " + std::string(op) + " " + path + ": " +
                          err.Text());
  }

  int fd;
  tessera::SyncedFileWriter file;
  std::string path;
  const model& md;
  bool started = false;
  tessera::Error failed;
};

struct started {
  tessera::Error Err;
  std::optional<crashFailure> Crashed;
};

// Runs the game to its end. A failure raised inside the loop unwinds through the App, which gives
// the terminal back on the way; nothing is saved after it, so the last good save stays.
started start(tessera::App& app) {
  app.CatchPanics = false;
  try {
    return {app.Start(), std::nullopt};
  } catch (const tessera::PanicError& e) {
    return {tessera::Error(e.what()), crashFailure{e.what(), e.Trace()}};
  } catch (const std::exception& e) {
    return {tessera::Error(e.what()), crashFailure{e.what(), tessera::StackTrace()}};
  } catch (...) {
    return {tessera::Error("unknown failure"), crashFailure{"unknown failure", ""}};
  }
}

// Tells the player, on the terminal they have back, what stopped the game and where the report
// for it is.
void reportCrash(const DataDirResult& dir, const model& md, const crashFailure& failure) {
  tessera::LogToStderr();
  tessera::LogLine("Sundrelin stopped on an internal error: " + failure.Text);
  if (dir.Err) {
    tessera::LogLine("No crash report: " + dir.Err.Text());
    return;
  }
  if (tessera::Error err = WriteCrashReport(dir.Path, md.g, RunSeed(), failure)) {
    tessera::LogLine("No crash report: " + err.Text());
    return;
  }
  tessera::LogLine("The crash report is in " + dir.Path + "/" + CrashFileName +
                   "; the last saved game is kept.");
}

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
    // Emptied or appended to once the game knows whether it resumes a saved one.
    const OpenedFile opened = OpenRegularFile(recordingPath, O_RDWR | O_CREAT | O_APPEND, 0666);
    recordingFd = opened.Fd;
    if (recordingFd < 0) {
      tessera::LogLine("writing to replay file: " +
                       (opened.Err ? opened.Err.Text() : sysError("open", recordingPath)));
    }
  }
  ownedFd recording(recordingFd);

  std::unique_ptr<std::FILE, fileCloser> log;
  if (!logFile.empty()) {
    const OpenedFile opened = OpenRegularFile(logFile, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::FILE* f = opened.Fd < 0 ? nullptr : ::fdopen(opened.Fd, "w");
    if (f == nullptr) {
      tessera::LogLine("opening log file: " +
                       (opened.Err ? opened.Err.Text() : sysError("open", logFile)));
      if (opened.Fd >= 0) ::close(opened.Fd);
    } else {
      log.reset(f);
      tessera::LogToFile(f);
      SetLoggingToFile(true);
      // The first line: with the keys of the recording, the seed replays the game.
      tessera::LogLine(fmt::format("seed {}", RunSeed()));
    }
  }
  if (!log) tessera::LogDiscard();

  std::optional<recordingWriter> writer;
  if (recording.Fd() >= 0) writer.emplace(recording.Fd(), recordingPath, md);
  tessera::App app = tessera::NewApp(md, driver, writer ? &*writer : nullptr);
  const started run = start(app);
  const tessera::Error& err = run.Err;
  if (run.Crashed) {
    reportCrash(dir, md, *run.Crashed);
    SetLoggingToFile(false);
    return 1;
  }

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
  writer.reset();  // its last sync is done before the file is closed
  recording.Close();
  if (md.finished || md.abandoned) md.recordRun();
  if (md.finished && !dir.Err) {
    if (tessera::Error rm = RemoveDataFile(SaveFileName)) tessera::LogLine(rm.Text());
    keepReplay(dir.Path);
    keepInMorgue(md, dir.Path);
  }
  return 0;
}

}  // namespace sundrelin
