/*
 * Turns the game and the configuration into bytes and back, and moves those bytes to and from
 * files in one data directory. A save is encoded, compressed in the case of the game, and handed
 * to SaveFileIn, which writes a temporary file, renames it and flushes the directory. A load reads
 * a regular file under a size limit and decodes it into a fresh record; the caller's game or
 * GameConfig() is replaced only after the checks have passed. File writes go through a fileSystem
 * object that can be substituted, while reads call the system directly.
 */
#include "sundrelin/persist/io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <utility>

#include "fmt/format.h"
#include "sundrelin/persist/encoding.h"
#include "sundrelin/rules/log.h"
#include "sundrelin/rules/pos.h"
#include "sundrelin/rules/settings.h"
#include "sundrelin/rules/ui.h"
#include "tessera/encoding.h"
#include "tessera/log.h"

namespace sundrelin {

namespace {

// stat follows symbolic links, so a link to a directory counts as one. Any failure of stat reads
// as "not a directory".
bool isDirectory(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Creates dir and its missing parents, each with permissions 0755.
tessera::Error makeDirs(const std::filesystem::path& dir) {
  // Grows by one element a turn: for /home/u/.local it is "/", then "/home", "/home/u" and
  // "/home/u/.local". Parents are therefore made before their children.
  std::filesystem::path partial;
  for (const std::filesystem::path& part : dir) {
    partial /= part;
    const std::string p = partial.string();
    if (isDirectory(p)) continue;
    // The process umask is taken off the mode: 0755 stays 0755 under 022 but becomes 0700 under
    // 077.
    if (::mkdir(p.c_str(), 0755) == 0) continue;
    // Something that is not a directory stands in the way.
    const int cause = errno == EEXIST ? ENOTDIR : errno;
    // Another process may have created the directory after the first check. mkdir then fails with
    // EEXIST, recorded as ENOTDIR, and this second look lets the loop go on.
    if (cause == ENOTDIR && isDirectory(p)) continue;
    return tessera::Error("mkdir " + p + ": " + std::strerror(cause));
  }
  return {};
}

// An unset variable and an empty one both give "", so DataDir treats them alike.
std::string env(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

tessera::Error failure(const std::string& cause) {
  return tessera::Error("building data directory: " + cause);
}

}  // namespace

DataDirResult DataDir() {
  std::filesystem::path base = env("LOCALAPPDATA");
  if (!base.empty() && !base.is_absolute()) {
    return {"", failure("LOCALAPPDATA is not an absolute path: " + base.string())};
  }
  if (base.empty()) {
    const std::string home = env("HOME");
    if (home.empty()) return {"", failure("HOME is not set")};
    if (home.front() != '/') return {"", failure("HOME is not an absolute path: " + home)};
    base = std::filesystem::path(home) / ".local" / "share";
  }
  // Works on the text alone, without looking at the disk: /data/./x/../y becomes
  // /data/y/sundrelin. makeDirs thus gets no "." or ".." elements.
  const std::filesystem::path dir = (base / "sundrelin").lexically_normal();
  if (tessera::Error err = makeDirs(dir)) return {"", failure(err.Text())};
  return {dir.string(), {}};
}

namespace {

using tessera::Error;

// Reads errno, so it must be called before another system call can overwrite it.
Error sysError(std::string_view op, const std::string& path) {
  return Error(std::string(op) + " " + path + ": " + std::strerror(errno));
}

// One write may take fewer bytes than asked. done counts what has been accepted, and the next call
// starts from there; an empty span makes no call at all.
Error writeAll(fileSystem& fs, int fd, const std::string& path, std::span<const uint8_t> bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = fs.Write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      // An interrupted call wrote nothing, so done is unchanged and the same range is tried again.
      if (errno == EINTR) continue;
      return sysError("write", path);
    }
    if (n == 0) {
      // A write that returns 0 sets no errno, so one is supplied for the message. Going on instead
      // could loop forever.
      errno = EIO;
      return sysError("write", path);
    }
    done += static_cast<size_t>(n);
  }
  return {};
}

// Makes the rename itself durable.
Error syncDirectory(fileSystem& fs, const std::string& dir) {
  const int fd = fs.Open(dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
  if (fd < 0) return sysError("open", dir);
  // Some file systems cannot flush a directory; the rename is then as durable as they make it.
  const bool synced = fs.Fsync(fd) == 0 || errno == EINVAL;
  // errno still belongs to the flush here; the close comes after the message is built.
  Error err = synced ? Error() : sysError("sync", dir);
  // The descriptor is closed in either case, but an earlier error is kept because it is the cause.
  if (fs.Close(fd) != 0 && !err) err = sysError("close", dir);
  return err;
}

std::string dataPath(const std::string& dir, std::string_view name) {
  return dir + "/" + std::string(name);
}

// A table that is not set writes no field, which the reader turns back into an unset one. An empty
// table is written as an empty object, so the two stay distinct.
void keysToJson(nlohmann::json& j, const char* name, const std::optional<keyTable>& keys) {
  if (!keys) return;
  nlohmann::json table = nlohmann::json::object();
  // Actions are stored as numbers: renumbering the enumeration would change what existing files
  // mean.
  for (const auto& [k, a] : *keys) table[k.String()] = static_cast<int32_t>(a);
  j[name] = std::move(table);
}

// A missing or null field leaves keys as it was. The table is filled on the side and moved in
// last, so an exception midway does not leave half a table in keys.
void keysFromJson(const nlohmann::json& j, const char* name, std::optional<keyTable>& keys) {
  const auto it = j.find(name);
  if (it == j.end() || it->is_null()) return;
  if (!it->is_object()) {
    throw nlohmann::json::type_error::create(302, std::string(name) + " is not a table", &*it);
  }
  keyTable table;
  for (const auto& [k, v] : it->items()) {
    const auto a = tessera::ReadInt<int32_t>(v);
    // The number is checked before the cast, so that no value outside the enumeration gets into
    // the table.
    if (!ValidAction(a)) {
      throw nlohmann::json::out_of_range::create(406, "invalid action " + std::to_string(a), &v);
    }
    table[tessera::Key(k)] = static_cast<action>(a);
  }
  keys = std::move(table);
}

}  // namespace

int fileSystem::Open(const std::string& path, int flags, mode_t mode) {
  return ::open(path.c_str(), flags, mode);
}
ssize_t fileSystem::Write(int fd, const void* data, size_t n) { return ::write(fd, data, n); }
int fileSystem::Fsync(int fd) { return ::fsync(fd); }
int fileSystem::Close(int fd) { return ::close(fd); }
int fileSystem::Rename(const std::string& from, const std::string& to) {
  return ::rename(from.c_str(), to.c_str());
}
int fileSystem::Unlink(const std::string& path) { return ::unlink(path.c_str()); }

OpenedFile OpenRegularFile(const std::string& path, int flags, mode_t mode) {
  // Without O_NONBLOCK, opening a FIFO waits for a writer (or a reader) that never comes.
  const int fd = ::open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC, mode);
  // Only ENOENT counts as missing. A file that exists but may not be opened is an error, which
  // keeps Load from taking it for a first start.
  if (fd < 0) return {-1, errno == ENOENT, sysError("open", path)};
  struct stat st {};
  // The type is asked of the open descriptor, not of the path, so it is that of the very file the
  // caller will use even if the path is replaced meanwhile.
  if (::fstat(fd, &st) != 0) {
    // The message is built before the close, which may change errno.
    Error err = sysError("stat", path);
    ::close(fd);
    return {-1, false, std::move(err)};
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    return {-1, false, Error("open " + path + ": not a regular file")};
  }
  // O_NONBLOCK was needed only for the open. The current flags are read first so that the others
  // are kept.
  const int fl = ::fcntl(fd, F_GETFL);
  if (fl < 0 || ::fcntl(fd, F_SETFL, fl & ~O_NONBLOCK) != 0) {
    Error err = sysError("fcntl", path);
    ::close(fd);
    return {-1, false, std::move(err)};
  }
  return {fd, false, {}};
}

// Reads to the end of the file and applies maxSize to the bytes that arrive, so a file that grows
// during the read is still held to the limit.
FileBytes ReadRegularFile(const std::string& path, size_t maxSize) {
  OpenedFile file = OpenRegularFile(path, O_RDONLY);
  if (file.Fd < 0) return {{}, file.Missing, std::move(file.Err)};
  FileBytes out;
  uint8_t buf[1 << 16];
  for (;;) {
    const ssize_t n = ::read(file.Fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      out.Err = sysError("read", path);
      break;
    }
    if (n == 0) break;
    // Checked before appending, so Bytes does not exceed maxSize. A file of exactly that size
    // passes: with a limit of 1048576, sixteen full buffers of 65536 fit and one more byte is
    // refused.
    if (out.Bytes.size() + static_cast<size_t>(n) > maxSize) {
      out.Err = Error("read " + path + ": file too large");
      break;
    }
    out.Bytes.insert(out.Bytes.end(), buf, buf + n);
  }
  ::close(file.Fd);
  // A failed read hands out no partial content.
  if (out.Err) out.Bytes.clear();
  return out;
}

fileSystem& SystemFiles() {
  static fileSystem fs;
  return fs;
}

namespace {

// Distinct in every process, and from one call to the next: no other writer opens the same
// temporary file, and an exclusive create refuses one left by a process that ended.
std::string tempName(std::string_view name) {
  // Atomic, so threads of one process get different numbers. In process 4242 the first two saves
  // of "save" use temp-save.4242-0 and temp-save.4242-1.
  static std::atomic<uint64_t> count = 0;
  return fmt::format("{}{}.{}-{}", TempFilePrefix, name, ::getpid(), count++);
}

struct tempFile {
  std::string Path;
  int Fd = -1;
};

// On failure Fd is -1 and errno is that of the last Open, which SaveFileIn puts into its message.
tempFile createTemp(fileSystem& fs, const std::string& dir, std::string_view name) {
  constexpr int attempts = 100;
  tempFile t;
  for (int i = 0; i < attempts; ++i) {
    t.Path = dataPath(dir, tempName(name));
    t.Fd = fs.Open(t.Path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    // Only a name already taken is worth another try, since the next name has a new number. Other
    // errors would come back each time.
    if (t.Fd >= 0 || errno != EEXIST) break;
  }
  return t;
}

}  // namespace

Error SaveFileIn(fileSystem& fs, const std::string& dir, std::string_view name,
                 std::span<const uint8_t> bytes) {
  const tempFile temp = createTemp(fs, dir, name);
  if (temp.Fd < 0) return sysError("open", temp.Path);
  Error err = writeAll(fs, temp.Fd, temp.Path, bytes);
  // The data must reach the disk before the rename; otherwise a power cut could leave the final
  // name on a file whose content was never written.
  if (!err && fs.Fsync(temp.Fd) != 0) err = sysError("sync", temp.Path);
  // Closing can still report a failed write, so it comes before the rename, and it runs after an
  // error too so that the descriptor is not leaked.
  if (fs.Close(temp.Fd) != 0 && !err) err = sysError("close", temp.Path);
  const std::string final = dataPath(dir, name);
  // Both names are in the same directory, hence on one file system, where rename replaces the old
  // file in a single step.
  if (!err && fs.Rename(temp.Path, final) != 0) err = sysError("rename", temp.Path + " " + final);
  if (err) {
    // A partial file would keep the space that a full disk lacks.
    fs.Unlink(temp.Path);
    return err;
  }
  // An error from here comes after the rename: the new content is already in place under its final
  // name.
  return syncDirectory(fs, dir);
}

Error SaveFile(std::string_view name, std::span<const uint8_t> bytes) {
  const DataDirResult dir = DataDir();
  if (dir.Err) return dir.Err;
  return SaveFileIn(SystemFiles(), dir.Path, name, bytes);
}

Error RemoveDataFile(std::string_view name) {
  const DataDirResult dir = DataDir();
  if (dir.Err) return dir.Err;
  const std::string path = dataPath(dir.Path, name);
  // A file that is already gone counts as removed, so the call can be repeated.
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) return sysError("remove", path);
  return {};
}

EncodedBytes GameSave(const game& g) {
  try {
    return {tessera::ZlibCompress(EncodeGame(g)), {}};
  } catch (const nlohmann::json::exception& e) {
    return {{}, Error(std::string("game encoding: ") + e.what())};
  }
}

DecodedGame DecodeGameSave(std::span<const uint8_t> bytes) {
  DecodedGame out;
  // zlib can expand data about a thousandfold, so a 16 MiB file could ask for some 16 GiB. The
  // decoded size therefore has its own limit.
  tessera::Bytes raw = tessera::ZlibDecompress(bytes, MaxSaveDecodedSize);
  if (raw.Err) {
    out.Err = Error("saved game: " + raw.Err.Text());
    return out;
  }
  if (Error err = DecodeGame(raw.Data, out.Game)) {
    out.Err = err;
    return out;
  }
  const game& g = out.Game;
  // Fields left out of a record take the values of a fresh one, so a well-formed record can still
  // lack a level. It is refused here.
  if (g.Depth < 1 || g.Depth > MaxDepth ||
      g.Dungeon.Grid.Size() != tessera::Point{DungeonWidth, DungeonHeight} ||
      g.MonstersPosCache.size() != static_cast<size_t>(DungeonNCells)) {
    out.Game = game{};
    out.Err = Error("saved game: no level to play");
  }
  return out;
}

Error Save(game& g) {
  EncodedBytes enc = GameSave(g);
  // When the encoding fails no file is touched, and the previous save stays.
  Error err = enc.Err ? enc.Err : SaveFile(SaveFileName, enc.Bytes);
  if (err) PrintStyled(g, err.Text(), logError);
  UI(g).GameSaved();
  return err;
}

LoadResult Load(game& g) {
  const DataDirResult dir = DataDir();
  if (dir.Err) return {false, dir.Err, ""};
  const std::string path = dataPath(dir.Path, SaveFileName);
  FileBytes file = ReadRegularFile(path, MaxSaveFileSize);
  if (file.Missing) return {};
  if (file.Err) return {false, file.Err, path};
  DecodedGame dec = DecodeGameSave(file.Bytes);
  if (dec.Err) return {false, Error(path + ": " + dec.Err.Text()), path};
  // The version is compared after decoding, so a save of another version that does not decode is
  // reported as an error instead of being passed over.
  if (dec.Game.Version != Version) return {};
  // The move below overwrites the whole record, including this pointer, which belongs to the
  // running program and not to the save.
  gameUI* md = g.md;
  g = std::move(dec.Game);
  g.md = md;
  g.rand.emplace(NextSeed());
  return {true, {}, ""};
}

MovedFile KeepBadSave() {
  const DataDirResult dir = DataDir();
  if (dir.Err) return {"", dir.Err};
  const std::string from = dataPath(dir.Path, SaveFileName);
  const std::string to = dataPath(dir.Path, BadSaveFileName);
  if (::rename(from.c_str(), to.c_str()) != 0) return {"", sysError("rename", from + " " + to)};
  // The new path is returned even when the flush fails, because the file has moved by then.
  return {to, syncDirectory(SystemFiles(), dir.Path)};
}

void to_json(nlohmann::json& j, const config& c) {
  j = nlohmann::json::object();
  keysToJson(j, "NormalModeKeys", c.NormalModeKeys);
  keysToJson(j, "TargetModeKeys", c.TargetModeKeys);
  j["DarkLOS"] = c.DarkLOS;
  j["Tiles"] = c.Tiles;
  j["Version"] = c.Version;
  j["ShowNumbers"] = c.ShowNumbers;
  j["ExploreAmongHarmless"] = c.ExploreAmongHarmless;
}

void from_json(const nlohmann::json& j, config& c) {
  if (!j.is_object()) throw nlohmann::json::type_error::create(302, "config is not a record", &j);
  // Fields the record does not hold keep their zero values.
  config fresh;
  // A new config starts from the defaults, so these fields are cleared before reading.
  fresh.DarkLOS = false;
  fresh.Tiles = false;
  fresh.Version.clear();
  keysFromJson(j, "NormalModeKeys", fresh.NormalModeKeys);
  keysFromJson(j, "TargetModeKeys", fresh.TargetModeKeys);
  tessera::ReadField(j, "DarkLOS", fresh.DarkLOS);
  tessera::ReadField(j, "Tiles", fresh.Tiles);
  tessera::ReadField(j, "Version", fresh.Version);
  tessera::ReadField(j, "ShowNumbers", fresh.ShowNumbers);
  tessera::ReadField(j, "ExploreAmongHarmless", fresh.ExploreAmongHarmless);
  // Assigned last: an exception from a bad field leaves c unchanged.
  c = std::move(fresh);
}

EncodedBytes ConfigSave(const config& c) {
  try {
    return {tessera::ToCBOR(c), {}};
  } catch (const nlohmann::json::exception& e) {
    return {{}, Error(std::string("config encoding: ") + e.what())};
  }
}

DecodedConfig DecodeConfigSave(std::span<const uint8_t> bytes) {
  DecodedConfig out;
  if (Error err = tessera::FromCBOR(bytes, out.Config)) out.Err = Error("config: " + err.Text());
  return out;
}

Error SaveConfig() {
  EncodedBytes enc = ConfigSave(GameConfig());
  if (enc.Err) return enc.Err;
  return SaveFile(ConfigFileName, enc.Bytes);
}

LoadResult LoadConfig() {
  const DataDirResult dir = DataDir();
  if (dir.Err) return {false, dir.Err, ""};
  const std::string path = dataPath(dir.Path, ConfigFileName);
  FileBytes file = ReadRegularFile(path, MaxConfigFileSize);
  if (file.Missing) return {};
  if (file.Err) return {false, file.Err, path};
  DecodedConfig dec = DecodeConfigSave(file.Bytes);
  if (dec.Err) return {false, Error(path + ": " + dec.Err.Text()), path};
  // The file stays on disk as it is until the next SaveConfig.
  if (dec.Config.Version != GameConfig().Version) return {};
  // Tables that would lock the player in are refused like a damaged file.
  if (Error err = CheckWayOut(dec.Config.NormalModeKeys.value_or(DefaultNormalModeKeys()),
                              dec.Config.TargetModeKeys.value_or(DefaultTargetModeKeys()))) {
    return {false, Error(path + ": " + err.Text()), path};
  }
  // The custom-keys flag is not updated here; initConfig does that after a successful load.
  GameConfig() = std::move(dec.Config);
  return {true, {}, ""};
}

Error initConfig() {
  // Comes before LoadConfig, which compares the file's version with the one in GameConfig().
  GameConfig() = config{};
  SetCustomKeys(false);
  const LoadResult res = LoadConfig();
  // Without a data directory there is no file to load nor to repair; the game and the replay
  // viewer report the directory themselves.
  if (res.Err && res.File.empty()) return {};
  if (res.Err) {
    GameConfig() = config{};
    // A failed rewrite is only logged, since the load error returned below is the one that started
    // it.
    if (Error err = SaveConfig()) {
      tessera::LogLine("Error resetting badly loaded config: " + err.Text());
    }
    return Error("Error loading config: " + res.Err.Text());
  }
  if (res.Loaded) {
    // One table in the file is enough, even if it equals the default bindings.
    SetCustomKeys(GameConfig().NormalModeKeys.has_value() ||
                  GameConfig().TargetModeKeys.has_value());
  }
  return {};
}

}  // namespace sundrelin
