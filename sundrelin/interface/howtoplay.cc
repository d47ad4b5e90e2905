/*
 * Builds the help page and the legend of map symbols as styled lines for a pager. The rules come
 * from a constant table of headings and texts, each text wrapped to a fixed width. The legend is
 * gathered by asking the drawing functions for the glyph of each kind of cell and monster, so a
 * changed glyph or name reaches it without an edit here. Entries that share a rune are merged, in
 * the order in which the runes first turn up. MapLegend collects the entries, legendLines lays
 * them out in columns, and HowToPlayLines joins rules and legend; nothing is cached between calls.
 */
#include "sundrelin/interface/howtoplay.h"

#include <algorithm>
#include <array>
#include <sstream>
#include <string_view>
#include <utility>

#include "fmt/format.h"
#include "sundrelin/dungeon/cells.h"
#include "sundrelin/magic/objects.h"
#include "sundrelin/monsters/monster.h"
#include "tessera/utf8.h"

namespace sundrelin {

namespace {

// One space goes before each wrapped line, so 76 columns of text make a line of 77.
constexpr int32_t textWidth = 76;
constexpr tessera::Color headingColor = 7;
// The legend's columns: three to a line, a long entry taking as many as it needs.
constexpr int32_t legendColumns = 3;
constexpr int32_t legendColumnWidth = 26;
// The highest object value of any family that the terrain table draws.
constexpr int32_t lastObject = 16;

struct section {
  std::string_view Heading;
  std::string_view Text;
};

// Nothing ties these texts to the rules they describe: a number such as the 4 cells of sight in
// the dark has to be changed here by hand. They hold no line breaks, because addWrapped puts them
// in. The array size must follow the number of sections, as too large a size would leave an empty
// section at the end.
constexpr std::array<section, 6> sections = {{
    {"Noise",
     "Walking is quiet, but much else makes noise: a monster hitting you (louder on a smash), "
     "digging or breaking walls, stepping on a queen rock, explosions and most magic. Noise "
     "spreads step by step around walls and through doors. Monsters that hear it come to look; "
     "sleeping ones hear only noise close by. You hear monsters walking out of sight: the map "
     "marks where."},
    {"Light and darkness",
     "Where you stand in light (Lit on the status line) a monster looking your way sees you from "
     "as far as its sight goes; in the dark it must come within 4 cells (a haze cat, 12). "
     "Campfires and other lights brighten the cells around them, which are drawn brighter. Put "
     "a campfire out with e; guards light them again."},
    {"Being seen and hiding",
     "A monster sees only in a cone in front of it, and a sleeping one only next to it. H- on the "
     "status line means that a monster sees you, H+ that none does; the cells that monsters in "
     "view watch are drawn in their colour. In a barrel no monster sees you, but you cannot get "
     "in while seen; under a table you are seen only from next to it. Walls, trees, barrels and "
     "tables hide the cell just behind them."},
    {"Jumps",
     "You cannot attack. Bump into a monster to jump over it (a peaceful one swaps places with "
     "you instead), or into a wall to jump off it two or three cells the other way. A jump "
     "leaves you exhausted for 5 turns (Ex on the status line), and you cannot jump while "
     "exhausted."},
    {"Health and rest",
     "Most hits cost 1 point of health, and health does not come back by itself. To rest, step "
     "into a barrel and press e: you eat a banana, sleep a few turns and wake with full health "
     "and magic. You need a banana to sleep, and carry at most 4. Potions restore health or "
     "magic; magaras cost magic points."},
    {"Statuses",
     "The short forms on the status line are your statuses; the status screen (C) names each, "
     "says what it does and how many turns it has left."},
}};

// Marks that the map draws from what the player remembers, hears and sees drifting.
constexpr std::array<std::pair<int32_t, std::string_view>, 6> marks = {{
    {'@', "you"},
    {U'\u00a4', "edge of the known map"},
    {U'\u266b', "monster heard"},
    {U'\u266a', "illusion of noise"},
    {U'\u00a7', "fog or fire"},
    {U'\u263b', "monster sensed, unseen"},
}};

tessera::ui::StyledText heading(std::string_view text) {
  return tessera::ui::NewStyledText(fmt::format(" {} ", text), {.Fg = headingColor});
}

// Format puts the line breaks into the text and getline splits it there again, so that each row
// becomes a styled text of its own, as the pager's list of lines needs.
void addWrapped(std::vector<tessera::ui::StyledText>& lines, std::string_view text) {
  std::istringstream in(tessera::ui::Text(std::string(text)).Format(textWidth).Text());
  for (std::string line; std::getline(in, line);) lines.push_back(tessera::ui::Text(" " + line));
}

// The name of what kind k shows with the given object, as a legend says it: object families by
// their common name rather than each object's own.
std::string legendName(cell k, int32_t object) {
  switch (k) {
    case StoneCell:
      return "magical stone";
    case MagaraCell:
      return "magara";
    case PotionCell:
      return "potion";
    case ItemCell: {
      // A name without a space is kept whole, since find then returns npos and substr takes
      // everything.
      const std::string_view name = String(static_cast<item>(object));
      return std::string(name.substr(0, name.find(' ')));
    }
    case StoryCell:
      // The sealed artifact looks like the artifact; the emptied place like paved ground.
      if (object == NoStory || object == StoryArtifactSealed) return "";
      return std::string(String(static_cast<story>(object)));
    default:
      // Depth 1 is also the depth with which MapLegend asks for the glyph, so name and glyph
      // describe the same site.
      return ShortString(k, cellSite{.Depth = 1, .Object = object});
  }
}

void addName(std::vector<legendEntry>& legend, int32_t rune, const std::string& name) {
  // An empty name is how legendName says that something should not be listed.
  if (name.empty()) return;
  const auto it = std::find_if(legend.begin(), legend.end(),
                               [rune](const legendEntry& e) { return e.Rune == rune; });
  if (it == legend.end()) {
    legend.push_back({rune, name});
    return;
  }
  // The commas on both sides make the search match whole names only. With "banana tree" already
  // there, ", banana tree," does not contain ", banana,", so "banana" would still be added, while
  // a second "banana tree" would not.
  const std::string joined = ", " + it->Name + ",";
  if (joined.find(", " + name + ",") == std::string::npos) it->Name += ", " + name;
}

// The lines of the legend, entries flowing through the columns.
std::vector<std::string> legendLines(const std::vector<legendEntry>& legend) {
  std::vector<std::string> lines;
  std::string line;
  int32_t used = 0;  // columns taken on the line
  for (const legendEntry& e : legend) {
    const std::string text = tessera::EncodeUTF8(e.Rune) + " " + e.Name;
    const auto width = static_cast<int32_t>(tessera::RuneCount(text));
    // An entry of 25 code points takes 25 / 26 + 1 = 1 column, which leaves at least one space
    // before the next; one of 26 takes two. The cap at three lets a very long entry have a line to
    // itself.
    const int32_t columns = std::min(width / legendColumnWidth + 1, legendColumns);
    // With two columns used, an entry of two columns makes 4 > 3 and moves to a new line. On an
    // empty line this can't happen, because of the cap above, so no blank line is ever added.
    if (used + columns > legendColumns) {
      lines.push_back(line);
      line.clear();
      used = 0;
    }
    if (used > 0) {
      // The next entry starts at code point 26 * used: after a first entry of 10 code points, 16
      // spaces follow. Code points are counted rather than bytes, because a glyph can take several
      // bytes in UTF-8.
      const auto pad = legendColumnWidth * used - static_cast<int32_t>(tessera::RuneCount(line));
      line += std::string(static_cast<size_t>(std::max(pad, 1)), ' ');
    }
    line += text;
    used += columns;
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

}  // namespace

std::vector<legendEntry> MapLegend() {
  std::vector<legendEntry> legend;
  addName(legend, marks[0].first, std::string(marks[0].second));
  for (int32_t k = 0; k < CellKinds; ++k) {
    const auto kind = static_cast<cell>(k);
    // A kind that looks the same with any object yields the same rune and name 18 times, for -1 to
    // 16; addName drops the repeats. A glyph of zero means that there is nothing to list.
    for (int32_t object = -1; object <= lastObject; ++object) {
      const int32_t rune = Style(kind, cellSite{.Depth = 1, .Object = object}).Glyph;
      if (rune != 0) addName(legend, rune, legendName(kind, object));
    }
  }
  for (int32_t k = 0; k < MonsterKindCount; ++k) {
    const auto kind = static_cast<monsterKind>(k);
    addName(legend, Letter(kind), std::string(String(kind)));
  }
  // Starts at 1 because the first mark, the player, was added ahead of the terrain. A mark whose
  // rune is already in the legend only adds its name to that entry.
  for (size_t i = 1; i < marks.size(); ++i) {
    addName(legend, marks[i].first, std::string(marks[i].second));
  }
  return legend;
}

std::vector<tessera::ui::StyledText> HowToPlayLines() {
  std::vector<tessera::ui::StyledText> lines;
  for (const section& s : sections) {
    lines.push_back(heading(s.Heading));
    addWrapped(lines, s.Text);
  }
  lines.push_back(heading("Map symbols"));
  for (const std::string& line : legendLines(MapLegend())) {
    lines.push_back(tessera::ui::Text(" " + line));
  }
  return lines;
}

}  // namespace sundrelin
