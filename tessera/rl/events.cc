#include "tessera/rl/events.h"

#include <algorithm>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "tessera/encoding.h"

namespace tessera::rl {

namespace {

using json = nlohmann::json;

// Reads field name of object j when present; false when it is not an integer or when the
// result, read or kept, lies outside lo..hi.
bool readField(const json& j, const char* name, int64_t lo, int64_t hi, int64_t& out) {
  const auto it = j.find(name);
  if (it != j.end() && !ReadInt(*it, lo, hi, out)) return false;
  return out >= lo && out <= hi;
}

Error fail(const char* what) { return Error(std::string("event queue decoding: ") + what); }

}  // namespace

Error readQueueRecord(std::span<const uint8_t> bytes, json& j, queueRecord& out) {
  if (Error err = ParseCBOR(bytes, j)) {
    return Error("event queue decoding: " + err.Text());
  }
  if (!j.is_object()) return fail("not a record");
  constexpr int64_t int64Min = std::numeric_limits<int64_t>::min();
  constexpr int64_t int64Max = std::numeric_limits<int64_t>::max();
  queueRecord rec;
  // The next index of either end must still be able to move without reaching the limit.
  if (!readField(j, "Max", 0, int64Max - 1, rec.Max) ||
      !readField(j, "Min", int64Min + 1, -1, rec.Min)) {
    return fail("invalid next indices");
  }
  const auto entries = j.find("Queue");
  if (entries != j.end() && !entries->is_null()) {
    if (!entries->is_array()) return fail("entries are not a list");
    rec.Queue.reserve(entries->size());
    for (const json& e : *entries) {
      if (!e.is_object()) return fail("entry is not a record");
      queueRecord::entry entry;
      int64_t rank = 0;
      if (!readField(e, "Rank", std::numeric_limits<int>::min(), std::numeric_limits<int>::max(),
                     rank)) {
        return fail("invalid rank");
      }
      entry.Rank = static_cast<int>(rank);
      if (!readField(e, "Idx", rec.Min + 1, rec.Max - 1, entry.Idx)) return fail("invalid index");
      if (const auto ev = e.find("Event"); ev != e.end()) entry.Event = &*ev;
      rec.Queue.push_back(entry);
    }
  }
  // Distinct indices keep the order of the entries total.
  std::vector<int64_t> indices;
  indices.reserve(rec.Queue.size());
  for (const queueRecord::entry& e : rec.Queue) indices.push_back(e.Idx);
  std::sort(indices.begin(), indices.end());
  if (std::adjacent_find(indices.begin(), indices.end()) != indices.end()) {
    return fail("two entries share an index");
  }
  out = std::move(rec);
  return {};
}

}  // namespace tessera::rl
