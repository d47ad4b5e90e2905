#include "tessera/paths/pathrange.h"

#include <climits>
#include <cstdint>
#include <string>
#include <utility>

#include "tessera/encoding.h"

namespace tessera::paths {

namespace {

// The number of cells of rg, or -1 when its sides or its area do not fit an int.
int64_t cellCount(const Range& rg) {
  const int64_t w = int64_t{rg.Max.X} - rg.Min.X;
  const int64_t h = int64_t{rg.Max.Y} - rg.Min.Y;
  if (w > INT_MAX || w < INT_MIN || h > INT_MAX || h < INT_MIN) return -1;
  if (w <= 0 || h <= 0) return 0;
  return w * h <= INT_MAX ? w * h : -1;
}

json toJSON(const Node& n) { return json{{"P", n.P}, {"Cost", n.Cost}}; }

// A node map's nodes travel as one byte string: per node, a flag byte (1 open, 2 closed) and
// the fields Parent.X, Parent.Y, P.X, P.Y, Cost, Rank, Idx, Estimation and CacheIndex as 32-bit
// little-endian integers.
constexpr size_t nodeBytes = 37;

void putInt(std::vector<uint8_t>& out, int v) {
  const auto u = static_cast<uint32_t>(v);
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<uint8_t>(u >> shift));
}

int getInt(const uint8_t*& in) {
  uint32_t u = 0;
  for (int shift = 0; shift < 32; shift += 8) u |= uint32_t{*in++} << shift;
  return static_cast<int>(u);
}

// The place of each node as the record keeps it: a queue that does not track places knows those
// of its own nodes only. Nodes of the generations after derivedAfter are settled nodes of
// finished Dijkstra maps, whose fields besides generation, cost and parent are not stored.
template <class Queue>
json toJSON(const nodeMap& m, const Queue& q, int derivedAfter, const pathRange& pr) {
  std::vector<int> places = m.Places;
  for (size_t i = 0; i < q.size(); ++i) places[static_cast<size_t>(q.at(i))] = static_cast<int>(i);
  std::vector<uint8_t> bytes;
  bytes.reserve(m.Nodes.size() * nodeBytes);
  for (size_t i = 0; i < m.Nodes.size(); ++i) {
    const node& n = m.Nodes[i];
    const nodeLink& l = m.Links[i];
    const Point parent = l.Parent;
    if (n.CacheIndex > derivedAfter) {
      const Point p = pr.position(static_cast<int>(i));
      bytes.push_back(nodeClosed);
      for (const int v : {parent.X, parent.Y, p.X, p.Y, n.Cost, n.Cost, -1, 0, n.CacheIndex}) {
        putInt(bytes, v);
      }
      continue;
    }
    bytes.push_back(m.States[i]);
    for (const int v : {parent.X, parent.Y, m.Positions[i].X, m.Positions[i].Y, n.Cost, l.Rank,
                        places[i], l.Estimation, n.CacheIndex}) {
      putInt(bytes, v);
    }
  }
  return json{{"Nodes", json::binary(std::move(bytes))}, {"Idx", m.Idx}};
}

template <class Queue>
json queueJSON(const Queue& q) {
  json a = json::array();
  for (size_t i = 0; i < q.size(); ++i) a.push_back(q.at(i));
  return a;
}

json toJSON(const std::vector<Node>& ns) {
  json a = json::array();
  for (const Node& n : ns) a.push_back(toJSON(n));
  return a;
}

// Reads values of the record encoding strictly: a value of the wrong kind, or an integer that
// does not fit, fails instead of being converted. Missing fields keep their value.
class decoder {
 public:
  Error err;

  template <class T>
  void field(const json& obj, const char* name, T& out) {
    if (err) return;
    const auto it = obj.find(name);
    if (it != obj.end() && !read(*it, out)) fail(std::string("invalid field ") + name);
  }

  void fail(const std::string& what) {
    if (!err) err = Error("path range decoding: " + what);
  }

  bool read(const json& v, bool& out) {
    if (!v.is_boolean()) return false;
    out = v.get<bool>();
    return true;
  }

  bool read(const json& v, int& out) {
    if (v.is_number_unsigned()) {
      const auto u = v.get<uint64_t>();
      if (u > INT_MAX) return false;
      out = static_cast<int>(u);
      return true;
    }
    if (!v.is_number_integer()) return false;
    const auto i = v.get<int64_t>();
    if (i < INT_MIN || i > INT_MAX) return false;
    out = static_cast<int>(i);
    return true;
  }

  bool read(const json& v, Point& out) {
    if (!v.is_object()) return false;
    field(v, "X", out.X);
    field(v, "Y", out.Y);
    return !err;
  }

  bool read(const json& v, Range& out) {
    if (!v.is_object()) return false;
    field(v, "Min", out.Min);
    field(v, "Max", out.Max);
    return !err;
  }

