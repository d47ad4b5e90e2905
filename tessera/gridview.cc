/*
 * Panics on a negative grid width or height; zero is allowed and gives an empty grid.
 */
#include "tessera/gridview.h"

#include "fmt/format.h"
#include "tessera/error.h"

namespace tessera {

void checkGridSize(int32_t w, int32_t h) {
  if (w < 0 || h < 0) Panic(fmt::format("negative dimensions: NewGrid({},{})", w, h));
}

}  // namespace tessera
