#include "sundrelin/magic/magaras.h"

#include <algorithm>
#include <set>
#include <vector>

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
  };
  const Case cases[] = {
      {NoMagara, "empty slot", 0, NoMagaraClass, false, 0},
      {BlinkMagara, "magara of blinking", 4, OricMagaraClass, true, 0},
      {DigMagara, "magara of digging", 4, OricMagaraClass, false, 8},
      {SwiftnessMagara, "magara of swiftness", 4, NoMagaraClass, false, 4},
      {LevitationMagara, "magara of levitation", 6, OricMagaraClass, false, 18},
      {FireMagara, "magara of fire", 6, FireMagaraClass, false, 0},
      {ShadowsMagara, "magara of shadows", 5, HarmonicMagaraClass, false, 15},
      {SwappingMagara, "magara of swapping", 4, OricMagaraClass, true, 0},
      {LignificationMagara, "magara of lignification", 4, NoMagaraClass, false, 15},
      {EnergyMagara, "magara of energy", 1, NoMagaraClass, false, 0},
      {DisguiseMagara, "magara of disguise", 4, HarmonicMagaraClass, false, 9},
      {DelayedNoiseMagara, "magara of delayed noise", 6, HarmonicMagaraClass, false, 13},
      {DispersalMagara, "magara of dispersal", 5, OricMagaraClass, true, 0},
      {DelayedOricExplosionMagara, "magara of oric explosion", 5, OricMagaraClass, false, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(String(c.kind), c.name);
    EXPECT_EQ(DefaultCharges(c.kind), c.charges);
    EXPECT_EQ(Class(c.kind), c.cls);
    EXPECT_EQ(IsTeleportMagic(c.kind), c.teleport);
    EXPECT_EQ(Duration(c.kind), c.turns);
  }
  EXPECT_EQ(String(static_cast<magaraKind>(23)), "");
  EXPECT_EQ(DefaultCharges(static_cast<magaraKind>(-1)), 0);
  for (int32_t k = 0; k < MagaraKindCount; ++k) {
    EXPECT_FALSE(DescText(static_cast<magaraKind>(k)).empty()) << k;
  }
}

TEST(MagarasTest, Descriptions) {
  EXPECT_EQ((magara{FogMagara, 6}).ShortDesc(), "magara of fog (6)");
  const std::string dig = magara{DigMagara, 3}.Desc();
  EXPECT_EQ(dig.rfind("The magara of digging ", 0), 0u);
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
      for (size_t i = 0; i < c.kinds; ++i) {
        const magara m = c.pick(rd, generated);
        EXPECT_EQ(m.Charges, DefaultCharges(m.Kind));
        generated.push_back(m.Kind);
      }
      const std::set<magaraKind> distinct(generated.begin(), generated.end());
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
    tessera::Rand rd(seed), same(seed);
    const int draw = same.IntN(19);
    const magaraKind k = RandomStartingMagara(rd, {}).Kind;
    EXPECT_EQ(k, draw < 16 ? static_cast<magaraKind>(draw + 1) : tail[draw - 16]) << draw;
  }
}

}  // namespace
}  // namespace sundrelin
