/*
 * Turns a whole game into CBOR bytes and back, with a json value as the step between. EncodeGame
 * converts the game through the to_json functions, leaves out what equals a new game and writes
 * the rest. DecodeGame parses the bytes and fills a new game through the from_json functions,
 * whose fields go through field and the read overloads by type. Readers refuse a bad value by
 * throwing; DecodeGame turns that into an error, so the caller's game changes only when everything
 * has passed. Links between records are checked last, once all of them are read, and the message
 * log has a packed form of its own.
 */
#include "sundrelin/persist/encoding.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <utility>

#include "sundrelin/persist/savecheck.h"
#include "tessera/encoding.h"
#include "tessera/rl/grid.h"

namespace sundrelin {

namespace {

using tessera::Point;

// The single way a reader refuses its input. The exception derives from json::exception, which
// DecodeGame catches and turns into its error, so readers need no result to pass back.
[[noreturn]] void invalid(const json& j, const std::string& what) {
  throw json::out_of_range::create(410, what, &j);
}

// Readers of records call this before any field: find on a json value that is not an object finds
// nothing, so a number or a list would otherwise pass as a record with every field missing.
void requireObject(const json& j, const char* record) {
  if (!j.is_object()) invalid(j, std::string(record) + ": not a record");
}

// Needed before a loop over j, since json also iterates over objects and even over a single
// number, which would then be read as list elements.
void requireArray(const json& j, const char* what) {
  if (!j.is_array()) invalid(j, std::string(what) + ": not a list");
}

// Integers only: floats, texts and values outside lo..hi fail instead of being converted.
int64_t readInt(const json& j, int64_t lo, int64_t hi) {
  int64_t v = 0;
  // The unsigned case comes first because is_number_integer is true for unsigned numbers too.
  if (j.is_number_unsigned()) {
    const auto u = j.get<uint64_t>();
    // Compared while still unsigned: 2^64-1 would become -1 in the cast below and then pass as an
    // int32. The cast of hi asks for a bound that is not negative, as all callers here give.
    if (u > static_cast<uint64_t>(hi)) invalid(j, "integer out of range");
    v = static_cast<int64_t>(u);
  } else if (j.is_number_integer()) {
    v = j.get<int64_t>();
  } else {
    invalid(j, "not an integer");
  }
  // Catches what lies below lo in both branches, and what lies above hi in the signed one.
  if (v < lo || v > hi) invalid(j, "integer out of range");
  return v;
}

// How many values each enumeration of the record has, and what its errors call it.
struct enumBounds {
  int32_t Count = 0;
  const char* What = "";
};

// An enumeration without a specialization below keeps Count 0, and the enum reader does not accept
// it. One that joins the record needs its own line here, with a Count one past its last value.
template <class E>
constexpr enumBounds boundsOf{};
template <>
constexpr enumBounds boundsOf<status>{StatusCount, "status"};
template <>
constexpr enumBounds boundsOf<monsterKind>{MonsterKindCount, "monster kind"};
template <>
constexpr enumBounds boundsOf<monsterState>{MonsterStateCount, "monster state"};
template <>
constexpr enumBounds boundsOf<monsterStatus>{MonsterStatusCount, "monster status"};
template <>
constexpr enumBounds boundsOf<mbehaviour>{MbehaviourCount, "band behaviour"};
template <>
constexpr enumBounds boundsOf<magaraKind>{MagaraKindCount, "magara kind"};
template <>
constexpr enumBounds boundsOf<item>{ItemCount, "item"};
template <>
constexpr enumBounds boundsOf<stair>{StairCount, "stair"};
template <>
constexpr enumBounds boundsOf<stone>{StoneCount, "stone"};
template <>
constexpr enumBounds boundsOf<scroll>{ScrollCount, "scroll"};
template <>
constexpr enumBounds boundsOf<story>{StoryCount, "story object"};
template <>
constexpr enumBounds boundsOf<potion>{PotionCount, "potion"};
template <>
constexpr enumBounds boundsOf<cloud>{CloudCount, "cloud"};
template <>
constexpr enumBounds boundsOf<genFlavour>{GenFlavourCount, "generation flavour"};
template <>
constexpr enumBounds boundsOf<specialEvent>{SpecialEventCount, "special event"};
template <>
constexpr enumBounds boundsOf<wizardMode>{WizardModeCount, "wizard mode"};
template <>
constexpr enumBounds boundsOf<playerEventAction>{PlayerEventActionCount, "player event action"};
template <>
constexpr enumBounds boundsOf<posAction>{PosActionCount, "position event action"};

// The readers of values by type; records read through their from_json.
void read(const json& j, int32_t& out) {
  out = static_cast<int32_t>(
      readInt(j, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}
// Does not go through readInt, whose signed result has no room for values from 2^63 up.
void read(const json& j, uint64_t& out) {
  if (!j.is_number_unsigned()) invalid(j, "not an unsigned integer");
  out = j.get<uint64_t>();
}
// The numbers 0 and 1 are refused as well; only a json boolean will do.
void read(const json& j, bool& out) {
  if (!j.is_boolean()) invalid(j, "not a boolean");
  out = j.get<bool>();
}
void read(const json& j, std::string& out) {
  if (!j.is_string()) invalid(j, "not a text");
  out = j.get<std::string>();
}
// Reads the position as a whole: a missing coordinate takes the value of a new Point, not the one
// out had before. Whether the position lies on the level is not asked here, since some fields may
// hold noPosition; levelPoint and the checks on records see to that.
void read(const json& j, Point& out) {
  requireObject(j, "position");
  Point p;
  if (const auto it = j.find("X"); it != j.end()) read(*it, p.X);
  if (const auto it = j.find("Y"); it != j.end()) read(*it, p.Y);
  out = p;
}
// Read as a whole like a position, so a missing part takes the value of a new Style.
void read(const json& j, tessera::Style& out) {
  requireObject(j, "style");
  tessera::Style s;
  // The three parts are 32-bit words, so the range goes past int32: 4294967295 is accepted, -1 and
  // 4294967296 are not.
  auto word = [](const json& v) { return static_cast<uint32_t>(readInt(v, 0, UINT32_MAX)); };
  if (const auto it = j.find("Fg"); it != j.end()) s.Fg = word(*it);
  if (const auto it = j.find("Bg"); it != j.end()) s.Bg = word(*it);
  if (const auto it = j.find("Attrs"); it != j.end()) s.Attrs = word(*it);
  out = s;
}
template <class E>
requires std::is_enum_v<E> &&(boundsOf<E>.Count > 0) void read(const json& j, E& out) {
  // Reads any int32 first, so that a number just outside the enumeration fails below with the
  // enumeration's name and not as a plain range error.
  const int64_t v =
      readInt(j, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max());
  // Valid values are 0 to Count - 1; Count itself is already refused. The cast must come after
  // this, as the value may later serve as an index.
  if (v < 0 || v >= boundsOf<E>.Count) invalid(j, std::string("invalid ") + boundsOf<E>.What);
  out = static_cast<E>(v);
}

// ExploredBit may be set on top of any cell kind, so it is masked off before the kind is compared
// with CellKinds.
bool validCell(int64_t c) { return c >= 0 && c <= 0xFF && (c & ~ExploredBit) < CellKinds; }

void read(const json& j, cell& out) {
  const int64_t c = readInt(j, 0, 0xFF);
  if (!validCell(c)) invalid(j, "invalid cell");
  out = static_cast<cell>(c);
}

// Takes over for the types that have a from_json. The call finds that function by its argument's
// namespace, so the records' readers can be defined further down.
template <class T>
requires requires(const json& j, T& v) { from_json(j, v); }
void read(const json& j, T& out) { from_json(j, out); }

// The reader of the elements is looked up where this template stands, so for an element type from
// outside this unnamed namespace the matching read must be declared above. The same goes for the
// other container readers.
template <class T>
void read(const json& j, std::vector<T>& out) {
  requireArray(j, "list");
  // The list is built aside and moved into out at the end, so an element that fails leaves out as
  // it was, and a list that reads well replaces the old values instead of adding to them.
  std::vector<T> values;
  values.reserve(j.size());
  for (const json& e : j) {
    // Each element starts from a new value, so fields missing from a record in a list take that
    // record's initial values.
    T v{};
    read(e, v);
    values.push_back(std::move(v));
  }
  out = std::move(values);
}

// The length must match exactly: a shorter list is not padded and a longer one is not cut.
template <class T, size_t N>
void read(const json& j, std::array<T, N>& out) {
  requireArray(j, "list");
  if (j.size() != N) invalid(j, "list of " + std::to_string(N) + " expected");
  std::array<T, N> values{};
  for (size_t i = 0; i < N; ++i) read(j[i], values[i]);
  out = values;
}

// A map whose keys are not texts, position maps among them: a list of [key, value] pairs. Only
// operator[] of the map is used, so that any map with that interface reads the same way.
template <class K, class V, class Map>
void readPairs(const json& j, Map& out) {
  requireArray(j, "map");
  Map m;
  for (const json& e : j) {
    // The size has to be known before e[0] and e[1] are used, because indexing a const json list
    // past its end is undefined.
    if (!e.is_array() || e.size() != 2) invalid(e, "map entry: [key, value] expected");
    K k{};
    V v{};
    read(e[0], k);
    read(e[1], v);
    // When a key comes twice the later pair wins: [[3, 1], [3, 2]] gives a map with only 3 -> 2.
    m[k] = std::move(v);
  }
  out = std::move(m);
}

// Matches how the json library writes a std::map whose keys are not texts, as a list of [key,
// value] pairs.
template <class K, class V>
void read(const json& j, std::map<K, V>& out) {
  readPairs<K, V>(j, out);
}

// A key of a position map or set, which holds positions on the level only.
struct levelPoint {
  Point p;
  // Lets operator[] of a position map and insert of a position set take the checked key directly.
  operator Point() const { return p; }
};
// Declared after readPairs but still found from there, because levelPoint belongs to this unnamed
// namespace and the lookup by argument type searches it.
void read(const json& j, levelPoint& out) {
  read(j, out.p);
  if (!valid(out.p)) invalid(j, "position off the level");
}

template <class V>
void read(const json& j, PointMap<V>& out) {
  readPairs<levelPoint, V>(j, out);
}

// Maps keyed by texts are written by the library as json objects, so they need this form; not
// being a template, it is preferred over the std::map reader above.
void read(const json& j, std::map<std::string, int32_t>& out) {
  requireObject(j, "map");
  std::map<std::string, int32_t> m;
  // m[k] creates the entry and read fills it. If a value fails, m is dropped with the exception
  // and out keeps its old content.
  for (const auto& [k, v] : j.items()) read(v, m[k]);
  out = std::move(m);
}

// A set is a list of its keys; only insert of the set is used.
template <class K, class Set>
void readKeys(const json& j, Set& out) {
  requireArray(j, "set");
  Set s;
  for (const json& e : j) {
    K k{};
    read(e, k);
    s.insert(k);
  }
  out = std::move(s);
}

void read(const json& j, PointSet& out) { readKeys<levelPoint>(j, out); }
void read(const json& j, std::set<int32_t>& out) { readKeys<int32_t>(j, out); }

// An empty list still gives a map, only an empty one. No map at all is expressed by leaving out
// the field, which is what the encoder does for an optional without a value.
template <class V>
void read(const json& j, std::optional<PointMap<V>>& out) {
  PointMap<V> m;
  read(j, m);
  out = std::move(m);
}

// Reads the field when present; a missing or null field keeps its value.
template <class T>
void field(const json& j, const char* name, T& out) {
  // Fields are written straight into the record, so a later field that fails leaves the record
  // half filled. DecodeGame reads into a game of its own for that reason. A field that is present
  // with a wrong type is an error, not a missing one.
  if (const auto it = j.find(name); it != j.end() && !it->is_null()) read(*it, out);
}

// Returns a reference into j, which must outlive its use; the log's columns keep a pointer to
// these bytes.
const std::vector<uint8_t>& binaryOf(const json& j) {
  if (!j.is_binary()) invalid(j, "not a byte string");
  return j.get_binary();
}

// A library type with its own encoding, stored as a byte string.
template <class T>
void decodeField(const json& j, const char* name, T& out) {
  const auto it = j.find(name);
  if (it == j.end() || it->is_null()) return;
  // A set error counts as true. The inner parentheses of the message make a std::string first, as
  // name and ": " are both plain character pointers and cannot be added.
  if (const tessera::Error err = out.Decode(binaryOf(*it)))
    invalid(*it, name + (": " + err.Text()));
}

// Maps keyed by position are lists of [key, value] pairs, in row-major order of the keys (the
// order position maps iterate in) so that equal records encode to equal bytes.
template <class V>
json pointPairs(const PointMap<V>& m) {
  json out = json::array();
  for (const auto& [p, v] : m) out.push_back(json::array({json(p), json(v)}));
  return out;
}

// Written in the set's own order, as a list that readKeys takes back.
json pointList(const PointSet& s) { return json(std::vector<Point>(s.begin(), s.end())); }

// Without this wrapper the library would write the bytes as a list of numbers, longer in CBOR and
// refused by binaryOf.
json binary(std::vector<uint8_t> bytes) { return json::binary(std::move(bytes)); }

// The layout is the one readPairs expects, and readStyledText takes the letter back as an integer.
json markupPairs(const tessera::ui::MarkupTable& table) {
  json out = json::array();
  for (const auto& [letter, style] : table) out.push_back(json::array({letter, json(style)}));
  return out;
}

json styledText(const tessera::ui::StyledText& t) {
  json j = {{"Text", t.Text()}, {"Style", t.Style()}};
  // A text without a table gets no Markups field, so that it reads back without one; an empty
  // table is written as an empty list and stays a table.
  if (t.Markups()) j["Markups"] = markupPairs(*t.Markups());
  return j;
}

tessera::ui::StyledText readStyledText(const json& j) {
  requireObject(j, "styled text");
  std::string text;
  tessera::Style style;
  field(j, "Text", text);
  field(j, "Style", style);
  tessera::ui::StyledText t(std::move(text), style);
  if (const auto it = j.find("Markups"); it != j.end() && !it->is_null()) {
    // Collected in a std::map first because readPairs builds its result with operator[]; the
    // markup table is then made from the range.
    std::map<int32_t, tessera::Style> table;
    readPairs<int32_t, tessera::Style>(*it, table);
    t = t.WithMarkups(tessera::ui::MarkupTable(table.begin(), table.end()));
  }
  return t;
}

// Code after a check relies on it not returning when ok is false, for instance to use an index
// that was just checked.
void check(bool ok, const json& j, const std::string& what) {
  if (!ok) invalid(j, what);
}

// The message log in columns. A long game repeats its messages, so every distinct content of an
// entry (everything but its number) is a form, kept once; the texts of the forms are kept once in
// a table and their looks (style and markup table of the markup form) in another. Each field of
// the forms, and of the entries their form and the gap to the previous entry's number, is a byte
// string of its own: little-endian, each value in the fewest bytes that hold the largest, no
// bytes at all when every value is 0. A log at its capacity then takes about two bytes an entry.
namespace logColumns {

std::vector<uint8_t> pack(const std::vector<uint32_t>& values) {
  // The largest value alone sets the width for the whole column, so a single big value widens all
  // the others.
  const uint32_t top = values.empty() ? 0 : *std::max_element(values.begin(), values.end());
  // Three bytes are not used: a top of 200 gives 1 byte a value, 300 gives 2 and 70000 gives 4.
  // With width 0 the result is empty, which the column reader takes as all zeros.
  const int width = top == 0 ? 0 : top <= 0xFF ? 1 : top <= 0xFFFF ? 2 : 4;
  std::vector<uint8_t> bytes;
  bytes.reserve(values.size() * static_cast<size_t>(width));
  for (const uint32_t v : values) {
    // Lowest byte first: 300 is 0x012C and becomes 2C 01 at width 2.
    for (int b = 0; b < width; ++b) bytes.push_back(static_cast<uint8_t>(v >> (8 * b)));
  }
  return bytes;
}

// The n values of a packed byte string, all 0 when it is missing; values are below bound, else
// the record is refused.
class column {
 public:
  column(const json& j, const char* name, size_t n, uint64_t bound) {
    const auto it = j.find(name);
    if (it != j.end() && !it->is_null()) {
      const std::vector<uint8_t>& b = binaryOf(*it);
      // The width is not stored but follows from the length: 6 bytes for 3 values give 2. With 7
      // bytes the division gives 2 again, but 2 * 3 is not 7 and the column is refused. With n 0
      // only an empty byte string fits.
      width = n == 0 ? 0 : b.size() / n;
      if (width * n != b.size() || (width != 0 && width != 1 && width != 2 && width != 4)) {
        invalid(*it, std::string("log: ") + name + ": wrong length");
      }
      bytes = b.data();
    }
    // Runs for a missing column too, whose values are 0: with a bound of 0, as when entries refer
    // to an empty table, any n above 0 is refused. Users of a column can therefore index their
    // tables without another check.
    for (size_t i = 0; i < n; ++i) {
      if ((*this)[i] >= bound) invalid(j, std::string("log: ") + name + ": value out of range");
    }
  }

  // With width 0 the loop does not run and the result is 0, so bytes may be null then. i must be
  // below the n given to the constructor.
  uint32_t operator[](size_t i) const {
    const uint8_t* v = bytes + width * i;
    uint32_t out = 0;
    for (size_t b = 0; b < width; ++b) out |= uint32_t{v[b]} << (8 * b);
    return out;
  }

 private:
  // Points into the json value the column was made from, so a column must not outlive it.
  const uint8_t* bytes = nullptr;
  size_t width = 0;
};

// Numbers distinct values in the order they first come.
template <class Key, class Hash = std::hash<Key>>
class numbering {
 public:
  // The number offered is the next free one and is used only if k is new. For a, b, a the results
  // are 0, 1, 0, and each number is the place of its value in Values().
  uint32_t Of(const Key& k) {
    const auto [it, added] = ids.emplace(k, static_cast<uint32_t>(order.size()));
    if (added) order.push_back(k);
    return it->second;
  }
  const std::vector<Key>& Values() const { return order; }

 private:
  std::unordered_map<Key, uint32_t, Hash> ids;
  std::vector<Key> order;
};

// Entries of one look share its markup table, as the entries of the live log share theirs.
using lookKey = std::tuple<uint32_t, uint32_t, uint32_t, const tessera::ui::MarkupTable*>;

struct lookHash {
  size_t operator()(const lookKey& k) const {
    // The different shifts keep two looks with their foreground and background swapped from
    // hashing alike as a rule; those that still collide are told apart by the tuple's equality.
    const auto [fg, bg, attrs, table] = k;
    return std::hash<const void*>()(table) ^ (size_t{fg} << 1) ^ (size_t{bg} << 17) ^
           (size_t{attrs} << 33);
  }
};

// An entry but its number, with its look numbered.
struct form {
  // The views do not own their texts, so the log being encoded has to stay in place until the text
  // table is written.
  std::string_view Text, MText;
  uint32_t Look = 0;
  bool Tick = false;
  logStyle Style = logNormal;
  int32_t Dups = 0;
  friend bool operator==(const form&, const form&) = default;
};

// The markup form is left out of the hash: it follows from the rest but for entries of another
// look, which equality still tells apart.
struct formHash {
  size_t operator()(const form& f) const {
    return std::hash<std::string_view>()(f.Text) ^ (size_t{f.Look} << 7) ^
           (static_cast<size_t>(f.Dups) << 13) ^ (f.Tick ? 0x9e3779b9u : 0u) ^
           static_cast<size_t>(f.Style);
  }
};

// Works in two passes. The first gives each entry the number of its form and the gap before it,
// collecting looks on the way; the second goes over the distinct forms only and splits them into
// columns.
json encode(const std::vector<logEntry>& log) {
  numbering<lookKey, lookHash> looks;
  numbering<form, formHash> forms;
  json lookList = json::array();
  std::vector<uint32_t> entryForm, gap;
  entryForm.reserve(log.size());
  gap.reserve(log.size());
  // Starts at the first entry's own number, which is stored as First, so the first gap is 0.
  uint32_t next = log.empty() ? 0 : static_cast<uint32_t>(log.front().Index);
  for (const logEntry& e : log) {
    const tessera::Style st = e.MText.Style();
    const uint32_t look = looks.Of({st.Fg, st.Bg, st.Attrs, e.MText.Markups().get()});
    // Numbers are given in order, so a number equal to the list's size marks a look seen for the
    // first time. Its text is emptied because texts have their own table; this keeps lookList[n]
    // the look with number n.
    if (look == lookList.size()) lookList.push_back(styledText(e.MText.WithText("")));
    entryForm.push_back(forms.Of({e.Text, e.MText.Text(), look, e.Tick, e.Style, e.Dups}));
    // Entries numbered 5, 6, 9 give the gaps 0, 0, 2, so a log without holes has an empty gap
    // column. The arithmetic is unsigned: a number lower than expected wraps round, and the same
    // addition modulo 2^32 in decode restores it.
    gap.push_back(static_cast<uint32_t>(e.Index) - next);
    next = static_cast<uint32_t>(e.Index) + 1;
  }
  // One table serves both texts of a form, so a text that is the same in both is stored once.
  numbering<std::string_view> texts;
  std::vector<uint32_t> text, mtext, looksOf, tick, style, dups;
  for (const form& f : forms.Values()) {
    text.push_back(texts.Of(f.Text));
    mtext.push_back(texts.Of(f.MText));
    looksOf.push_back(f.Look);
    tick.push_back(f.Tick ? 1 : 0);
    style.push_back(static_cast<uint32_t>(f.Style));
    // A negative count would be stored as its 32-bit pattern, which readForms converts back to the
    // same number.
    dups.push_back(static_cast<uint32_t>(f.Dups));
  }
  // Count and Forms are needed besides the columns: a column's width can only be found from the
  // number of its values, and a column of zeros has no bytes to count.
  return json{{"Count", log.size()},
              {"First", log.empty() ? 0 : log.front().Index},
              {"Form", binary(pack(entryForm))},
              {"Gap", binary(pack(gap))},
              {"Texts", texts.Values()},
              {"Looks", std::move(lookList)},
              {"Forms", forms.Values().size()},
              {"Text", binary(pack(text))},
              {"MText", binary(pack(mtext))},
              {"Look", binary(pack(looksOf))},
              {"Tick", binary(pack(tick))},
              {"Style", binary(pack(style))},
              {"Dups", binary(pack(dups))}};
}

// A look whose markup table is the log's own shares it again.
tessera::ui::StyledText readLook(const json& j) {
  tessera::ui::StyledText look = readStyledText(j);
  // Found by comparing contents, then replaced by the shared table. As encode tells looks apart by
  // the table's address, read entries and entries using LogMarkups() would otherwise be saved as
  // different looks.
  if (look.Markups() && *look.Markups() == *LogMarkups()) look = look.WithMarkups(LogMarkups());
  return look;
}

size_t readCount(const json& j, const char* name) {
  int32_t count = 0;
  field(j, name, count);
  // The count is bounded before anything is reserved for it. The columns would not limit it, since
  // a missing one stands for any number of zeros.
  check(count >= 0 && static_cast<size_t>(count) <= LogCapacity, j,
        std::string("log: ") + name + ": not within the log's capacity");
  return static_cast<size_t>(count);
}

std::vector<logEntry> readForms(const json& j) {
  // The text and look tables are read first because their sizes are the bounds of the columns that
  // refer to them.
  const size_t m = readCount(j, "Forms");
  std::vector<std::string> texts;
  field(j, "Texts", texts);
  std::vector<tessera::ui::StyledText> looks;
  if (const auto it = j.find("Looks"); it != j.end() && !it->is_null()) {
    requireArray(*it, "log looks");
    looks.reserve(it->size());
    for (const json& l : *it) looks.push_back(readLook(l));
  }
  const column text(j, "Text", m, texts.size()), mtext(j, "MText", m, texts.size()),
      look(j, "Look", m, looks.size()), tick(j, "Tick", m, 2), style(j, "Style", m, LogStyleCount),
      dups(j, "Dups", m, uint64_t{1} << 32);
  // The forms are log entries complete but for Index, which decode sets in each copy.
  std::vector<logEntry> forms(m);
  for (size_t i = 0; i < m; ++i) {
    logEntry& f = forms[i];
    f.Text = texts[text[i]];
    // WithText puts the form's own text on the shared look, which was stored with an empty one.
    f.MText = looks[look[i]].WithText(texts[mtext[i]]);
    f.Tick = tick[i] == 1;
    f.Style = static_cast<logStyle>(style[i]);
    f.Dups = static_cast<int32_t>(dups[i]);
  }
  return forms;
}

void decode(const json& j, std::vector<logEntry>& out) {
  requireObject(j, "log");
  const size_t n = readCount(j, "Count");
  int32_t first = 0;
  field(j, "First", first);
  // Read before the Form column, whose bound is the number of forms: a log with entries but no
  // forms is refused there.
  const std::vector<logEntry> forms = readForms(j);
  const column entryForm(j, "Form", n, forms.size()), gap(j, "Gap", n, uint64_t{1} << 32);
  std::vector<logEntry> log;
  log.reserve(n);
  // Reverses the gaps of encode: First 5 with gaps 0, 0, 2 gives 5, 6, 9. Unsigned, so that
  // wrapped gaps come out right.
  auto next = static_cast<uint32_t>(first);
  for (size_t i = 0; i < n; ++i) {
    log.push_back(forms[entryForm[i]]);
    next += gap[i];
    log.back().Index = static_cast<int32_t>(next);
    ++next;
  }
  out = std::move(log);
}

}  // namespace logColumns

// Monsters: a position or none for each, and the rules index the level by every position a
// monster keeps.
bool placeOrNone(Point p) { return valid(p) || p == noPosition; }

// Where the monsters stand agrees with the position cache: one living monster per cell, each on
// the level and named by the cache there, and no cache entry naming a living monster elsewhere.
void checkMonsterPlaces(const json& j, const game& g) {
  // Called from checkLinks after the cache entries have been found within 0 to the number of
  // monsters; the lookup in g.Monsters below depends on it. Paths and goals are checked first, as
  // they matter even when there is no cache.
  for (const bandInfo& b : g.Bands) {
    for (Point p : b.Path) check(valid(p), j, "band path off the level");
  }
  for (const monster& m : g.Monsters) {
    for (Point p : m.Path) check(valid(p), j, "monster path off the level");
    check(placeOrNone(m.Target) && placeOrNone(m.Search) && placeOrNone(m.LastKnownPos), j,
          "monster goal off the level");
  }
  // Without a cache of full size there is nothing to compare the monsters with.
  if (g.MonstersPosCache.size() != static_cast<size_t>(DungeonNCells)) return;
  std::vector<bool> taken(DungeonNCells, false);
  for (const monster& m : g.Monsters) {
    if (m.Dead) continue;
    // Must precede idx, whose result is used as an index into taken and the cache.
    check(valid(m.P), j, "living monster off the level");
    const auto at = static_cast<size_t>(idx(m.P));
    check(!taken[at], j, "two monsters on one cell");
    taken[at] = true;
    // The cache holds the monster's index plus one, so that 0 can mean an empty cell: monster 3 is
    // stored as 4.
    check(g.MonstersPosCache[at] == m.Index + 1, j, "monster position cache disagrees");
  }
  // The other direction: the loop above shows that each living monster is in the cache at its
  // cell, this one that no other cell names it too.
  for (size_t i = 0; i < g.MonstersPosCache.size(); ++i) {
    const int32_t v = g.MonstersPosCache[i];
    if (v == 0) continue;
    const monster& m = g.Monsters[static_cast<size_t>(v - 1)];
    // A dead monster may still be named by the cache. Dead is tested first, so idx is not asked
    // for a dead monster's position, which may be noPosition.
    check(m.Dead || static_cast<size_t>(idx(m.P)) == i, j, "monster position cache disagrees");
  }
}

// What ties the records of a game together, so that no rule indexes outside them.
void checkLinks(const json& j, const game& g) {
  // Runs at the end of the game's reader, because it compares monsters, bands, cache and player,
  // and these are all in place only then.
  const auto monsters = static_cast<int32_t>(g.Monsters.size());
  // The dungeon's reader lets through only an empty grid or one of full size. Without a level the
  // player's position has nothing to be checked against.
  const bool level = g.Dungeon.Grid.Size() == Point{DungeonWidth, DungeonHeight};
  for (int32_t i = 0; i < monsters; ++i) {
    const monster& m = g.Monsters[static_cast<size_t>(i)];
    // Monsters are found by their place in the list, so a monster's Index must be that place; the
    // cache check relies on it.
    check(m.Index == i, j, "monster index does not match its place");
    check(m.Band >= 0 && m.Band < static_cast<int32_t>(g.Bands.size()), j, "monster band");
    check(valid(m.P) || m.P == noPosition, j, "monster position off the level");
  }
  check(
      g.MonstersPosCache.empty() || g.MonstersPosCache.size() == static_cast<size_t>(DungeonNCells),
      j, "monster position cache size");
  // The number of monsters itself is allowed, since entries are index plus one: with 3 monsters, 0
  // to 3. This has to come before checkMonsterPlaces.
  for (int32_t v : g.MonstersPosCache) check(v >= 0 && v <= monsters, j, "monster position cache");
  checkMonsterPlaces(j, g);
  // These are plain indices without the offset of the cache, so the number of monsters is already
  // too high.
  for (const auto& [p, i] : g.LastMonsterKnownAt) {
    check(i >= 0 && i < monsters, j, "remembered monster index");
  }
  if (level) check(valid(g.Player.P), j, "player position off the level");
}

}  // namespace

void to_json(json& j, const endTurnEvent&) { j = json::object(); }
// The event has no content, so whatever was stored for it is accepted.
void from_json(const json&, endTurnEvent&) {}

void to_json(json& j, const playerEvent& ev) { j = json{{"Action", ev.Action}}; }
void from_json(const json& j, playerEvent& ev) {
  requireObject(j, "playerEvent");
  field(j, "Action", ev.Action);
}

void to_json(json& j, const statusEvent& ev) { j = json{{"Status", ev.Status}}; }
void from_json(const json& j, statusEvent& ev) {
  requireObject(j, "statusEvent");
  field(j, "Status", ev.Status);
}

void to_json(json& j, const monsterTurnEvent& ev) { j = json{{"Index", ev.Index}}; }
void from_json(const json& j, monsterTurnEvent& ev) {
  requireObject(j, "monsterTurnEvent");
  field(j, "Index", ev.Index);
  // Only the lower bound can be judged here, as an event does not know the list of monsters.
  check(ev.Index >= 0, j, "negative monster index");
}

void to_json(json& j, const monsterStatusEvent& ev) {
  j = json{{"Index", ev.Index}, {"Status", ev.Status}};
}
void from_json(const json& j, monsterStatusEvent& ev) {
  requireObject(j, "monsterStatusEvent");
  field(j, "Index", ev.Index);
  field(j, "Status", ev.Status);
  check(ev.Index >= 0, j, "negative monster index");
}

void to_json(json& j, const posEvent& ev) {
  j = json{{"P", ev.P}, {"Action", ev.Action}, {"Timer", ev.Timer}};
}
void from_json(const json& j, posEvent& ev) {
  requireObject(j, "posEvent");
  field(j, "P", ev.P);
  field(j, "Action", ev.Action);
  field(j, "Timer", ev.Timer);
  // Covers a missing P as well, which leaves the position ev came with.
  check(valid(ev.P), j, "event position off the level");
}

void to_json(json& j, const magara& m) { j = json{{"Kind", m.Kind}, {"Charges", m.Charges}}; }
void from_json(const json& j, magara& m) {
  requireObject(j, "magara");
  field(j, "Kind", m.Kind);
  field(j, "Charges", m.Charges);
}

void to_json(json& j, const bandInfo& b) {
  j = json{{"Path", b.Path}, {"I", b.I}, {"Kind", b.Kind}, {"Beh", b.Beh}};
}
void from_json(const json& j, bandInfo& b) {
  requireObject(j, "bandInfo");
  field(j, "Path", b.Path);
  field(j, "I", b.I);
  field(j, "Kind", b.Kind);
  // Band kinds have no entry in boundsOf, so the reader does not limit them and the range is
  // checked here.
  check(b.Kind >= 0 && b.Kind < MonsterBandCount, j, "invalid band kind");
  field(j, "Beh", b.Beh);
}

// Names here and in from_json must agree to the letter: a name that differs counts as a missing
// field, so the value would be lost on reading without any error.
void to_json(json& j, const monster& m) {
  j = json{{"Kind", m.Kind},
           {"Band", m.Band},
           {"Index", m.Index},
           {"Dir", m.Dir},
           {"Attack", m.Attack},
           {"Dead", m.Dead},
           {"State", m.State},
           {"Statuses", m.Statuses},
           {"P", m.P},
           {"LastKnownPos", m.LastKnownPos},
           {"Target", m.Target},
           {"Path", m.Path},
           {"FireReady", m.FireReady},
           {"Seen", m.Seen},
           {"LOS", pointPairs(m.LOS)},
           {"LastKnownState", m.LastKnownState},
           {"Swapped", m.Swapped},
           {"Watching", m.Watching},
           {"Left", m.Left},
           {"Search", m.Search},
           {"Alerted", m.Alerted},
           {"Waiting", m.Waiting}};
}
// Positions, Band and Index are taken as they come, since their limits depend on the rest of the
// game; checkLinks judges them later. The keys of LOS are checked at once.
void from_json(const json& j, monster& m) {
  requireObject(j, "monster");
  field(j, "Kind", m.Kind);
  field(j, "Band", m.Band);
  field(j, "Index", m.Index);
  field(j, "Dir", m.Dir);
  field(j, "Attack", m.Attack);
  field(j, "Dead", m.Dead);
  field(j, "State", m.State);
  field(j, "Statuses", m.Statuses);
  field(j, "P", m.P);
  field(j, "LastKnownPos", m.LastKnownPos);
  field(j, "Target", m.Target);
  field(j, "Path", m.Path);
  field(j, "FireReady", m.FireReady);
  field(j, "Seen", m.Seen);
  field(j, "LOS", m.LOS);
  field(j, "LastKnownState", m.LastKnownState);
  field(j, "Swapped", m.Swapped);
  field(j, "Watching", m.Watching);
  field(j, "Left", m.Left);
  field(j, "Search", m.Search);
  field(j, "Alerted", m.Alerted);
  field(j, "Waiting", m.Waiting);
}

void to_json(json& j, const stats& s) {
  j = json{{"Story", s.Story},
           {"Killed", s.Killed},
           {"KilledMons", s.KilledMons},
           {"Moves", s.Moves},
           {"Waits", s.Waits},
           {"Jumps", s.Jumps},
           {"WallJumps", s.WallJumps},
           {"ReceivedHits", s.ReceivedHits},
           {"Dodges", s.Dodges},
           {"MagarasUsed", s.MagarasUsed},
           {"DMagaraUses", s.DMagaraUses},
           {"UsedStones", s.UsedStones},
           {"UsedMagaras", s.UsedMagaras},
           {"Damage", s.Damage},
           {"DDamage", s.DDamage},
           {"DExplPerc", s.DExplPerc},
           {"DSleepingPerc", s.DSleepingPerc},
           {"DKilledPerc", s.DKilledPerc},
           {"Burns", s.Burns},
           {"Digs", s.Digs},
           {"Rest", s.Rest},
           {"DRests", s.DRests},
           {"Turns", s.Turns},
           {"TWounded", s.TWounded},
           {"TMWounded", s.TMWounded},
           {"TMonsLOS", s.TMonsLOS},
           {"NSpotted", s.NSpotted},
           {"NUSpotted", s.NUSpotted},
           {"DSpotted", s.DSpotted},
           {"DUSpotted", s.DUSpotted},
           {"DUSpottedPerc", s.DUSpottedPerc},
           {"Achievements", s.Achievements},
           {"AtNotablePos", pointList(s.AtNotablePos)},
           {"HarmonicMagUse", s.HarmonicMagUse},
           {"OricMagUse", s.OricMagUse},
           {"FireUse", s.FireUse},
           {"DestructionUse", s.DestructionUse},
           {"OricTelUse", s.OricTelUse},
           {"ClimbedTree", s.ClimbedTree},
           {"TableHides", s.TableHides},
           {"HoledWallsCrawled", s.HoledWallsCrawled},
           {"DoorsOpened", s.DoorsOpened},
           {"BarrelHides", s.BarrelHides},
           {"Extinguishments", s.Extinguishments},
           {"Lore", s.Lore},
           {"Statuses", s.Statuses},
           {"StolenBananas", s.StolenBananas},
           {"TimesPushed", s.TimesPushed},
           {"TimesBlinked", s.TimesBlinked},
           {"TimesBlocked", s.TimesBlocked}};
}
// Fills s as it stands, which lets dropDefaults leave out counters that still have their first
// value. A new counter needs a line here and one in to_json.
void from_json(const json& j, stats& s) {
  requireObject(j, "stats");
  field(j, "Story", s.Story);
  field(j, "Killed", s.Killed);
  field(j, "KilledMons", s.KilledMons);
  field(j, "Moves", s.Moves);
  field(j, "Waits", s.Waits);
  field(j, "Jumps", s.Jumps);
  field(j, "WallJumps", s.WallJumps);
  field(j, "ReceivedHits", s.ReceivedHits);
  field(j, "Dodges", s.Dodges);
  field(j, "MagarasUsed", s.MagarasUsed);
  field(j, "DMagaraUses", s.DMagaraUses);
  field(j, "UsedStones", s.UsedStones);
  field(j, "UsedMagaras", s.UsedMagaras);
  field(j, "Damage", s.Damage);
  field(j, "DDamage", s.DDamage);
  field(j, "DExplPerc", s.DExplPerc);
  field(j, "DSleepingPerc", s.DSleepingPerc);
  field(j, "DKilledPerc", s.DKilledPerc);
  field(j, "Burns", s.Burns);
  field(j, "Digs", s.Digs);
  field(j, "Rest", s.Rest);
  field(j, "DRests", s.DRests);
  field(j, "Turns", s.Turns);
  field(j, "TWounded", s.TWounded);
  field(j, "TMWounded", s.TMWounded);
  field(j, "TMonsLOS", s.TMonsLOS);
  field(j, "NSpotted", s.NSpotted);
  field(j, "NUSpotted", s.NUSpotted);
  field(j, "DSpotted", s.DSpotted);
  field(j, "DUSpotted", s.DUSpotted);
  field(j, "DUSpottedPerc", s.DUSpottedPerc);
  field(j, "Achievements", s.Achievements);
  field(j, "AtNotablePos", s.AtNotablePos);
  field(j, "HarmonicMagUse", s.HarmonicMagUse);
  field(j, "OricMagUse", s.OricMagUse);
  field(j, "FireUse", s.FireUse);
  field(j, "DestructionUse", s.DestructionUse);
  field(j, "OricTelUse", s.OricTelUse);
  field(j, "ClimbedTree", s.ClimbedTree);
  field(j, "TableHides", s.TableHides);
  field(j, "HoledWallsCrawled", s.HoledWallsCrawled);
  field(j, "DoorsOpened", s.DoorsOpened);
  field(j, "BarrelHides", s.BarrelHides);
  field(j, "Extinguishments", s.Extinguishments);
  field(j, "Lore", s.Lore);
  field(j, "Statuses", s.Statuses);
  field(j, "StolenBananas", s.StolenBananas);
  field(j, "TimesPushed", s.TimesPushed);
  field(j, "TimesBlinked", s.TimesBlinked);
  field(j, "TimesBlocked", s.TimesBlocked);
}

void to_json(json& j, const dungeon& d) { j = json{{"Grid", binary(d.Grid.Encode())}}; }
void from_json(const json& j, dungeon& d) {
  requireObject(j, "dungeon");
  // Starts from a new dungeon, so a record without Grid gives an empty level instead of keeping
  // the old one.
  dungeon fresh;
  decodeField(j, "Grid", fresh.Grid);
  const Point size = fresh.Grid.Size();
  // An empty grid stands for no level yet; any other size would not fit the level's constants,
  // which positions are checked against.
  check(size == Point{} || size == Point{DungeonWidth, DungeonHeight}, j, "level size");
  bool cellsValid = true;
  // The grid is decoded from its own byte string and does not pass through the cell reader, so
  // each cell's value is checked here by the same rule.
  fresh.Grid.Range().Iter(
      [&](Point p) { cellsValid = cellsValid && validCell(fresh.Grid.AtU(p)); });
  check(cellsValid, j, "invalid cell");
  d = std::move(fresh);
}

void to_json(json& j, const inventory& inv) {
  j = json{{"Body", inv.Body}, {"Neck", inv.Neck}, {"Misc", inv.Misc}};
}
void from_json(const json& j, inventory& inv) {
  requireObject(j, "inventory");
  field(j, "Body", inv.Body);
  field(j, "Neck", inv.Neck);
  field(j, "Misc", inv.Misc);
}

void to_json(json& j, const player& p) {
  j = json{{"HP", p.HP},
           {"HPbonus", p.HPbonus},
           {"MP", p.MP},
           {"Bananas", p.Bananas},
           {"Magaras", p.Magaras},
           {"Dir", p.Dir},
           {"Statuses", p.Statuses},
           {"Expire", p.Expire},
           {"P", p.P},
           {"Target", p.Target},
           {"LOS", pointPairs(p.LOS)},
           {"FOV", binary(p.FOV.Encode())},
           {"Inventory", p.Inventory}};
}
// P is not checked here: it must be on the level only when there is a level, which checkLinks can
// tell.
void from_json(const json& j, player& p) {
  requireObject(j, "player");
  field(j, "HP", p.HP);
  field(j, "HPbonus", p.HPbonus);
  field(j, "MP", p.MP);
  field(j, "Bananas", p.Bananas);
  field(j, "Magaras", p.Magaras);
  // Four slots, and a fifth once Rudurad is rescued.
  check(p.Magaras.size() <= 5, j, "too many magara slots");
  field(j, "Dir", p.Dir);
  field(j, "Statuses", p.Statuses);
  field(j, "Expire", p.Expire);
  field(j, "P", p.P);
  field(j, "Target", p.Target);
  field(j, "LOS", p.LOS);
  decodeField(j, "FOV", p.FOV);
  field(j, "Inventory", p.Inventory);
}

void to_json(json& j, const objects& o) {
  // Each of these maps goes through pointPairs to get the list of pairs the position map reader
  // expects; that reader refuses keys off the level.
  j = json{{"Stairs", pointPairs(o.Stairs)},
           {"Stones", pointPairs(o.Stones)},
           {"Magaras", pointPairs(o.Magaras)},
           {"Barrels", pointPairs(o.Barrels)},
           {"Bananas", pointPairs(o.Bananas)},
           {"Lights", pointPairs(o.Lights)},
           {"Scrolls", pointPairs(o.Scrolls)},
           {"Story", pointPairs(o.Story)},
           {"Lore", pointPairs(o.Lore)},
           {"Items", pointPairs(o.Items)},
           {"FakeStairs", pointPairs(o.FakeStairs)},
           {"Potions", pointPairs(o.Potions)}};
}
void from_json(const json& j, objects& o) {
  requireObject(j, "objects");
  field(j, "Stairs", o.Stairs);
  field(j, "Stones", o.Stones);
  field(j, "Magaras", o.Magaras);
  field(j, "Barrels", o.Barrels);
  field(j, "Bananas", o.Bananas);
  field(j, "Lights", o.Lights);
  field(j, "Scrolls", o.Scrolls);
  field(j, "Story", o.Story);
  field(j, "Lore", o.Lore);
  field(j, "Items", o.Items);
  field(j, "FakeStairs", o.FakeStairs);
  field(j, "Potions", o.Potions);
}

void to_json(json& j, const places& pl) {
  j = json{{"Rudurad", pl.Rudurad},
           {"Monolith", pl.Monolith},
           {"Zurezod", pl.Zurezod},
           {"Artifact", pl.Artifact}};
}
void from_json(const json& j, places& pl) {
  requireObject(j, "places");
  field(j, "Rudurad", pl.Rudurad);
  field(j, "Monolith", pl.Monolith);
  field(j, "Zurezod", pl.Zurezod);
  field(j, "Artifact", pl.Artifact);
}

void to_json(json& j, const startParams& sp) {
  j = json{{"Lore", sp.Lore},
           {"Blocked", sp.Blocked},
           {"Special", sp.Special},
           {"Event", sp.Event},
           {"Windows", sp.Windows},
           {"Trees", sp.Trees},
           {"Holes", sp.Holes},
           {"Stones", sp.Stones},
           {"Tables", sp.Tables},
           {"NoMagara", sp.NoMagara},
           {"FakeStair", sp.FakeStair},
           {"ExtraBanana", sp.ExtraBanana},
           {"HealthPotion", sp.HealthPotion},
           {"MappingStone", sp.MappingStone},
           {"CrazyImp", sp.CrazyImp}};
}
void from_json(const json& j, startParams& sp) {
  requireObject(j, "startParams");
  field(j, "Lore", sp.Lore);
  field(j, "Blocked", sp.Blocked);
  field(j, "Special", sp.Special);
  // Special rooms have no entry in boundsOf either, so their range is checked after the list is
  // read.
  for (specialRoom s : sp.Special) check(s >= 0 && s < SpecialRoomCount, j, "special room");
  field(j, "Event", sp.Event);
  field(j, "Windows", sp.Windows);
  field(j, "Trees", sp.Trees);
  field(j, "Holes", sp.Holes);
  field(j, "Stones", sp.Stones);
  field(j, "Tables", sp.Tables);
  field(j, "NoMagara", sp.NoMagara);
  field(j, "FakeStair", sp.FakeStair);
  field(j, "ExtraBanana", sp.ExtraBanana);
  field(j, "HealthPotion", sp.HealthPotion);
  field(j, "MappingStone", sp.MappingStone);
  field(j, "CrazyImp", sp.CrazyImp);
}

void to_json(json& j, const game& g) {
  j = json{{"Dungeon", g.Dungeon},
           {"Player", g.Player},
           {"Monsters", g.Monsters},
           {"MonstersPosCache", g.MonstersPosCache},
           {"Bands", g.Bands},
           {"Events", binary(g.Events.Encode())},
           {"Depth", g.Depth},
           {"ExploredLevels", g.ExploredLevels},
           {"DepthPlayerTurn", g.DepthPlayerTurn},
           {"Turn", g.Turn}};
  // Written only when there is a map, so that the field's absence reads back as none.
  // MonsterTargLOS below works the same way.
  if (g.Highlight) j["Highlight"] = pointPairs(*g.Highlight);
  j["Objects"] = g.Objects;
  j["Clouds"] = pointPairs(g.Clouds);
  j["MagicalBarriers"] = pointPairs(g.MagicalBarriers);
  j["GeneratedLore"] = g.GeneratedLore;
  j["GeneratedMagaras"] = g.GeneratedMagaras;
  j["GeneratedCloaks"] = g.GeneratedCloaks;
  j["GeneratedAmulets"] = g.GeneratedAmulets;
  j["GenPlan"] = g.GenPlan;
  j["TerrainKnowledge"] = pointPairs(g.TerrainKnowledge);
  j["ExclusionsMap"] = pointPairs(g.ExclusionsMap);
  j["Noise"] = pointPairs(g.Noise);
  j["NoiseIllusion"] = pointPairs(g.NoiseIllusion);
  j["LastMonsterKnownAt"] = pointPairs(g.LastMonsterKnownAt);
  j["MonsterLOS"] = pointPairs(g.MonsterLOS);
  if (g.MonsterTargLOS) j["MonsterTargLOS"] = pointPairs(*g.MonsterTargLOS);
  j["LightFOV"] = binary(g.LightFOV.Encode());
  j["Resting"] = g.Resting;
  j["RestingTurns"] = g.RestingTurns;
  j["Autoexploring"] = g.Autoexploring;
  j["AutoexploreMapRebuild"] = g.AutoexploreMapRebuild;
  j["AutoTarget"] = g.AutoTarget;
  j["AutoDir"] = g.AutoDir;
  j["AutoHalt"] = g.AutoHalt;
  // The log does not use the usual list of records but the packed columns, which its reader below
  // has to match.
  j["Log"] = logColumns::encode(g.Log);
  j["LogIndex"] = g.LogIndex;
  j["LogNextTick"] = g.LogNextTick;
  j["InfoEntry"] = g.InfoEntry;
  j["Stats"] = g.Stats;
  j["Wizard"] = g.Wizard;
  j["WizardMode"] = g.WizardMode;
  j["Version"] = g.Version;
  j["Seed"] = g.Seed;
  j["Places"] = g.Places;
  j["Params"] = g.Params;
  j["LiberatedRudurad"] = g.LiberatedRudurad;
  j["LiberatedArtifact"] = g.LiberatedArtifact;
  j["PR"] = binary(g.PR.Encode());
  j["PRauto"] = binary(g.PRauto.Encode());
}

void from_json(const json& j, game& g) {
  requireObject(j, "game");
  field(j, "Dungeon", g.Dungeon);
  field(j, "Player", g.Player);
  field(j, "Monsters", g.Monsters);
  field(j, "MonstersPosCache", g.MonstersPosCache);
  field(j, "Bands", g.Bands);
  decodeField(j, "Events", g.Events);
  field(j, "Depth", g.Depth);
  // Depth may be -1 but nothing lower, and MaxDepth is still included.
  check(g.Depth >= -1 && g.Depth <= MaxDepth, j, "depth");
  field(j, "ExploredLevels", g.ExploredLevels);
  field(j, "DepthPlayerTurn", g.DepthPlayerTurn);
  field(j, "Turn", g.Turn);
  field(j, "Highlight", g.Highlight);
  field(j, "Objects", g.Objects);
  field(j, "Clouds", g.Clouds);
  field(j, "MagicalBarriers", g.MagicalBarriers);
  field(j, "GeneratedLore", g.GeneratedLore);
  field(j, "GeneratedMagaras", g.GeneratedMagaras);
  field(j, "GeneratedCloaks", g.GeneratedCloaks);
  field(j, "GeneratedAmulets", g.GeneratedAmulets);
  field(j, "GenPlan", g.GenPlan);
  field(j, "TerrainKnowledge", g.TerrainKnowledge);
  field(j, "ExclusionsMap", g.ExclusionsMap);
  field(j, "Noise", g.Noise);
  field(j, "NoiseIllusion", g.NoiseIllusion);
  field(j, "LastMonsterKnownAt", g.LastMonsterKnownAt);
  field(j, "MonsterLOS", g.MonsterLOS);
  field(j, "MonsterTargLOS", g.MonsterTargLOS);
  decodeField(j, "LightFOV", g.LightFOV);
  field(j, "Resting", g.Resting);
  field(j, "RestingTurns", g.RestingTurns);
  field(j, "Autoexploring", g.Autoexploring);
  field(j, "AutoexploreMapRebuild", g.AutoexploreMapRebuild);
  field(j, "AutoTarget", g.AutoTarget);
  field(j, "AutoDir", g.AutoDir);
  field(j, "AutoHalt", g.AutoHalt);
  if (const auto it = j.find("Log"); it != j.end() && !it->is_null()) {
    // Called directly because log entries have no read overload; decode sets g.Log only once the
    // whole log has been read.
    logColumns::decode(*it, g.Log);
  }
  field(j, "LogIndex", g.LogIndex);
  field(j, "LogNextTick", g.LogNextTick);
  field(j, "InfoEntry", g.InfoEntry);
  field(j, "Stats", g.Stats);
  field(j, "Wizard", g.Wizard);
  field(j, "WizardMode", g.WizardMode);
  field(j, "Version", g.Version);
  field(j, "Seed", g.Seed);
  field(j, "Places", g.Places);
  field(j, "Params", g.Params);
  field(j, "LiberatedRudurad", g.LiberatedRudurad);
  field(j, "LiberatedArtifact", g.LiberatedArtifact);
  decodeField(j, "PR", g.PR);
  decodeField(j, "PRauto", g.PRauto);
  // Has to stay last, after every record it compares has been filled.
  checkLinks(j, g);
}

namespace {

// The records whose readers fill the fields present onto a fresh record, so that a field left out
// reads back as the fresh record's value; a position or a style is read as a whole instead.
constexpr std::array<const char*, 6> filledRecords = {"Player", "Inventory", "Objects",
                                                      "Stats",  "Places",    "Params"};

// Leaves out the fields of record j that equal those of the fresh record: most of a game's fields
// hold their first value for most of the game.
void dropDefaults(json& j, const json& fresh) {
  // The iterator moves on only when the field stays, as erase already returns the next one.
  for (auto it = j.begin(); it != j.end();) {
    const auto def = fresh.find(it.key());
    // A field that a new game does not have, such as an optional map that is now set, is kept
    // whole.
    if (def == fresh.end()) {
      ++it;
    } else if (*it == *def) {
      it = j.erase(it);
    } else {
      // Goes inside only where the reader keeps the values of missing fields. With only HP
      // changed, Player shrinks to that one field. A position must stay whole: its reader fills a
      // missing X from a new Point, not from the new game's position. Lists stay whole too, once
      // they differ.
      if (it->is_object() &&
          std::find(filledRecords.begin(), filledRecords.end(), it.key()) != filledRecords.end()) {
        dropDefaults(*it, *def);
      }
      ++it;
    }
  }
}

}  // namespace

std::vector<uint8_t> EncodeGame(const game& g) {
  // Converted once and kept for later calls. A field left out is read back as what game{} holds
  // when the bytes are decoded, so changing an initial value also changes what existing saves
  // decode to.
  static const json fresh = game{};
  json j = g;
  // Applied to the game as a whole, which works because DecodeGame fills a new game.
  dropDefaults(j, fresh);
  return json::to_cbor(j);
}

tessera::Error DecodeGame(std::span<const uint8_t> bytes, game& g) {
  // Far deeper than any game record nests, and shallow enough for the recursive reader.
  constexpr int maxNesting = 32;
  json j;
  if (tessera::Error err = tessera::ParseCBOR(bytes, j, maxNesting)) {
    return tessera::Error("game decoding: " + err.Text());
  }
  // All reading and checking is done on this game, so a failure at any step leaves g untouched.
  game fresh;
  try {
    from_json(j, fresh);
  } catch (const json::exception& e) {
    return tessera::Error(std::string("game decoding: ") + e.what());
  }
  // A record that decodes may still hold what no game reaches, which the rules would trip on.
  if (const std::string failure = CheckSavedGame(fresh); !failure.empty()) {
    return tessera::Error("game decoding: " + failure);
  }
  g = std::move(fresh);
  return {};
}

}  // namespace sundrelin
