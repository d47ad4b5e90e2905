/*
 * Checks that the share folder follows from the binary's path alone, first for given paths and
 * then for the running test binary across a change of directory.
 */
#include "sundrelin/sharedir.h"

#include <unistd.h>

#include "gtest/gtest.h"

namespace sundrelin {
namespace {

TEST(ShareDirTest, BesideTheGamesFolderOfThePrefix) {
  EXPECT_EQ(ShareDirOf("/usr/games/sundrelin"), "/usr/share/sundrelin");
  EXPECT_EQ(ShareDirOf("/usr/local/games/sundrelin"), "/usr/local/share/sundrelin");
  EXPECT_EQ(ShareDirOf("/tmp/root/usr/games/sundrelin"), "/tmp/root/usr/share/sundrelin");
}

TEST(ShareDirTest, FollowsTheBinaryNotTheCurrentDirectory) {
  const std::filesystem::path before = ShareDir();
  ASSERT_FALSE(before.empty());
  EXPECT_TRUE(before.is_absolute());
  const std::filesystem::path cwd = std::filesystem::current_path();
  ASSERT_EQ(::chdir("/"), 0);
  EXPECT_EQ(ShareDir(), before);
  // The directory belongs to the whole process, so it is put back for later tests.
  std::filesystem::current_path(cwd);
}

}  // namespace
}  // namespace sundrelin
