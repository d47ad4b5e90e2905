// The terminal's colour pairs, allocated as styles first use them. Palette entries the terminal
// lacks are folded (the bright half onto the basic eight, the rest to the default), and when
// the pairs run out a colour combination falls back to its foreground on the default background
// rather than repainting cells that already use a pair.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "tessera-term/style.h"

namespace tessera::term {

class ColorPairs {
 public:
  // Sets up pair n for (fg, bg); false when the terminal refuses.
  using InitPair = std::function<bool(int pair, PaletteColor fg, PaletteColor bg)>;

  ColorPairs() = default;
  // colors and pairs as the terminal reports them; pair 0 is the default colours.
  ColorPairs(int colors, int pairs, InitPair init);

  // The pair showing fg on bg, 0 when none can.
  int Pair(PaletteColor fg, PaletteColor bg);
  PaletteColor Fold(PaletteColor c) const;

 private:
  size_t slot(PaletteColor fg, PaletteColor bg) const;

  int colors = 0;
  int pairs = 0;
  int next = 1;
  InitPair init;
  std::vector<int> assigned;  // pair by (fg, bg) slot; 0 for none yet
};

}  // namespace tessera::term
