/*
 * Pins the data that the player gets to see for each object family, and the rules of the random
 * item picks. The table tests compare names, articles, glyphs, descriptions and message texts with
 * fixed values, and check what the lookups answer for values outside a family. The last two tests
 * run RandomCloak and RandomAmulet over fixed ranges of seeds, so a failure comes back with the
 * same seed. The tests share no state.
 */
#include "sundrelin/magic/objects.h"

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "gtest/gtest.h"

namespace sundrelin {
namespace {

TEST(ObjectsTest, NamesArticlesAndGlyphs) {
  struct Case {
    std::string name, shortDesc;
    int32_t glyph;
  };
  // Rows pair with those of want by position. The loop below is bounded by cases alone, so a row
  // added here needs its partner at the same place in want.
  const Case cases[] = {
      {std::string(String(InertStone)), ShortDesc(InertStone), Glyph(InertStone)},
      {std::string(String(QueenStone)), ShortDesc(QueenStone), Glyph(QueenStone)},
      {std::string(String(SealStone)), ShortDesc(SealStone), Glyph(SealStone)},
      {std::string(String(CloakAcrobat)), ShortDesc(CloakAcrobat), Glyph(CloakAcrobat)},
      {std::string(String(AmuletObstruction)), ShortDesc(AmuletObstruction),
       Glyph(AmuletObstruction)},
      {std::string(String(HealthPotion)), ShortDesc(HealthPotion), Glyph(HealthPotion)},
      {std::string(String(MagicPotion)), ShortDesc(MagicPotion), Glyph(MagicPotion)},
      {std::string(String(ScrollStoryIntro)), ShortDesc(ScrollStoryIntro), Glyph(ScrollStoryIntro)},
      {std::string(String(ScrollLore)), ShortDesc(ScrollLore), Glyph(ScrollLore)},
  };
  const Case want[] = {
      {"inert stone", "an inert stone", 0x2229},
      {"queenstone", "a queenstone", 0x2229},
      {"seal stone", "a seal stone", 0x2229},
      {"cloak of acrobatics", "a cloak of acrobatics", '['},
      {"amulet of obstruction", "an amulet of obstruction", '='},
      {"health potion", "a health potion", '!'},
      {"magic potion", "a magic potion", '!'},
      {"story message", "a story message", '?'},
      {"message", "a message", '?'},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(cases[i].name, want[i].name);
    EXPECT_EQ(cases[i].shortDesc, want[i].shortDesc);
    EXPECT_EQ(cases[i].glyph, want[i].glyph) << want[i].name;
  }
  EXPECT_EQ(String(WinStair), "monolith portal");
  EXPECT_EQ(Glyph(WinStair), 0x394);
  EXPECT_EQ(String(BlockedStair), "sealed stairs");
  EXPECT_EQ(String(StoryArtifactSealed), "Gem Portal Artifact (sealed)");
  EXPECT_EQ(String(NoStory), "paved ground");
  EXPECT_EQ(Glyph(StoryRudurad), 'S');
  EXPECT_EQ(Glyph(StoryZurezod), 'M');
  EXPECT_EQ(Glyph(NoStory), '.');
  EXPECT_EQ(Glyph(NoItem), 0);
  EXPECT_EQ(Glyph(MoonPortalArtifact), 0);
}

// The enums have int32_t as their fixed underlying type, so these casts are well defined. The
// first number past a family, such as 10 for the ten stones, and the -1 must give an empty text or
// glyph 0.
TEST(ObjectsTest, ValuesOutsideTheirFamily) {
  EXPECT_EQ(String(static_cast<stone>(10)), "");
  EXPECT_EQ(Glyph(static_cast<stone>(-1)), 0);
  EXPECT_EQ(ShortDesc(static_cast<potion>(2)), "");
  EXPECT_EQ(Glyph(static_cast<potion>(2)), 0);
  EXPECT_EQ(String(static_cast<item>(14)), "");
  EXPECT_EQ(Desc(static_cast<item>(14)), "");
  EXPECT_EQ(String(static_cast<story>(5)), "");
  EXPECT_EQ(Glyph(static_cast<story>(5)), 0);
  EXPECT_EQ(String(static_cast<stair>(3)), "");
  EXPECT_EQ(Glyph(static_cast<scroll>(4)), 0);
}

TEST(ObjectsTest, ItemDescriptions) {
  EXPECT_EQ(Desc(CloakVitality), "The cloak of vitality improves your health.");
  EXPECT_EQ(Desc(AmuletObstruction),
            "The amulet of obstruction uses a magical barrier to blow away monsters that "
            "critically hit you.");
  EXPECT_EQ(Desc(NoItem), "You do not have an item equipped on this slot.");
  // Searching backwards from position 0 can match only at the very start, so this is a prefix
  // test.
  EXPECT_EQ(Desc(MoonPortalArtifact).rfind("The Moon Portal Artifact ", 0), 0u);
  EXPECT_EQ(Desc(MagicPotion), "Drinking a magic potion will replenish 1 MP.");
  // Covers 1 to 12 and so the border between the families: 7 must be a cloak and no amulet, 8 the
  // reverse. The values 0 and 13 around them belong to neither.
  for (item it = CloakMagic; it <= AmuletObstruction; it = static_cast<item>(it + 1)) {
    EXPECT_EQ(IsCloak(it), it <= CloakConversion) << String(it);
    EXPECT_EQ(IsAmulet(it), it >= AmuletTeleport) << String(it);
  }
  EXPECT_FALSE(IsCloak(NoItem) || IsAmulet(NoItem) || IsCloak(MoonPortalArtifact) ||
               IsAmulet(MoonPortalArtifact));
}

TEST(ObjectsTest, MessageTexts) {
  // The set compares contents, so its final size shows that no two lore texts are equal. It keeps
  // views, which requires the texts to outlive the calls of Text.
  std::set<std::string_view> lore;
  for (int32_t i = 0; i < LoreTextCount; ++i) {
    const std::string_view text = Text(ScrollLore, i);
    EXPECT_FALSE(text.empty()) << i;
    EXPECT_NE(text, "Some unintelligible notes.") << i;
    lore.insert(text);
  }
  EXPECT_EQ(lore.size(), static_cast<size_t>(LoreTextCount));
  EXPECT_EQ(Text(ScrollLore, std::nullopt), "Some unintelligible notes.");
  // Valid indices run from 0 to 50, so the count itself is the first one past the end.
  EXPECT_EQ(Text(ScrollLore, LoreTextCount), "Some unintelligible notes.");
  EXPECT_EQ(Text(ScrollLore, -1), "Some unintelligible notes.");
  for (scroll s : {ScrollStoryIntro, ScrollStoryRescue, ScrollStoryForeman}) {
    EXPECT_FALSE(Text(s, std::nullopt).empty());
    EXPECT_EQ(Text(s, 3), Text(s, std::nullopt));  // only lore messages read the index
  }
}

TEST(ObjectsTest, RandomItemsNeverRepeat) {
  struct Case {
    item (*pick)(tessera::Rand&, std::span<const item>);
    // Must be in ascending order, because it is compared with a sorted copy of the picks.
    std::vector<item> kinds;
  };
  const Case cases[] = {
      {RandomCloak,
       {CloakMagic, CloakHear, CloakVitality, CloakAcrobat, CloakShadows, CloakSmoke,
        CloakConversion}},
      {RandomAmulet,
       {AmuletTeleport, AmuletConfusion, AmuletFog, AmuletLignification, AmuletObstruction}},
  };
  for (const Case& c : cases) {
    for (uint64_t seed = 0; seed < 20; ++seed) {
      tessera::Rand rd(seed);
      std::vector<item> generated;
      // Each pick is told all earlier ones. With seven cloaks and seven picks, a sorted result
      // equal to kinds means that every kind came exactly once.
      for (size_t i = 0; i < c.kinds.size(); ++i) generated.push_back(c.pick(rd, generated));
      std::vector<item> sorted = generated;
      std::sort(sorted.begin(), sorted.end());
      EXPECT_EQ(sorted, c.kinds);
      // Every kind made already: a damaged saved game must not hang the game.
      const item extra = c.pick(rd, generated);
      EXPECT_TRUE(std::find(c.kinds.begin(), c.kinds.end(), extra) != c.kinds.end());
    }
  }
}

TEST(ObjectsTest, RandomCloakDrawsFromItsList) {
  // The list order is 1, 2, 3, 4, 6, 5, 7: a draw of 4 gives the cloak of smoking.
  for (uint64_t seed = 0; seed < 50; ++seed) {
    // Two generators with one seed yield the same numbers, so same foretells the first draw of rd.
    // RandomCloak must therefore begin with IntN(7).
    tessera::Rand rd(seed), same(seed);
    const int draw = same.IntN(7);
    const item want[] = {CloakMagic, CloakHear,    CloakVitality,  CloakAcrobat,
                         CloakSmoke, CloakShadows, CloakConversion};
    // Nothing is excluded, so the first draw stands and no second one is made.
    EXPECT_EQ(RandomCloak(rd, {}), want[draw]);
  }
}

}  // namespace
}  // namespace sundrelin
