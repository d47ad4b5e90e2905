/*
 * Runs whole command lines through the parser in one table, with accepted and refused rows side by
 * side. Accepted rows compare every field, so they also check the defaults of options not given.
 * An empty host marks a row that must end in an error.
 */
#include "sundrelin/server/options.h"

#include "gtest/gtest.h"

namespace sundrelin::server {
namespace {

TEST(ServeOptionsTest, AddressesAndLimits) {
  struct optionCase {
    std::vector<std::string> args;
    std::string host;  // empty: refused
    uint16_t port;
    size_t maxGames;
    size_t maxReplays = 16;
  };
  // The third row puts --max-games before --serve, as the order is free. 65536 is one over the
  // highest port, and "--max-replays" at the end has no value to read.
  const std::vector<optionCase> cases = {
      {{"sundrelin", "--serve", "8080"}, "127.0.0.1", 8080, 64},
      {{"sundrelin", "--serve", "0.0.0.0:80", "--max-games", "3"}, "0.0.0.0", 80, 3},
      {{"sundrelin", "--max-games", "2", "--serve", "[::1]:9000"}, "::1", 9000, 2},
      {{"sundrelin", "--serve", "80", "--max-replays", "1"}, "127.0.0.1", 80, 64, 1},
      {{"sundrelin", "--serve", "80", "--max-replays", "0"}, "", 0, 0},
      {{"sundrelin", "--serve", "80", "--max-replays"}, "", 0, 0},
      {{"sundrelin", "--serve"}, "", 0, 0},
      {{"sundrelin", "--serve", "65536"}, "", 0, 0},
      {{"sundrelin", "--serve", ":80"}, "", 0, 0},
      {{"sundrelin", "--serve", "80x"}, "", 0, 0},
      {{"sundrelin", "--serve", "80", "--max-games", "0"}, "", 0, 0},
      {{"sundrelin", "--serve", "80", "-n"}, "", 0, 0},
  };
  for (const optionCase& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    // Holds for the refused rows too: WantsServe looks for the flag and not at what follows it.
    EXPECT_TRUE(WantsServe(c.args));
    const ParsedServeOptions got = ParseServeOptions(c.args);
    if (c.host.empty()) {
      EXPECT_TRUE(got.Err);
      continue;
    }
    ASSERT_FALSE(got.Err) << got.Err.Text();
    EXPECT_EQ(got.Host, c.host);
    EXPECT_EQ(got.Port, c.port);
    EXPECT_EQ(got.MaxGames, c.maxGames);
    EXPECT_EQ(got.MaxReplays, c.maxReplays);
  }
  EXPECT_FALSE(WantsServe({"sundrelin", "-n"}));
}

}  // namespace
}  // namespace sundrelin::server
