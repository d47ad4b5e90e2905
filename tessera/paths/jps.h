// Jump-point search on uniform grids, after Harabor and Grastien, "Online Graph Pruning for
// Pathfinding on Grid Maps" (AAAI 2011), with a 4-connected variant in which a diagonal jump
// stands for two orthogonal moves. A template over the passability test, so that the test,
// asked for most cells a jump passes, is inlined.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "tessera/grid.h"
#include "tessera/paths/distance.h"
#include "tessera/paths/heap.h"

namespace tessera::paths {

// One jump-point search over the area rg of width w, in the node map and queue of A*, which the
// caller has prepared for a new search. passable(p) tells whether p can be entered.
template <class Passable>
class jpsSearch {
 public:
  jpsSearch(nodeMap& nm, astarQueue& queue, Range rg, int w, Passable& passable, bool diags,
            Point from, Point to)
      : nm(nm),
        queue(queue),
        rg(rg),
        w(w),
        passable(passable),
        diags(diags),
        diagCost(diags ? 1 : 2),
        from(from),
        to(to) {}

  // Builds the path in path, which stays empty when there is none.
  void run(std::vector<Point>& path) {
    const int origin = index(from);
    nm.touch(origin, from);
    nm.setState(origin, nodeClosed);
    expandOrigin();
    while (!queue.empty()) {
      const int ni = queue.pop(nm);
      const node& n = nm.Nodes[static_cast<size_t>(ni)];
      nm.setState(ni, nodeClosed);
      const Point p = nm.Positions[static_cast<size_t>(ni)];
      if (p == to) {
        rebuild(path);
        return;
      }
      expand(p, nm.Links[static_cast<size_t>(ni)].Parent, n.Cost);
    }
  }

 private:
  // A jump's result: the jump point and its distance from the cell before the jump started, or
  // K = 0 when the jump found nothing.
  struct jump {
    Point J;
    int K = 0;
  };

  static constexpr int sign(int v) { return (v > 0) - (v < 0); }

  bool contains(Point p) const { return p.In(rg); }
  int index(Point p) const { return (p.Y - rg.Min.Y) * w + (p.X - rg.Min.X); }
  bool pass(Point q) const { return contains(q) && passable(q); }
  bool blocked(Point q) const { return contains(q) && !passable(q); }

  void addSuccessor(Point q, Point parent, int cost) {
    if (!pass(q)) return;
    reach(nm, queue, index(q), q, parent, cost, [&](nodeLink& m, int) {
      m.Estimation = DistanceManhattan(q, to);
      m.Rank = cost + (diags ? DistanceChebyshev(q, to) : m.Estimation);
    });
  }

  void addJump(jump j, Point h, int cost) {
    if (j.K > 0) addSuccessor(j.J, h, cost + j.K);
  }

  void expandOrigin() {
    for (int dy = -1; dy <= 1; ++dy) {
      for (int dx = -1; dx <= 1; ++dx) {
        if (dx == 0 && dy == 0) continue;
        const Point q = from.Shift(dx, dy);
        if (dx == 0 || dy == 0 || diags) {
          addSuccessor(q, from, 1);
        } else if (pass(from.Shift(dx, 0)) || pass(from.Shift(0, dy))) {
          addSuccessor(q, from, 2);
        }
      }
    }
  }

  // Adds the forced successors of the node at h, reached from parent, then jumps from its
  // natural neighbours in the direction of the last move.
  void expand(Point h, Point parent, int cost) {
    const Point diff = h.Sub(parent);
    int dx = sign(diff.X);
    int dy = sign(diff.Y);
    if (std::abs(diff.X) < std::abs(diff.Y)) dx = 0;
    if (std::abs(diff.Y) < std::abs(diff.X)) dy = 0;

    if (dx != 0 && dy != 0) {
      const Point horizontal = h.Shift(dx, 0);
      const Point vertical = h.Shift(0, dy);
      const bool diagonalNatural = diags || pass(horizontal) || pass(vertical);
      if (!pass(h.Shift(-dx, 0)) && (diags || pass(vertical))) {
        addSuccessor(h.Shift(-dx, dy), h, cost + diagCost);
      }
      if (!pass(h.Shift(0, -dy)) && (diags || pass(horizontal))) {
        addSuccessor(h.Shift(dx, -dy), h, cost + diagCost);
      }
      addJump(jumpStraight(horizontal, {dx, 0}), h, cost);
      addJump(jumpStraight(vertical, {0, dy}), h, cost);
      if (diagonalNatural) {
        addJump(diags ? jumpDiagonal(h.Shift(dx, dy), {dx, dy}, h, cost)
                      : jumpDiagonalOrthogonal(h.Shift(dx, dy), {dx, dy}, h, cost),
                h, cost);
      }
      return;
    }
    const Point d{dx, dy};
    const Point ahead = h.Add(d);
    for (const Point s : {Point{dy, -dx}, Point{-dy, dx}}) {
      if (!pass(h.Add(s)) && (diags || pass(ahead))) addSuccessor(ahead.Add(s), h, cost + diagCost);
    }
    addJump(jumpStraight(ahead, d), h, cost);
  }

