#include "sundrelin/replay_run.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <utility>

#include "sundrelin/persist/io.h"
#include "sundrelin/replay_export.h"
#include "tessera/log.h"
#include "tessera/recording.h"
#include "tessera/stream.h"
#include "tessera/ui/replay.h"

namespace sundrelin {

namespace {

// Closes the descriptor when the replay is over, whichever way it ends.
class openFile {
 public:
  explicit openFile(int fd) : fd(fd) {}
  ~openFile() {
    if (fd >= 0) ::close(fd);
  }
  openFile(const openFile&) = delete;
  openFile& operator=(const openFile&) = delete;

  int Fd() const { return fd; }

 private:
  int fd;
};

// Refuses what the viewer cannot show: a file that is not a recording, or one without a frame,
// whose blank screen would say nothing. Leaves the file at its start.
bool showable(int fd, const std::string& file) {
  tessera::FileReader reader(fd);
  tessera::FrameDecoderResult dec = tessera::NewFrameDecoder(reader);
  if (dec.Err) {
    tessera::LogLine("frame decoder: " + dec.Err.Text());
    return false;
  }
  tessera::Frame first;
  if (const tessera::Error err = dec.Decoder.Decode(&first)) {
    tessera::LogLine(
        NoFrameMessage(file, err == tessera::EndOfRecording() ? tessera::Error() : err));
    return false;
  }
  if (::lseek(fd, 0, SEEK_SET) < 0) {
    tessera::LogLine("loading replay file: lseek " + file + ": " + std::strerror(errno));
    return false;
  }
  return true;
}

}  // namespace

int RunReplay(const std::string& path, tessera::Driver& driver) {
  std::string file = path;
  if (file == "_") {
    DataDirResult dir = DataDir();
    // "_" names no file of its own: reading one of that name would replay something else.
    if (dir.Err) {
      tessera::LogLine(dir.Err.Text());
      return 1;
    }
    file = dir.Path + "/" + ReplayFileName;
  }
  OpenedFile opened = OpenRegularFile(file, O_RDONLY);
  const openFile f(opened.Fd);
  if (f.Fd() < 0) {
    tessera::LogLine("loading replay file: " + opened.Err.Text());
    return 1;
  }
  if (!showable(f.Fd(), file)) return 1;
  tessera::FileReader reader(f.Fd());
  tessera::FrameDecoderResult dec = tessera::NewFrameDecoder(reader);
  if (dec.Err) {
    tessera::LogLine("frame decoder: " + dec.Err.Text());
    return 1;
  }
  tessera::ui::Replay viewer =
      tessera::ui::NewReplay(tessera::NewGrid(80, 24), std::move(dec.Decoder));
  tessera::App app = tessera::NewApp(viewer, driver, nullptr);
  if (tessera::Error err = app.Start()) {
    tessera::LogLine(err.Text());
    return 1;
  }
  return 0;
}

}  // namespace sundrelin
