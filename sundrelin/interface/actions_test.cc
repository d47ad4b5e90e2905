/*
 * Compares the key tables, texts and key lists of the player's actions with literal values, so a
 * changed default binding or text may have to be changed here as well. The default tables are
 * looked up through ActionOf, the texts through String and targetingModeDescription, and both
 * tables together through keysForAction. The tests share no state beyond those constant tables and
 * can run in any order.
 */
#include "sundrelin/interface/actions.h"

#include <string>
#include <vector>

#include "gtest/gtest.h"

namespace sundrelin {
namespace {

TEST(ActionsTest, DefaultTablesBindTheirKeys) {
  // The sizes catch a binding added or dropped that the sample below does not name.
  EXPECT_EQ(DefaultNormalModeKeys().size(), 47u);
  EXPECT_EQ(DefaultTargetModeKeys().size(), 41u);
  struct binding {
    const keyTable& table;
    tessera::Key key;
    action want;
  };
  const std::vector<binding> cases = {
      {DefaultNormalModeKeys(), "ArrowLeft", ActionW},
      {DefaultNormalModeKeys(), "w", ActionN},
      {DefaultNormalModeKeys(), "L", ActionRunE},
      {DefaultNormalModeKeys(), "Enter", ActionWait},
      {DefaultNormalModeKeys(), ">", ActionDescend},
      {DefaultNormalModeKeys(), "C", ActionStatusScreen},
      {DefaultNormalModeKeys(), "Escape", ActionEscape},
      {DefaultNormalModeKeys(), "Z", ActionNone},
      {DefaultTargetModeKeys(), "w", ActionN},
      {DefaultTargetModeKeys(), "x", ActionEscape},
      {DefaultTargetModeKeys(), " ", ActionEscape},
      {DefaultTargetModeKeys(), "=", ActionNextObject},
      {DefaultTargetModeKeys(), "g", ActionTarget},
      {DefaultTargetModeKeys(), "i", ActionNone},
  };
  for (const binding& c : cases) {
    EXPECT_EQ(ActionOf(c.table, c.key), c.want) << c.key.String();
  }
}

TEST(ActionsTest, TextsFollowTheModeTheActionBelongsTo) {
  struct textCase {
    action a;
    std::string_view text;
    std::string_view examination;
  };
  // The last two values lie just outside 0 to 47 and must give empty texts. The enum has int32_t
  // as its underlying type, so casting 48 or -1 to it is well defined.
  const std::vector<textCase> cases = {
      {ActionNone, "", ""},
      {ActionW, "Move west", "Move cursor west"},
      {ActionRunN, "Travel north", "Big move north"},
      {ActionDescend, "Descend stairs", "Target next stair"},
      {ActionWizardDescend, "", ""},
      {ActionNextObject, "Target next object", "Target next object"},
      {ActionEscape, "Quit targeting mode", "Quit targeting mode"},
      {ActionNextStairs, "Target next stairs", "Target next stairs"},
      {ActionHelpExamine, "Help (keyboard examine mode)", ""},
      {ActionZoomDecr, "decrease zoom", ""},
      {ActionStatusScreen, "Status screen", ""},
      {ActionHowToPlay, "How to play", ""},
      {ActionToggleHarmless, "Pass by harmless monsters", ""},
      {static_cast<action>(ActionCount), "", ""},
      {static_cast<action>(-1), "", ""},
  };
  for (const textCase& c : cases) {
    EXPECT_EQ(String(c.a), c.text) << c.a;
    EXPECT_EQ(targetingModeDescription(c.a), c.examination) << c.a;
  }
  // ActionDescend has an examination text too and still counts as normal mode, while
  // ActionWizardDescend has no text at all and does not.
  EXPECT_TRUE(NormalModeAction(ActionWizardInfo));
  EXPECT_FALSE(NormalModeAction(ActionWizardDescend));
  EXPECT_FALSE(NormalModeAction(ActionNextStairs));
  EXPECT_TRUE(NormalModeAction(ActionMenu));
  EXPECT_TRUE(NormalModeAction(ActionDescend));
  EXPECT_TRUE(NormalModeAction(ActionToggleHarmless));
}

TEST(ActionsTest, KeysForActionJoinsBothTablesSortedWithoutRepeats) {
  const keyTable& n = DefaultNormalModeKeys();
  const keyTable& t = DefaultTargetModeKeys();
  // Texts sort by character code: digits, then capitals, then small letters.
  EXPECT_EQ(keysForAction(n, t, ActionW), "4 or ArrowLeft or a or h");
  // The space key sorts first, so the result starts with the space itself, followed by the joining
  // " or ".
  EXPECT_EQ(keysForAction(n, t, ActionEscape), "  or Escape or X or x");
  EXPECT_EQ(keysForAction(n, t, ActionSave), "S");
  EXPECT_EQ(keysForAction(n, t, ActionHelp), "?");
  EXPECT_EQ(keysForAction(n, t, ActionToggleTiles), "");
}

}  // namespace
}  // namespace sundrelin
