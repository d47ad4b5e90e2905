/*
 * Checks the form of tokens and ids, the hash and the comparison, then takes a PlayerStore through
 * a restart: a second store on the same folder must find the players the first one made.
 */
#include "sundrelin/server/tokens.h"

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <set>

#include "gtest/gtest.h"

namespace sundrelin::server {
namespace {

std::string tempDir() {
  char pattern[] = "/tmp/tokens-test-XXXXXX";
  // mkdtemp writes the chosen name over the X's, so the pattern must be a writable array and not a
  // literal.
  return ::mkdtemp(pattern);
}

TEST(TokensTest, TokensAreLongRandomAndDistinct) {
  std::set<std::string> seen;
  for (int i = 0; i < 100; ++i) {
    const std::string t = NewToken();
    EXPECT_TRUE(IsHexOfLength(t, 32));
    EXPECT_TRUE(seen.insert(t).second);
  }
  EXPECT_TRUE(IsHexOfLength(NewId(), 16));
  // This text and the next have 16 characters, so it is their characters that fail: dots and
  // slashes here, upper case there.
  EXPECT_FALSE(IsHexOfLength("../../etc/passwd", 16));
  EXPECT_FALSE(IsHexOfLength("ABCDEF0123456789", 16));
  EXPECT_EQ(HashToken("abc"), "a9993e364706816aba3e25717850c26c9cd0d89d");
  EXPECT_TRUE(ConstantTimeEqual("abc", "abc"));
  EXPECT_FALSE(ConstantTimeEqual("abc", "abd"));
  EXPECT_FALSE(ConstantTimeEqual("abc", "ab"));
}

TEST(PlayerStoreTest, APlayerIsFoundByItsTokenAfterARestartAndOnlyByIt) {
  // The players folder does not exist yet, so the first Load has to make it; the second one reads
  // it.
  const std::string dir = tempDir() + "/players";
  PlayerStore store(dir);
  ASSERT_FALSE(store.Load());
  const PlayerStore::NewPlayer a = store.Create();
  const PlayerStore::NewPlayer b = store.Create();
  ASSERT_FALSE(a.Err);
  ASSERT_FALSE(b.Err);
  EXPECT_EQ(store.Find(a.Token), a.Id);

  PlayerStore again(dir);
  ASSERT_FALSE(again.Load());
  EXPECT_EQ(again.Find(a.Token), a.Id);
  EXPECT_EQ(again.Find(b.Token), b.Id);
  EXPECT_FALSE(again.Find(a.Id));
  EXPECT_FALSE(again.Find(std::string(32, '0')));
  EXPECT_FALSE(again.Find(""));

  // The secret itself is never kept, and its hash only for the server's own user.
  std::ifstream kept(dir + "/" + a.Id + "/token.sha1");
  std::string line;
  std::getline(kept, line);
  EXPECT_EQ(line, HashToken(a.Token));
  struct stat st {};
  ASSERT_EQ(::stat((dir + "/" + a.Id + "/token.sha1").c_str(), &st), 0);
  // The mask drops the file type bits that st_mode also holds.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  std::system(("rm -rf " + dir.substr(0, dir.rfind('/'))).c_str());
}

}  // namespace
}  // namespace sundrelin::server
