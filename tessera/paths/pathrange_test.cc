/*
 * Tests PathRange through its public operations and through its saved record. Encode's bytes are
 * parsed into JSON, where the helpers read or change single fields of the packed node strings; the
 * changed record is encoded again and given to Decode. Most tests share one small walled room
 * placed away from the origin, so that mixing up positions and indices gives wrong answers. The
 * later tests depend on the generation counter, which tells nodes of the current search from older
 * ones and is renumbered when it reaches INT_MAX.
 */
#include "tessera/paths/pathrange.h"

#include <array>
#include <climits>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "tessera/encoding.h"
#include "tessera/paths/gridmap_test.h"

namespace tessera::paths {
namespace {

json state(const PathRange& pr) { return json::from_cbor(pr.Encode()); }

// The saved nodes of a node map: one byte string of fixed-width fields per node.
constexpr size_t nodeBytes = 37;
constexpr size_t flagsAt = 0;
// The generation is the last of the nine integers, behind the flag byte and eight others: 1 + 8 *
// 4 = 33.
constexpr size_t cacheIndexAt = 33;

// Returns a reference into j, so that changes to the bytes change the record itself.
std::vector<uint8_t>& nodeBytesOf(json& j, const char* nodeMap) {
  return j[nodeMap]["Nodes"].get_binary();
}

// Overwrites one integer of a saved node, lowest byte first as the record stores it. The offset at
// counts from the node's flag byte, and the cast to unsigned makes -1 four 0xFF bytes.
void setNodeInt(json& j, const char* nodeMap, size_t node, size_t at, int v) {
  std::vector<uint8_t>& b = nodeBytesOf(j, nodeMap);
  for (size_t k = 0; k < 4; ++k) {
    b[node * nodeBytes + at + k] = static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * k));
  }
}

// The flag byte and the nine integers of a saved node: parent, position, cost, rank, place,
// estimation and generation.
struct savedNode {
  uint8_t Flags = 0;
  // Indices 0 and 1 are the parent, 2 and 3 the position, then 4 cost, 5 rank, 6 place, 7
  // estimation and 8 generation.
  std::array<int, 9> Fields{};
  friend bool operator==(const savedNode&, const savedNode&) = default;
};

savedNode savedNodeOf(json& j, const char* nodeMap, size_t node) {
  const std::vector<uint8_t>& b = nodeBytesOf(j, nodeMap);
  savedNode n{b[node * nodeBytes + flagsAt], {}};
  for (size_t f = 0; f < n.Fields.size(); ++f) {
    uint32_t v = 0;
    for (size_t k = 0; k < 4; ++k) v |= uint32_t{b[node * nodeBytes + 1 + 4 * f + k]} << (8 * k);
    n.Fields[f] = static_cast<int>(v);
  }
  return n;
}

// A 9 x 5 area whose top-left cell is (-3, 5), with a partial wall.
const asciiMap offsetRoom(
    {
        ".........",
        "....#....",
        "....#....",
        "....#....",
        "....#..#.",
    },
    {-3, 5});

// A range that has run every kind of operation, so that every persisted field holds data.
PathRange usedRange() {
  // The order matters to the tests below: JPSPath and AstarPath share the A* nodes, so these end
  // at generation 2 and the A* queue holds what AstarPath left, while the Dijkstra nodes have seen
  // a single map.
  gridPather pather(offsetRoom);
  PathRange pr = NewPathRange(offsetRoom.Rg());
  std::vector<Point> path;
  pr.JPSPath(
      path, {-3, 9}, {5, 9}, [](Point p) { return offsetRoom.Passable(p); }, false);
  pr.AstarPath(pather, {-3, 9}, {5, 9});
  const std::vector<Point> sources{{-3, 5}, {5, 9}};
  pr.DijkstraMap(pather, sources, 6);
  pr.BreadthFirstMap(pather, sources, 4);
  pr.CCMap(pather, {-2, 6});
  return pr;
}

