/*
 * Tests InflictDamage on a small level with the player next to a guard. Each table row runs one
 * hit of 1 point with threshold 1 on a fresh game and checks hit points, animations, the story
 * line and the statistics; the second test follows the cloak's magic gain over several hits.
 */
#include "sundrelin/rules/combat.h"

#include <string>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "sundrelin/rules/game.h"
#include "sundrelin/testing/testgame.h"

namespace sundrelin {
namespace {

using testing::ElementsAre;

// Counts calls instead of drawing, so the tests can tell a normal hit from a critical one.
class warningUI : public gameUI {
 public:
  void WoundedAnimation() override { ++wounds; }
  void CriticalHPWarning() override { ++warnings; }
  int wounds = 0;
  int warnings = 0;
};

struct hitCase {
  int32_t hp, bonus;
  int32_t wantHP, wantBonus;
  bool warned;
  std::string story;
};

TEST(CombatTest, DamageTakesBonusPointsFirstAndWarnsAtTheLastPoint) {
  const std::vector<hitCase> cases = {
      {5, 4, 5, 3, false, "Hit by guard (HP: 5)"},  // lignified
      {5, 0, 4, 0, false, "Hit by guard (HP: 4)"},
      {2, 0, 1, 0, true, "Critical hit by guard (HP: 1)"},
      {1, 0, 0, 0, false, "Killed by guard"},
      {1, 1, 1, 0, false, "Hit by guard (HP: 1)"},
  };
  for (const hitCase& c : cases) {
    game g = levelOf({"@g"});
    warningUI ui;
    g.md = &ui;
    g.Depth = 3;
    g.Turn = 12;
    g.Player.HP = c.hp;
    g.Player.HPbonus = c.bonus;
    InflictDamage(g, g.Monsters[0], 1, 1);
    SCOPED_TRACE(c.story);
    EXPECT_EQ(g.Player.HP, c.wantHP);
    EXPECT_EQ(g.Player.HPbonus, c.wantBonus);
    EXPECT_EQ(ui.warnings, c.warned ? 1 : 0);
    // A critical hit plays the wounded animation twice: once as every hit does, once with the
    // warning.
    EXPECT_EQ(ui.wounds, c.warned ? 2 : 1);
    EXPECT_THAT(g.Stats.Story, ElementsAre("Depth  3|Turn    12| " + c.story));
    EXPECT_EQ(g.Stats.ReceivedHits, 1);
    EXPECT_EQ(g.Stats.Damage, 1);
    EXPECT_EQ(g.Stats.DDamage[3], 1);
  }
}

TEST(CombatTest, TheCloakOfConversionTurnsSurvivedHitsIntoMagicUpToSix) {
  game g = levelOf({"@g"});
  g.Player.Inventory.Body = CloakConversion;
  g.Player.HP = 4;
  g.Player.MP = 5;
  InflictDamage(g, g.Monsters[0], 1, 1);
  EXPECT_EQ(g.Player.MP, 6);
  // MP is already 6, so this survived hit adds nothing.
  InflictDamage(g, g.Monsters[0], 1, 1);
  EXPECT_EQ(g.Player.MP, 6);
  g.Player.HP = 1;
  g.Player.MP = 2;
  InflictDamage(g, g.Monsters[0], 1, 1);
  EXPECT_EQ(g.Player.HP, 0);
  EXPECT_EQ(g.Player.MP, 2) << "a killing hit converts nothing";
}

}  // namespace
}  // namespace sundrelin
