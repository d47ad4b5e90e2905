// Turns what the terminal library reads from the keyboard (characters and key codes) into key
// events: the codes of named keys, shifted and otherwise modified keys, and Alt sent as an ESC
// prefix. Escape sequences that the library did not recognise are dropped instead of arriving
// as a string of stray keys.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "tessera-term/events.h"

namespace tessera::term {

// One result of the library's read: a character, or the code of a key it recognised.
struct RawInput {
  bool IsCode = false;
  int32_t Value = 0;
};

// A key code that the library assigns at run time to a named key with modifiers.
struct ModifiedKey {
  int32_t Code = 0;
  KeyCode Key = KeyOther;
  ModMask Mod;
};

// The modifiers of an xterm modifier parameter: 2 is Shift, 3 Alt, 5 Ctrl, and sums beyond.
ModMask XtermModifiers(int parameter);

// The modified named keys that the terminal describes: codeOf(name) gives the library's code
// for a capability name such as "kUP5", or 0 when the terminal has none.
std::vector<ModifiedKey> FindModifiedKeys(const std::function<int32_t(const char*)>& codeOf);

class KeyDecoder {
 public:
  explicit KeyDecoder(std::vector<ModifiedKey> modified = {});

  // Reads one input and appends the events it completes.
  void Feed(RawInput in, tessera::Time time, std::vector<KeyEvent>& out);
  // Ends a batch of input: a pending ESC, or a pending start of a sequence, becomes keys.
  void Finish(tessera::Time time, std::vector<KeyEvent>& out);

 private:
  enum class state { Idle, Escape, Csi, Ss3 };

  KeyEvent decode(RawInput in, ModMask mod, tessera::Time time) const;
  void feedIdle(RawInput in, tessera::Time time, std::vector<KeyEvent>& out);
  // Gives back what a sequence that turned out not to be one held: Alt and its introducer,
  // then its bytes as typed.
  void release(tessera::Time time, std::vector<KeyEvent>& out);

  std::vector<ModifiedKey> modified;  // sorted by code
  state st = state::Idle;
  int32_t introducer = 0;
  std::array<int32_t, 32> held{};
  size_t heldCount = 0;
};

}  // namespace tessera::term
