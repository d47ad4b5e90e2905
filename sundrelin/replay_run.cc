#include "sundrelin/replay_run.h"

#include <fcntl.h>
#include <unistd.h>

#include <utility>

#include "sundrelin/persist/io.h"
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
  tessera::FileReader reader(f.Fd());
  tessera::FrameDecoderResult dec = tessera::NewFrameDecoder(reader);
  // The viewer never runs without a recording to show.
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
