/*
 * Runs DataDir against a temporary root, steering it through LOCALAPPDATA and HOME. The fixture
 * creates the root and fixes the umask before each test and undoes both afterwards, while
 * scopedEnv objects inside the tests put the environment back. The tests therefore change
 * process-wide state and rely on these restores to stay independent.
 */
#include "sundrelin/io.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "gtest/gtest.h"

namespace sundrelin {
namespace {

namespace fs = std::filesystem;

// Sets or unsets an environment variable for the life of the object.
class scopedEnv {
 public:
  scopedEnv(const char* name, std::optional<std::string> value) : name(name) {
    // The old value is copied before the change, because setenv or unsetenv may invalidate the
    // pointer from getenv.
    if (const char* old = std::getenv(name)) before = old;
    if (value) {
      ::setenv(name, value->c_str(), 1);
    } else {
      ::unsetenv(name);
    }
  }
  ~scopedEnv() {
    if (before) {
      ::setenv(name, before->c_str(), 1);
    } else {
      ::unsetenv(name);
    }
  }

 private:
  // Only the pointer is kept, so the name must outlive the object; the tests pass literals.
  const char* name;
  // Empty when the variable was unset, which the destructor must tell apart from a variable set to
  // "".
  std::optional<std::string> before;
};

class DataDirTest : public testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the generated name over the X characters, so this must be a writable array.
    char tmpl[] = "/tmp/datadir-XXXXXX";
    ASSERT_TRUE(::mkdtemp(tmpl));
    root = tmpl;
    // mkdir's mode is reduced by the umask; with 022, a requested 0755 stays 0755, as the
    // permission check expects.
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
  scopedEnv home("HOME", (root / "u").string());
  const DataDirResult dir = DataDir();
  ASSERT_FALSE(dir.Err) << dir.Err.Text();
  EXPECT_EQ(dir.Path, (root / "u/.local/share/sundrelin").string());
  struct stat st {};
  ASSERT_EQ(::stat(dir.Path.c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0755u);
  EXPECT_EQ(DataDir().Path, dir.Path);  // already there
}

TEST_F(DataDirTest, LocalAppDataComesFirst) {
  // The trailing slash must not show up as a double separator in the resulting path.
  scopedEnv local("LOCALAPPDATA", (root / "local/").string());
  scopedEnv home("HOME", (root / "u").string());
  const DataDirResult dir = DataDir();
  ASSERT_FALSE(dir.Err) << dir.Err.Text();
  EXPECT_EQ(dir.Path, (root / "local/sundrelin").string());
  EXPECT_TRUE(fs::is_directory(dir.Path));
  EXPECT_FALSE(fs::exists(root / "u"));
}

TEST_F(DataDirTest, Failures) {
  // The temporary stream closes at the end of the statement, so the file exists before DataDir
  // runs.
  std::ofstream(root / "file") << "not a directory";
  {
    scopedEnv local("LOCALAPPDATA", (root / "file").string());
    const DataDirResult dir = DataDir();
    EXPECT_EQ(dir.Err.Text(),
              "building data directory: mkdir " + (root / "file").string() + ": Not a directory\n");
    EXPECT_EQ(dir.Path, "");
  }
  {
    // An empty LOCALAPPDATA counts as unset, so the lookup moves on to HOME.
    scopedEnv local("LOCALAPPDATA", "");
    scopedEnv home("HOME", std::nullopt);
    EXPECT_EQ(DataDir().Err.Text(), "building data directory: HOME is not set\n");
  }
}

}  // namespace
}  // namespace sundrelin
