/*
 * Resolves which recording to read, decodes it whole, composes the cast in memory and only then
 * writes it out, so a failure before the save leaves the disk untouched. The save goes through a
 * wrapper that remembers the file it created, which lets a failed save delete what it left behind.
 * A problem on the way is logged and ends in status 1, while damage after at least one good frame
 * is only reported once the cast is written.
 */
#include "sundrelin/replay_export.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <system_error>
#include <utility>
#include <vector>

#include "fmt/format.h"
#include "sundrelin/interface/terminal.h"
#include "sundrelin/rules/settings.h"
#include "tessera/log.h"
#include "tessera/recording.h"
#include "tessera/stream.h"

namespace sundrelin {

namespace {

// Passes every call on, noting the file it created, so that a failed write can remove it.
class creationWatch : public fileSystem {
 public:
  explicit creationWatch(fileSystem& files) : files(files) {}

  int Open(const std::string& path, int flags, mode_t mode) override {
    const int fd = files.Open(path, flags, mode);
    // Opens without O_CREAT leave the noted name as it is.
    if (fd >= 0 && (flags & O_CREAT) != 0) Created = path;
    return fd;
  }
  ssize_t Write(int fd, const void* data, size_t n) override { return files.Write(fd, data, n); }
  int Fsync(int fd) override { return files.Fsync(fd); }
  int Close(int fd) override { return files.Close(fd); }
  int Rename(const std::string& from, const std::string& to) override {
    const int r = files.Rename(from, to);
    // After the rename the noted name no longer exists, so an error reported later finds nothing
    // to remove.
    if (r == 0 && from == Created) Created.clear();
    return r;
  }

  std::string Created;

 private:
  fileSystem& files;
};

// Deleter for a pointer to a descriptor on the stack: it closes the descriptor and frees no
// memory.
struct fdCloser {
  void operator()(const int* fd) const { ::close(*fd); }
};

// "_" names the data directory's replay, and no file of its own: without a data directory there
// is nothing to export (empty).
std::string replayPath(const std::string& path) {
  if (path != "_") return path;
  const DataDirResult dir = DataDir();
  if (dir.Err) {
    tessera::LogLine(dir.Err.Text());
    return {};
  }
  return dir.Path + "/" + ReplayFileName;
}

// Damage stays empty when the recording ended regularly.
struct exported {
  std::vector<uint8_t> Bytes;
  int Frames = 0;
  tessera::Error Damage;  // what ended the recording before its end
};

// Decodes up to the first error. The regular end arrives as an error too, and is the one kind not
// kept as damage; the frames read before either one stay in the cast.
exported castOf(tessera::FrameDecoder& decoder) {
  exported result;
  tessera::BytesWriter bytes;
  tessera::CastWriter cast(bytes, {80, 24, std::string("Sundrelin ") + Version, "xterm-256color",
                                   std::chrono::seconds(2), CastStyleOf});
  for (tessera::Frame frame;;) {
    if (tessera::Error err = decoder.Decode(&frame)) {
      if (err != tessera::EndOfRecording()) result.Damage = err;
      break;
    }
    // Writing to memory cannot fail.
    cast.Add(frame);
    ++result.Frames;
  }
  // Finish completes the cast, so it has to run before the bytes are moved out.
  cast.Finish();
  result.Bytes = std::move(bytes.Bytes);
  return result;
}

int failed(const std::string& message) {
  tessera::LogLine(message);
  return 1;
}

}  // namespace

std::string NoFrameMessage(const std::string& file, const tessera::Error& damage) {
  std::string text = "replay file " + file + " holds no frame";
  if (damage) text += " (" + damage.Text() + ")";
  return text;
}

// Colours pass through the styler instead of being copied: the style {13, 0, 2} comes out as {4,
// -1, true}.
tessera::CastStyle CastStyleOf(tessera::Style style) {
  styler styles;
  const tessera::term::TermStyle look = styles.GetStyle(style);
  return {look.Fg, look.Bg, (look.Attrs & tessera::term::AttrReverse) != 0};
}

int ExportReplay(const std::string& path, const std::string& out) {
  return ExportReplayWith(SystemFiles(), path, out);
}

int ExportReplayWith(fileSystem& fs, const std::string& path, const std::string& out) {
  namespace stdfs = std::filesystem;
  const stdfs::path target(out);
  // A path such as "dir/" has an empty last part and is refused before the recording is opened.
  if (target.filename().empty()) return failed("writing cast file: " + out + ": not a file name");
  const std::string file = replayPath(path);
  if (file.empty()) return 1;
  // A FIFO or a device would keep the export waiting.
  const OpenedFile opened = OpenRegularFile(file, O_RDONLY);
  int fd = opened.Fd;
  if (fd < 0) return failed("loading replay file: " + opened.Err.Text());
  const std::unique_ptr<int, fdCloser> closeLater(&fd);
  tessera::FileReader reader(fd);
  tessera::FrameDecoderResult dec = tessera::NewFrameDecoder(reader);
  if (dec.Err) return failed("frame decoder: " + dec.Err.Text());
  std::error_code ec;
  // Compares the files and not their spelling, so a link to the recording is caught as well. A
  // target that does not exist yet gives false.
  if (stdfs::equivalent(file, target, ec)) {
    return failed("writing cast file: " + out + " is the replay file itself");
  }

  const exported cast = castOf(dec.Decoder);
  if (cast.Frames == 0) return failed(NoFrameMessage(file, cast.Damage));
  creationWatch files(fs);
  // A bare "run.cast" has no parent path and goes to the working directory.
  const std::string dir = target.has_parent_path() ? target.parent_path().string() : ".";
  if (tessera::Error err = SaveFileIn(files, dir, target.filename().string(), cast.Bytes)) {
    // Created is empty when the temporary file could not be opened or was already renamed.
    if (!files.Created.empty()) stdfs::remove(files.Created, ec);
    return failed("writing cast file: " + err.Text());
  }
  if (cast.Damage) {
    tessera::LogLine(fmt::format("replay file {} is damaged: exported its first {} frames ({})",
                                 file, cast.Frames, cast.Damage.Text()));
  }
  return 0;
}

}  // namespace sundrelin