TEST(PathRangeTest, AreasAwayFromTheOrigin) {
  gridPather pather(offsetRoom);
  PathRange pr = NewPathRange(offsetRoom.Rg());
  EXPECT_EQ(pr.Range(), offsetRoom.Rg());
  const Point from{-3, 9};
  const Point to{5, 9};
  const std::vector<Point> sources{from};
  // The limit of 100 is above every distance in the room, so only walls stay unreached.
  pr.BreadthFirstMap(pather, sources, 100);
  // Around the wall through the top row.
  EXPECT_EQ(pr.BreadthFirstMapAt(to), 16);
  // Four steps up, eight across and four down make 16 steps, hence 17 positions.
  EXPECT_EQ(pr.AstarPath(pather, from, to).size(), 17u);
  std::vector<Point> path;
  pr.JPSPath(
      path, from, to, [](Point p) { return offsetRoom.Passable(p); }, false);
  EXPECT_TRUE(walksMap(path, offsetRoom, from, to, false));
  EXPECT_EQ(path.size(), 17u);
  pr.DijkstraMap(pather, sources, 100);
  EXPECT_EQ(pr.DijkstraMapAt(to), 16);
  // A wall cell is never reached and reads as maxCost + 1.
  EXPECT_EQ(pr.DijkstraMapAt({1, 6}), 101);
  pr.CCMapAll(pather);
  EXPECT_EQ(pr.CCMapAt({5, 5}), 0);
  // Walls are labelled too. The top row belongs to component 0, and (1, 6) is the first cell in
  // row-major order outside it, so it opens component 1.
  EXPECT_EQ(pr.CCMapAt({1, 6}), 1);
  EXPECT_EQ(pr.CCMapAt({0, 0}), -1);
}

TEST(PathRangeTest, EmptyAreaAnswersNothing) {
  const asciiMap none(std::vector<std::string>{});
  gridPather pather(none);
  // Zero columns by five rows: no cells, so even a path from a position to itself is empty, as its
  // ends lie outside.
  PathRange pr = NewPathRange(NewRange(2, 2, 2, 7));
  const std::vector<Point> sources{{2, 2}};
  std::vector<Point> path;
  EXPECT_TRUE(pr.AstarPath(pather, {2, 2}, {2, 2}).empty());
  EXPECT_TRUE(pr.JPSPath(
                    path, {2, 2}, {2, 2}, [](Point) { return true; }, true)
                  .empty());
  EXPECT_TRUE(pr.DijkstraMap(pather, sources, 3).empty());
  EXPECT_TRUE(pr.BreadthFirstMap(pather, sources, 3).empty());
  pr.CCMapAll(pather);
  EXPECT_EQ(pr.CCMapAt({2, 2}), -1);
  // Here the width does not fit an int; in the next case both sides fit but their product, 2^32,
  // does not.
  EXPECT_THROW(NewPathRange(NewRange(INT_MIN, 0, INT_MAX, 1)), PanicError);
  EXPECT_THROW(NewPathRange(NewRange(0, 0, 1 << 16, 1 << 16)), PanicError);
}

TEST(PathRangeTest, NothingIsAllocatedBeforeFirstUse) {
  const json j = state(NewPathRange(NewRange(0, 0, 80, 21)));
  EXPECT_TRUE(j["AstarNodes"]["Nodes"].get_binary().empty());
  EXPECT_TRUE(j["DijkstraNodes"]["Nodes"].get_binary().empty());
  EXPECT_TRUE(j["BfMap"].empty());
  EXPECT_TRUE(j["CC"].empty());
  EXPECT_EQ(j["W"], 80);
  EXPECT_EQ(j["Capacity"], 80 * 21);
}

TEST(PathRangeTest, DecodeReproducesTheEncodedRange) {
  const PathRange pr = usedRange();
  const std::vector<uint8_t> bytes = pr.Encode();
  json j = json::from_cbor(bytes);
  EXPECT_FALSE(j["AstarQueue"].empty());
  EXPECT_EQ(nodeBytesOf(j, "AstarNodes").size(), 45 * nodeBytes);
  EXPECT_EQ(j["AstarNodes"]["Idx"], 2);

  PathRange back;
  ASSERT_FALSE(back.Decode(bytes));
  // Equal bytes also show that Dijkstra fields which Encode derived the first time are stored as
  // read after decoding and written back the same.
  EXPECT_EQ(back.Encode(), bytes);
  offsetRoom.Rg().Iter([&](Point p) {
    EXPECT_EQ(back.DijkstraMapAt(p), pr.DijkstraMapAt(p));
    EXPECT_EQ(back.BreadthFirstMapAt(p), pr.BreadthFirstMapAt(p));
    EXPECT_EQ(back.CCMapAt(p), pr.CCMapAt(p));
  });
  gridPather pather(offsetRoom);
  const auto path = back.AstarPath(pather, {-3, 5}, {5, 5});
  // The top row has no wall: eight steps, nine positions. The decoded range must be able to search
  // as well as answer lookups.
  EXPECT_EQ(path.size(), 9u);
}