  bool read(const json& v, Node& out) {
    if (!v.is_object()) return false;
    field(v, "P", out.P);
    field(v, "Cost", out.Cost);
    return !err;
  }

  bool read(const json& v, nodeMap& out) {
    if (!v.is_object()) return false;
    if (const auto it = v.find("Nodes"); it != v.end() && !readNodes(*it, out)) {
      fail("invalid field Nodes");
    }
    field(v, "Idx", out.Idx);
    return !err;
  }

  static bool readNodes(const json& v, nodeMap& out) {
    if (!v.is_binary() || v.get_binary().size() % nodeBytes != 0) return false;
    const std::vector<uint8_t>& bytes = v.get_binary();
    const size_t count = bytes.size() / nodeBytes;
    nodeMap m;
    m.Nodes.resize(count);
    m.States.resize(count);
    m.Links.resize(count);
    m.Positions.resize(count);
    m.Places.resize(count);
    const uint8_t* in = bytes.data();
    for (size_t i = 0; i < count; ++i) {
      node& n = m.Nodes[i];
      const uint8_t flags = *in++;
      if ((flags & ~(nodeOpen | nodeClosed)) != 0) return false;
      m.States[i] = flags;
      nodeLink& l = m.Links[i];
      l.Parent.X = getInt(in);
      l.Parent.Y = getInt(in);
      m.Positions[i].X = getInt(in);
      m.Positions[i].Y = getInt(in);
      n.Cost = getInt(in);
      l.Rank = getInt(in);
      m.Places[i] = getInt(in);
      l.Estimation = getInt(in);
      n.CacheIndex = getInt(in);
    }
    out.Nodes = std::move(m.Nodes);
    out.States = std::move(m.States);
    out.Links = std::move(m.Links);
    out.Positions = std::move(m.Positions);
    out.Places = std::move(m.Places);
    return true;
  }

  template <class T>
  bool read(const json& v, std::vector<T>& out) {
    if (!v.is_array()) return false;
    std::vector<T> items(v.size());
    for (size_t i = 0; i < items.size(); ++i) {
      if (!read(v[i], items[i])) return false;
    }
    out = std::move(items);
    return true;
  }
};

Error parseRecord(std::span<const uint8_t> data, json& out) {
  // The record nests four levels deep (record, list, entry, position); room is left for fields
  // that a later version may add.
  constexpr int maxDepth = 16;
  if (Error err = ParseCBOR(data, out, maxDepth))
    return Error("path range decoding: " + err.Text());
  return {};
}

bool sizeIs0Or(size_t size, int capacity) {
  return size == 0 || size == static_cast<size_t>(capacity);
}

bool allIn(std::span<const int> values, int lo, int64_t hi) {
  for (int v : values) {
    if (v < lo || v >= hi) return false;
  }
  return true;
}

// A later search starts the generation after Idx, so no node may carry a later one, and a
// search must be able to start without overflowing the counter.
bool validNodeMap(const nodeMap& m, int capacity) {
  if (!sizeIs0Or(m.Nodes.size(), capacity) || m.Idx < 0 || m.Idx == INT_MAX) return false;
  for (const node& n : m.Nodes) {
    if (n.CacheIndex < 0 || n.CacheIndex > m.Idx) return false;
  }
  return true;
}

// The queues of a record, as node indices in heap order.
struct queues {
  std::vector<int> Astar;
  std::vector<int> Dijkstra;
};

// The checks that make every later operation stay inside its buffers.
Error validate(const pathRange& pr, const queues& q) {
  const auto invalid = [](const char* what) {
    return Error(std::string("path range decoding: inconsistent ") + what);
  };
  const int64_t cells = cellCount(pr.Rg);
  if (cells < 0) return invalid("Rg");
  if (int64_t{pr.W} != int64_t{pr.Rg.Max.X} - pr.Rg.Min.X) return invalid("W");
  if (pr.Capacity != cells) return invalid("Capacity");
  if (!validNodeMap(pr.AstarNodes, pr.Capacity)) return invalid("AstarNodes");
  if (!validNodeMap(pr.DijkstraNodes, pr.Capacity)) return invalid("DijkstraNodes");
  if (!allIn(q.Astar, 0, static_cast<int64_t>(pr.AstarNodes.Nodes.size()))) {
    return invalid("AstarQueue");
  }
  if (!allIn(q.Dijkstra, 0, static_cast<int64_t>(pr.DijkstraNodes.Nodes.size()))) {
    return invalid("DijkstraQueue");
  }
  if (!sizeIs0Or(pr.BfMap.size(), pr.Capacity) || !allIn(pr.BfMap, 0, INT64_MAX)) {
    return invalid("BfMap");
  }
  // Breadth-first maps allocate the queue together with the map.
  if (pr.BfQueue.size() != pr.BfMap.size()) return invalid("BfQueue");
  if (!sizeIs0Or(pr.CC.size(), pr.Capacity) || !allIn(pr.CC, 0, INT64_MAX)) return invalid("CC");
  if (!allIn(pr.CCStack, 0, pr.Capacity)) return invalid("CCStack");
  return {};
}

}  // namespace

