/*
 * Checks that a picture becomes the expected level and is drawn back unchanged, that a new picture
 * leaves nothing of the old level, and that a bad one is refused with its exact message and
 * without touching the level.
 */
#include "sundrelin/testing/testlevel.h"

#include <gtest/gtest.h>

#include <string>

#include "sundrelin/rules/game.h"
#include "sundrelin/testing/levelgen_testing.h"

namespace sundrelin {
namespace {

using tessera::Point;

TEST(TestLevelTest, PictureRoundTripsWithItsObjects) {
  // The first row holds each glyph of the table plus '=', so an object's x below is its place in
  // this row: '>' is at 5, '=' at 18.
  const std::string picture =
      "#.+\"&>F∩/)☼○π♣Π?S[=ΞΘ◊≈^,!‗\n"
      "#...@..\n";
  game g;
  ASSERT_FALSE(BuildTestLevel(g, "\n" + picture));
  EXPECT_EQ(TestLevelPicture(g), wholeLevelPicture(picture));
  EXPECT_EQ(g.Player.P, (Point{4, 1}));
  EXPECT_EQ(g.Dungeon.Cell({4, 1}), GroundCell);

  const objects& o = g.Objects;
  EXPECT_EQ(o.Barrels.size(), 1u);
  EXPECT_EQ(o.Stairs.at({5, 0}), NormalStair);
  EXPECT_TRUE(o.FakeStairs.at({6, 0}));
  EXPECT_EQ(o.Stones.at({7, 0}), InertStone);
  EXPECT_EQ(o.Magaras.at({8, 0}).Kind, BlinkMagara);
  EXPECT_TRUE(o.Bananas.at({9, 0}));
  EXPECT_TRUE(o.Lights.at({10, 0}));
  EXPECT_FALSE(o.Lights.contains({11, 0}));  // extinguished
  EXPECT_EQ(o.Scrolls.at({15, 0}), ScrollLore);
  EXPECT_EQ(o.Lore.at({15, 0}), 0);
  EXPECT_EQ(o.Story.at({16, 0}), StoryRudurad);
  EXPECT_EQ(o.Items.at({17, 0}), CloakMagic);
  EXPECT_EQ(o.Items.at({18, 0}), AmuletTeleport);
  EXPECT_EQ(o.Potions.at({25, 0}), HealthPotion);
}

TEST(TestLevelTest, ReplacesTheWholeLevel) {
  game g;
  ASSERT_FALSE(BuildTestLevel(g, "..@)\n"));
  ASSERT_FALSE(BuildTestLevel(g, "...\n"));
  EXPECT_EQ(g.Player.P, (Point{-1, -1}));
  EXPECT_TRUE(g.Objects.Bananas.empty());
  // (3, 0) held the banana; the second picture is only three cells wide, so the cell falls back to
  // wall.
  EXPECT_EQ(g.Dungeon.Cell({3, 0}), WallCell);
}

TEST(TestLevelTest, RefusesBadPicturesAndKeepsTheLevel) {
  // In the third case the first of the 22 newlines is dropped and the other 21 put the '.' on row
  // 21, one past the last.
  const struct {
    std::string picture;
    std::string err;
  } cases[] = {
      {"..x", "test level: unknown glyph “x” at (2,0)"},
      {std::string(81, '.'), "test level: line 0 longer than 80"},
      {std::string(22, '\n') + ".", "test level: more than 21 lines"},
      {"@.@", "test level: second player at (2,0)"},
  };
  for (const auto& c : cases) {
    game g;
    ASSERT_FALSE(BuildTestLevel(g, "@)"));
    const tessera::Error err = BuildTestLevel(g, c.picture);
    EXPECT_EQ(err.Text(), c.err);
    EXPECT_EQ(g.Player.P, (Point{0, 0}));
    // "@.@" has paved ground at this cell, so a level written before the whole picture was checked
    // would show here.
    EXPECT_EQ(g.Dungeon.Cell({1, 0}), BananaCell);
    EXPECT_EQ(g.Objects.Bananas.size(), 1u);
  }
}

}  // namespace
}  // namespace sundrelin