TEST(PathRangeTest, BadBytesGiveAnErrorAndLeaveTheRangeUnchanged) {
  const std::vector<uint8_t> good = usedRange().Encode();
  const json base = json::from_cbor(good);
  const int capacity = base["Capacity"];
  using edit = std::function<void(json&)>;
  // Each edit breaks one rule of an otherwise valid record, so that the decoder's type checks and
  // the consistency checks after them are each met on their own.
  const std::vector<std::pair<std::string, edit>> edits = {
      {"not a record",
       [](json& j) {
         j = json::array({1, 2});
       }},
      {"float coordinate", [](json& j) { j["Rg"]["Min"]["X"] = 1e300; }},
      {"text width", [](json& j) { j["W"] = "nine"; }},
      {"integer beyond int", [](json& j) { j["BfUnreachable"] = uint64_t{1} << 40; }},
      {"negative beyond int", [](json& j) { j["BfEnd"] = -(int64_t{1} << 40); }},
      {"width mismatch", [](json& j) { j["W"] = 10; }},
      {"capacity mismatch", [=](json& j) { j["Capacity"] = capacity - 1; }},
      {"range too large",
       [](json& j) {
         j["Rg"]["Min"]["X"] = INT_MIN;
         j["Rg"]["Max"]["X"] = INT_MAX;
       }},
      {"short node map",
       [](json& j) {
         // Removing one whole node leaves 44 * 37 bytes, which still splits into nodes; the record
         // fails because 44 is neither 0 nor the capacity of 45. The next edit removes a single
         // byte and fails on the split itself.
         std::vector<uint8_t>& b = nodeBytesOf(j, "AstarNodes");
         b.erase(b.begin(), b.begin() + nodeBytes);
       }},
      {"node cut short", [](json& j) { nodeBytesOf(j, "AstarNodes").pop_back(); }},
      {"node of a later generation",
       [](json& j) { setNodeInt(j, "DijkstraNodes", 3, cacheIndexAt, 2); }},
      {"negative generation", [](json& j) { setNodeInt(j, "AstarNodes", 0, cacheIndexAt, -1); }},
      {"generation at its limit", [](json& j) { j["AstarNodes"]["Idx"] = INT_MAX; }},
      {"nodes not a byte string", [](json& j) { j["AstarNodes"]["Nodes"] = json::array({5}); }},
      {"unknown flag", [](json& j) { nodeBytesOf(j, "AstarNodes")[flagsAt] = 4; }},
      {"queue entry outside the nodes", [=](json& j) { j["AstarQueue"].push_back(capacity); }},
      {"queue without nodes",
       [](json& j) {
         // An empty node list is valid by itself, but then even index 0 in the queue points
         // outside it.
         j["DijkstraNodes"]["Nodes"] = json::binary({});
         j["DijkstraQueue"] = {0};
       }},
      {"map without its queue", [](json& j) { j["BfQueue"] = json::array(); }},
      {"negative label", [](json& j) { j["CC"][0] = -3; }},
      {"stack entry outside the area", [=](json& j) { j["CCStack"] = {capacity}; }},
      {"list not an array", [](json& j) { j["CCIterCache"] = 7; }},
  };
  // These inputs are not made from an edited record and test the parsing of the bytes; the last
  // one goes far beyond the 16 levels that parseRecord allows.
  std::vector<std::pair<std::string, std::vector<uint8_t>>> inputs = {
      {"no bytes", {}},
      {"garbage", {0xFF, 0x00, 0x13}},
      {"cut short", {good.begin(), good.begin() + static_cast<std::ptrdiff_t>(good.size() / 2)}},
      // A map whose one value is an array claiming 2^62 entries.
      {"array larger than the input", {0xA1, 0x61, 'W', 0x9B, 0x40, 0, 0, 0, 0, 0, 0, 0, 0x00}},
      {"nesting deeper than the stack", std::vector<uint8_t>(100000, 0x81)},
  };
  for (const auto& [name, apply] : edits) {
    // Works on a fresh copy, so that edits do not add up.
    json j = base;
    apply(j);
    inputs.emplace_back(name, json::to_cbor(j));
  }
  for (const auto& [name, bytes] : inputs) {
    PathRange pr = usedRange();
    const Error err = pr.Decode(bytes);
    EXPECT_TRUE(err) << name;
    // rfind with position 0 matches only at the start, so the message must begin with this prefix.
    EXPECT_EQ(err.Text().rfind("path range decoding: ", 0), 0u) << name << ": " << err.Text();
    // Decode fills a separate state and moves it in only after every check has passed, so a
    // failure must leave the bytes as they were.
    EXPECT_EQ(pr.Encode(), good) << name;
  }
}