const Point* pathRange::cellPositions() {
  if (CellPositions.empty()) {
    CellPositions.resize(static_cast<size_t>(Capacity));
    for (int i = 0; i < Capacity; ++i) CellPositions[static_cast<size_t>(i)] = position(i);
  }
  return CellPositions.data();
}

void pathRange::startDijkstraMap() {
  DijkstraNodes.allocate(Capacity);
  DijkstraIterNodes.reserve(static_cast<size_t>(Capacity));
  DijkstraQueue.reserve(static_cast<size_t>(Capacity));
}

void pathRange::endDijkstraMap() {
  nodeMap& nm = DijkstraNodes;
  if (nm.Idx < INT_MAX) return;
  for (size_t i = 0; i < nm.Nodes.size(); ++i) {
    const node& n = nm.Nodes[i];
    if (n.CacheIndex <= DijkstraDerivedAfter) continue;
    nm.States[i] = nodeClosed;
    nm.Places[i] = -1;
    nm.Links[i].Rank = n.Cost;
    nm.Links[i].Estimation = 0;
    nm.Positions[i] = position(static_cast<int>(i));
  }
  nm.endSearch();
  DijkstraDerivedAfter = nm.Idx;
}

PathRange NewPathRange(tessera::Range rg) {
  const int64_t cells = cellCount(rg);
  if (cells < 0) Panic("path range too large: " + rg.String());
  PathRange r;
  r.pr.Rg = rg;
  r.pr.W = rg.Max.X - rg.Min.X;
  r.pr.Capacity = static_cast<int>(cells);
  return r;
}

std::vector<uint8_t> PathRange::Encode() const {
  const json j = {
      {"AstarNodes", toJSON(pr.AstarNodes, pr.AstarQueue, INT_MAX, pr)},
      {"DijkstraNodes", toJSON(pr.DijkstraNodes, pr.DijkstraQueue, pr.DijkstraDerivedAfter, pr)},
      {"DijkstraIterNodes", toJSON(pr.DijkstraIterNodes)},
      {"BfMap", pr.BfMap},
      {"BfQueue", toJSON(pr.BfQueue)},
      {"CC", pr.CC},
      {"CCStack", pr.CCStack},
      {"CCIterCache", pr.CCIterCache},
      {"AstarQueue", queueJSON(pr.AstarQueue)},
      {"DijkstraQueue", queueJSON(pr.DijkstraQueue)},
      {"Rg", pr.Rg},
      {"DijkstraUnreachable", pr.DijkstraUnreachable},
      {"BfUnreachable", pr.BfUnreachable},
      {"BfEnd", pr.BfEnd},
      {"W", pr.W},
      {"Capacity", pr.Capacity},
  };
  return json::to_cbor(j);
}

Error PathRange::Decode(std::span<const uint8_t> data) {
  json j;
  if (Error err = parseRecord(data, j)) return err;
  decoder d;
  if (!j.is_object()) d.fail("not a record");
  pathRange next;
  d.field(j, "AstarNodes", next.AstarNodes);
  d.field(j, "DijkstraNodes", next.DijkstraNodes);
  d.field(j, "DijkstraIterNodes", next.DijkstraIterNodes);
  d.field(j, "BfMap", next.BfMap);
  d.field(j, "BfQueue", next.BfQueue);
  d.field(j, "CC", next.CC);
  d.field(j, "CCStack", next.CCStack);
  d.field(j, "CCIterCache", next.CCIterCache);
  queues q;
  d.field(j, "AstarQueue", q.Astar);
  d.field(j, "DijkstraQueue", q.Dijkstra);
  d.field(j, "Rg", next.Rg);
  d.field(j, "DijkstraUnreachable", next.DijkstraUnreachable);
  d.field(j, "BfUnreachable", next.BfUnreachable);
  d.field(j, "BfEnd", next.BfEnd);
  d.field(j, "W", next.W);
  d.field(j, "Capacity", next.Capacity);
  if (d.err) return d.err;
  if (Error err = validate(next, q)) return err;
  next.AstarQueue.assign(q.Astar, next.AstarNodes);
  next.DijkstraQueue.assign(q.Dijkstra, next.DijkstraNodes);
  // Decoded nodes keep every field as read; maps from here on derive those of their own.
  next.DijkstraDerivedAfter = next.DijkstraNodes.Idx;
  pr = std::move(next);
  return {};
}

}  // namespace tessera::paths
