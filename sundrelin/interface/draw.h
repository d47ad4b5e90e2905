// How the game's model draws the screen: the look (rune and colours) of each map position from
// what the player sees, remembers, hears and highlights, the map area, the welcome screen and the
// help pages. The layout: messages on rows 0-1, the map on rows 2-22, the status line on row 23.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "sundrelin/monsters/monster.h"
#include "sundrelin/rules/game.h"
#include "tessera/grid.h"
#include "tessera/ui/styledtext.h"

namespace sundrelin {

// The attributes of map cells: every map cell carries bit 1, highlighted ones also the
// reverse-video bit.
inline constexpr tessera::AttrMask AttrMap = 1;
inline constexpr tessera::AttrMask AttrHighlighted = 3;

struct posLook {
  int32_t Rune = ' ';
  tessera::Color Fg = 0;
  tessera::Color Bg = 0;

  friend constexpr bool operator==(const posLook&, const posLook&) = default;
};

// The look of map position p.
posLook positionDrawing(const game& g, tessera::Point p);

// The colour of a live monster by its statuses, its state and whether it leaves the player alone.
tessera::Color MonsterColor(const game& g, const monster& m);

// The colour of a monster that the player remembers where it was last seen.
tessera::Color RememberedMonsterColor(const monster& m);

// Whether light brightens terrain c.
bool LightShows(cell c);

// Draws the whole level into map (the 80×21 map area); the examined position and the game's
// highlighted positions are drawn highlighted.
void drawMap(const game& g, tessera::Point examined, tessera::Grid map);

// Draws the welcome screen from column 20, row 6 of gd and returns the part it covered (an empty
// view when gd is too small to hold it).
tessera::Grid drawWelcome(tessera::Grid gd);

// The ASCII stand-in of a glyph, for terminals whose locale cannot encode the glyph itself.
struct asciiGlyph {
  int32_t Rune = 0;
  char Ascii = 0;
  // Map glyphs must stay apart from each other and from the map's ASCII glyphs; in texts
  // (quotes, bullets, dashes) the look alone counts.
  bool OnMap = false;
};

// Every non-ASCII glyph the game shows, except line drawing, which terminals draw from their own
// character set.
std::span<const asciiGlyph> AsciiGlyphs();

// The stand-in of rune, or rune itself when it has none.
int32_t AsciiFallback(int32_t rune);

struct helpEntry {
  std::string_view Description;
  std::string_view Keys;  // empty for a heading
};

struct helpPage {
  std::string_view Title;
  std::span<const helpEntry> Entries;
};

// The help of normal mode and of keyboard examination; they list the default keys.
helpPage CommandsHelp();
helpPage ExamineHelp();

// One pager line per entry: headings in colour 7, every second line shaded.
std::vector<tessera::ui::StyledText> HelpLines(const helpPage& page);

}  // namespace sundrelin
