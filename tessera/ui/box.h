// A single-line frame drawn on the outermost cells of a grid, with an optional title on its top
// line and footer on its bottom line.
#pragma once

#include <cstdint>

#include "tessera/grid.h"
#include "tessera/ui/styledtext.h"

namespace tessera::ui {

enum Alignment : int16_t {
  AlignCenter = 0,
  AlignLeft = 1,
  AlignRight = 2,
};

struct Box {
  tessera::Style Style{};  // of the lines and corners
  StyledText Title{};      // nothing is shown when its text is empty
  StyledText Footer{};
  Alignment AlignTitle = AlignCenter;
  Alignment AlignFooter = AlignCenter;

  // Draws the frame and returns gd; a grid less than 2 cells wide or high gets nothing and an
  // empty view is returned.
  Grid Draw(Grid gd) const;
};

}  // namespace tessera::ui
