/*
 * Records a finished game on disk and prints the record of past games. RecordRun builds the entry
 * and writes the character dump under the first free name, then stores that name in the entry
 * before appending it. It reads the record back last, since the rank is looked up among the stored
 * lines. A failed dump does not stop the append, and the first error is the one reported.
 * KeepMorgueReplay stands apart: it makes no folder and tries no other names.
 */
#include "sundrelin/persist/morgue.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <span>

#include "fmt/format.h"
#include "sundrelin/persist/dump.h"
#include "sundrelin/persist/io.h"

namespace sundrelin {

namespace {

// A name is tried with these suffixes before the morgue gives up; games ending within the same
// second with the same seed are the only ones to share a name.
constexpr int32_t morgueNamesTried = 100;

// Reads errno, so it has to run before another system call, such as the close on an error path,
// can overwrite it.
tessera::Error morgueError(std::string_view op, const std::string& path) {
  return tessera::Error(fmt::format("{} {}: {}", op, path, std::strerror(errno)));
}

tessera::Error makeMorgueDir(const std::string& dir) {
  // A folder left by an earlier game counts as success. Just the last path component is made, so
  // the data directory must already exist.
  if (::mkdir(dir.c_str(), 0755) == 0 || errno == EEXIST) return {};
  return morgueError("mkdir", dir);
}

tessera::Error copyMorgueFile(const std::string& from, const std::string& to) {
  OpenedFile opened = OpenRegularFile(from, O_RDONLY);
  if (opened.Fd < 0) return std::move(opened.Err);
  const int in = opened.Fd;
  // O_EXCL makes the open fail when the target exists, so a recording already kept is not
  // overwritten.
  const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (out < 0) {
    tessera::Error err = morgueError("open", to);
    ::close(in);
    return err;
  }
  tessera::Error err;
  std::array<char, 65536> buf{};
  for (;;) {
    const ssize_t n = ::read(in, buf.data(), buf.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      err = morgueError("read", from);
      break;
    }
    if (n == 0) break;
    // A write may take fewer bytes than asked; done moves on by what was written, and the rest is
    // tried again.
    for (ssize_t done = 0; done < n;) {
      const ssize_t w = ::write(out, buf.data() + done, static_cast<size_t>(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) {
        err = morgueError("write", to);
        break;
      }
      done += w;
    }
    // The break on a failed write leaves just the inner loop; this one ends the reading too.
    if (err) break;
  }
  if (!err && ::fsync(out) != 0) err = morgueError("sync", to);
  ::close(out);
  ::close(in);
  // A partial copy must not stay under the final name. O_EXCL ensures that the file removed here
  // was created by this call.
  if (err) ::unlink(to.c_str());
  return err;
}

}  // namespace

std::string MorgueBaseName(std::string_view isoDate, uint64_t seed) {
  std::string stamp(isoDate);
  // IsMorgueName accepts digits, letters and hyphens, so a colon would make DecodeRunLine reject
  // the entry.
  std::replace(stamp.begin(), stamp.end(), ':', '-');
  return fmt::format("{}-seed-{}", stamp, seed);
}

std::string MorgueDumpPath(const std::string& dataDir, const std::string& name) {
  return fmt::format("{}/{}/{}.txt", dataDir, MorgueDirName, name);
}

std::string MorgueReplayPath(const std::string& dataDir, const std::string& name) {
  return fmt::format("{}/{}/{}.replay", dataDir, MorgueDirName, name);
}

morgueFile WriteMorgueDump(const std::string& dataDir, const std::string& base,
                           std::string_view text) {
  const std::string dir = dataDir + "/" + MorgueDirName;
  if (tessera::Error err = makeMorgueDir(dir)) return {"", err};
  // The text is complete on disk under a name of its own before it takes a free name: a link,
  // unlike a rename, never replaces the file of another game.
  const std::string pending = "pending-" + base + ".txt";
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  if (tessera::Error err = SaveFileIn(SystemFiles(), dir, pending, std::span(bytes, text.size()))) {
    return {"", err};
  }
  const std::string pendingPath = dir + "/" + pending;
  morgueFile out;
  for (int32_t i = 1; i <= morgueNamesTried; ++i) {
    // The first try is the bare base, the second ends in "-2" and the last in "-100". Only EEXIST
    // moves on to the next name; another error ends the search.
    const std::string name = i == 1 ? base : fmt::format("{}-{}", base, i);
    const std::string path = MorgueDumpPath(dataDir, name);
    if (::link(pendingPath.c_str(), path.c_str()) == 0) {
      out.Name = name;
      break;
    }
    if (errno != EEXIST) {
      out.Err = morgueError("link", pendingPath + " " + path);
      break;
    }
  }
  if (out.Name.empty() && !out.Err)
    out.Err = tessera::Error("no free name in " + dir + " for " + base);
  ::unlink(pendingPath.c_str());
  return out;
}

tessera::Error KeepMorgueReplay(const std::string& dataDir, const std::string& name,
                                const std::string& replay) {
  const std::string path = MorgueReplayPath(dataDir, name);
  if (::link(replay.c_str(), path.c_str()) == 0) return {};
  // A copy would fail as well when the target is taken or a path is missing. Other failures, such
  // as a link across file systems, fall through to the copy.
  if (errno == EEXIST || errno == ENOENT) return morgueError("link", replay + " " + path);
  return copyMorgueFile(replay, path);
}

recordedRun RecordRun(const game& g, std::chrono::system_clock::time_point end) {
  recordedRun rec;
  rec.Entry = NewRunEntry(g, end);
  const DataDirResult dir = DataDir();
  if (dir.Err) {
    rec.Err = dir.Err;
    return rec;
  }
  const morgueFile dump =
      WriteMorgueDump(dir.Path, MorgueBaseName(rec.Entry.Date, rec.Entry.Seed), Dump(g));
  // Empty when the dump failed; IsMorgueName accepts that, so the line can still be read back.
  rec.Entry.Morgue = dump.Name;
  rec.Err = dump.Err;
  const std::string runs = dir.Path + "/" + RunsFileName;
  // Without its line in the file the game cannot be ranked, so Rank keeps its initial value.
  if (tessera::Error err = AppendRun(runs, rec.Entry)) {
    if (!rec.Err) rec.Err = err;
    return rec;
  }
  readRuns read = ReadRuns(runs);
  if (read.Err && !rec.Err) rec.Err = read.Err;
  // Entries read before a read error still count, so a rank can come back together with an error.
  rec.Rank = RankOf(read.Runs.Entries, rec.Entry);
  return rec;
}

int PrintRuns() {
  const DataDirResult dir = DataDir();
  if (dir.Err) {
    std::fprintf(stderr, "%s\n", dir.Err.Text().c_str());
    return 1;
  }
  const readRuns read = ReadRuns(dir.Path + "/" + RunsFileName);
  // Skipped lines are reported without changing the exit status. A missing record is no error
  // either: ReadRuns returns no entries and the report says so.
  for (const std::string& problem : read.Runs.Problems) {
    std::fprintf(stderr, "%s\n", problem.c_str());
  }
  if (read.Err) {
    std::fprintf(stderr, "%s\n", read.Err.Text().c_str());
    return 1;
  }
  std::fputs(RunsReport(read.Runs.Entries).c_str(), stdout);
  return 0;
}

}  // namespace sundrelin
