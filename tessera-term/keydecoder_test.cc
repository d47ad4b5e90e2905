/*
 * Feeds lists of characters and key codes to a KeyDecoder and compares the events with a table,
 * covering plain keys, Alt prefixes, dropped sequences and sequences cut short. decodeAll stands
 * in for the reading loop: it passes inputs to Feed and calls Finish at each batchEnd and once
 * more at the end. Further tests check the limit on held bytes, the modifier arithmetic and the
 * lookup of capability names, the last against a map that plays the terminal.
 */
#include "tessera-term/keydecoder.h"

#include <curses.h>

#include <map>
#include <string>
#include <vector>

#include "gtest/gtest.h"

namespace tessera::term {
namespace {

RawInput ch(int32_t c) { return {false, c}; }
RawInput code(int32_t c) { return {true, c}; }

struct want {
  KeyCode code;
  int32_t rune = 0;
  ModMask mod = ModNone;
};

// batchEnd among the inputs ends a batch of input early, as a new wake-up does.
struct decodeCase {
  std::string name;
  std::vector<RawInput> inputs;
  std::vector<want> events;
};

// decodeAll catches this value before Feed, so the decoder never sees the code -1.
constexpr RawInput batchEnd{true, -1};
// Above curses' largest key code, KEY_MAX (511), so it cannot match the fixed table and must be
// found among the run-time codes.
constexpr int32_t ctrlUpCode = 600;

std::vector<KeyEvent> decodeAll(KeyDecoder& decoder, const std::vector<RawInput>& inputs) {
  std::vector<KeyEvent> out;
  for (const RawInput& in : inputs) {
    if (in.IsCode && in.Value == batchEnd.Value) {
      decoder.Finish({}, out);
    } else {
      decoder.Feed(in, {}, out);
    }
  }
  // Runs for every case, so an ESC or a sequence left open shows up as events instead of being
  // lost.
  decoder.Finish({}, out);
  return out;
}

TEST(KeyDecoderTest, Decodes) {
  const std::vector<decodeCase> cases = {
      {"letter", {ch('a')}, {{KeyRune, 'a'}}},
      {"non-ASCII", {ch(0x263A)}, {{KeyRune, 0x263A}}},
      {"control-A", {ch(1)}, {{static_cast<KeyCode>(1)}}},
      {"control-H", {ch(8)}, {{KeyCtrlH}}},
      {"delete character", {ch(127)}, {{KeyDEL}}},
      {"C1 control", {ch(0x85)}, {{KeyOther}}},
      {"surrogate", {ch(0xD800)}, {{KeyOther}}},
      {"arrow", {code(KEY_UP)}, {{KeyUp}}},
      {"shift-up", {code(KEY_SR)}, {{KeyUp, 0, ModShift}}},
      {"shift-left", {code(KEY_SLEFT)}, {{KeyLeft, 0, ModShift}}},
      {"shift-delete", {code(KEY_SDC)}, {{KeyDelete, 0, ModShift}}},
      {"back-tab", {code(KEY_BTAB)}, {{KeyBacktab}}},
      {"backspace key", {code(KEY_BACKSPACE)}, {{KeyDEL}}},
      {"keypad enter", {code(KEY_ENTER)}, {{KeyCtrlM}}},
      {"function key", {code(KEY_F(1))}, {{KeyOther}}},
      {"run-time code", {code(ctrlUpCode)}, {{KeyUp, 0, ModCtrl}}},
      {"escape alone", {ch(27)}, {{KeyEscape}}},
      {"escape at the end of a batch", {ch(27), batchEnd, ch('a')}, {{KeyEscape}, {KeyRune, 'a'}}},
      {"alt letter", {ch(27), ch('a')}, {{KeyRune, 'a', ModAlt}}},
      {"alt escape", {ch(27), ch(27)}, {{KeyEscape, 0, ModAlt}}},
      {"alt arrow", {ch(27), code(KEY_UP)}, {{KeyUp, 0, ModAlt}}},
      {"alt run-time code", {ch(27), code(ctrlUpCode)}, {{KeyUp, 0, ModCtrl | ModAlt}}},
      {"alt then escape", {ch(27), ch('a'), ch(27)}, {{KeyRune, 'a', ModAlt}, {KeyEscape}}},
      {"unknown CSI sequence", {ch(27), ch('['), ch('9'), ch(';'), ch('2'), ch('~')}, {}},
      {"unknown SS3 sequence", {ch(27), ch('O'), ch('z'), ch('b')}, {{KeyRune, 'b'}}},
      {"alt-[ alone", {ch(27), ch('[')}, {{KeyRune, '[', ModAlt}}},
      {"alt-O alone", {ch(27), ch('O'), batchEnd}, {{KeyRune, 'O', ModAlt}}},
      {"interrupted sequence",
       {ch(27), ch('['), ch('1'), code(KEY_DOWN)},
       {{KeyRune, '[', ModAlt}, {KeyRune, '1'}, {KeyDown}}},
      {"sequence cut by a batch end",
       {ch(27), ch('['), ch('2'), batchEnd, ch('x')},
       {{KeyRune, '[', ModAlt}, {KeyRune, '2'}, {KeyRune, 'x'}}},
  };
  for (const decodeCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A new decoder for each case keeps a pending state from leaking into the next; its one
    // run-time code serves the cases that use ctrlUpCode.
    KeyDecoder decoder({{ctrlUpCode, KeyUp, ModCtrl}});
    const std::vector<KeyEvent> got = decodeAll(decoder, c.inputs);
    // Stops here on a mismatch, as the loop below indexes both lists by the length of got.
    ASSERT_EQ(got.size(), c.events.size());
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].Code, c.events[i].code) << i;
      EXPECT_EQ(got[i].Rune, c.events[i].rune) << i;
      EXPECT_EQ(got[i].Mod, c.events[i].mod) << i;
    }
  }
}

