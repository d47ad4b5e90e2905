/*
 * Checks the key, modifier, mouse and effect helpers on small literal values. Effects are run by
 * hand, by calling the Cmd they hold, so no queue or running program is needed.
 */
#include "tessera/messages.h"

#include "gtest/gtest.h"

namespace tessera {
namespace {

TEST(KeyTest, RunesAndNamedKeys) {
  EXPECT_TRUE(Key("a").IsRune());
  EXPECT_TRUE(Key("\u00e9").IsRune());
  EXPECT_TRUE(Key(" ").IsRune());
  EXPECT_FALSE(Key("Enter").IsRune());
  EXPECT_FALSE(Key("").IsRune());
  EXPECT_TRUE(Key("Enter").In({"Escape", "Enter"}));
  EXPECT_FALSE(Key("e").In({"Escape", "Enter"}));
}

TEST(ModMaskTest, Names) {
  EXPECT_EQ(ModNone.String(), "None");
  EXPECT_EQ((ModCtrl | ModShift).String(), "Ctrl+Shift");
  EXPECT_EQ((ModShift | ModAlt | ModCtrl).String(), "Ctrl+Alt+Shift");
  EXPECT_EQ((ModMeta | ModShift).String(), "Meta+Shift");
}

TEST(MouseActionTest, Names) {
  EXPECT_EQ(String(MouseMain), "MouseMain");
  EXPECT_EQ(String(MouseWheelDown), "MouseWheelDown");
  EXPECT_EQ(String(MouseMove), "MouseMove");
  // The last action, MouseMove, is 6, so 9 matches no case and gives the empty string.
  EXPECT_EQ(String(static_cast<MouseAction>(9)), "");
}

TEST(EffectTest, Constructors) {
  EXPECT_TRUE(Effect().IsNull());
  EXPECT_TRUE(Effect(nullptr).IsNull());
  // An empty Cmd must become null; if it were stored, calling it would throw
  // std::bad_function_call.
  EXPECT_TRUE(Effect(Cmd()).IsNull());
  EXPECT_TRUE(Batch().IsNull());
  EXPECT_NE(Effect([] { return Msg(1); }).AsCmd(), nullptr);
  EXPECT_NE(Effect([](std::stop_token, MsgQueue&) {}).AsSub(), nullptr);

  const Effect end = End();
  ASSERT_NE(end.AsCmd(), nullptr);
  EXPECT_EQ((*end.AsCmd())().type(), typeid(msgEnd));

  const Effect batch = Batch(End(), nullptr);
  const Msg msg = (*batch.AsCmd())();
  ASSERT_EQ(msg.type(), typeid(msgBatch));
  // The null effect is kept in the list, so the size is 2 and whoever unpacks a batch can meet
  // null entries.
  EXPECT_EQ(std::any_cast<msgBatch>(msg).Effects->size(), 2u);
}

}  // namespace
}  // namespace tessera
