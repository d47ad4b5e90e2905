/*
 * Awards the same achievement at two different turns and checks that only the first one counts.
 */
#include "sundrelin/rules/achievements.h"

#include <gtest/gtest.h>

#include "sundrelin/rules/game.h"
#include "sundrelin/rules/log.h"

namespace sundrelin {
namespace {

TEST(AchievementTest, IsAwardedOnceWithItsTurnLogAndStoryLine) {
  game g;
  g.Turn = 40;
  Get(g, Acrobat);
  g.Turn = 50;
  Get(g, Acrobat);
  // Still turn 40: the award at turn 50 found the entry and left it alone.
  EXPECT_EQ(g.Stats.Achievements, (std::map<std::string, int32_t>{{"Acrobat", 40}}));
  ASSERT_EQ(g.Log.size(), 1u);
  EXPECT_EQ(g.Log[0].Text, "Achievement: Acrobat.");
  EXPECT_EQ(g.Log[0].Style, logSpecial);
  ASSERT_EQ(g.Stats.Story.size(), 1u);
  EXPECT_NE(g.Stats.Story[0].find("Achievement: Acrobat"), std::string::npos);
}

}  // namespace
}  // namespace sundrelin
