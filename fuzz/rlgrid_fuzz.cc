// Decoding integer grids from outside: no crash, and a decoded grid is usable and re-encodes to
// the same grid.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "tessera/rl/grid.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tessera::rl::Grid gd = tessera::rl::NewGrid(3, 2);
  if (gd.Decode(std::span<const uint8_t>(data, size))) {
    if (gd.Size() != tessera::Point{3, 2} || gd.Count(0) != 6) __builtin_trap();
    return 0;
  }
  const tessera::Point size2 = gd.Size();
  if (!gd.Range().Empty() && gd.Count(gd.At({0, 0})) < 1) __builtin_trap();
  tessera::rl::Grid again;
  if (again.Decode(gd.Encode()) || again.Size() != size2) __builtin_trap();
  for (tessera::rl::GridIterator it = gd.Iterator(); it.Next();) {
    if (it.Cell() != again.At(it.P())) __builtin_trap();
  }
  gd.Slice({{1, 1}, size2}).Copy(gd);
  gd.Slice({{0, 0}, {size2.X, 1}}).Fill(7);
  gd.Map([](tessera::Point p, tessera::rl::Cell c) { return c ^ p.X; });
  return 0;
}
