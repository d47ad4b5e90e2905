/*
 * Tests the data directory, the file writes and both kinds of saved record against real files, in
 * directories that the fixtures and testHome provide. Failures of system calls come from
 * subclasses of fileSystem passed to SaveFileIn; failures of loading come from damaged bytes,
 * FIFOs and files standing where a directory is needed. Many cases check two things: the reported
 * error, and what is left on disk or in the caller's record. The configuration cases work on the
 * process-wide GameConfig() and custom-keys flag, so their fixture resets both.
 */
#include "sundrelin/persist/io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "gtest/gtest.h"
#include "sundrelin/persist/encoding.h"
#include "sundrelin/rules/game.h"
#include "sundrelin/rules/settings.h"
#include "sundrelin/testing/testhome.h"
#include "tessera/encoding.h"

namespace sundrelin {
namespace {

namespace fs = std::filesystem;

// Gives each case an empty directory of its own and a known umask, so that the paths and
// permissions DataDir creates can be compared exactly.
class DataDirTest : public testing::Test {
 protected:
  void SetUp() override {
    // An array and not a string literal, because mkdtemp writes the chosen name over the X
    // characters.
    char tmpl[] = "/tmp/datadir-XXXXXX";
    ASSERT_TRUE(::mkdtemp(tmpl));
    root = tmpl;
    // The mask belongs to the whole process, so the old one is kept for TearDown. With 022 the
    // requested 0755 comes out unchanged.
    oldMask = ::umask(022);
  }
  void TearDown() override {
    ::umask(oldMask);
    fs::remove_all(root);
  }

