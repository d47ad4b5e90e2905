/*
 * Runs scripted inputs through fresh decoders and compares the events that come out, for keys and
 * mouse reports, and checks the helpers for modifiers and run-time key codes. The tables list raw
 * inputs mixed with two sentinels, which decodeAll turns into Finish and Flush calls while it
 * feeds everything else. Time is a plain argument, so the timeout test passes a later time and
 * nothing has to sleep.
 */
#include "tessera-term/keydecoder.h"

#include <curses.h>

#include <map>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "gtest/gtest.h"

namespace tessera::term {
namespace {

RawInput ch(int32_t c) { return {false, c}; }
RawInput code(int32_t c) { return {true, c}; }

// The expected key event without its time, which is not compared. The rune stays 0 for anything
// but KeyRune.
struct want {
  KeyCode code;
  int32_t rune = 0;
  ModMask mod = ModNone;
};

// batchEnd among the inputs ends a batch of input early, as a new wake-up does; giveUp is the
// end of the wait for the rest of a begun sequence.
struct decodeCase {
  std::string name;
  std::vector<RawInput> inputs;
  std::vector<want> events;
};

// The decoder sees neither sentinel, as decodeAll catches them first. Being negative, they cannot
// collide with the positive key codes in the tables.
constexpr RawInput batchEnd{true, -1};
constexpr RawInput giveUp{true, -2};
// Not among the library's fixed codes, so decode can find it only in the run-time list given to
// the constructor.
constexpr int32_t ctrlUpCode = 600;

// All inputs of one call carry the same time, so a '[' right after a batchEnd that gave out an
// Escape still counts as within PartWait. One MouseDecoder serves the whole list, so a press and
// its release pass through the same one.
std::vector<Event> decodeAll(KeyDecoder& decoder, const std::vector<RawInput>& inputs,
                             tessera::Time at = {}) {
  MouseDecoder mice;
  std::vector<Event> out;
  for (const RawInput& in : inputs) {
    if (in.IsCode && in.Value == batchEnd.Value) {
      decoder.Finish(at, out);
    } else if (in.IsCode && in.Value == giveUp.Value) {
      decoder.Flush(at, out);
    } else {
      decoder.Feed(in, at, mice, out);
    }
  }
  // Whatever is left open at the end must show in the result. For ESC alone Finish gives the key;
  // for ESC and '[' Finish does nothing and Flush gives Alt-[.
  decoder.Finish(at, out);
  decoder.Flush(at, out);
  return out;
}

std::vector<RawInput> chars(std::string_view text) {
  std::vector<RawInput> in;
  // Going through unsigned char keeps a byte above 127 from turning negative where char is signed.
  for (const char c : text) in.push_back(ch(static_cast<unsigned char>(c)));
  return in;
}

// Lets a case put a sentinel at any point of a string, and so cut a sequence wherever it likes.
std::vector<RawInput> concat(std::initializer_list<std::vector<RawInput>> parts) {
  std::vector<RawInput> all;
  for (const std::vector<RawInput>& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

void expectKeys(const std::vector<Event>& got, const std::vector<want>& wanted) {
  // Has to be fatal, since the loop indexes wanted by the positions of got. It leaves only this
  // helper, so the caller goes on to its next case.
  ASSERT_EQ(got.size(), wanted.size());
  for (size_t i = 0; i < got.size(); ++i) {
    const auto* key = std::get_if<KeyEvent>(&got[i]);
    ASSERT_NE(key, nullptr) << i;
    EXPECT_EQ(key->Code, wanted[i].code) << i;
    EXPECT_EQ(key->Rune, wanted[i].rune) << i;
    EXPECT_EQ(key->Mod, wanted[i].mod) << i;
  }
}

// The rows with dropped sequences expect no events at all, while interrupted ones expect their
// bytes back. With ESC, '[', '1' and KEY_DOWN, the key code cannot belong to the sequence, so
// Alt-[ and '1' come out first and Down follows without Alt.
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
      {"unknown CSI sequence", chars("\033[9;2~"), {}},
      {"unknown SS3 sequence", {ch(27), ch('O'), ch('z'), ch('b')}, {{KeyRune, 'b'}}},
      {"alt-[ alone", {ch(27), ch('[')}, {{KeyRune, '[', ModAlt}}},
      {"alt-O alone", {ch(27), ch('O'), batchEnd}, {{KeyRune, 'O', ModAlt}}},
      {"interrupted sequence",
       {ch(27), ch('['), ch('1'), code(KEY_DOWN)},
       {{KeyRune, '[', ModAlt}, {KeyRune, '1'}, {KeyDown}}},
      {"sequence given up",
       {ch(27), ch('['), ch('2'), batchEnd, giveUp, ch('x')},
       {{KeyRune, '[', ModAlt}, {KeyRune, '2'}, {KeyRune, 'x'}}},
      // Sequences whose parts came too far apart for the library to read them as keys.
      {"arrow as characters", chars("\033[A"), {{KeyUp}}},
      {"ctrl-right as characters", chars("\033[1;5C"), {{KeyRight, 0, ModCtrl}}},
      {"SS3 home as characters", chars("\033OH"), {{KeyHome}}},
      {"page down as characters", chars("\033[6~"), {{KeyPageDown}}},
      {"alt-shift-delete as characters", chars("\033[3;4~"), {{KeyDelete, 0, ModShift | ModAlt}}},
      {"back-tab as characters", chars("\033[Z"), {{KeyBacktab}}},
      {"arrow split after its introducer",
       concat({chars("\033["), {batchEnd}, chars("B")}),
       {{KeyDown}}},
      {"arrow split after its ESC",
       concat({chars("\033"), {batchEnd}, chars("[D")}),
       {{KeyEscape}, {KeyLeft}}},
      {"not a sequence after an ESC given as a key",
       concat({chars("\033"), {batchEnd}, chars("[1\r")}),
       {{KeyEscape}, {KeyRune, '['}, {KeyRune, '1'}, {KeyCtrlM}}},
      {"too many parameters", chars("\033[1;2;3;4;5A"), {}},
  };
  for (const decodeCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A new decoder for each case, because an open sequence or the time of the last Escape would
    // carry over into the next one.
    KeyDecoder decoder({{ctrlUpCode, KeyUp, ModCtrl}});
    expectKeys(decodeAll(decoder, c.inputs), c.events);
  }
}

// A '[' typed well after an Escape is a key of its own.
TEST(KeyDecoderTest, BracketLongAfterEscapeIsAKey) {
  KeyDecoder decoder;
  MouseDecoder mice;
  std::vector<Event> out;
  const tessera::Time start{};
  decoder.Feed(ch(27), start, mice, out);
  decoder.Finish(start, out);
  // Exactly PartWait later is already too late, as feedIdle compares with a strict less-than. The
  // 'A' then meets an idle decoder and is a letter, not the end of an Up sequence.
  decoder.Feed(ch('['), start + KeyDecoder::PartWait, mice, out);
  decoder.Feed(ch('A'), start + KeyDecoder::PartWait, mice, out);
  expectKeys(out, {{KeyEscape}, {KeyRune, '['}, {KeyRune, 'A'}});
}

TEST(KeyDecoderTest, ReadsMouseReportsTheLibraryMissed) {
  struct wantMouse {
    uint32_t buttons;
    Point p;
    ModMask mod = ModNone;
  };
  struct mouseCase {
    std::string name;
    std::vector<RawInput> inputs;
    std::vector<wantMouse> events;
    size_t keys = 0;  // key events before the mouse events
  };
  // Positions on the wire count from 1, so 5;3 is expected as {4, 2}. In the button value 16 adds
  // Ctrl, making 18 the secondary button with Ctrl; 32 marks motion, making 35 a move with no
  // button; 64 marks the wheel. In the old encoding ' ', '%' and '#' are 32, 37 and 35: button 0
  // at {4, 2}, and a leading '#' is 3, a release.
  const std::vector<mouseCase> cases = {
      {"SGR press and release",
       chars("\033[<0;5;3M\033[<0;5;3m"),
       {{ButtonPrimary, {4, 2}}, {ButtonNone, {4, 2}}}},
      {"SGR secondary press with Ctrl",
       chars("\033[<18;80;24M"),
       {{ButtonSecondary, {79, 23}, ModCtrl}}},
      {"SGR move", chars("\033[<35;2;2M"), {{ButtonNone, {1, 1}}}},
      {"SGR wheel", chars("\033[<65;1;1M"), {{ButtonWheelDown, {0, 0}}}},
      {"SGR report split after its ESC",
       concat({chars("\033"), {batchEnd}, chars("[<0;7;9M")}),
       {{ButtonPrimary, {6, 8}}},
       1},
      {"SGR report split in its middle",
       concat({chars("\033[<0;7"), {batchEnd}, chars(";9M")}),
       {{ButtonPrimary, {6, 8}}}},
      {"old encoding press and release",
       chars("\033[M %#\033[M#%#"),
       {{ButtonPrimary, {4, 2}}, {ButtonNone, {4, 2}}}},
      {"SGR report at column zero is dropped", chars("\033[<0;0;3M"), {}},
      {"old report cut short is dropped", concat({chars("\033[M %"), {giveUp}}), {}},
  };
  for (const mouseCase& c : cases) {
    SCOPED_TRACE(c.name);
    KeyDecoder decoder;
    const std::vector<Event> got = decodeAll(decoder, c.inputs);
    ASSERT_EQ(got.size(), c.keys + c.events.size());
    for (size_t i = 0; i < c.events.size(); ++i) {
      // In the case split after its ESC the Escape key has already gone out and takes index 0, so
      // the mouse event is expected at index 1.
      const auto* ev = std::get_if<MouseEvent>(&got[c.keys + i]);
      ASSERT_NE(ev, nullptr) << i;
      EXPECT_EQ(ev->Buttons, c.events[i].buttons) << i;
      EXPECT_EQ(ev->P, c.events[i].p) << i;
      EXPECT_EQ(ev->Mod, c.events[i].mod) << i;
    }
  }
}

TEST(KeyDecoderTest, OverlongSequenceIsGivenBackAsTyped) {
  std::vector<RawInput> inputs = {ch(27), ch('[')};
  // held has room for 32 of the digits. The 33rd makes the decoder give back '[' and those 32,
  // then counts as a key itself, like the seven digits after it and the '~': 1 + 32 + 8 + 1 = 42
  // events. The ESC shows only as Alt on the first.
  for (int i = 0; i < 40; ++i) inputs.push_back(ch('1'));
  inputs.push_back(ch('~'));
  KeyDecoder decoder;
  const std::vector<Event> got = decodeAll(decoder, inputs);
  ASSERT_EQ(got.size(), 42u);
  EXPECT_EQ(std::get<KeyEvent>(got.front()).Mod, ModAlt);
  EXPECT_EQ(std::get<KeyEvent>(got.back()).Rune, '~');
}

TEST(KeyDecoderTest, XtermModifiers) {
  // The keys are one above the bit sums: 9 leaves 8, which is Meta alone, and 1 leaves no bits.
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
  // Covers a name without a suffix, which must come back as Shift, and suffixes with one or two
  // modifiers: 6 leaves 5, Ctrl and Shift. Any other name asked for gets 0.
  const std::map<std::string, int32_t> terminal = {
      {"kUP5", 600}, {"kLFT", 601}, {"kDC3", 602}, {"kNXT6", 603}};
  const std::vector<ModifiedKey> found = FindModifiedKeys([&](const char* name) {
    const auto it = terminal.find(name);
    return it == terminal.end() ? 0 : it->second;
  });
  // Equal sizes show that the names answered with 0 left no entries behind.
  ASSERT_EQ(found.size(), terminal.size());
  std::map<int32_t, std::pair<KeyCode, ModMask>> byCode;
  for (const ModifiedKey& k : found) byCode[k.Code] = {k.Key, k.Mod};
  EXPECT_EQ(byCode[600], std::make_pair(KeyUp, ModCtrl));
  EXPECT_EQ(byCode[601], std::make_pair(KeyLeft, ModShift));
  EXPECT_EQ(byCode[602], std::make_pair(KeyDelete, ModAlt));
  EXPECT_EQ(byCode[603], std::make_pair(KeyPageDown, ModCtrl | ModShift));
}

}  // namespace
}  // namespace tessera::term
