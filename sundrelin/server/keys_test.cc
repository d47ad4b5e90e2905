/*
 * Feeds browser messages to the two readers and checks what comes out. Accepted keys go on through
 * TranslateKey, so the table compares the key name and modifier that result rather than the raw
 * event. Mouse messages are tried on the last cell of the screen and just outside it.
 */
#include "sundrelin/server/keys.h"

#include <vector>

#include "gtest/gtest.h"
#include "tessera-term/translate.h"

namespace sundrelin::server {
namespace {

using tessera::term::TranslateKey;

TEST(BrowserKeyTest, KeysBecomeTheMessagesATerminalGives) {
  struct keyCase {
    nlohmann::json msg;
    const char* key;  // nullptr: refused
    tessera::ModMask mod;
  };
  // "H" with Shift expects no modifier, since the capital already shows it, and "x" with 4 | 2
  // keeps only Alt. "Tab" with Shift becomes a back tab on the way and must come out as "Tab" with
  // Shift again.
  const std::vector<keyCase> cases = {
      {{{"key", "ArrowUp"}}, "ArrowUp", tessera::ModNone},
      {{{"key", "ArrowLeft"}, {"mod", 1}}, "ArrowLeft", tessera::ModShift},
      {{{"key", "Enter"}}, "Enter", tessera::ModNone},
      {{{"key", "Escape"}}, "Escape", tessera::ModNone},
      {{{"key", "Backspace"}}, "Backspace", tessera::ModNone},
      {{{"key", "Tab"}, {"mod", 1}}, "Tab", tessera::ModShift},
      {{{"key", "H"}, {"mod", 1}}, "H", tessera::ModNone},
      {{{"key", "x"}, {"mod", 4 | 2}}, "x", tessera::ModAlt},
      {{{"key", " "}}, " ", tessera::ModNone},
      {{{"key", "é"}}, "é", tessera::ModNone},
      {{{"key", "F1"}}, nullptr, {}},
      {{{"key", "ab"}}, nullptr, {}},
      {{{"key", "\x07"}}, nullptr, {}},
      {{{"key", ""}}, nullptr, {}},
      {{{"key", 3}}, nullptr, {}},
      {{{"key", "a"}, {"mod", 16}}, nullptr, {}},
      {{{"key", "a"}, {"mod", "1"}}, nullptr, {}},
      {{{"mod", 1}}, nullptr, {}},
  };
  for (const keyCase& c : cases) {
    // Names the failing message, as the checks are the same for every row.
    SCOPED_TRACE(c.msg.dump());
    const auto ev = BrowserKey(c.msg);
    if (c.key == nullptr) {
      EXPECT_FALSE(ev);
      continue;
    }
    // ASSERT, not EXPECT: the event is dereferenced next.
    ASSERT_TRUE(ev);
    const auto msg = TranslateKey(*ev);
    ASSERT_TRUE(msg);
    EXPECT_EQ(msg->Key, c.key);
    EXPECT_EQ(msg->Mod, c.mod);
  }
}

TEST(BrowserMouseTest, ButtonsAndCellsOnTheScreenOnly) {
  const auto ok = BrowserMouse({{"buttons", 1}, {"x", 79}, {"y", 23}});
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok->Buttons, 1u);
  EXPECT_EQ(ok->P, (tessera::Point{79, 23}));
  // One past the last column. The rows below try a negative row, a button mask over 31 and a
  // fraction.
  EXPECT_FALSE(BrowserMouse({{"buttons", 1}, {"x", 80}, {"y", 0}}));
  EXPECT_FALSE(BrowserMouse({{"buttons", 1}, {"x", 0}, {"y", -1}}));
  EXPECT_FALSE(BrowserMouse({{"buttons", 64}, {"x", 0}, {"y", 0}}));
  EXPECT_FALSE(BrowserMouse({{"buttons", 1.5}, {"x", 0}, {"y", 0}}));
}

}  // namespace
}  // namespace sundrelin::server
