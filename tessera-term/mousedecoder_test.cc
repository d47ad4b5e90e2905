#include "tessera-term/mousedecoder.h"

#include <curses.h>

#include <optional>
#include <string>
#include <vector>

#include "gtest/gtest.h"

namespace tessera::term {
namespace {

struct report {
  std::string name;
  mmask_t state;
  std::optional<uint32_t> buttons;  // none: no event
  ModMask mod = ModNone;
};

TEST(MouseDecoderTest, KeepsTheSetOfHeldButtons) {
  const std::vector<report> reports = {
      {"move", REPORT_MOUSE_POSITION, ButtonNone},
      {"primary press", BUTTON1_PRESSED, ButtonPrimary},
      {"drag", REPORT_MOUSE_POSITION, ButtonPrimary},
      {"secondary press", BUTTON3_PRESSED, ButtonPrimary | ButtonSecondary},
      {"drag reported as a press again", BUTTON3_PRESSED, ButtonPrimary | ButtonSecondary},
      {"primary release", BUTTON1_RELEASED, ButtonSecondary},
      {"wheel while held", BUTTON4_PRESSED, ButtonWheelUp},
      {"secondary release", BUTTON3_RELEASED, ButtonNone},
      {"release of a button not held", BUTTON2_RELEASED, ButtonNone},
      {"wheel down", BUTTON5_PRESSED, ButtonWheelDown},
      {"wheel release", BUTTON4_RELEASED, std::nullopt},
      {"click", BUTTON1_CLICKED, std::nullopt},
      {"middle press with modifiers", BUTTON2_PRESSED | BUTTON_SHIFT | BUTTON_CTRL, ButtonMiddle,
       ModShift | ModCtrl},
      {"middle release with alt", BUTTON2_RELEASED | BUTTON_ALT, ButtonNone, ModAlt},
  };
  // Shared by all rows: "drag" expects the primary button only because the row before pressed it,
  // and "wheel while held" leaves the secondary button down for the release after it.
  MouseDecoder decoder;
  for (const report& r : reports) {
    SCOPED_TRACE(r.name);
    const std::optional<MouseEvent> ev = decoder.Decode(r.state, {4, 5}, {});
    ASSERT_EQ(ev.has_value(), r.buttons.has_value());
    // The wheel release and the click expect no event, so there is nothing more to compare.
    if (!ev) continue;
    EXPECT_EQ(ev->Buttons, *r.buttons);
    EXPECT_EQ(ev->Mod, r.mod);
    EXPECT_EQ(ev->P, (Point{4, 5}));
  }
}

// A press that the library did not read (the key decoder read it from the terminal's report)
// comes back from the library as a move when released: that move is the release.
TEST(MouseDecoderTest, TheLibrarysMoveAfterAPressItMissedIsTheRelease) {
  MouseDecoder decoder;
  ASSERT_EQ(decoder.DecodeTerminalReport(0, false, {4, 5}, {})->Buttons, ButtonPrimary);
  EXPECT_EQ(decoder.Decode(REPORT_MOUSE_POSITION, {4, 5}, {})->Buttons, ButtonNone);
  // Once released, a move is a move again, and a press the library read is its own.
  EXPECT_EQ(decoder.Decode(BUTTON1_PRESSED, {4, 5}, {})->Buttons, ButtonPrimary);
  EXPECT_EQ(decoder.Decode(REPORT_MOUSE_POSITION, {5, 5}, {})->Buttons, ButtonPrimary);
  EXPECT_EQ(decoder.DecodeTerminalReport(0, true, {5, 5}, {})->Buttons, ButtonNone);
  EXPECT_EQ(decoder.Decode(REPORT_MOUSE_POSITION, {6, 5}, {})->Buttons, ButtonNone);
}

}  // namespace
}  // namespace tessera::term
