// Turns what the terminal library reads from the keyboard (characters and key codes) into key
// events: the codes of named keys, shifted and otherwise modified keys, and Alt sent as an ESC
// prefix. The library reads a key's or a mouse report's sequence as characters when its parts
// arrive further apart than its escape delay (a slow or busy link): the decoder reads those
// sequences itself, so that they never arrive as a string of stray keys, and drops the ones it
// does not know.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "tessera-term/events.h"
#include "tessera-term/mousedecoder.h"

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

  // Reads one input and appends the events it completes (mouse reports through mice).
  void Feed(RawInput in, tessera::Time time, MouseDecoder& mice, std::vector<Event>& out);
  // Ends a batch of input: a pending ESC becomes the Escape key. A sequence begun stays open for
  // its next part until Flush.
  void Finish(tessera::Time time, std::vector<Event>& out);
  // Whether a begun sequence waits for its next part.
  bool Pending() const { return st != state::Idle; }
  // Gives up waiting: what a begun sequence holds becomes keys.
  void Flush(tessera::Time time, std::vector<Event>& out);

  // How long a begun sequence waits for its next part, and how long after an ESC given as the
  // Escape key a '[' or 'O' is still read as the rest of its sequence.
  static constexpr std::chrono::milliseconds PartWait{250};

 private:
  enum class state { Idle, Escape, Csi, Ss3, OldMouse };

  KeyEvent decode(RawInput in, ModMask mod, tessera::Time time) const;
  void feedIdle(RawInput in, tessera::Time time, std::vector<Event>& out);
  void beginSequence(int32_t introducerChar, bool afterEscape);
  // The end of a control sequence: a named key, a mouse report, or nothing.
  void finishCsi(int32_t final, tessera::Time time, MouseDecoder& mice, std::vector<Event>& out);
  void feedOldMouse(RawInput in, tessera::Time time, MouseDecoder& mice, std::vector<Event>& out);
  // Gives back what a sequence that turned out not to be one held: Alt and its introducer
  // (without Alt when its ESC was already given as a key), then its bytes as typed.
  void release(tessera::Time time, std::vector<Event>& out);

  std::vector<ModifiedKey> modified;  // sorted by code
  state st = state::Idle;
  int32_t introducer = 0;
  bool escapeGiven = false;  // the sequence's ESC already went out as the Escape key
  std::optional<tessera::Time> escapeGivenAt;
  std::array<int32_t, 32> held{};
  size_t heldCount = 0;
};

}  // namespace tessera::term
