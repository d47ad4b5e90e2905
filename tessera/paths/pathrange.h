// PathRange: the working memory and the operations of path finding and distance maps over one
// rectangular area: A* paths, jump-point search paths, Dijkstra and breadth-first maps, and
// connected components. Buffers are sized to the area on first use and reused.
#pragma once

#include <climits>
#include <concepts>
#include <cstdint>
#include <span>
#include <type_traits>
#include <vector>

#include "tessera/error.h"
#include "tessera/grid.h"
#include "tessera/paths/astar.h"
#include "tessera/paths/dijkstra.h"
#include "tessera/paths/heap.h"
#include "tessera/paths/jps.h"
#include "tessera/paths/neighbors.h"

namespace tessera::paths {

// The bounds of a path range's area by value, so that a search keeps them in registers.
struct areaBounds {
  Point Min;
  uint32_t W = 0;
  uint32_t H = 0;

  // Two unsigned comparisons, without branches: neighbours fall outside the area rarely.
  bool contains(Point p) const {
    return (static_cast<uint32_t>(p.X) - static_cast<uint32_t>(Min.X) < W) &
           (static_cast<uint32_t>(p.Y) - static_cast<uint32_t>(Min.Y) < H);
  }
  int index(Point p) const { return (p.Y - Min.Y) * static_cast<int>(W) + (p.X - Min.X); }
  // The bounds of rg; those of an area without cells contain nothing.
  static areaBounds of(Range rg) {
    const int w = rg.Max.X - rg.Min.X;
    const int h = rg.Max.Y - rg.Min.Y;
    if (w <= 0 || h <= 0) return {rg.Min, 0, 0};
    return {rg.Min, static_cast<uint32_t>(w), static_cast<uint32_t>(h)};
  }
  // The position of every index, in out.
  void listPositions(std::vector<Point>& out) const {
    out.resize(size_t{W} * H);
    for (size_t i = 0; i < out.size(); ++i) {
      out[i] = {Min.X + static_cast<int>(i % W), Min.Y + static_cast<int>(i / W)};
    }
  }
  // Whether p lies in the area, and if so its index in i, from one set of differences.
  bool locate(Point p, int& i) const {
    const uint32_t dx = static_cast<uint32_t>(p.X) - static_cast<uint32_t>(Min.X);
    const uint32_t dy = static_cast<uint32_t>(p.Y) - static_cast<uint32_t>(Min.Y);
    i = static_cast<int>(dy * W + dx);
    return (dx < W) & (dy < H);
  }
};

// The persisted state of a path range. The passability test and the diagonal flag of the
// current JPSPath live in its search.
struct pathRange {
  nodeMap AstarNodes;  // for AstarPath and JPSPath
  nodeMap DijkstraNodes;
  std::vector<Node> DijkstraIterNodes;  // the last DijkstraMap
  std::vector<int> BfMap;               // 0 unreached, else distance + 1
  std::vector<Node> BfQueue;            // one slot per cell
  std::vector<int> CC;                  // 0 unlabelled, else component identifier + 1
  std::vector<int> CCStack;             // cell indices
  std::vector<Point> CCIterCache;       // the last CCMap
  astarQueue AstarQueue;
  dijkstraQueue DijkstraQueue;
  std::vector<Point> CellPositions;  // of each index, built on first use; not persisted
  Range Rg;
  // The Dijkstra nodes of the generations after this one were settled by a finished map, so
  // that their flag (settled), place (-1), rank (their cost), estimation (0) and position follow
  // and are not written: the arrays hold those fields only for the other nodes (decoded ones,
  // and those written out when the generations were renumbered).
  int DijkstraDerivedAfter = 0;
  int DijkstraUnreachable = 0;
  int BfUnreachable = 0;
  int BfEnd = 0;
  int W = 0;
  int Capacity = 0;

