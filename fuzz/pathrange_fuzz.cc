// Feeds arbitrary bytes to PathRange::Decode. A range that decodes must then serve every
// operation inside its buffers and encode to bytes that decode to the same range.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "tessera/paths/neighbors.h"
#include "tessera/paths/pathrange.h"

namespace {

using tessera::Point;

// Steps to any orthogonal neighbour, walls where x + y is divisible by 7.
class openPather : public tessera::paths::Astar {
 public:
  std::span<const Point> Neighbors(Point p) override {
    return nb.Cardinal(p, [](Point q) { return floor(q); });
  }
  int Cost(Point, Point) override { return 1; }
  int Estimation(Point, Point) override { return 0; }
  static bool floor(Point q) { return (q.X + q.Y) % 7 != 0; }

 private:
  tessera::paths::Neighbors nb;
};

// Areas larger than this are decoded but not searched, which would only measure allocation.
constexpr int maxSearchedCells = 1 << 14;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tessera::paths::PathRange pr;
  if (pr.Decode({data, size})) return 0;
  const tessera::Range rg = pr.Range();
  const Point last = rg.Empty() ? rg.Min : rg.Max.Shift(-1, -1);
  const Point corners[] = {rg.Min, last, {rg.Min.X, last.Y}, {0, 0}};
  for (Point p : corners) {
    pr.DijkstraMapAt(p);
    pr.BreadthFirstMapAt(p);
    pr.CCMapAt(p);
  }
  const std::vector<uint8_t> bytes = pr.Encode();
  tessera::paths::PathRange again;
  if (again.Decode(bytes) || again.Encode() != bytes) __builtin_trap();

  const int64_t cells = rg.Empty() ? 0 : int64_t{rg.Size().X} * rg.Size().Y;
  if (cells > maxSearchedCells) return 0;
  openPather pather;
  std::vector<Point> path;
  pr.AstarPath(pather, corners[0], corners[1]);
  pr.JPSPath(path, corners[0], corners[1], openPather::floor, false);
  pr.JPSPath(path, corners[2], corners[1], openPather::floor, true);
  pr.DijkstraMap(pather, corners, 20);
  pr.BreadthFirstMap(pather, corners, 20);
  pr.CCMapAll(pather);
  pr.CCMap(pather, corners[1]);
  return 0;
}
