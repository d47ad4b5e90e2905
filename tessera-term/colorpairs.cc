/*
 * Hands out terminal pair numbers on demand and remembers them in a flat table. Pair folds both
 * colours first, so combinations that look alike on this terminal share one slot and one number.
 */
#include "tessera-term/colorpairs.h"

#include <algorithm>
#include <utility>

namespace tessera::term {

namespace {
constexpr int paletteSize = 256;
}  // namespace

ColorPairs::ColorPairs(int colors, int pairs, InitPair init)
    : colors(std::clamp(colors, 0, paletteSize)), pairs(std::max(pairs, 0)), init(std::move(init)) {
  // Each axis has one extra place for the default colour: 8 colours need 9 × 9 = 81 slots.
  assigned.assign(static_cast<size_t>(this->colors + 1) * static_cast<size_t>(this->colors + 1), 0);
}

PaletteColor ColorPairs::Fold(PaletteColor c) const {
  if (c < 0 || c >= paletteSize) return ColorDefault;
  if (c < colors) return c;
  if (c < 16 && colors >= 8) return static_cast<PaletteColor>(c - 8);
  return ColorDefault;
}

size_t ColorPairs::slot(PaletteColor fg, PaletteColor bg) const {
  // With 8 colours, 2 on 4 gives 3 × 9 + 5 = 32.
  return static_cast<size_t>(fg + 1) * static_cast<size_t>(colors + 1) +
         static_cast<size_t>(bg + 1);
}

int ColorPairs::Pair(PaletteColor fg, PaletteColor bg) {
  if (colors == 0) return 0;
  fg = Fold(fg);
  bg = Fold(bg);
  if (fg == ColorDefault && bg == ColorDefault) return 0;
  int& pair = assigned[slot(fg, bg)];
  if (pair != 0) return pair;
  // next advances only on success, so a refused number is offered again.
  if (next < pairs && init(next, fg, bg)) {
    pair = next++;
    return pair;
  }
  // Left unassigned, so that every later use tries the same fallback.
  return bg == ColorDefault ? 0 : Pair(fg, ColorDefault);
}

}  // namespace tessera::term
