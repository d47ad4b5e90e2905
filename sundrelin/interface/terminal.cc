/*
 * Turns the game's colours and attributes into terminal ones, and checks whether the locale can
 * show its glyphs.
 */
#include "sundrelin/interface/terminal.h"

#include <langinfo.h>

#include <clocale>
#include <cstring>

#include "sundrelin/interface/actions.h"
#include "sundrelin/interface/draw.h"

namespace sundrelin {

tessera::term::PaletteColor TermColor(tessera::Color c, bool darkLOS) {
  // The light variant swaps the dark and light greys.
  if (!darkLOS) {
    // The swap has to come before the fold to 8 colours: in the light variant 1 becomes 16, folds
    // to 8 and gives palette entry 7, while 9 is left alone here and folds to 1, entry 0.
    if (c == 1) {
      c = 16;
    } else if (c == 8 || c == 16) {
      c = 1;
    }
  }
  // The terminal is used with its 8 basic colours.
  if (c > 8) c -= 8;
  // Only a true 0 gets here, since folding starts at 9 and so yields at least 1.
  if (c == 0) return tessera::term::ColorDefault;
  return static_cast<tessera::term::PaletteColor>(c - 1);
}

tessera::term::TermStyle styler::GetStyle(tessera::Style style) {
  const bool dark = GameConfig().DarkLOS;
  return {TermColor(style.Fg, dark), TermColor(style.Bg, dark),
          (style.Attrs & AttrReverse) != 0 ? tessera::term::AttrReverse : 0u};
}

int32_t asciiRunes::GetRune(tessera::Cell cell) { return AsciiFallback(cell.Rune); }

bool LocaleEncodesGlyphs() {
  // A program starts in the "C" locale, so without this call nl_langinfo would not report the
  // user's character set.
  std::setlocale(LC_CTYPE, "");
  const char* codeset = nl_langinfo(CODESET);
  return codeset != nullptr && std::strcmp(codeset, "UTF-8") == 0;
}

}  // namespace sundrelin