TEST(KeyDecoderTest, OverlongSequenceIsGivenBackAsTyped) {
  std::vector<RawInput> inputs = {ch(27), ch('[')};
  for (int i = 0; i < 40; ++i) inputs.push_back(ch('1'));
  inputs.push_back(ch('~'));
  KeyDecoder decoder;
  const std::vector<KeyEvent> got = decodeAll(decoder, inputs);
  // The first 32 ones are held; the 33rd forces out Alt-[ and those 32, 33 events, then follows
  // itself. Seven more ones and '~' arrive as plain runes: 33 + 1 + 7 + 1 = 42.
  ASSERT_EQ(got.size(), 42u);
  EXPECT_EQ(got.front().Mod, ModAlt);
  EXPECT_EQ(got.back().Rune, '~');
}

TEST(KeyDecoderTest, XtermModifiers) {
  // Each expected mask is the parameter less one, read as bits: 7 gives 6, which is 2 + 4, Alt and
  // Ctrl.
  const std::map<int, ModMask> cases = {
      {1, ModNone},          {2, ModShift},
      {3, ModAlt},           {4, ModShift | ModAlt},
      {5, ModCtrl},          {6, ModCtrl | ModShift},
      {7, ModCtrl | ModAlt}, {8, ModCtrl | ModAlt | ModShift},
      {9, ModMeta},
  };
  for (const auto& [parameter, mod] : cases) {
    EXPECT_EQ(XtermModifiers(parameter), mod) << parameter;
  }
}

TEST(KeyDecoderTest, FindModifiedKeysAsksForEveryName) {
  const std::map<std::string, int32_t> terminal = {
      {"kUP5", 600}, {"kLFT", 601}, {"kDC3", 602}, {"kNXT6", 603}};
  const std::vector<ModifiedKey> found = FindModifiedKeys([&](const char* name) {
    const auto it = terminal.find(name);
    // 0 tells FindModifiedKeys that the terminal lacks the name, and no entry is made.
    return it == terminal.end() ? 0 : it->second;
  });
  ASSERT_EQ(found.size(), terminal.size());
  // The keys come in the order of the name table, not of the codes, so they are indexed by code
  // before comparing.
  std::map<int32_t, std::pair<KeyCode, ModMask>> byCode;
  for (const ModifiedKey& k : found) byCode[k.Code] = {k.Key, k.Mod};
  EXPECT_EQ(byCode[600], std::make_pair(KeyUp, ModCtrl));
  EXPECT_EQ(byCode[601], std::make_pair(KeyLeft, ModShift));
  EXPECT_EQ(byCode[602], std::make_pair(KeyDelete, ModAlt));
  EXPECT_EQ(byCode[603], std::make_pair(KeyPageDown, ModCtrl | ModShift));
}

}  // namespace
}  // namespace tessera::term