  fs::path root;
  mode_t oldMask = 0;
};

TEST_F(DataDirTest, HomeIsUsedWithoutLocalAppData) {
  scopedEnv local("LOCALAPPDATA", std::nullopt);
  // The directory u does not exist yet, so DataDir has to create four levels: u, .local, share and
  // sundrelin.
  scopedEnv home("HOME", (root / "u").string());
  const DataDirResult dir = DataDir();
  ASSERT_FALSE(dir.Err) << dir.Err.Text();
  EXPECT_EQ(dir.Path, (root / "u/.local/share/sundrelin").string());
  struct stat st {};
  ASSERT_EQ(::stat(dir.Path.c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  // The mask drops the file type bits that st_mode also holds.
  EXPECT_EQ(st.st_mode & 0777, 0755u);
  EXPECT_EQ(DataDir().Path, dir.Path);  // already there
}

TEST_F(DataDirTest, LocalAppDataComesFirst) {
  // The trailing slash must not show up as a doubled separator in the resulting path.
  scopedEnv local("LOCALAPPDATA", (root / "local/").string());
  scopedEnv home("HOME", (root / "u").string());
  const DataDirResult dir = DataDir();
  ASSERT_FALSE(dir.Err) << dir.Err.Text();
  EXPECT_EQ(dir.Path, (root / "local/sundrelin").string());
  EXPECT_TRUE(fs::is_directory(dir.Path));
  // HOME is not even touched when LOCALAPPDATA is usable.
  EXPECT_FALSE(fs::exists(root / "u"));
}

TEST_F(DataDirTest, Failures) {
  // The unnamed stream is closed at the end of the statement, so the file is on disk before
  // DataDir meets it.
  std::ofstream(root / "file") << "not a directory";
  {
    scopedEnv local("LOCALAPPDATA", (root / "file").string());
    const DataDirResult dir = DataDir();
    // mkdir itself fails with EEXIST here. makeDirs reports it as ENOTDIR, so the message names
    // the real obstacle and not "File exists", and it stops at the file before trying sundrelin
    // below it.
    EXPECT_EQ(dir.Err.Text(),
              "building data directory: mkdir " + (root / "file").string() + ": Not a directory");
    EXPECT_EQ(dir.Path, "");
  }
  {
    // Set but empty: it must count as unset and lead on to HOME, whose absence is then the error.
    scopedEnv local("LOCALAPPDATA", "");
    scopedEnv home("HOME", std::nullopt);
    EXPECT_EQ(DataDir().Err.Text(), "building data directory: HOME is not set");
  }
  {
    // Relative to wherever the program was started: refused like an empty one.
    scopedEnv local("LOCALAPPDATA", std::nullopt);
    scopedEnv home("HOME", "relative/home");
    EXPECT_EQ(DataDir().Err.Text(),
              "building data directory: HOME is not an absolute path: relative/home");
    // The path was refused before anything was created in the working directory.
    EXPECT_FALSE(fs::exists("relative"));
  }
  {
    scopedEnv local("LOCALAPPDATA", "relative/local");
    scopedEnv home("HOME", (root / "u").string());
    EXPECT_EQ(DataDir().Err.Text(),
              "building data directory: LOCALAPPDATA is not an absolute path: relative/local");
    EXPECT_FALSE(fs::exists("relative"));
    // A bad LOCALAPPDATA is an error of its own and does not fall back to HOME, although HOME is
    // usable here.
    EXPECT_FALSE(fs::exists(root / "u"));
  }
}

std::string readText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  // The empty braces make the end-of-stream iterator. A file that cannot be opened reads as an
  // empty string.
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void writeText(const fs::path& path, std::string_view text) {
  // Opening for output truncates, so earlier content does not survive behind a shorter text.
  std::ofstream(path, std::ios::binary) << text;
}

// The names in the data directory, sorted.
std::vector<std::string> dataFiles(const testHome& home) {
  std::vector<std::string> names;
  for (const fs::directory_entry& e : fs::directory_iterator(home.DataDir())) {
    names.push_back(e.path().filename().string());
  }
  // Directory iteration has no fixed order, and the callers compare whole lists.
  std::sort(names.begin(), names.end());
  return names;
}

// The span only borrows the characters: a temporary string passed in lasts until the end of the
// full expression, which is enough for a call but not for keeping the span.
std::span<const uint8_t> bytesOf(std::string_view s) {
  return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

// The system calls of a file write, one of which fails with EIO on its first use.
enum class writeStep { None, OpenTemp, Write, SyncTemp, CloseTemp, Rename, OpenDir, SyncDir };

// Forwards to the real system calls, except that the chosen step fails once. Opens are told apart
// by O_DIRECTORY, flushes and closes by the descriptor remembered from the directory's open. The
// directory may be given the number the temporary file had, which does no harm because that file
// is closed by then.
class failingFiles : public fileSystem {
 public:
  explicit failingFiles(writeStep failAt) : failAt(failAt) {}

  int Open(const std::string& path, int flags, mode_t mode) override {
    const bool dir = (flags & O_DIRECTORY) != 0;
    if (fails(dir ? writeStep::OpenDir : writeStep::OpenTemp)) return -1;
    const int fd = fileSystem::Open(path, flags, mode);
    if (dir) dirFd = fd;
    return fd;
  }
  ssize_t Write(int fd, const void* data, size_t n) override {
    // Half of what is asked, to show that short writes are completed.
    if (fails(writeStep::Write)) {
      // Half the data really is written before the failure, 5 of 11 bytes for "new content", so
      // that there is a partial file to clean up.
      fileSystem::Write(fd, data, n / 2);
      return -1;
    }
    // Each call takes half of the rest, so 11 bytes go out as 5, 3, 1, 1 and 1. A single byte is
    // written whole, since half of it would be 0 and count as an error.
    return fileSystem::Write(fd, data, n > 1 ? n / 2 : n);
  }
  int Fsync(int fd) override {
    if (fails(fd == dirFd ? writeStep::SyncDir : writeStep::SyncTemp)) return -1;
    return fileSystem::Fsync(fd);
  }
  int Close(int fd) override {
    const bool dir = fd == dirFd;
    // The real close comes first, so that a simulated failure does not leak the descriptor.
    const int r = fileSystem::Close(fd);
    if (!dir && fails(writeStep::CloseTemp)) return -1;
    return r;
  }
  int Rename(const std::string& from, const std::string& to) override {
    if (fails(writeStep::Rename)) return -1;
    return fileSystem::Rename(from, to);
  }

 private:
  // Answers whether this call is the one to fail. It disarms itself, so later calls work, and sets
  // errno, from which SaveFileIn builds its message. No caller asks about None, so that value
  // means no failure.
  bool fails(writeStep step) {
    if (step != failAt) return false;
    failAt = writeStep::None;
    errno = EIO;
    return true;
  }

  writeStep failAt;
  // Matches no real descriptor until the directory has been opened.
  int dirFd = -1;
};

TEST(SaveFileTest, AFailedStepLeavesTheOldFileAndReportsTheStep) {
  struct stepCase {
    writeStep step;
    std::string errorStart;  // empty: no error
    std::string kept;        // the content of the file afterwards
  };
  // The rename divides the cases: a failure up to and including it keeps "old", while one in
  // opening or flushing the directory is reported with the new content already in place. "open "
  // and "sync " each occur on both sides, and only the kept content tells them apart.
  const std::vector<stepCase> cases = {
      {writeStep::None, "", "new content"},         {writeStep::OpenTemp, "open ", "old"},
      {writeStep::Write, "write ", "old"},          {writeStep::SyncTemp, "sync ", "old"},
      {writeStep::CloseTemp, "close ", "old"},      {writeStep::Rename, "rename ", "old"},
      {writeStep::OpenDir, "open ", "new content"}, {writeStep::SyncDir, "sync ", "new content"},
  };
  for (const stepCase& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.step));
    testHome home;
    // SaveFileIn does not create its directory; DataDir does that for SaveFile.
    fs::create_directories(home.DataDir());
    writeText(home.File("save"), "old");
    failingFiles files(c.step);
    const tessera::Error err =
        SaveFileIn(files, home.DataDir().string(), "save", bytesOf("new content"));
    if (c.errorStart.empty()) {
      EXPECT_FALSE(err) << err.Text();
    } else {
      EXPECT_EQ(err.Text().substr(0, c.errorStart.size()), c.errorStart) << err.Text();
      // The system's text for EIO, which shows that errno got from the failing call into the
      // message.
      EXPECT_NE(err.Text().find("Input/output error"), std::string::npos) << err.Text();
    }
    EXPECT_EQ(readText(home.File("save")), c.kept);
    // A partial file would keep the space a full disk lacks.
    EXPECT_EQ(dataFiles(home), std::vector<std::string>{"save"});
  }
}

// Two writers of one file, as two games on one data directory were: each of them always
// succeeds, and the file is always one writer's whole content.
TEST(SaveFileTest, ConcurrentWritersNeverShareATemporaryFile) {
  testHome home;
  fs::create_directories(home.DataDir());
  const std::string dir = home.DataDir().string();
  // Different letters and lengths, so that a mixture of the two, or a longer file cut short,
  // equals neither.
  const std::string contents[] = {std::string(100000, 'a'), std::string(70000, 'b')};
  pid_t writers[2];
  for (int w = 0; w < 2; ++w) {
    // Processes and not threads: both children inherit the same value of the name counter, so only
    // the process id keeps their temporary names apart.
    writers[w] = ::fork();
    ASSERT_GE(writers[w], 0);
    if (writers[w] == 0) {
      for (int i = 0; i < 300; ++i) {
        // _exit skips the exit handlers and buffered output inherited from the test program, which
        // the parent will run and write itself.
        if (SaveFileIn(SystemFiles(), dir, "save", bytesOf(contents[w]))) ::_exit(1);
      }
      ::_exit(0);
    }
  }
  for (pid_t writer : writers) {
    int status = 0;
    ASSERT_EQ(::waitpid(writer, &status, 0), writer);
    // A child killed by a signal fails here as well as one that reported an error.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }
  const std::string saved = readText(home.File("save"));
  EXPECT_TRUE(saved == contents[0] || saved == contents[1]) << saved.size();
  // 600 writes have left no temporary file behind.
  EXPECT_EQ(dataFiles(home), std::vector<std::string>{"save"});
}

// Makes a file of the temporary file's name just before the first one is created, as an earlier
// process with the same id would have left it.
class squattedFiles : public fileSystem {
 public:
  int Open(const std::string& path, int flags, mode_t mode) override {
    // Only the first creation is obstructed. The real open below then fails with EEXIST because of
    // O_EXCL, and createTemp goes on to its next name.
    if ((flags & O_CREAT) != 0 && squatted.empty()) {
      squatted = path;
      std::ofstream(path) << "other";
    }
    return fileSystem::Open(path, flags, mode);
  }
  std::string squatted;
};

TEST(SaveFileTest, AnotherProcesssTemporaryFileIsNeitherReusedNorRemoved) {
  testHome home;
  fs::create_directories(home.DataDir());
  squattedFiles files;
  ASSERT_FALSE(SaveFileIn(files, home.DataDir().string(), "save", bytesOf("mine")));
  EXPECT_EQ(readText(home.File("save")), "mine");
  EXPECT_EQ(readText(files.squatted), "other");
  // The finished save and the other process's file, which keeps its content.
  EXPECT_EQ(dataFiles(home).size(), 2u);
}

// Where a data file should be, a FIFO or a device is refused at once, as an unreadable file is.
TEST(OpenRegularFileTest, RefusesWhatIsNotARegularFile) {
  testHome home;
  fs::create_directories(home.DataDir());
  writeText(home.File("file"), "text");
  ASSERT_EQ(::mkfifo(home.File("fifo").c_str(), 0644), 0);
  struct openCase {
    std::string path;
    int flags;
    std::string err;  // empty: opened
    bool missing;
  };
  const std::string fifo = home.File("fifo").string();
  const std::string dir = home.DataDir().string();
  // A FIFO opened for reading or for both directions, a directory and /dev/zero can all be opened,
  // so it is the check after the open that refuses them. Only the path that does not exist may set
  // missing.
  const std::vector<openCase> cases = {
      {home.File("file").string(), O_RDONLY, "", false},
      {home.File("new").string(), O_WRONLY | O_CREAT | O_TRUNC, "", false},
      {home.File("missing").string(), O_RDONLY,
       "open " + home.File("missing").string() + ": No such file or directory", true},
      {fifo, O_RDONLY, "open " + fifo + ": not a regular file", false},
      {fifo, O_RDWR | O_CREAT, "open " + fifo + ": not a regular file", false},
      {dir, O_RDONLY, "open " + dir + ": not a regular file", false},
      {"/dev/zero", O_RDONLY, "open /dev/zero: not a regular file", false},
  };
  for (const openCase& c : cases) {
    SCOPED_TRACE(c.path);
    // The mode matters only for the case that creates its file.
    const OpenedFile f = OpenRegularFile(c.path, c.flags, 0644);
    EXPECT_EQ(f.Err.Text(), c.err);
    EXPECT_EQ(f.Missing, c.missing);
    EXPECT_EQ(f.Fd >= 0, c.err.empty());
    if (f.Fd < 0) continue;
    // Reads and writes wait as usual.
    EXPECT_EQ(::fcntl(f.Fd, F_GETFL) & O_NONBLOCK, 0);
    // Close-on-exec is a flag of the descriptor, read with F_GETFD, unlike the status flags that
    // F_GETFL returns.
    EXPECT_NE(::fcntl(f.Fd, F_GETFD) & FD_CLOEXEC, 0);
    ::close(f.Fd);
  }
}

TEST(SaveFileTest, WritesThroughTheDataDirectory) {
  testHome home;
  ASSERT_FALSE(SaveFile("config.cbor", bytesOf("abc")));
  EXPECT_EQ(readText(home.File("config.cbor")), "abc");
  // The temporary file is created with 0644 and the rename keeps its mode. A umask of 022 takes
  // nothing away from it.
  EXPECT_EQ(fs::status(home.File("config.cbor")).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                fs::perms::others_read);
  EXPECT_EQ(dataFiles(home), std::vector<std::string>{"config.cbor"});
  // False means no error: the calls return an error value that is true when something failed.
  EXPECT_FALSE(RemoveDataFile("config.cbor"));
  EXPECT_FALSE(fs::exists(home.File("config.cbor")));
  EXPECT_FALSE(RemoveDataFile("config.cbor"));  // nothing left to remove
}

// A new game at depth 1, its level built from fixed seeds.
game gameFromSeed(uint64_t seed) {
  // The process-wide generator is seeded as well, so its state after earlier tests does not
  // matter.
  ProcessRand().Seed(seed);
  game g;
  InitLevel(g, seed);
  return g;
}

TEST(GameSaveTest, RoundTripsTheRecordAndRefusesDamage) {
  game g = gameFromSeed(7);
  const EncodedBytes saved = GameSave(g);
  ASSERT_FALSE(saved.Err) << saved.Err.Text();
  DecodedGame back = DecodeGameSave(saved.Bytes);
  ASSERT_FALSE(back.Err) << back.Err.Text();
  // The encodings are compared and not the records, because transient fields come back empty from
  // a decode.
  EXPECT_EQ(EncodeGame(back.Game), EncodeGame(g));

  // A record with the right version but no level, for the last case below.
  game noLevel;
  noLevel.Version = Version;
  const std::vector<uint8_t> truncated(saved.Bytes.begin(),
                                       saved.Bytes.begin() + saved.Bytes.size() / 2);
  std::vector<uint8_t> flipped = saved.Bytes;
  // Changes four bits of one byte in the middle and leaves the length alone. If the stream still
  // unpacks, its checksum no longer matches.
  flipped[flipped.size() / 2] ^= 0x5a;
  const std::string garbage = "not a saved game";
  // The first four are not whole zlib streams. The last two unpack correctly, so the refusal has
  // to come from decoding the record or from the check for a level.
  const std::vector<std::vector<uint8_t>> damaged = {
      {},
      truncated,
      flipped,
      {garbage.begin(), garbage.end()},
      tessera::ZlibCompress(bytesOf(garbage)),
      tessera::ZlibCompress(EncodeGame(noLevel)),
  };
  for (size_t i = 0; i < damaged.size(); ++i) {
    EXPECT_TRUE(DecodeGameSave(damaged[i]).Err) << i;
  }
}

class LoadTest : public testing::Test {
 protected:
  testHome home;
};

TEST_F(LoadTest, ResumesTheSavedGameWithTheCallersReferenceAndANewGenerator) {
  game g = gameFromSeed(11);
  ASSERT_FALSE(Save(g));
  gameUI ui;
  game resumed;
  // Set before Load, which must put it back after replacing the rest of the record.
  resumed.md = &ui;
  const LoadResult res = Load(resumed);
  ASSERT_FALSE(res.Err) << res.Err.Text();
  EXPECT_TRUE(res.Loaded);
  EXPECT_EQ(resumed.md, &ui);
  EXPECT_TRUE(resumed.rand.has_value());
  EXPECT_EQ(EncodeGame(resumed), EncodeGame(g));
}

TEST_F(LoadTest, WithoutUsableSaveNothingIsLoaded) {
  struct loadCase {
    std::string name;
    std::optional<std::string> content;  // none: no file
    bool wantErr;
  };
  game other = gameFromSeed(3);
  // The record is otherwise whole and decodes, so nothing but the version can keep it from being
  // loaded.
  other.Version = "v0.3.0";
  const EncodedBytes otherVersion = GameSave(other);
  const std::vector<loadCase> cases = {
      {"missing", std::nullopt, false},
      {"garbage", "garbage", true},
      {"another version", std::string(otherVersion.Bytes.begin(), otherVersion.Bytes.end()), false},
  };
  for (const loadCase& c : cases) {
    SCOPED_TRACE(c.name);
    fs::create_directories(home.DataDir());
    // Removes the save of the previous case, so that "missing" really finds none whatever the
    // order of the cases.
    fs::remove(home.File("save"));
    if (c.content) writeText(home.File("save"), *c.content);
    game g;
    // A mark that would be lost if Load replaced g without success.
    g.Turn = 42;
    const LoadResult res = Load(g);
    EXPECT_FALSE(res.Loaded);
    EXPECT_EQ(static_cast<bool>(res.Err), c.wantErr) << res.Err.Text();
    EXPECT_EQ(g.Turn, 42);
  }
}

// A FIFO or a directory where the save should be does not hang the start: it is a save that
// cannot be loaded, named for the player.
TEST_F(LoadTest, ASaveThatIsNotARegularFileCannotBeLoaded) {
  fs::create_directories(home.DataDir());
  ASSERT_EQ(::mkfifo(home.File("save").c_str(), 0644), 0);
  game g;
  const LoadResult res = Load(g);
  EXPECT_FALSE(res.Loaded);
  EXPECT_EQ(res.Err.Text(), "open " + home.File("save").string() + ": not a regular file");
  EXPECT_EQ(res.File, home.File("save").string());
  // Renaming works on the name and does not open the FIFO, so it cannot wait for a writer.
  const MovedFile kept = KeepBadSave();
  ASSERT_FALSE(kept.Err) << kept.Err.Text();
  EXPECT_EQ(fs::status(home.File("save.bad")).type(), fs::file_type::fifo);
  EXPECT_FALSE(fs::exists(home.File("save")));
}

TEST_F(LoadTest, SaveFailureIsLogged) {
  // The data directory cannot be made where a file stands.
  writeText(home.Root() / ".local", "a file");
  game g = gameFromSeed(5);
  // Building the level may already have logged something, so only the difference is checked.
  const size_t entries = g.Log.size();
  const tessera::Error err = Save(g);
  ASSERT_TRUE(err);
  ASSERT_EQ(g.Log.size(), entries + 1);
  EXPECT_EQ(g.Log.back().Text, err.Text());
  EXPECT_EQ(g.Log.back().Style, logError);
}

class ConfigFileTest : public testing::Test {
 protected:
  // Both are process-wide and would otherwise carry over into the next test.
  void TearDown() override {
    GameConfig() = config{};
    SetCustomKeys(false);
  }
  testHome home;
};

TEST_F(ConfigFileTest, RoundTripsEveryField) {
  config c;
  // TargetModeKeys is left unset on purpose: that it is absent has to survive the round trip too.
  c.NormalModeKeys = keyTable{{"y", ActionW}, {"ArrowUp", ActionN}};
  c.DarkLOS = false;
  c.Tiles = false;
  c.ShowNumbers = true;
  c.ExploreAmongHarmless = true;
  const EncodedBytes enc = ConfigSave(c);
  ASSERT_FALSE(enc.Err);
  const DecodedConfig dec = DecodeConfigSave(enc.Bytes);
  ASSERT_FALSE(dec.Err) << dec.Err.Text();
  EXPECT_EQ(dec.Config, c);
  EXPECT_FALSE(dec.Config.TargetModeKeys.has_value());
}

TEST_F(ConfigFileTest, DecoderRefusesBadRecords) {
  // Each record has one thing wrong: not being an object, an action number outside the range on
  // either side, a table or an action of the wrong type, or a plain field of the wrong type.
  const std::vector<nlohmann::json> bad = {
      nlohmann::json::array({1, 2}),
      {{"NormalModeKeys", {{"a", ActionCount}}}},
      {{"NormalModeKeys", {{"a", -1}}}},
      {{"TargetModeKeys", {{"a", "west"}}}},
      {{"TargetModeKeys", nlohmann::json::array({"a", 1})}},
      {{"DarkLOS", 3}},
      {{"ExploreAmongHarmless", "yes"}},
      {{"Version", 4}},
  };
  for (const nlohmann::json& j : bad) {
    // Encoded straight from json, since ConfigSave starts from a config and could not produce most
    // of these.
    EXPECT_TRUE(DecodeConfigSave(nlohmann::json::to_cbor(j)).Err) << j.dump();
  }
  EXPECT_TRUE(DecodeConfigSave(bytesOf("\xff\x00")).Err);
  // Missing fields keep their zero values; unknown ones are skipped.
  const DecodedConfig partial =
      DecodeConfigSave(nlohmann::json::to_cbor({{"Version", "v0.4.1"}, {"Zoom", 2}}));
  ASSERT_FALSE(partial.Err) << partial.Err.Text();
  EXPECT_FALSE(partial.Config.DarkLOS);
  EXPECT_FALSE(partial.Config.NormalModeKeys.has_value());
  // A file of this version from before exploring among harmless monsters was a choice.
  const DecodedConfig older = DecodeConfigSave(nlohmann::json::to_cbor(
      {{"Version", "v0.4.1"}, {"DarkLOS", true}, {"Tiles", true}, {"ShowNumbers", true}}));
  ASSERT_FALSE(older.Err) << older.Err.Text();
  EXPECT_TRUE(older.Config.ShowNumbers);
  EXPECT_FALSE(older.Config.ExploreAmongHarmless);
}

TEST_F(ConfigFileTest, InitConfigLoadsSavedBindingsAndReplacesDamage) {
  // One key that leaves targeting is enough for CheckWayOut here, as the normal table is not set
  // and its defaults are checked instead.
  GameConfig().TargetModeKeys = keyTable{{"q", ActionEscape}};
  GameConfig().DarkLOS = false;
  ASSERT_FALSE(SaveConfig());
  ASSERT_FALSE(initConfig());
  // initConfig starts from the defaults, so this value was read from the file.
  EXPECT_FALSE(GameConfig().DarkLOS);
  EXPECT_TRUE(CustomKeys());

  writeText(home.File("config.cbor"), "damaged");
  const tessera::Error err = initConfig();
  // Searching backwards from position 0 can match only at the start, so this tests for the prefix.
  EXPECT_EQ(err.Text().rfind("Error loading config: ", 0), 0u) << err.Text();
  EXPECT_EQ(GameConfig(), config{});
  EXPECT_FALSE(CustomKeys());
  const std::string rewritten = readText(home.File("config.cbor"));
  // Decoding needs the bytes only during the call; the named string keeps them alive.
  const DecodedConfig dec = DecodeConfigSave(bytesOf(rewritten));
  ASSERT_FALSE(dec.Err);
  EXPECT_EQ(dec.Config, config{});

  // A FIFO is damage too, replaced by a file of the defaults.
  fs::remove(home.File("config.cbor"));
  ASSERT_EQ(::mkfifo(home.File("config.cbor").c_str(), 0644), 0);
  EXPECT_EQ(initConfig().Text(), "Error loading config: open " + home.File("config.cbor").string() +
                                     ": not a regular file");
  // The defaults were written to a temporary file and renamed over the FIFO, which was never
  // opened for writing.
  EXPECT_TRUE(fs::is_regular_file(home.File("config.cbor")));
  EXPECT_EQ(GameConfig(), config{});
}

// Tables that leave no key to save, quit, ask for help or leave examination would lock the
// player in: they are refused and the defaults used.
TEST_F(ConfigFileTest, KeyTablesThatLockThePlayerInAreRefused) {
  struct lockCase {
    std::optional<keyTable> normal, target;
    std::string missing;
  };
  // Each table is changed in one place, so the message can name only the binding that went
  // missing.
  keyTable withoutSave = DefaultNormalModeKeys();
  withoutSave.erase("S");
  keyTable withoutHelp = DefaultNormalModeKeys();
  withoutHelp["?"] = ActionWait;
  // An unset table stands for the default one, so each case fails through the table it sets. The
  // second binds saving and help but not quitting, and the last binds help but nothing that leaves
  // targeting.
  const std::vector<lockCase> cases = {
      {withoutSave, std::nullopt, "Save and Quit"},
      {keyTable{{"S", ActionSave}, {"?", ActionHelp}}, std::nullopt, "Quit without saving"},
      {withoutHelp, std::nullopt, "Help (keys and mouse)"},
      {std::nullopt, keyTable{{"?", ActionHelp}}, "Quit targeting mode"},
  };
  for (const lockCase& c : cases) {
    SCOPED_TRACE(c.missing);
    // Starts each case with the current version; with another one LoadConfig would ignore the file
    // before looking at its keys.
    GameConfig() = config{};
    GameConfig().NormalModeKeys = c.normal;
    GameConfig().TargetModeKeys = c.target;
    // SaveConfig does not check the tables, so one that locks the player in does get to disk, as a
    // file edited by hand might.
    ASSERT_FALSE(SaveConfig());
    const tessera::Error err = initConfig();
    EXPECT_EQ(err.Text(), "Error loading config: " + home.File("config.cbor").string() +
                              ": no key for \"" + c.missing + "\"");
    EXPECT_EQ(GameConfig(), config{});
    EXPECT_FALSE(CustomKeys());
    // The refused file has been rewritten, so the next start finds the defaults and no error.
    EXPECT_EQ(DecodeConfigSave(bytesOf(readText(home.File("config.cbor")))).Config, config{});
  }
}

// The game and the replay viewer say that the data directory is unusable; the configuration
// adds no second message and rewrites nothing.
TEST_F(ConfigFileTest, WithoutADataDirectoryTheDefaultsApplySilently) {
  // A plain file where DataDir needs a directory makes it fail before any configuration file is
  // looked for.
  writeText(home.Root() / ".local", "a file");
  // Changed beforehand so that the comparison below shows initConfig resetting it.
  GameConfig().DarkLOS = false;
  EXPECT_FALSE(initConfig());
  EXPECT_EQ(GameConfig(), config{});
}

TEST_F(ConfigFileTest, AnotherVersionIsIgnoredSilently) {
  config old;
  old.Version = "v0.3.0";
  // If the file were applied despite its version, this field would carry over into GameConfig().
  old.DarkLOS = false;
  const EncodedBytes enc = ConfigSave(old);
  fs::create_directories(home.DataDir());
  writeText(home.File("config.cbor"), std::string(enc.Bytes.begin(), enc.Bytes.end()));
  ASSERT_FALSE(initConfig());
  EXPECT_EQ(GameConfig(), config{});
  // Compared byte for byte: a configuration of another version is neither upgraded nor overwritten
  // with the defaults.
  EXPECT_EQ(readText(home.File("config.cbor")), std::string(enc.Bytes.begin(), enc.Bytes.end()));
}

}  // namespace
}  // namespace sundrelin
