/*
 * Checks the key and mouse translations against tables of events and expected messages. Key rows
 * are independent of each other, while mouse steps run in order through one DragState, so a step's
 * expected result depends on the steps before it. The tests look at that state afterwards too,
 * since it decides what the next event would mean.
 */
#include "tessera-term/translate.h"

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "gtest/gtest.h"

namespace tessera::term {
namespace {

// Differs from a default time, so a translation that dropped the event's time would fail.
const Time stamp = Time(std::chrono::seconds(42));

// One row of the key table; wantMod is compared only when a message is expected.
struct keyCase {
  KeyCode code;
  int32_t rune;
  ModMask mod;
  std::optional<std::string> key;  // none: no message
  ModMask wantMod;
};

TEST(TranslateKeyTest, KeyTable) {
  // The back-tab rows cover shift being added, already present and joined to another modifier. The
  // last four rows are codes without a name, which must give no message rather than an empty key.
  const std::vector<keyCase> cases = {
      {KeyCtrlH, 0, ModNone, "Backspace", ModNone},
      {KeyDEL, 0, ModNone, "Backspace", ModNone},
      {KeyCtrlI, 0, ModNone, "Tab", ModNone},
      {KeyBacktab, 0, ModNone, "Tab", ModShift},
      {KeyBacktab, 0, ModShift, "Tab", ModShift},
      {KeyBacktab, 0, ModCtrl, "Tab", ModCtrl | ModShift},
      {KeyCtrlM, 0, ModNone, "Enter", ModNone},
      {KeyEscape, 0, ModAlt, "Escape", ModAlt},
      {KeyUp, 0, ModNone, "ArrowUp", ModNone},
      {KeyDown, 0, ModNone, "ArrowDown", ModNone},
      {KeyRight, 0, ModShift, "ArrowRight", ModShift},
      {KeyLeft, 0, ModCtrl | ModAlt, "ArrowLeft", ModCtrl | ModAlt},
      {KeyPageUp, 0, ModNone, "PageUp", ModNone},
      {KeyPageDown, 0, ModNone, "PageDown", ModNone},
      {KeyHome, 0, ModNone, "Home", ModNone},
      {KeyEnd, 0, ModNone, "End", ModNone},
      {KeyInsert, 0, ModNone, "Insert", ModNone},
      {KeyDelete, 0, ModNone, "Delete", ModNone},
      {KeyRune, 'a', ModNone, "a", ModNone},
      {KeyRune, ' ', ModNone, " ", ModNone},
      {KeyRune, 0xE9, ModNone, "\u00e9", ModNone},
      {KeyRune, 'x', ModAlt, "x", ModAlt},
      {static_cast<KeyCode>(1), 0, ModNone, std::nullopt, ModNone},   // control-A
      {static_cast<KeyCode>(10), 0, ModNone, std::nullopt, ModNone},  // control-J
      {static_cast<KeyCode>(0), 0, ModNone, std::nullopt, ModNone},
      {KeyOther, 0, ModNone, std::nullopt, ModNone},
  };
  for (const keyCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "code " << c.code << " rune " << c.rune);
    const std::optional<MsgKeyDown> msg = TranslateKey({c.code, c.rune, c.mod, stamp});
    // Ends the test on a mismatch, so that neither optional is read while empty below.
    ASSERT_EQ(msg.has_value(), c.key.has_value());
    if (!msg) continue;
    EXPECT_EQ(msg->Key.String(), *c.key);
    EXPECT_EQ(msg->Mod, c.wantMod);
    EXPECT_EQ(msg->Time, stamp);
  }
}

// One event and the action it should give, in the state left by the earlier steps.
struct mouseStep {
  uint32_t buttons;
  Point p;
  std::optional<MouseAction> action;  // none: no message
};

// The caller owns drag and can inspect it after the last step. A failed ASSERT returns from this
// function only, so the caller's own checks still run.
void runSteps(const std::vector<mouseStep>& steps, DragState& drag) {
  for (size_t i = 0; i < steps.size(); ++i) {
    SCOPED_TRACE(testing::Message() << "step " << i);
    const mouseStep& s = steps[i];
    const std::optional<MsgMouse> msg = TranslateMouse({s.buttons, s.p, ModNone, stamp}, drag);
    ASSERT_EQ(msg.has_value(), s.action.has_value());
    if (!msg) continue;
    // Compared by name, so that a failure prints the actions in words.
    EXPECT_EQ(String(msg->Action), String(*s.action));
    EXPECT_EQ(msg->P, s.p);
  }
}

TEST(TranslateMouseTest, DragReportsPressMovesAndRelease) {
  DragState drag;
  // A new DragState starts at {0, 0}, so the first event at {3, 3} counts as a move. The press and
  // drag leave that position stored, which is why {3, 3} is silent after the release and {5, 3} is
  // not.
  runSteps(
      {
          {ButtonNone, {3, 3}, MouseMove},
          {ButtonPrimary, {3, 3}, MouseMain},
          {ButtonPrimary, {4, 3}, MouseMove},
          {ButtonPrimary, {5, 3}, MouseMove},
          {ButtonPrimary, {5, 3}, MouseMove},  // also in the same cell
          {ButtonNone, {5, 3}, MouseRelease},
          // The release left the last unbuttoned move where it was.
          {ButtonNone, {3, 3}, std::nullopt},
          {ButtonNone, {5, 3}, MouseMove},
          {ButtonNone, {5, 3}, std::nullopt},
      },
      drag);
  EXPECT_FALSE(drag.mousedrag);
  EXPECT_EQ(drag.mousePos, (Point{5, 3}));
}

TEST(TranslateMouseTest, ButtonsWheelAndOtherSets) {
  DragState drag;
  // The wheel step between press and release must not end the drag: the primary button after it is
  // still a move, and the next ButtonNone a release.
  runSteps(
      {
          {ButtonSecondary, {1, 1}, MouseSecondary},
          {ButtonWheelUp, {1, 1}, MouseWheelUp},  // the drag goes on
          {ButtonPrimary, {2, 1}, MouseMove},     // another single button while one is held
          {ButtonNone, {2, 1}, MouseRelease},
          {ButtonMiddle, {2, 2}, MouseAuxiliary},
          {ButtonNone, {2, 2}, MouseRelease},
          {ButtonWheelDown, {0, 0}, MouseWheelDown},
          {ButtonPrimary | ButtonSecondary, {0, 0}, std::nullopt},
          {ButtonPrimary | ButtonWheelUp, {0, 0}, std::nullopt},
      },
      drag);
  // The combined sets began no drag, and the ButtonNone steps above were releases, so mousePos
  // still has its initial value.
  EXPECT_FALSE(drag.mousedrag);
  // The first move at the initial position reports nothing.
  EXPECT_FALSE(TranslateMouse({ButtonNone, {0, 0}, ModNone, stamp}, drag).has_value());
}

TEST(TranslateMouseTest, ModifiersAndTimePassThrough) {
  DragState drag;
  // A press is used because it also changes the drag state, checked last.
  const std::optional<MsgMouse> msg =
      TranslateMouse({ButtonPrimary, {7, 8}, ModShift | ModCtrl, stamp}, drag);
  ASSERT_TRUE(msg.has_value());
  EXPECT_EQ(msg->Mod, ModShift | ModCtrl);
  EXPECT_EQ(msg->Time, stamp);
  EXPECT_TRUE(drag.mousedrag);
}

}  // namespace
}  // namespace tessera::term
