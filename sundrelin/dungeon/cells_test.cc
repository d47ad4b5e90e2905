/*
 * Checks the terrain predicates, texts and looks against tables of expected values. The property
 * test writes its expected kinds as plain numbers, independent of the masks in the header, and
 * runs every predicate over the whole kind range with and without the explored bit. The other
 * tests pair a cell and a cellSite with the exact string or style wanted, including objects
 * outside their family. When a kind is added or a property changes, the numbers here have to be
 * updated by hand.
 */
#include "sundrelin/dungeon/cells.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "sundrelin/interface/colors.h"

namespace sundrelin {
namespace {

// The enum has a fixed underlying type, so casting a number without an enumerator, such as 26, 130
// or -1, is well defined. The tests rely on this for explored cells and for values beyond the
// table.
cell kindOf(int k) { return static_cast<cell>(k); }

// Builds the complement within 0 to CellKinds - 1. A kind added to the table therefore joins every
// set written with allBut, and the test fails until the kind is either excluded here or given the
// property.
std::set<int> allBut(std::set<int> excluded) {
  std::set<int> kinds;
  for (int k = 0; k < CellKinds; ++k) {
    if (!excluded.contains(k)) kinds.insert(k);
  }
  return kinds;
}

// Works on its own copy of the first set, so the shared passable set can be extended in several
// table rows without one row affecting another.
std::set<int> with(std::set<int> kinds, std::set<int> more) {
  kinds.insert(more.begin(), more.end());
  return kinds;
}

TEST(CellTest, PropertiesByKind) {
  // The base for the movement variants, which each add the kinds they open up: doors (2) for
  // IsDoorPassable, chasms (19) for levitation, water (20) for swimming. Jumping adds 11, 15, 19
  // and 20.
  const std::set<int> passable = allBut({0, 2, 4, 11, 12, 13, 15, 17, 18, 19, 20});
  struct testCase {
    std::string name;
    std::function<bool(cell)> property;
    std::set<int> kinds;  // the kinds it holds for
  };
  // The sets are complete: a kind missing from a row is checked to lack the property, not skipped.
  const std::vector<testCase> cases = {
      {"IsPassable", IsPassable, passable},
      {"IsDoorPassable", IsDoorPassable, with(passable, {2})},
      {"IsLevitatePassable", IsLevitatePassable, with(passable, {19})},
      {"IsSwimPassable", IsSwimPassable, with(passable, {20})},
      {"IsJumpPassable", IsJumpPassable, with(passable, {11, 15, 19, 20})},
      {"IsPlayerPassable", IsPlayerPassable, allBut({0, 17, 18, 19})},
      {"IsWall", IsWall, {0}},
      {"IsDiggable", IsDiggable, {0, 13, 18}},
      {"IsDestructible", IsDestructible, {0, 2, 4, 11, 12, 13, 18}},
      {"Flammable", Flammable, {2, 3, 4, 11, 12}},
      {"BlocksRange", BlocksRange, {0, 12, 15, 17, 18}},
      {"Hides", Hides, {0, 4, 11, 12, 15, 18}},
      {"CoversPlayer", CoversPlayer, {0, 4, 11, 12, 13, 17, 18}},
      {"IsEnclosing", IsEnclosing, {4, 11, 13}},
      {"IsJumpPropulsion", IsJumpPropulsion, {0, 18}},
      {"IsIlluminable", IsIlluminable, allBut({0, 4, 11, 12, 13, 17, 18, 19, 21})},
      {"AllowsFog", AllowsFog, allBut({0, 13, 15, 18})},
      {"IsGround", IsGround, {1, 8, 22, 24, 25}},
      {"IsNormalPatrolWay", IsNormalPatrolWay, {1, 2, 5, 6, 7, 9, 10, 14, 16, 23}},
      {"IsNotable", IsNotable, {4, 5, 6, 7, 8, 14, 16, 23, 24}},
      {"ReachNotable", ReachNotable, {2, 4, 11, 12, 13}},
  };
  for (const testCase& tc : cases) {
    for (int k = 0; k < CellKinds; ++k) {
      const bool want = tc.kinds.contains(k);
      EXPECT_EQ(tc.property(kindOf(k)), want) << tc.name << " of kind " << k;
      // Setting bit 7 must not change any answer: kind 2 and its explored form 130 have to agree
      // for every predicate.
      EXPECT_EQ(tc.property(kindOf(k | ExploredBit)), want) << tc.name << " of explored " << k;
    }
    // Values beyond the table, only found in corrupted data, have no property.
    for (int k : {CellKinds, 127, -1}) EXPECT_FALSE(tc.property(kindOf(k))) << tc.name << " " << k;
  }
}

TEST(CellTest, TerrainAndExplored) {
  // The wall is kind 0, so an explored wall is the bare mark, 128.
  EXPECT_EQ(terrain(kindOf(128)), WallCell);
  EXPECT_TRUE(explored(kindOf(128 | TreeCell)));
  EXPECT_EQ(terrain(kindOf(128 | TreeCell)), TreeCell);
  EXPECT_FALSE(explored(TreeCell));
}

TEST(CellTest, Desc) {
  // An ordinary depth with no object, for the kinds whose text needs neither. Rows that depend on
  // a depth or an object build their own site.
  const cellSite site{.Depth = 3};
  struct testCase {
    cell c;
    cellSite site;
    std::string want;
  };
  // The strings are compared whole, so they also fix the order of the property sentences, the
  // single blank line before them and its absence when no property applies. The wall appears twice
  // to show that the explored bit leaves the text unchanged. The two stone rows sit on either side
  // of the family limit: 6 returns the object's text, 10 returns nothing despite the same
  // ObjectDesc.
  const std::vector<testCase> cases = {
      {WallCell, site,
       "A wall is an obstructing pile of rocks.\n\nIt is impassable. It is diggable by oric "
       "destructive magic. It blocks ranged attacks from foes. You can hide just behind it. You "
       "can use it to propel yourself with a jump."},
      {kindOf(WallCell | ExploredBit), site,
       "A wall is an obstructing pile of rocks.\n\nIt is impassable. It is diggable by oric "
       "destructive magic. It blocks ranged attacks from foes. You can hide just behind it. You "
       "can use it to propel yourself with a jump."},
      {GroundCell, site,
       "Paved ground is a way built of small stones. Patrols often use it between buildings."},
      {HoledWallCell, site,
       "Only very small creatures can pass there. It is difficult to see through.\n\nIt is "
       "diggable by oric destructive magic."},
      {WindowCell, site,
       "A transparent window in the wall.\n\nIt is impassable. It is diggable by oric destructive "
       "magic. It blocks ranged attacks from foes. You can hide just behind it. You can use it to "
       "propel yourself with a jump."},
      {WaterCell, site,
       "This is shallow water. Only monsters that can swim will follow you there.\n\nIt is "
       "possible to traverse by swimming."},
      {ChasmCell,
       {.Depth = 8},
       "A deep chasm. If you jump into it, you'll be dead.\n\nIt is impassable. It can be "
       "traversed with levitation."},
      {CavernCell, site, "This is natural cave ground."},
      {ScrollCell, {.Depth = 3, .Object = 3}, "A message. It can be read."},
      {PotionCell,
       {.Depth = 3, .Object = 1, .ObjectDesc = "Drinking a magic potion will replenish 1 MP."},
       "Drinking a magic potion will replenish 1 MP.\n\nYou cannot carry around potions, you drink "
       "them when you move onto them."},
      {StoneCell, {.Depth = 3, .Object = 6, .ObjectDesc = "Some stone."}, "Some stone."},
      {StoneCell, {.Depth = 3, .Object = 10, .ObjectDesc = "Some stone."}, ""},
      // An emptied story position reads as paved ground but keeps the story kind's properties.
      {StoryCell,
       {.Depth = 8, .Object = 0},
       "Paved ground is a way built of small stones. Patrols often use it between buildings.\n\n"
       "It blocks ranged attacks from foes. You can hide just behind it."},
  };
  for (const testCase& tc : cases) EXPECT_EQ(Desc(tc.c, tc.site), tc.want) << int{tc.c};

  // Only the endings are compared for the barrel and the tree, so their kind texts can be reworded
  // without touching this test, but the sentences and their order cannot.
  const std::string barrel = Desc(BarrelCell, site);
  EXPECT_TRUE(barrel.ends_with("\n\nIt is flammable. You can hide just behind it.")) << barrel;
  const std::string tree = Desc(TreeCell, site);
  EXPECT_TRUE(
      tree.ends_with("\n\nIt is flammable. It blocks ranged attacks from foes. You can "
                     "hide just behind it."))
      << tree;
  // Equality with StairDesc also shows that stairs get no property sentences. The sites have no
  // object, so fake stairs must get their text from the depth alone.
  EXPECT_EQ(Desc(FakeStairCell, site), StairDesc(0, 3));
  EXPECT_EQ(Desc(FakeStairCell, {.Depth = 8}), StairDesc(0, 8));
  // Without this the two comparisons above would still pass if StairDesc ignored the depth.
  EXPECT_NE(StairDesc(0, 3), StairDesc(0, 8));
  EXPECT_EQ(Desc(StairCell, {.Depth = 5, .Object = 2}), StairDesc(2, 5));
}

TEST(CellTest, NamesAndLooks) {
  struct testCase {
    cell c;
    cellSite site;
    std::string name;
    // The expected result of ShortDesc. It equals the bare name for kinds that take no article,
    // and for stones and magaras it is the object's ObjectShortDesc.
    std::string withArticle;
    cellStyle style;
  };
  // Depths 7, 8 and 11 cover both sides of the deep chasm rule, and 7 and 8 the rule for stairs.
  // The emptied story row carries the name "x" to prove that it is ignored in favour of the
  // ground's name. Stone rows without texts are there for their colours, one for each special
  // value plus 2 for the default. Rows expecting {} want glyph 0; for item 13 that goes together
  // with a valid name, while the rows at the end want the name to be empty as well.
  const std::vector<testCase> cases = {
      {WallCell, {}, "wall", "a wall", {'#', ColorFgLOS}},
      {GroundCell, {}, "paved ground", "paved ground", {'.', ColorFgLOS}},
      {DoorCell, {}, "door", "a door", {'+', ColorFgPlace}},
      {ExtinguishedCampfireCell,
       {},
       "extinguished campfire",
       "an extinguished campfire",
       {U'○', ColorFgLOS}},
      {TreeCell, {}, "banana tree", "a banana tree", {U'♣', ColorFgTree}},
      {HoledWallCell, {}, "holed wall", "a holed wall", {U'Π', ColorPalette13}},
      {WindowCell, {}, "closed window", "a closed window", {U'Θ', ColorPalette13}},
      {QueenRockCell, {}, "queen rock", "queen rock", {U'‗', ColorFgLOS}},
      {ChasmCell, {.Depth = 7}, "chasm", "a chasm", {U'◊', ColorFgLOS}},
      {ChasmCell, {.Depth = 8}, "deep chasm", "a deep chasm", {U'◊', ColorPalette13}},
      {ChasmCell, {.Depth = 11}, "deep chasm", "a deep chasm", {U'◊', ColorPalette13}},
      {FakeStairCell, {.Depth = 7}, "stairs downwards", "stairs downwards", {'>', ColorFgPlace}},
      {FakeStairCell,
       {.Depth = 8},
       "deep stairs downwards",
       "deep stairs downwards",
       {'>', ColorPalette13}},
      {StairCell,
       {.Depth = 8, .Object = 0},
       "deep stairs downwards",
       "deep stairs downwards",
       {'>', ColorPalette13}},
      {StairCell,
       {.Depth = 3, .Object = 1},
       "monolith portal",
       "a monolith portal",
       {U'Δ', ColorFgMagicPlace}},
      {StairCell,
       {.Depth = 3, .Object = 2},
       "blocked stairs downwards",
       "blocked stairs downwards",
       {'>', ColorFgMagicPlace}},
      {ScrollCell, {.Object = 3}, "message", "a message", {'?', ColorPalette13}},
      {ScrollCell, {.Object = 0}, "story message", "a story message", {'?', ColorFgMagicPlace}},
      {StoryCell,
       {.Object = 0, .ObjectName = "x"},
       "paved ground",
       "paved ground",
       {'.', ColorFgLOS}},
      {StoryCell,
       {.Object = 1, .ObjectName = "Rudurad"},
       "Rudurad",
       "Rudurad",
       {'S', ColorFgPlayer}},
      {StoryCell,
       {.Object = 2, .ObjectName = "Zurezod"},
       "Zurezod",
       "Zurezod",
       {'M', ColorFgPlayer}},
      {StoryCell, {.Object = 3, .ObjectName = "a"}, "a", "a", {'=', ColorFgPlayer}},
      {StoryCell, {.Object = 4, .ObjectName = "s"}, "s", "s", {'=', ColorFgMagicPlace}},
      {ItemCell, {.Object = 5, .ObjectName = "cloak"}, "cloak", "cloak", {'[', ColorFgObject}},
      {ItemCell, {.Object = 12, .ObjectName = "amulet"}, "amulet", "amulet", {'=', ColorFgObject}},
      {ItemCell, {.Object = 13, .ObjectName = "artifact"}, "artifact", "artifact", {}},
      {PotionCell,
       {.Object = 0, .ObjectName = "health potion"},
       "health potion",
       "a health potion",
       {'!', ColorFgHPok}},
      {PotionCell,
       {.Object = 1, .ObjectName = "elixir"},
       "elixir",
       "an elixir",
       {'!', ColorFgMPok}},
      {MagaraCell,
       {.Object = 4, .ObjectName = "m", .ObjectShortDesc = "m (4)"},
       "m",
       "m (4)",
       {'/', ColorFgObject}},
      {StoneCell,
       {.Object = 0, .ObjectName = "n", .ObjectShortDesc = "an n"},
       "n",
       "an n",
       {U'∩', ColorFgPlace}},
      {StoneCell, {.Object = 1}, "", "", {U'∩', ColorFgObject}},
      {StoneCell, {.Object = 2}, "", "", {U'∩', ColorFgMagicPlace}},
      {StoneCell, {.Object = 7}, "", "", {U'∩', ColorPalette13}},
      {StoneCell, {.Object = 8}, "", "", {U'∩', ColorPalette13}},
      {StoneCell, {.Object = 9}, "", "", {U'∩', ColorFgPlayer}},
      // Object values outside their family have no name and no glyph.
      {StoneCell, {.Object = 10, .ObjectName = "n"}, "", "", {}},
      {StairCell, {.Object = 3}, "", "", {}},
      {ScrollCell, {.Object = -1}, "", "", {}},
      {PotionCell, {.Object = 2, .ObjectName = "p"}, "", "", {}},
      {MagaraCell, {.Object = 23, .ObjectName = "m"}, "", "", {}},
      {kindOf(26), {}, "", "", {}},
  };
  for (const testCase& tc : cases) {
    // All three functions get the same cell and site, so a row also checks that name, article form
    // and look agree on whether the object is valid. The kind and object numbers in the message
    // identify the failing row, since many rows share a kind.
    EXPECT_EQ(ShortString(tc.c, tc.site), tc.name) << int{tc.c} << " " << tc.site.Object;
    EXPECT_EQ(ShortDesc(tc.c, tc.site), tc.withArticle) << int{tc.c} << " " << tc.site.Object;
    EXPECT_EQ(Style(tc.c, tc.site), tc.style) << int{tc.c} << " " << tc.site.Object;
  }
}

}  // namespace
}  // namespace sundrelin
