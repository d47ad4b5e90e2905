// Feeds arbitrary bytes to the field-of-view decoder. A rejected record must leave the workspace
// as it was; an accepted one must answer queries, compute and encode again without reading out
// of bounds.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "tessera/grid.h"
#include "tessera/rl/fov.h"

namespace {

using tessera::Point;
using tessera::rl::FOV;

class unitLighter : public tessera::rl::Lighter {
 public:
  int Cost(Point, Point, Point) const override { return 1; }
  int MaxCost(Point) const override { return 3; }
};

// Computations allocate the whole capacity, so only modest records are exercised further.
constexpr int64_t maxComputedCapacity = 1 << 12;

void probe(FOV& fov) {
  const unitLighter lt;
  const tessera::Range rg = fov.Rg();
  const Point probes[] = {
      rg.Min, rg.Max, rg.Max.Shift(-1, -1), fov.Src(), rg.Min.Shift(-1, 0), rg.Min.Shift(1, 1)};
  for (const Point p : probes) {
    fov.At(p);
    fov.Visible(p);
    fov.From(lt, p);
    fov.Ray(lt, p);
  }
  if (fov.Capacity() > maxComputedCapacity) return;
  fov.VisionMap(lt, fov.Src());
  const std::vector<Point> srcs = {rg.Min, fov.Src()};
  const auto lit = fov.LightMap(lt, srcs);
  const std::vector<tessera::rl::LightNode> first(lit.begin(), lit.end());
  // The same windows again, whose cells the last map leaves for the next one to set, and then
  // one of them alone: nothing of the last map may show through.
  if (!std::ranges::equal(fov.LightMap(lt, srcs), first)) __builtin_trap();
  const std::vector<Point> one = {fov.Src()};
  const auto alone = fov.LightMap(lt, one);
  const std::vector<tessera::rl::LightNode> single(alone.begin(), alone.end());
  FOV fresh = tessera::rl::NewFOV(rg);
  if (!std::ranges::equal(fresh.LightMap(lt, one), single)) __builtin_trap();
  fov.SSCVisionMap(
      rg.Min, 4, [](Point p) { return (p.X + p.Y) % 3 != 0; }, false);
  for (const Point p : probes) fov.Ray(lt, p);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FOV fov = tessera::rl::NewFOV(tessera::NewRange(0, 0, 4, 3));
  fov.SSCVisionMap(
      {1, 1}, 2, [](Point) { return true; }, true);
  const FOV before = fov;
  if (fov.Decode(std::span<const uint8_t>(data, size))) {
    if (!(fov == before)) __builtin_trap();
    return 0;
  }
  probe(fov);
  FOV again;
  if (again.Decode(fov.Encode()) || !(again == fov)) __builtin_trap();
  return 0;
}
