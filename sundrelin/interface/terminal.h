// The game's style manager: turns the game's colour numbers (0, or 1 to 16 for the entries of a
// 16-colour palette) and its reverse-video bit into terminal styles on the 8 basic colours, in the
// dark or the light variant of the configuration. Also the rune manager of terminals that cannot
// show the game's glyphs.
#pragma once

#include "tessera-term/style.h"
#include "tessera/grid.h"

namespace sundrelin {

// The bit of a style's Attrs that shows the cell in reverse video.
inline constexpr tessera::AttrMask AttrReverse = 2;

class styler : public tessera::term::StyleManager {
 public:
  tessera::term::TermStyle GetStyle(tessera::Style style) override;
};

// The game's rune manager where the locale cannot encode its glyphs: each drawn as its ASCII
// stand-in.
class asciiRunes : public tessera::term::RuneManager {
 public:
  int32_t GetRune(tessera::Cell cell) override;
};

// Whether the process's locale (as set from the environment) encodes the game's glyphs: it does
// when its character set is UTF-8.
bool LocaleEncodesGlyphs();

// The terminal colour of one game colour number in the given variant.
tessera::term::PaletteColor TermColor(tessera::Color c, bool darkLOS);

}  // namespace sundrelin
