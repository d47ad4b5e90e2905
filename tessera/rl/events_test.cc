/*
 * Tests the order, renumbering and stored form of the event queue. Queues of strings cover
 * ordering and filtering, where no encoding is needed; queues of a two-kind variant cover Encode
 * and Decode, for which both kinds are registered under fixed names. Most tests fill or decode a
 * queue, then empty it through drain or drainEvents and compare the sequence, since the pop order
 * is what the queue promises and the heap's inner layout is not. Stored records are also written
 * by hand as JSON to reach states that a few pushes would not produce.
 */
#include "tessera/rl/events.h"

#include <limits>
#include <string>
#include <variant>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"

namespace tessera::rl {
namespace {

struct turnEvent {
  int N = 0;
  friend bool operator==(const turnEvent&, const turnEvent&) = default;
};
void to_json(nlohmann::json& j, const turnEvent& e) { j = {{"N", e.N}}; }
// at throws when "N" is missing and get_to when it has the wrong type; the queue's Decode catches
// both and returns them as an Error.
void from_json(const nlohmann::json& j, turnEvent& e) { j.at("N").get_to(e.N); }

struct noteEvent {
  std::string Text;
  friend bool operator==(const noteEvent&, const noteEvent&) = default;
};
void to_json(nlohmann::json& j, const noteEvent& e) { j = {{"Text", e.Text}}; }
void from_json(const nlohmann::json& j, noteEvent& e) { j.at("Text").get_to(e.Text); }

using testEvent = std::variant<turnEvent, noteEvent>;

}  // namespace

// The specialisations stand outside the unnamed namespace because a template can only be
// specialised in a namespace that encloses it, and before the first use of taggedEvents, which
// reads the names at compile time.
template <>
struct EventKind<turnEvent> {
  static constexpr std::string_view Name = "turnEvent";
};
template <>
struct EventKind<noteEvent> {
  static constexpr std::string_view Name = "noteEvent";
};

namespace {

using json = nlohmann::json;
using testing::ElementsAre;
using testing::ElementsAreArray;

struct popped {
  std::string Name;
  int Rank = 0;
  friend bool operator==(const popped&, const popped&) = default;
};

std::vector<popped> drain(EventQueue<std::string>& q) {
  std::vector<popped> out;
  while (!q.Empty()) {
    auto [ev, rank] = q.PopR();
    out.push_back({ev, rank});
  }
  return out;
}

TEST(EventQueueTest, OrderByRankThenInsertion) {
  EventQueue<std::string> q = NewEventQueue<std::string>();
  EXPECT_EQ(q.Max(), 0);
  EXPECT_EQ(q.Min(), -1);
  q.Push("a", 5);
  q.Push("late", 9);
  q.Push("b", 5);
  q.Push("c", 5);
  // Push has given the indices 0 to 3 so far; PushFirst counts down from -1, so "d" gets -1 and
  // "e" gets -2. Rank 5 therefore comes out as e, d, a, b, c.
  q.PushFirst("d", 5);
  q.PushFirst("e", 5);
  q.Push("early", 2);  // a smaller rank pushed after all others
  EXPECT_THAT(drain(q),
              ElementsAre(popped{"early", 2}, popped{"e", 5}, popped{"d", 5}, popped{"a", 5},
                          popped{"b", 5}, popped{"c", 5}, popped{"late", 9}));
  EXPECT_THROW(q.PopR(), PanicError);
}

TEST(EventQueueTest, FilterKeepsOrderAndRenumbers) {
  EventQueue<std::string> q;
  for (const char* name : {"a", "x1", "b"}) q.Push(name, 3);
  q.PushFirst("f", 3);
  q.Push("x2", 1);
  q.Push("c", 7);

  EventQueue<std::string> all = q;
  all.Filter([](const std::string&) { return true; });
  EXPECT_EQ(all.Max(), 6);
  EXPECT_EQ(all.Min(), -1);
  // Filtering numbered the six entries 0 to 5 in queue order, with "b" at 4 and "c" at 5. This one
  // gets 6: behind "b" within rank 3, yet ahead of "c", whose rank is 7.
  all.Push("after", 3);  // still behind the kept entries of its rank
  EXPECT_THAT(drain(all),
              ElementsAre(popped{"x2", 1}, popped{"f", 3}, popped{"a", 3}, popped{"x1", 3},
                          popped{"b", 3}, popped{"after", 3}, popped{"c", 7}));

  q.Filter([](const std::string& ev) { return ev[0] != 'x'; });
  EXPECT_EQ(q.Len(), 4u);
  EXPECT_EQ(q.Max(), 4);
  q.PushFirst("first", 3);
  EXPECT_THAT(drain(q), ElementsAre(popped{"first", 3}, popped{"f", 3}, popped{"a", 3},
                                    popped{"b", 3}, popped{"c", 7}));
}

std::vector<testEvent> drainEvents(EventQueue<testEvent>& q) {
  std::vector<testEvent> out;
  while (!q.Empty()) out.push_back(q.PopR().first);
  return out;
}

TEST(EventQueueTest, EncodingRoundTripsTaggedKinds) {
  EventQueue<testEvent> q;
  q.Push(turnEvent{1}, 4);
  q.Push(noteEvent{"lamp"}, 2);
  q.PushFirst(turnEvent{2}, 4);
  q.Push(noteEvent{"door"}, 4);
  const std::vector<uint8_t> bytes = q.Encode();

  const json stored = json::from_cbor(bytes);
  EXPECT_EQ(stored["Max"], 3);
  EXPECT_EQ(stored["Min"], -2);
  // Entries are stored in heap order, so the first is the next one to pop: "lamp", whose rank 2 is
  // the smallest.
  EXPECT_EQ(stored["Queue"][0]["Event"]["Kind"], "noteEvent");

  EventQueue<testEvent> back;
  // Decode must replace this entry, not merge with it; at rank 0 it would otherwise come out
  // first.
  back.Push(turnEvent{99}, 0);
  ASSERT_FALSE(back.Decode(bytes));
  EXPECT_EQ(back.Max(), 3);
  EXPECT_EQ(back.Min(), -2);
  EXPECT_EQ(drainEvents(back), drainEvents(q));
}

json entry(const char* kind, int n, int rank, int64_t idx) {
  return {{"Event", {{"Kind", kind}, {"Value", {{"N", n}}}}}, {"Rank", rank}, {"Idx", idx}};
}

TEST(EventQueueTest, DecodedLayoutIsNotTrustedToBeAHeap) {
  // The rank 9 entry stands at the root, where a pop would take it first if Decode did not rebuild
  // the heap. The two entries of rank 5 are also stored against their index order.
  const json j = {
      {"Queue",
       {entry("turnEvent", 3, 9, 0), entry("turnEvent", 2, 5, 2), entry("turnEvent", 1, 5, 1)}},
      {"Max", 3},
      {"Min", -1}};
  EventQueue<testEvent> q;
  ASSERT_FALSE(q.Decode(json::to_cbor(j)));
  EXPECT_THAT(drainEvents(q),
              ElementsAreArray(std::vector<testEvent>{turnEvent{1}, turnEvent{2}, turnEvent{3}}));
}

TEST(EventQueueTest, PushAtTheIndexLimitRenumbers) {
  constexpr int64_t limit = std::numeric_limits<int64_t>::max();
  const json j = {{"Queue", {entry("turnEvent", 1, 5, limit - 3), entry("turnEvent", 2, 5, -7)}},
                  {"Max", limit - 1},
                  {"Min", -8}};
  EventQueue<testEvent> q;
  ASSERT_FALSE(q.Decode(json::to_cbor(j)));
  // This push takes the index limit - 1, which moves the next one to the limit and triggers the
  // renumbering: event 2 (index -7) becomes 0, event 1 becomes 1 and event 3 becomes 2. Max is
  // then 3 and Min -1, and the order is unchanged.
  q.Push(turnEvent{3}, 5);
  EXPECT_EQ(q.Max(), 3);
  EXPECT_EQ(q.Min(), -1);
  q.Push(turnEvent{4}, 5);
  EXPECT_THAT(drainEvents(q), ElementsAreArray(std::vector<testEvent>{turnEvent{2}, turnEvent{1},
                                                                      turnEvent{3}, turnEvent{4}}));
}

TEST(EventQueueTest, BadBytesLeaveTheQueueUnchanged) {
  constexpr int64_t limit = std::numeric_limits<int64_t>::max();
  auto queueOf = [](json entries, json max = 5, json min = -1) {
    return json::to_cbor(json{{"Queue", std::move(entries)}, {"Max", max}, {"Min", min}});
  };
  std::vector<uint8_t> deep(100000, 0x81);  // lists nested far beyond any queue
  deep.push_back(0);
  // With the default Max 5 and Min -1 an entry's index must lie in 0..4, so 5 and -1 fail by one.
  // The last three inputs have no entries and fail on Max or Min alone: Max must be in 0..limit -
  // 1 and Min at most -1.
  const std::vector<std::vector<uint8_t>> inputs = {
      {},
      {0xFF},
      deep,
      {0xBB, 0x95, 0xFF, 0xFF, 0xFF, 0xFF, 0x21, 0x02, 0x95},  // a map of 2^63 entries claimed
      json::to_cbor(json::array()),
      queueOf(json::object()),
      queueOf({entry("fireEvent", 1, 0, 0)}),
      queueOf({{{"Event", {{"Kind", 7}}}, {"Idx", 1}}}),
      queueOf({{{"Event", {{"Kind", "turnEvent"}, {"Value", {{"N", "many"}}}}}, {"Idx", 1}}}),
      queueOf({entry("turnEvent", 1, 0, 2), entry("turnEvent", 2, 0, 2)}),
      queueOf({entry("turnEvent", 1, 0, 5)}),
      queueOf({entry("turnEvent", 1, 0, -1)}),
      queueOf({{{"Rank", 1}}}, 0),  // a missing index is 0, which Max 0 has not given yet
      queueOf({{{"Rank", int64_t{1} << 40}, {"Idx", 0}}}),
      queueOf({{{"Rank", 1.5}, {"Idx", 0}}}),
      queueOf(json::array(), limit),
      queueOf(json::array(), 3, 0),
      queueOf(json::array(), -2),
  };
  for (size_t i = 0; i < inputs.size(); ++i) {
    EventQueue<testEvent> q;
    q.Push(noteEvent{"kept"}, 4);
    EXPECT_TRUE(q.Decode(inputs[i])) << "input " << i;
    EXPECT_EQ(q.Max(), 1);
    ASSERT_EQ(q.Len(), 1u);
    EXPECT_EQ(q.PopR().first, testEvent(noteEvent{"kept"}));
  }
}

TEST(EventQueueTest, MissingFieldsKeepTheirFreshValues) {
  EventQueue<testEvent> q;
  q.Push(turnEvent{1}, 1);
  // The entry has no Rank, Idx or Value, so it reads as rank 0, index 0 and a default noteEvent;
  // index 0 is allowed because Max is 1. The missing Min stays -1 and the unknown field is
  // ignored.
  ASSERT_FALSE(q.Decode(json::to_cbor(
      json{{"Queue", {{{"Event", {{"Kind", "noteEvent"}}}}}}, {"Max", 1}, {"Extra", true}})));
  EXPECT_EQ(q.Min(), -1);
  auto [ev, rank] = q.PopR();
  EXPECT_EQ(ev, testEvent(noteEvent{}));
  EXPECT_EQ(rank, 0);
}

}  // namespace
}  // namespace tessera::rl