TEST(PathRangeTest, GenerationCounterRestartsBeforeOverflow) {
  json j = state(usedRange());
  // The highest value Decode accepts: the next search takes INT_MAX itself, the last generation
  // before renumbering.
  j["AstarNodes"]["Idx"] = INT_MAX - 1;
  // One lower than for A*, so the Dijkstra nodes are renumbered a round later, in the second
  // round.
  j["DijkstraNodes"]["Idx"] = INT_MAX - 2;
  PathRange pr;
  ASSERT_FALSE(pr.Decode(json::to_cbor(j)));
  gridPather pather(offsetRoom);
  const std::vector<Point> sources{{5, 9}};
  for (int round = 0; round < 3; ++round) {
    EXPECT_EQ(pr.AstarPath(pather, {-3, 9}, {5, 9}).size(), 17u);
    pr.DijkstraMap(pather, sources, 3);
    EXPECT_EQ(pr.DijkstraMapAt({5, 6}), 3);
    EXPECT_EQ(pr.DijkstraMapAt({3, 8}), 3);
    // One step beyond the limit of 3, so it reads as maxCost + 1.
    EXPECT_EQ(pr.DijkstraMapAt({2, 8}), 4);
    // This cell was a source of the decoded map, at cost 0; reading 4 shows that the old
    // generation does not count.
    EXPECT_EQ(pr.DijkstraMapAt({-3, 5}), 4);
  }
  const json after = state(pr);
  // The first round ends with renumbering to 1, and two more searches make 3. The Dijkstra nodes
  // are renumbered in the second round and have one map left, which makes 2.
  EXPECT_EQ(after["AstarNodes"]["Idx"], 3);
  EXPECT_EQ(after["DijkstraNodes"]["Idx"], 2);
}

// A Dijkstra map saves each node it settled as settled, out of the queue, ranked by its cost and
// at its own position; a later map leaves the nodes it does not reach as they were, through
// decoding and the renumbering of generations too.
TEST(PathRangeTest, DijkstraNodesKeepWhatTheirLastMapSaved) {
  gridPather pather(offsetRoom);
  PathRange pr = NewPathRange(offsetRoom.Rg());
  const Point west{-3, 5};
  const Point east{5, 9};
  // One column and one row from the corner: 1 * 9 + 1 = 10. The last cell is 4 * 9 + 8 = 44.
  constexpr size_t nearWest = 10;  // (-2, 6), two steps from west
  constexpr size_t atEast = 44;    // the last cell
  pr.DijkstraMap(pather, std::span(&west, 1), 2);
  json first = state(pr);
  const int firstIdx = first["DijkstraNodes"]["Idx"];
  const savedNode settled = savedNodeOf(first, "DijkstraNodes", nearWest);
  EXPECT_EQ(settled.Flags, 2);
  // Its parent is one of the two cells between it and west.
  const std::array<int, 7> rest = {-2, 6, 2, 2, -1, 0, firstIdx};
  // Compares from the position on; the parent is left out because two shortest ways lead here.
  EXPECT_TRUE(std::equal(rest.begin(), rest.end(), settled.Fields.begin() + 2));
  EXPECT_EQ(std::abs(settled.Fields[0] - -3) + std::abs(settled.Fields[1] - 5), 1);

  pr.DijkstraMap(pather, std::span(&east, 1), 2);
  json second = state(pr);
  // The second map stays within two steps of east, so this node keeps its fields and its older
  // generation.
  EXPECT_EQ(savedNodeOf(second, "DijkstraNodes", nearWest), settled);
  const savedNode source = {2, {0, 0, 5, 9, 0, 0, -1, 0, firstIdx + 1}};
  EXPECT_EQ(savedNodeOf(second, "DijkstraNodes", atEast), source);

  second["DijkstraNodes"]["Idx"] = INT_MAX - 1;
  PathRange decoded;
  ASSERT_FALSE(decoded.Decode(json::to_cbor(second)));
  decoded.DijkstraMap(pather, std::span(&east, 1), 2);  // the last generation: renumbered
  decoded.DijkstraMap(pather, std::span(&east, 1), 1);
  json third = state(decoded);
  savedNode renumbered = settled;
  // Renumbering changes only the generation of a node from an older map, to 0; its position, rank
  // and place must have survived.
  renumbered.Fields[8] = 0;
  EXPECT_EQ(savedNodeOf(third, "DijkstraNodes", nearWest), renumbered);
  savedNode again = source;
  again.Fields[8] = 2;
  EXPECT_EQ(savedNodeOf(third, "DijkstraNodes", atEast), again);
  // The nodes now mix stored fields, written out at the renumbering, with fields derived for the
  // latest map; both kinds must pass through a round trip unchanged.
  EXPECT_EQ(decoded.Encode(), [&] {
    PathRange copy;
    EXPECT_FALSE(copy.Decode(decoded.Encode()));
    return copy.Encode();
  }());
}

}  // namespace
}  // namespace tessera::paths
