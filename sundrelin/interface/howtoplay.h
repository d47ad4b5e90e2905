// The "How to play" page of the help: the rules a new player needs first (noise, light, being
// seen and hiding, jumps, rest and health) and the legend of the map's symbols.
#pragma once

#include <string>
#include <vector>

#include "tessera/ui/styledtext.h"

namespace sundrelin {

inline constexpr char HowToPlayTitle[] = "How to play";

// The page's lines for the big pager: headings in colour 7, texts word-wrapped.
std::vector<tessera::ui::StyledText> HowToPlayLines();

struct legendEntry {
  int32_t Rune = 0;
  std::string Name;  // the names of everything drawn with the rune, joined by ", "
};

// Every symbol that the map draws, from the terrain and monster tables, in their order. The
// terminal shows each rune in its active glyph set (its ASCII stand-in without a UTF-8 locale).
std::vector<legendEntry> MapLegend();

}  // namespace sundrelin
