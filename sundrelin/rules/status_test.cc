/*
 * Checks the status table, then the two rules that work on a running game. The table tests compare
 * class flags and texts, including numbers outside the range. The rule tests start from a bare
 * game and read the state that PutStatus and StatusRest share.
 */
#include "sundrelin/rules/status.h"

#include <set>

#include "gtest/gtest.h"
#include "sundrelin/rules/game.h"

namespace sundrelin {
namespace {

TEST(StatusTest, Classes) {
  // Statuses 0 and 2 are in none of the four sets, so each class getter must return false for
  // them.
  const std::set<int32_t> good = {1, 5, 8, 9, 10, 12, 13, 15};
  const std::set<int32_t> bad = {3, 6, 11};
  const std::set<int32_t> info = {4, 5, 6, 7, 14};
  const std::set<int32_t> flag = {4, 5, 6, 7};
  for (int32_t i = 0; i < StatusCount; ++i) {
    const auto s = static_cast<status>(i);
    EXPECT_EQ(Good(s), good.contains(i)) << i;
    EXPECT_EQ(Bad(s), bad.contains(i)) << i;
    EXPECT_EQ(Info(s), info.contains(i)) << i;
    EXPECT_EQ(Flag(s), flag.contains(i)) << i;
    EXPECT_EQ(Clean(s), i == 14) << i;
  }
}

TEST(StatusTest, Texts) {
  EXPECT_EQ(String(StatusLignification), "Lignification");
  EXPECT_EQ(Short(StatusLignification), "Lgf");
  EXPECT_EQ(Short(StatusUnhidden), "H-");
  EXPECT_EQ(Desc(StatusDisguise), "Most monsters will ignore you, except those with good flair.");
  EXPECT_EQ(String(StatusDispersal), "Dispersal");
  // 16 is the first number past the table and -1 the last before it; both must give the fallback
  // entry.
  EXPECT_EQ(String(static_cast<status>(16)), "unknown");
  EXPECT_EQ(Short(static_cast<status>(-1)), "?");
  EXPECT_FALSE(Good(static_cast<status>(16)));
}

TEST(StatusTest, PutStatusNeverExtends) {
  game g;
  g.Turn = 10;
  EXPECT_TRUE(PutStatus(g, StatusLevitation, 6));
  EXPECT_EQ(g.Player.Statuses.at(StatusLevitation), 6);
  // The expiry is a turn number: turn 10 plus 6 turns gives 16.
  EXPECT_EQ(g.Player.Expire.at(StatusLevitation), 16);
  EXPECT_EQ(g.Stats.Statuses.at(StatusLevitation), 1);
  EXPECT_EQ(g.Events.Len(), 1u);
  EXPECT_FALSE(PutStatus(g, StatusLevitation, 9));
  EXPECT_EQ(g.Player.Statuses.at(StatusLevitation), 6);
  EXPECT_EQ(g.Stats.Statuses.at(StatusLevitation), 1);
  EXPECT_EQ(g.Events.Len(), 1u);

  EXPECT_TRUE(PutStatus(g, StatusExhaustion, 5));
  EXPECT_FALSE(g.Player.Expire.contains(StatusExhaustion)) << "kept for good statuses only";
}

TEST(StatusTest, RestIsForCountedStatuses) {
  game g;
  EXPECT_FALSE(StatusRest(g));
  // Hidden and Delay are informational and Confusion has run down to 0, so none counts.
  g.Player.Statuses[StatusHidden] = 1;
  g.Player.Statuses[StatusDelay] = 3;
  g.Player.Statuses[StatusConfusion] = 0;
  EXPECT_FALSE(StatusRest(g));
  g.Player.Statuses[StatusExhaustion] = 1;
  EXPECT_TRUE(StatusRest(g));
}

}  // namespace
}  // namespace sundrelin
