// The queue of timed events: a binary min-heap ordered by rank (the turn an event is due) with
// insertion indices as a total tie-break, so that the order in which events come out never
// depends on the heap's layout; and its binary record encoding with events tagged by kind.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <limits>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "nlohmann/json.hpp"
#include "tessera/error.h"

namespace tessera::rl {

// The name under which events of kind T are stored. Every kind that a queue stores is registered
// by specialising this template with a fixed name, for instance:
//   template <>
//   struct tessera::rl::EventKind<sundrelin::playerEvent> {
//     static constexpr std::string_view Name = "playerEvent";
//   };
template <class T>
struct EventKind;

// One queue entry.
template <class E>
struct event {
  E Event;
  int Rank = 0;
  int64_t Idx = 0;
};

// The stored form of a queue before its events are decoded; read and checked by
// readQueueRecord so that only the event values are left to the queue's kinds.
struct queueRecord {
  struct entry {
    const nlohmann::json* Event = nullptr;  // null when the entry stores no event
    int Rank = 0;
    int64_t Idx = 0;
  };
  std::vector<entry> Queue;
  int64_t Max = 0;
  int64_t Min = -1;
};

// Parses bytes into j and reads the queue's fields from it: indices must be distinct and lie
// strictly between Min and Max, which must leave room for one more index each.
Error readQueueRecord(std::span<const uint8_t> bytes, nlohmann::json& j, queueRecord& out);

// Events of a std::variant stored as {"Kind": registered name, "Value": the event's record}.
template <class V>
struct taggedEvents;

template <class... Ts>
struct taggedEvents<std::variant<Ts...>> {
  using json = nlohmann::json;

  static constexpr bool distinctNames() {
    const std::array<std::string_view, sizeof...(Ts)> names{EventKind<Ts>::Name...};
    for (size_t i = 0; i < names.size(); ++i) {
      for (size_t k = i + 1; k < names.size(); ++k) {
        if (names[i] == names[k]) return false;
      }
    }
    return true;
  }
  static_assert(distinctNames(), "two event kinds are registered under one name");

  static json Encode(const std::variant<Ts...>& ev) {
    return std::visit(
        [](const auto& value) {
          using T = std::decay_t<decltype(value)>;
          return json{{"Kind", std::string(EventKind<T>::Name)}, {"Value", value}};
        },
        ev);
  }

  static Error Decode(const json& j, std::variant<Ts...>& out) {
    const auto kind = j.is_object() ? j.find("Kind") : j.end();
    if (kind == j.end() || !kind->is_string()) return Error("event without a kind");
    const std::string& name = kind->template get_ref<const std::string&>();
    const auto value = j.find("Value");
    bool found = false;
    auto readAs = [&]<class T>() {
      if (found || name != EventKind<T>::Name) return;
      found = true;
      out = value == j.end() ? T{} : value->template get<T>();
    };
    (readAs.template operator()<Ts>(), ...);
    if (!found) return Error("unknown event kind " + name);
    return {};
  }
};

template <class E>
class EventQueue {
 public:
  // Behind every entry of the same rank already queued.
  void Push(E ev, int rank) {
    insert(std::move(ev), rank, maxIdx++);
    if (maxIdx == std::numeric_limits<int64_t>::max()) renumber();
  }
  // Ahead of every entry of the same rank already queued.
  void PushFirst(E ev, int rank) {
    insert(std::move(ev), rank, minIdx--);
    if (minIdx == std::numeric_limits<int64_t>::min()) renumber();
  }

  bool Empty() const { return queue.empty(); }
  size_t Len() const { return queue.size(); }
  // The index that the next Push gives, and the one that the next PushFirst gives.
  int64_t Max() const { return maxIdx; }
  int64_t Min() const { return minIdx; }

  // The first event and its rank, removed from the queue. The caller checks Empty first.
  std::pair<E, int> PopR() {
    if (queue.empty()) Panic("PopR: the event queue is empty");
    std::pop_heap(queue.begin(), queue.end(), after);
    event<E> first = std::move(queue.back());
    queue.pop_back();
    return {std::move(first.Event), first.Rank};
  }

  // Keeps the entries whose event satisfies keep(ev), in their order, renumbered from 0 as if
  // pushed again into a new queue.
  template <class Keep>
  void Filter(Keep&& keep) {
    std::sort(queue.begin(), queue.end(), before);
    size_t kept = 0;
    for (size_t i = 0; i < queue.size(); ++i) {
      if (!keep(std::as_const(queue[i].Event))) continue;
      if (kept != i) queue[kept] = std::move(queue[i]);
      queue[kept].Idx = static_cast<int64_t>(kept);
      ++kept;
    }
    queue.erase(queue.begin() + static_cast<std::ptrdiff_t>(kept), queue.end());
    // A list sorted in queue order is already a heap.
    maxIdx = static_cast<int64_t>(kept);
    minIdx = -1;
  }

  // The fields Queue (each entry's Event, Rank and Idx), Max and Min; events are tagged with
  // their registered kind names.
  std::vector<uint8_t> Encode() const {
    nlohmann::json entries = nlohmann::json::array();
    for (const event<E>& e : queue) {
      entries.push_back(
          {{"Event", taggedEvents<E>::Encode(e.Event)}, {"Rank", e.Rank}, {"Idx", e.Idx}});
    }
    return nlohmann::json::to_cbor(
        {{"Queue", std::move(entries)}, {"Max", maxIdx}, {"Min", minIdx}});
  }

  // Replaces the whole queue; on error it is left unchanged.
  Error Decode(std::span<const uint8_t> bytes) {
    nlohmann::json j;
    queueRecord rec;
    if (Error err = readQueueRecord(bytes, j, rec)) return err;
    std::vector<event<E>> entries;
    entries.reserve(rec.Queue.size());
    for (const queueRecord::entry& e : rec.Queue) {
      E ev{};
      if (e.Event) {
        try {
          if (Error err = taggedEvents<E>::Decode(*e.Event, ev)) {
            return Error("event queue decoding: " + err.Text());
          }
        } catch (const std::exception& ex) {
          return Error(std::string("event queue decoding: ") + ex.what());
        }
      }
      entries.push_back({std::move(ev), e.Rank, e.Idx});
    }
    // The stored layout is not trusted to be a heap.
    std::make_heap(entries.begin(), entries.end(), after);
    queue = std::move(entries);
    maxIdx = rec.Max;
    minIdx = rec.Min;
    return {};
  }

 private:
  static bool before(const event<E>& a, const event<E>& b) {
    return a.Rank < b.Rank || (a.Rank == b.Rank && a.Idx < b.Idx);
  }
  // The standard heap keeps its largest entry first; ordering by "after" keeps the first one.
  static bool after(const event<E>& a, const event<E>& b) { return before(b, a); }

  void insert(E ev, int rank, int64_t idx) {
    queue.push_back({std::move(ev), rank, idx});
    std::push_heap(queue.begin(), queue.end(), after);
  }

  void renumber() {
    Filter([](const E&) { return true; });
  }

  std::vector<event<E>> queue;
  int64_t maxIdx = 0;
  int64_t minIdx = -1;
};

template <class E>
EventQueue<E> NewEventQueue() {
  return {};
}

}  // namespace tessera::rl
