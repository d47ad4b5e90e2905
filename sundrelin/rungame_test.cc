/*
 * These tests play whole games through RunGame with scripted keys and check what is left on disk,
 * on standard error and in the log. The first saves a game, resumes it under a driver that raises
 * an error, and expects the old save and a crash report. The second names log files that must be
 * refused and reads the refusals from a temporary log. The seed, the animation setting, the log
 * and descriptor 2 belong to the whole process, so each test sets what it needs before it calls
 * RunGame.
 */
#include "sundrelin/rungame.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "sundrelin/persist/io.h"
#include "sundrelin/rules/settings.h"
#include "sundrelin/testing/testhome.h"
#include "tessera/error.h"
#include "tessera/log.h"
#include "tessera/testdriver.h"

namespace sundrelin {
namespace {

namespace fs = std::filesystem;
using testing::HasSubstr;
using testing::Not;

std::string readFile(const fs::path& path) {
  // A missing file is not an error here: the stream yields nothing and the result is an empty
  // string.
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// What the process writes to its standard error stream while the object lives.
class capturedStderr {
 public:
  // Flushing before descriptor 2 is replaced sends text already buffered to the real standard
  // error, not into the capture.
  capturedStderr() : file(std::tmpfile()), saved(::dup(2)) {
    std::fflush(stderr);
    ::dup2(::fileno(file), 2);
  }
  ~capturedStderr() {
    restore();
    std::fclose(file);
  }
  std::string Text() {
    restore();
    // Descriptor 2 shared its file offset with this stream, so after the writing the position is
    // at the end and has to be moved back.
    std::rewind(file);
    std::string text;
    for (int c; (c = std::fgetc(file)) != EOF;) text += static_cast<char>(c);
    return text;
  }

 private:
  void restore() {
    // Text and the destructor both call this; the -1 stored below makes the second call do
    // nothing, so a reused descriptor is not closed by mistake.
    if (saved < 0) return;
    std::fflush(stderr);
    ::dup2(saved, 2);
    ::close(saved);
    saved = -1;
  }
  std::FILE* file;
  int saved;
};

// A failure inside the loop after the first frames, as a broken rule would raise one.
class failingDriver : public tessera::TestDriver {
 public:
  void Flush(const tessera::Frame& frame) override {
    // The frame goes to the base class before the count, so the third one is passed on too before
    // the error is raised.
    tessera::TestDriver::Flush(frame);
    if (++flushes == 3) tessera::Panic("the rules broke");
  }

 private:
  int flushes = 0;
};

TEST(RunGameTest, AnInternalErrorKeepsTheSaveAndLeavesACrashReport) {
  const testHome home;
  SetNoAnimations(true);
  SeedGenerators(4321);
  {
    tessera::TestDriver first;
    first.Post(tessera::MsgKeyDown{.Key = " "});
    first.Post(tessera::MsgKeyDown{.Key = "S"});
    ASSERT_EQ(RunGame("", first), 0);
  }
  const std::string saved = readFile(home.File(SaveFileName));
  // Without this check the later comparison could pass with no save at all, as readFile gives an
  // empty string for both.
  ASSERT_FALSE(saved.empty());

  // A seed other than the first game's 4321 shows which of the two the report names.
  SeedGenerators(99);
  failingDriver driver;
  for (const char* key : {" ", "Z", "h", "j", "S"}) driver.Post(tessera::MsgKeyDown{.Key = key});
  capturedStderr err;
  EXPECT_EQ(RunGame("", driver), 1);
  const std::string said = err.Text();
  EXPECT_EQ(driver.Closes, 1);  // the terminal is given back
  EXPECT_EQ(readFile(home.File(SaveFileName)), saved);

  const std::string report = readFile(home.File("crash"));
  EXPECT_THAT(report, HasSubstr("Sundrelin v0.4.1 stopped on an internal error.\nseed: 99\n"
                                "error: the rules broke\n"));
  EXPECT_THAT(report, HasSubstr("stack trace:\n"));
  EXPECT_THAT(report, HasSubstr("last messages:\n"));
  EXPECT_THAT(report, HasSubstr("Key 'Z' does nothing. Type ? for help.\n"));
  EXPECT_THAT(said, HasSubstr("Sundrelin stopped on an internal error: the rules broke\n"));
  EXPECT_THAT(said, HasSubstr("The crash report is in " + home.File("crash").string() +
                              "; the last saved game is kept.\n"));
  EXPECT_THAT(said, Not(HasSubstr("Stack Trace")));
  for (const auto& e : fs::directory_iterator(home.DataDir())) {
    EXPECT_FALSE(e.path().filename().string().starts_with(TempFilePrefix)) << e.path();
  }
}

// A log file that is a FIFO without a reader or a device is not waited on: the game plays
// without it.
TEST(RunGameTest, ALogFileThatIsNotARegularFileIsRefused) {
  const testHome home;
  SetNoAnimations(true);
  fs::create_directories(home.DataDir());
  const std::string fifo = (home.Root() / "fifo").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  std::FILE* log = std::tmpfile();
  for (const std::string& path : {fifo, std::string("/dev/zero")}) {
    SCOPED_TRACE(path);
    tessera::LogToFile(log);
    tessera::TestDriver driver;
    driver.Post(tessera::MsgKeyDown{.Key = " "});
    driver.Post(tessera::MsgKeyDown{.Key = "S"});
    EXPECT_EQ(RunGame(path, driver), 0);
    // The log has to leave the temporary file before that file is read and closed below.
    tessera::LogToStderr();
    EXPECT_FALSE(LoggingToFile());
  }
  std::rewind(log);
  std::string text;
  for (int c; (c = std::fgetc(log)) != EOF;) text += static_cast<char>(c);
  std::fclose(log);
  // Only the start of this message is compared, since the system's own error text follows it.
  EXPECT_THAT(text, HasSubstr("opening log file: open " + fifo + ": "));
  EXPECT_THAT(text, HasSubstr("opening log file: open /dev/zero: not a regular file\n"));
}

}  // namespace
}  // namespace sundrelin
