/*
 * Checks the magara table, the composed descriptions and the random choice of kinds. The table
 * test holds its own copy of the expected values and rebuilds each description's duration sentence
 * from them, so a changed row has to be changed in both places. The random tests run over many
 * fixed seeds, feeding results back as already generated or predicting a draw with a twin
 * generator, which makes a failure repeatable.
 */
#include "sundrelin/magic/magaras.h"

#include <algorithm>
#include <iterator>
#include <set>
#include <vector>

#include "fmt/format.h"
#include "gtest/gtest.h"

namespace sundrelin {
namespace {

TEST(MagarasTest, KindTable) {
  struct Case {
    magaraKind kind;
    const char* name;
    int32_t charges;
    magaraClass cls;
    bool teleport;
    int32_t turns;
    bool delayed;  // the description calls the turns a delay
  };
  const Case cases[] = {
      {NoMagara, "empty slot", 0, NoMagaraClass, false, 0, false},
      {BlinkMagara, "magara of blinking", 4, OricMagaraClass, true, 0, false},
      {DigMagara, "magara of digging", 4, OricMagaraClass, false, 8, false},
      {TeleportMagara, "magara of teleportation", 4, OricMagaraClass, true, 0, false},
      {SwiftnessMagara, "magara of swiftness", 4, NoMagaraClass, false, 4, false},
      {LevitationMagara, "magara of levitation", 6, OricMagaraClass, false, 18, false},
      {FireMagara, "magara of fire", 6, FireMagaraClass, false, 0, false},
      {FogMagara, "magara of fog", 6, HarmonicMagaraClass, false, 0, false},
      {ShadowsMagara, "magara of shadows", 5, HarmonicMagaraClass, false, 15, false},
      {NoiseMagara, "magara of noise", 6, HarmonicMagaraClass, false, 0, false},
      {ConfusionMagara, "magara of confusion", 4, HarmonicMagaraClass, false, 12, false},
      {SleepingMagara, "magara of sleeping", 4, HarmonicMagaraClass, false, 0, false},
      {TeleportOtherMagara, "magara of teleport other", 4, OricMagaraClass, true, 0, false},
      {SwappingMagara, "magara of swapping", 4, OricMagaraClass, true, 0, false},
      {ParalysisMagara, "magara of paralysis", 5, HarmonicMagaraClass, false, 6, false},
      {ObstructionMagara, "magara of obstruction", 5, OricMagaraClass, false, 15, false},
      {LignificationMagara, "magara of lignification", 4, NoMagaraClass, false, 15, false},
      {EnergyMagara, "magara of energy", 1, NoMagaraClass, false, 0, false},
      {TransparencyMagara, "magara of transparency", 5, HarmonicMagaraClass, false, 15, false},
      {DisguiseMagara, "magara of disguise", 4, HarmonicMagaraClass, false, 9, false},
      {DelayedNoiseMagara, "magara of delayed noise", 6, HarmonicMagaraClass, false, 13, true},
      {DispersalMagara, "magara of dispersal", 5, OricMagaraClass, true, 0, false},
      {DelayedOricExplosionMagara, "magara of oric explosion", 5, OricMagaraClass, false, 8, true},
  };
  // Catches a kind added to the enumeration without a case here, provided MagaraKindCount was
  // raised with it.
  ASSERT_EQ(std::size(cases), static_cast<size_t>(MagaraKindCount));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(String(c.kind), c.name);
    EXPECT_EQ(DefaultCharges(c.kind), c.charges);
    EXPECT_EQ(Class(c.kind), c.cls);
    EXPECT_EQ(IsTeleportMagic(c.kind), c.teleport);
    EXPECT_EQ(Duration(c.kind), c.turns);
    EXPECT_FALSE(DescText(c.kind).empty());
    // Built from the expected columns, not from Duration, so a wrong number or the wrong word
    // shows up; no turns means no sentence at all.
    const std::string lasts = c.turns == 0 ? ""
                                           : fmt::format(" {} lasts for {} turns.",
                                                         c.delayed ? "Delay" : "Effect", c.turns);
    // The 2 charges match no kind's default, which shows that the text prints the record's own
    // count.
    EXPECT_EQ((magara{c.kind, 2}).Desc(), fmt::format("The {} {}{}\n\nIt currently has 2 charges.",
                                                      c.name, DescText(c.kind), lasts));
  }
  // The nearest numbers on either side of the valid range 0 to 22. The enumeration has a fixed
  // underlying type, so these casts are well defined.
  for (const magaraKind outside : {static_cast<magaraKind>(-1), static_cast<magaraKind>(23)}) {
    EXPECT_EQ(String(outside), "");
    EXPECT_EQ(DefaultCharges(outside), 0);
    EXPECT_EQ(Class(outside), NoMagaraClass);
    EXPECT_FALSE(IsTeleportMagic(outside));
    EXPECT_EQ(Duration(outside), 0);
    EXPECT_EQ(DescText(outside), "");
  }
}

TEST(MagarasTest, Descriptions) {
  EXPECT_EQ((magara{FogMagara, 6}).ShortDesc(), "magara of fog (6)");
  const std::string dig = magara{DigMagara, 3}.Desc();
  // Searching backwards from position 0 can match only at the start, so this is a prefix test.
  EXPECT_EQ(dig.rfind("The magara of digging ", 0), 0u);
  // The leading period ties the duration sentence to the end of the kind's text, and the line
  // breaks tie it to the paragraph about charges.
  EXPECT_NE(dig.find(". Effect lasts for 8 turns.\n\n"), std::string::npos);
  EXPECT_TRUE(dig.ends_with("\n\nIt currently has 3 charges."));
  const std::string noise = magara{DelayedNoiseMagara, 1}.Desc();
  EXPECT_NE(noise.find(" Delay lasts for 13 turns."), std::string::npos);
  EXPECT_EQ(noise.find("Effect lasts"), std::string::npos);
  const std::string blink = magara{BlinkMagara, 4}.Desc();
  EXPECT_EQ(blink.find("lasts for"), std::string::npos);
  EXPECT_EQ(magara{}.Desc(),
            "The empty slot can be used for a new magara.\n\nIt currently has 0 charges.");
}

TEST(MagarasTest, RandomKindsNeverRepeat) {
  // These have rows in the table but no place in the random list.
  const std::set<magaraKind> never = {NoMagara, DispersalMagara, DelayedOricExplosionMagara};
  struct Case {
    magara (*pick)(tessera::Rand&, std::span<const magaraKind>);
    size_t kinds;
    bool energy;
  };
  const Case cases[] = {{RandomStartingMagara, 19, false}, {RandomMagara, 20, true}};
  for (const Case& c : cases) {
    for (uint64_t seed = 0; seed < 20; ++seed) {
      tessera::Rand rd(seed);
      std::vector<magaraKind> generated;
      // As many draws as the list has kinds, each told of the earlier ones. The last has a single
      // free kind to find, which exercises the redrawing.
      for (size_t i = 0; i < c.kinds; ++i) {
        const magara m = c.pick(rd, generated);
        EXPECT_EQ(m.Charges, DefaultCharges(m.Kind));
        generated.push_back(m.Kind);
      }
      const std::set<magaraKind> distinct(generated.begin(), generated.end());
      // As many distinct kinds as draws means that none repeated and that the whole list came up.
      EXPECT_EQ(distinct.size(), c.kinds);
      EXPECT_EQ(distinct.contains(EnergyMagara), c.energy);
      for (magaraKind k : never) EXPECT_FALSE(distinct.contains(k));
      // Every kind made already: a damaged saved game must not hang the game.
      EXPECT_TRUE(distinct.contains(c.pick(rd, generated).Kind));
    }
  }
}

TEST(MagarasTest, StartingMagaraDrawsFromItsList) {
  // The list ends with 18, 20, 19: draws 16..18 give transparency, delayed noise and disguise.
  const magaraKind tail[] = {TransparencyMagara, DelayedNoiseMagara, DisguiseMagara};
  for (uint64_t seed = 0; seed < 200; ++seed) {
    // Two generators with one seed give the same sequence, so the second foretells the index that
    // the choice uses. With nothing generated yet, the first draw is accepted at once.
    tessera::Rand rd(seed), same(seed);
    const int draw = same.IntN(19);
    const magaraKind k = RandomStartingMagara(rd, {}).Kind;
    // Draw 0 gives kind 1 and draw 15 gives kind 16; draw 17 gives tail[1], DelayedNoiseMagara.
    EXPECT_EQ(k, draw < 16 ? static_cast<magaraKind>(draw + 1) : tail[draw - 16]) << draw;
  }
}

}  // namespace
}  // namespace sundrelin