  // Walks from p along the orthogonal direction d, bounded by the area's edge; side lines
  // outside the area hold no obstacles and are not tested. The side cells of each step are
  // tested once, as the cells beside the next cell, and kept for the step after.
  jump jumpStraight(Point p, Point d) const {
    if (!contains(p) || !passable(p)) return {};
    const int steps = d.X > 0   ? rg.Max.X - p.X
                      : d.X < 0 ? p.X - rg.Min.X + 1
                      : d.Y > 0 ? rg.Max.Y - p.Y
                                : p.Y - rg.Min.Y + 1;
    const Point side1{d.Y, -d.X};
    const Point side2{-d.Y, d.X};
    const bool in1 = contains(p.Add(side1));
    const bool in2 = contains(p.Add(side2));
    // Whether the cells beside p are not blocked.
    bool open1 = !in1 || passable(p.Add(side1));
    bool open2 = !in2 || passable(p.Add(side2));
    for (int k = 1;; ++k) {
      if (p == to) return {p, k};
      if (k == steps) return {};
      const Point next = p.Add(d);
      const bool nextPass = passable(next);
      const bool next1 = in1 && passable(next.Add(side1));
      const bool next2 = in2 && passable(next.Add(side2));
      if ((diags || nextPass) && ((!open1 && next1) || (!open2 && next2))) return {p, k};
      if (!nextPass) return {};
      p = next;
      open1 = !in1 || next1;
      open2 = !in2 || next2;
    }
  }

  // The 8-connected diagonal jump: the straight jumps started from each diagonal cell add their
  // points directly as successors of the expanded node at h.
  jump jumpDiagonal(Point p, Point d, Point h, int cost) {
    const int dx = d.X;
    const int dy = d.Y;
    for (int k = 1;; ++k, p = p.Add(d)) {
      if (!pass(p)) return {};
      if (p == to) return {p, k};
      if ((blocked(p.Shift(-dx, 0)) && pass(p.Shift(-dx, dy))) ||
          (blocked(p.Shift(0, -dy)) && pass(p.Shift(dx, -dy)))) {
        return {p, k};
      }
      addJump(offset(jumpStraight(p.Shift(dx, 0), {dx, 0}), k), h, cost);
      addJump(offset(jumpStraight(p.Shift(0, dy), {0, dy}), k), h, cost);
    }
  }

  // The 4-connected diagonal jump: each diagonal cell is two orthogonal moves away from the one
  // before and must be enterable through one of the two cells between them.
  jump jumpDiagonalOrthogonal(Point p, Point d, Point h, int cost) {
    const int dx = d.X;
    const int dy = d.Y;
    for (int k = 2;; k += 2, p = p.Add(d)) {
      if (!pass(p)) return {};
      const bool back = pass(p.Shift(-dx, 0));
      const bool up = pass(p.Shift(0, -dy));
      if (!back && !up) return {};
      if (p == to) return {p, k};
      if ((!back && pass(p.Shift(-dx, dy)) && pass(p.Shift(0, dy))) ||
          (!up && pass(p.Shift(dx, -dy)) && pass(p.Shift(dx, 0)))) {
        return {p, k};
      }
      addJump(offset(jumpStraight(p.Shift(dx, 0), {dx, 0}), k), h, cost);
      addJump(offset(jumpStraight(p.Shift(0, dy), {0, dy}), k), h, cost);
    }
  }

  static jump offset(jump j, int k) {
    if (j.K > 0) j.K += k;
    return j;
  }

  // Walks from the goal to each node's parent and on to the start, then reverses: each leg is
  // straight along its longer axis first, then diagonal; without diagonal moves each diagonal
  // step passes through one orthogonal cell.
  void rebuild(std::vector<Point>& path) const {
    path.clear();
    for (Point a = to; a != from;) {
      const Point parent = nm.Links[static_cast<size_t>(index(a))].Parent;
      while (a != parent) {
        path.push_back(a);
        const Point diff = parent.Sub(a);
        const int sx = sign(diff.X);
        const int sy = sign(diff.Y);
        const int ax = std::abs(diff.X);
        const int ay = std::abs(diff.Y);
        if (ax > ay) {
          a = a.Shift(sx, 0);
        } else if (ay > ax) {
          a = a.Shift(0, sy);
        } else {
          if (!diags) {
            if (pass(a.Shift(sx, 0))) {
              path.push_back(a.Shift(sx, 0));
            } else if (pass(a.Shift(0, sy))) {
              path.push_back(a.Shift(0, sy));
            }
          }
          a = a.Shift(sx, sy);
        }
      }
    }
    path.push_back(from);
    std::reverse(path.begin(), path.end());
  }

  nodeMap& nm;
  astarQueue& queue;
  const Range rg;
  const int w;
  Passable& passable;
  const bool diags;
  const int diagCost;  // of a diagonal step: one move, or two orthogonal ones
  const Point from;
  const Point to;
};

}  // namespace tessera::paths