  // An area without cells contains nothing.
  areaBounds bounds() const {
    if (Capacity == 0) return {Rg.Min, 0, 0};
    return {Rg.Min, static_cast<uint32_t>(W), static_cast<uint32_t>(Rg.Max.Y - Rg.Min.Y)};
  }
  bool contains(Point p) const { return bounds().contains(p); }
  int index(Point p) const { return (p.Y - Rg.Min.Y) * W + (p.X - Rg.Min.X); }
  Point position(int i) const { return {Rg.Min.X + i % W, Rg.Min.Y + i / W}; }
  // The position of every index: a search looks positions up rather than dividing.
  const Point* cellPositions();

  // Makes room for a Dijkstra map's nodes, queue and settled list.
  void startDijkstraMap();
  // Ends a map; before the generations are renumbered, the derived fields are written out.
  void endDijkstraMap();
};

// maxCost + 1, the value of unreached cells, without overflowing when the caller sets no limit.
inline int unreachableAfter(int maxCost) { return maxCost == INT_MAX ? INT_MAX : maxCost + 1; }

class PathRange {
 public:
  // An empty area; see NewPathRange.
  PathRange() = default;

  tessera::Range Range() const { return pr.Rg; }

  // A cheapest path from `from` to `to`, both included, in walking order; empty when an end lies
  // outside the area or `to` cannot be reached. Valid until the next AstarPath. The searches
  // taking a pather are templates over its class (see search.h): declare pathers final.
  template <std::derived_from<Astar> A>
  std::span<const Point> AstarPath(A& ast, Point from, Point to);

  // A shortest path on the uniform grid of positions for which passable holds, 8-connected with
  // diags, else 4-connected, built in path (its old contents are overwritten). Empty when an end
  // lies outside the area or there is no path; the one-position path when from equals to.
  template <std::predicate<Point> Passable>
  std::span<const Point> JPSPath(std::vector<Point>& path, Point from, Point to,
                                 Passable&& passable, bool diags) {
    if (!startJPS(path, from, to)) return path;
    jpsSearch<std::remove_reference_t<Passable>>(pr.AstarNodes, pr.AstarQueue, pr.Rg, pr.W,
                                                 passable, diags, from, to)
        .run(path);
    pr.AstarNodes.endSearch();
    return path;
  }

  // Every cell that some source reaches at a cost of at most maxCost, in the order of settling
  // (non-decreasing cost). Valid until the next DijkstraMap.
  template <std::derived_from<Dijkstra> D>
  std::span<const Node> DijkstraMap(D& dij, std::span<const Point> sources, int maxCost);
  // The cost of p in the last map, or maxCost + 1 when p was not reached.
  int DijkstraMapAt(Point p) const;

  // Every cell within maxCost steps of a source, in breadth-first order. Valid until the next
  // BreadthFirstMap.
  template <std::derived_from<Pather> P>
  std::span<const Node> BreadthFirstMap(P& pather, std::span<const Point> sources, int maxCost);
  // The step count of p in the last map, or maxCost + 1 when p was not reached.
  int BreadthFirstMapAt(Point p) const;

  // Labels every cell of the area with a component identifier, numbered in the row-major order
  // of each component's first cell.
  void CCMapAll(Pather& pather);
  // Labels the component of p only and returns it, p first, in depth-first order; empty when p
  // lies outside the area. Valid until the next CCMap.
  std::span<const Point> CCMap(Pather& pather, Point p);
  // The identifier of p's component in the last labelling (0 for the component of the last
  // CCMap), or -1 when p is unlabelled or outside the area.
  int CCMapAt(Point p) const;

  std::vector<uint8_t> Encode() const;
  // Replaces the whole state; on error the range is left as it was.
  Error Decode(std::span<const uint8_t> data);

 private:
  friend PathRange NewPathRange(tessera::Range rg);

  // Empties path and, unless an end lies outside the area or from is to (path then holds the
  // answer), prepares the A* nodes for a new search and returns true.
  bool startJPS(std::vector<Point>& path, Point from, Point to);

  pathRange pr;
  std::vector<Point> astarPath;  // AstarPath's result, not persisted
};

// A path range over rg; nothing is allocated until the first operation.
PathRange NewPathRange(tessera::Range rg);

}  // namespace tessera::paths

#include "tessera/paths/search.h"  // IWYU pragma: export
