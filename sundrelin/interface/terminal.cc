#include "sundrelin/interface/terminal.h"

#include "sundrelin/interface/actions.h"

namespace sundrelin {

tessera::term::PaletteColor TermColor(tessera::Color c, bool darkLOS) {
  // The light variant swaps the dark and light greys.
  if (!darkLOS) {
    if (c == 1) {
      c = 16;
    } else if (c == 8 || c == 16) {
      c = 1;
    }
  }
  // The terminal is used with its 8 basic colours.
  if (c > 8) c -= 8;
  if (c == 0) return tessera::term::ColorDefault;
  return static_cast<tessera::term::PaletteColor>(c - 1);
}

tessera::term::TermStyle styler::GetStyle(tessera::Style style) {
  const bool dark = GameConfig().DarkLOS;
  return {TermColor(style.Fg, dark), TermColor(style.Bg, dark),
          (style.Attrs & AttrReverse) != 0 ? tessera::term::AttrReverse : 0u};
}

}  // namespace sundrelin
