// The terminal's own record of a cell's look, and the two interfaces through which a program
// tells the driver how its styles and characters appear on the terminal.
#pragma once

#include <cstdint>

#include "tessera/grid.h"

namespace tessera::term {

// An entry of the terminal's palette (0-255), or the terminal's default colour.
using PaletteColor = int16_t;
inline constexpr PaletteColor ColorDefault = -1;
inline constexpr PaletteColor ColorBlack = 0;
inline constexpr PaletteColor ColorRed = 1;
inline constexpr PaletteColor ColorGreen = 2;
inline constexpr PaletteColor ColorYellow = 3;
inline constexpr PaletteColor ColorBlue = 4;
inline constexpr PaletteColor ColorMagenta = 5;
inline constexpr PaletteColor ColorCyan = 6;
inline constexpr PaletteColor ColorWhite = 7;

enum TermAttr : uint32_t {
  AttrReverse = 1,
  AttrBold = 2,
  AttrUnderline = 4,
  AttrDim = 8,
};

struct TermStyle {
  PaletteColor Fg = ColorDefault;
  PaletteColor Bg = ColorDefault;
  uint32_t Attrs = 0;  // TermAttr bits

  friend constexpr bool operator==(const TermStyle&, const TermStyle&) = default;
};

class StyleManager {
 public:
  virtual ~StyleManager() = default;
  virtual TermStyle GetStyle(tessera::Style style) = 0;
};

class RuneManager {
 public:
  virtual ~RuneManager() = default;
  // The code point to show for the cell.
  virtual int32_t GetRune(tessera::Cell cell) = 0;
};

}  // namespace tessera::term
