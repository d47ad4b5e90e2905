// The messages a model receives, keys and modifiers, mouse actions and the effects that a
// model's Update returns.
#pragma once

#include <any>
#include <chrono>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <span>
#include <stop_token>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "tessera/grid.h"
#include "tessera/queue.h"

namespace tessera {

using Time = std::chrono::system_clock::time_point;

// Any value; models tell messages apart by their type. An empty Msg is the null message.
using Msg = std::any;
using MsgQueue = Queue<Msg>;

// Always the first message a model receives.
struct MsgInit {};

// A request from outside to end the program; Time is zero when no time is known.
struct MsgQuit {
  tessera::Time Time{};
};

// The terminal's new size in cells.
struct MsgScreen {
  int Width = 0;
  int Height = 0;
  tessera::Time Time{};
};

// A key: one code point ("a", "é", " ") or a named key ("ArrowUp", "Enter", "Escape", ...).
class Key {
 public:
  Key() = default;
  Key(const char* text) : text(text) {}             // NOLINT(google-explicit-constructor)
  Key(std::string text) : text(std::move(text)) {}  // NOLINT(google-explicit-constructor)

  bool IsRune() const;
  bool In(std::initializer_list<Key> keys) const;
  bool In(std::span<const Key> keys) const;
  const std::string& String() const { return text; }
  bool Empty() const { return text.empty(); }

  friend bool operator==(const Key&, const Key&) = default;
  friend auto operator<=>(const Key&, const Key&) = default;

 private:
  std::string text;
};

// Modifier keys as a bit set: Shift 1, Ctrl 2, Alt 4, Meta 8.
struct ModMask {
  int16_t Bits = 0;

  constexpr bool Has(ModMask m) const { return (Bits & m.Bits) == m.Bits; }
  // The names of the set bits in the order Ctrl, Alt, Meta, Shift joined by "+"; "None".
  std::string String() const;

  friend constexpr ModMask operator|(ModMask a, ModMask b) {
    return {static_cast<int16_t>(a.Bits | b.Bits)};
  }
  friend constexpr bool operator==(ModMask, ModMask) = default;
};

inline constexpr ModMask ModNone{0};
inline constexpr ModMask ModShift{1};
inline constexpr ModMask ModCtrl{2};
inline constexpr ModMask ModAlt{4};
inline constexpr ModMask ModMeta{8};

struct MsgKeyDown {
  tessera::Key Key{};
  ModMask Mod{};
  tessera::Time Time{};
};

enum MouseAction : int {
  MouseMain,
  MouseAuxiliary,
  MouseSecondary,
  MouseWheelUp,
  MouseWheelDown,
  MouseRelease,
  MouseMove,
};

// The value's name ("MouseMain" ... "MouseMove"), empty for any other value.
std::string String(MouseAction action);

struct MsgMouse {
  MouseAction Action = MouseMain;
  Point P{};  // the cell under the pointer, in screen coordinates
  ModMask Mod{};
  tessera::Time Time{};
};

class Effect;

// A function whose one message is delivered to the model; it runs on a task of its own.
using Cmd = std::function<Msg()>;
// A function that may post any number of messages until its stop token fires.
using Sub = std::function<void(std::stop_token, MsgQueue&)>;

// What Update returns: nothing (null), a Cmd or a Sub.
class Effect {
 public:
  Effect() = default;
  Effect(std::nullptr_t) {}  // NOLINT(google-explicit-constructor)
  template <class F>
  requires std::is_invocable_r_v<Msg, F&> Effect(F f) {  // NOLINT(google-explicit-constructor)
    Cmd cmd(std::move(f));
    if (cmd) fn = std::move(cmd);
  }
  template <class F>
  requires(!std::is_invocable_r_v<Msg, F&> && std::is_invocable_v<F&, std::stop_token, MsgQueue&>)
      Effect(F f) {  // NOLINT(google-explicit-constructor)
    Sub sub(std::move(f));
    if (sub) fn = std::move(sub);
  }

  bool IsNull() const { return std::holds_alternative<std::monostate>(fn); }
  explicit operator bool() const { return !IsNull(); }
  const Cmd* AsCmd() const { return std::get_if<Cmd>(&fn); }
  const Sub* AsSub() const { return std::get_if<Sub>(&fn); }

 private:
  using Fn = std::variant<std::monostate, Cmd, Sub>;
  Fn fn;
};

// Internal messages that only effects produce.
struct msgEnd {};
struct msgBatch {
  std::shared_ptr<const std::vector<Effect>> Effects;
};

// A Cmd that ends the program once the messages queued before it are handled.
Effect End();

// Null for an empty list, otherwise a Cmd that hands the effects, in order, to the effects task.
Effect Batch(std::vector<Effect> effects);

template <class... E>
Effect Batch(E&&... effects) {
  return Batch(std::vector<Effect>{Effect(std::forward<E>(effects))...});
}

}  // namespace tessera
