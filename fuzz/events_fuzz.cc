// Decoding event queues from outside: no crash, and a decoded queue keeps its order guarantees
// through pushes, filtering and popping.
#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <string>
#include <variant>

#include "tessera/rl/events.h"

namespace {

struct stepEvent {
  int N = 0;
};
void to_json(nlohmann::json& j, const stepEvent& e) { j = {{"N", e.N}}; }
void from_json(const nlohmann::json& j, stepEvent& e) {
  // A record without "N" keeps the default 0 rather than failing.
  if (auto it = j.find("N"); it != j.end()) it->get_to(e.N);
}

struct markEvent {
  std::string Name;
};
void to_json(nlohmann::json& j, const markEvent& e) { j = {{"Name", e.Name}}; }
void from_json(const nlohmann::json& j, markEvent& e) {
  if (auto it = j.find("Name"); it != j.end()) it->get_to(e.Name);
}

using fuzzEvent = std::variant<stepEvent, markEvent>;

}  // namespace

template <>
struct tessera::rl::EventKind<stepEvent> {
  static constexpr std::string_view Name = "stepEvent";
};
template <>
struct tessera::rl::EventKind<markEvent> {
  static constexpr std::string_view Name = "markEvent";
};

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tessera::rl::EventQueue<fuzzEvent> q;
  if (q.Decode(std::span<const uint8_t>(data, size))) {
    // A refused input must leave the queue empty, with Max 0 and Min -1, so the bounds are
    // inverted.
    if (!q.Empty() || q.Max() != 0 || q.Min() != -1) __builtin_trap();
    return 0;
  }
  tessera::rl::EventQueue<fuzzEvent> again;
  // The round trip compares only the number of events, not their contents or ranks.
  if (again.Decode(q.Encode()) || again.Len() != q.Len()) __builtin_trap();
  q.Push(stepEvent{1}, 0);
  q.PushFirst(markEvent{"first"}, 0);
  // Index 0 is stepEvent, so steps stay and marks with an empty name go; the mark "first" pushed
  // above survives.
  q.Filter([](const fuzzEvent& ev) { return ev.index() == 0 || !std::get<1>(ev).Name.empty(); });
  // Starting at the lowest int lets a first event of negative rank pass.
  int last = std::numeric_limits<int>::min();
  while (!q.Empty()) {
    const int rank = q.PopR().second;
    // Equal ranks may follow each other: 0, 0, 3 passes, 3, 0 traps.
    if (rank < last) __builtin_trap();
    last = rank;
  }
  return 0;
}
