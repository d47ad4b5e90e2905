#include "sundrelin/interface/draw.h"

#include <array>
#include <optional>
#include <string>

#include "fmt/printf.h"
#include "sundrelin/dungeon/cells.h"
#include "sundrelin/interface/colors.h"
#include "sundrelin/interface/logview.h"
#include "sundrelin/interface/model.h"
#include "sundrelin/perception/los.h"
#include "sundrelin/rules/log.h"
#include "sundrelin/rules/pos.h"
#include "sundrelin/rules/settings.h"
#include "sundrelin/rules/utils.h"
#include "tessera/paths/neighbors.h"
#include "tessera/ui/styledtext.h"

namespace sundrelin {

namespace {

using tessera::Color;
using tessera::Point;
using tessera::paths::CardinalOffsets;

// A position without an entry counts the same as one stored as false. The lookup uses find because
// the maps are const and must not gain entries while drawing.
template <class Map>
bool marked(const Map& m, Point p) {
  const auto it = m.find(p);
  return it != m.end() && static_cast<bool>(it->second);
}

// The kind at p as the player remembers it.
cell rememberedKind(const game& g, Point p) {
  // An entry in TerrainKnowledge overrides the dungeon, so terrain that differs from what the
  // player knows keeps its old look. Without an entry the current cell is used.
  if (const auto it = g.TerrainKnowledge.find(p); it != g.TerrainKnowledge.end()) {
    return terrain(it->second);
  }
  return terrain(g.Dungeon.Cell(p));
}

// Whether an orthogonal neighbour of p is explored and not a wall (as remembered, or as it is).
bool nextToExplored(const game& g, Point p, bool remembered) {
  for (Point d : CardinalOffsets) {
    const Point q = p.Add(d);
    // Positions on the map's edge have neighbours outside it, so valid must come before the cell
    // is read.
    if (!valid(q) || !explored(g.Dungeon.Cell(q))) continue;
    if ((remembered ? rememberedKind(g, q) : terrain(g.Dungeon.Cell(q))) != WallCell) return true;
  }
  return false;
}

// Unlike nextToExplored, this disregards what is explored. The wizard view uses it to leave solid
// rock blank.
bool nextToNonWall(const game& g, Point p) {
  for (Point d : CardinalOffsets) {
    const Point q = p.Add(d);
    if (valid(q) && terrain(g.Dungeon.Cell(q)) != WallCell) return true;
  }
  return false;
}

// positionDrawing handles these kinds in a branch of its own: the terrain's glyph stays, and a
// creature on the position shows through the colour alone.
bool isObstacle(cell c) {
  switch (c) {
    case WallCell:
    case BarrelCell:
    case TableCell:
    case TreeCell:
    case HoledWallCell:
    case BarrierCell:
    case WindowCell:
      return true;
    default:
      return false;
  }
}

// Kinds that light does not brighten.
bool staysUnlit(cell c) { return isObstacle(c) || c == ChasmCell || c == RubbleCell; }

// An exclusion mark leaves these kinds in their usual base colour. An excluded floor position
// turns to colour 10, an excluded wall in sight stays at 3.
bool ignoresExclusion(cell c) {
  return c == WallCell || c == BarrierCell || c == WindowCell || c == ChasmCell;
}

template <class Map>
int objectOf(const Map& m, Point p) {
  // The result −1 stands for a position without an object; otherwise it is the stored kind as a
  // number.
  const auto it = m.find(p);
  return it == m.end() ? -1 : static_cast<int>(it->second);
}

// The part of a position's site that its look reads. The names that SiteAt also builds are not
// needed here, and building them on every frame would allocate.
cellSite lookSite(const game& g, cell c, Point p) {
  cellSite site{.Depth = g.Depth};
  const objects& o = g.Objects;
  switch (c) {
    case StairCell:
      site.Object = objectOf(o.Stairs, p);
      break;
    case ScrollCell:
      site.Object = objectOf(o.Scrolls, p);
      break;
    case StoneCell:
      site.Object = objectOf(o.Stones, p);
      break;
    case MagaraCell:
      // Magaras are stored as records rather than bare kinds, so objectOf does not fit and Kind is
      // read here. Without an entry, Object keeps its default.
      if (const auto it = o.Magaras.find(p); it != o.Magaras.end()) site.Object = it->second.Kind;
      break;
    case StoryCell:
      site.Object = objectOf(o.Story, p);
      break;
    case ItemCell:
      site.Object = objectOf(o.Items, p);
      break;
    case PotionCell:
      site.Object = objectOf(o.Potions, p);
      break;
    default:
      break;
  }
  return site;
}

// A live monster that the player remembers at p.
const monster* rememberedMonster(const game& g, Point p) {
  const auto it = g.LastMonsterKnownAt.find(p);
  if (it == g.LastMonsterKnownAt.end()) return nullptr;
  // The stored index is checked against both ends of the monster list before use, and a dead
  // monster is treated as not remembered. The pointer returned points into g.Monsters, so it must
  // not outlive a change to that list.
  const auto i = static_cast<size_t>(it->second);
  if (it->second < 0 || i >= g.Monsters.size() || g.Monsters[i].Dead) return nullptr;
  return &g.Monsters[i];
}

// The letter would give away the kind, so it appears only once the monster has been seen. The
// background is left as the caller set it.
void showRemembered(const monster& m, posLook& look) {
  look.Rune = m.Seen ? Letter(m.Kind) : U'\u263b';
  look.Fg = RememberedMonsterColor(m);
}

// Heard noise, then a harmonic illusion of noise; false when p is silent.
bool showNoise(const game& g, Point p, posLook& look) {
  // Noise is tested first and hides an illusion at the same position. When neither is there, look
  // stays untouched, so callers can go on with what they had.
  if (marked(g.Noise, p)) {
    look.Rune = U'\u266b';
    look.Fg = ColorFgWanderingMonster;
    return true;
  }
  if (marked(g.NoiseIllusion, p)) {
    look.Rune = U'\u266a';
    look.Fg = ColorFgMagicPlace;
    return true;
  }
  return false;
}

posLook unexplored(const game& g, Point p) {
  // Each step overwrites the one before: blank, frontier mark, remembered monster, noise. A noise
  // therefore hides a monster remembered at the same position. The frontier test uses remembered
  // terrain, so it does not reveal changes the player has not learnt of.
  posLook look{' ', ColorFgUnknown, ColorBgDark};
  if (nextToExplored(g, p, true)) look = {U'\u00a4', ColorFgDark, ColorBgDark};
  if (const monster* m = rememberedMonster(g, p)) showRemembered(*m, look);
  showNoise(g, p, look);
  return look;
}

int32_t glyphOf(const cellStyle& st) {
  // A cell kind without its object has no glyph: it shows as nothing rather than as a stale cell.
  return st.Glyph != 0 ? st.Glyph : ' ';
}

// The table is built on the first call and shared by later ones. Each key is the letter that
// follows an at sign in welcomePicture, where a doubled at sign draws the character itself. Text
// before the first markup keeps the default style.
const std::shared_ptr<const tessera::ui::MarkupTable>& welcomeMarkups() {
  static const std::shared_ptr<const tessera::ui::MarkupTable> table =
      std::make_shared<const tessera::ui::MarkupTable>(tessera::ui::MarkupTable{
          {'t', {3, 0, 0}},
          {'W', {13, 0, 1}},
          {'l', {ColorFgLOS, ColorBgLOS, 1}},
          {'L', {ColorFgLOSLight, ColorBgLOS, 1}},
          {'p', {ColorFgPlayer, ColorBgLOS, 1}},
          {'m', {ColorFgWanderingMonster, 0, 1}},
          {'M', {ColorFgWanderingMonster, ColorBgLOS, 1}},
          {'P', {ColorFgPlace, 0, 1}},
          {'d', {ColorFgDark, 0, 1}},
          {'s', {ColorFgMagicPlace, 0, 1}},
          {'T', {ColorFgWelcomeTree, 0, 1}},
          {'b', {ColorFgBananas, 0, 1}},
          {'z', {ColorFgSleepingMonster, 0, 1}},
          {'r', {ColorFgWanderingMonster, ColorBgLOS, 1}},
          {'o', {ColorFgObject, 0, 1}},
      });
  return table;
}

// The picture under the title line; some lines end with spaces that are part of it.
constexpr std::string_view welcomePicture =
    "@t───────────────────────\n"
    " @d#@l##@W###############@d### \n"
    "@d#.@L..@W#@t  SUNDRELIN  @W#@d.@b)@zt@d#\n"
    "@d#.@pb@L.@W###############@d.## \n"
    "@d #@L...@r...@l#@d#@oπ@d.@P>@d##.....#  \n"
    "@d @l#@L..@r.@Mg@r..+@d..@mG@d..@P+@d.....#  \n"
    "@l#@p@@@L.@l#@d≈@m♫@d..##@o☼@d.@o&@d##..@T♣@d.\".##\n"
    "@l#@L.@l#@d#≈≈≈..##@P+@d##..@mh@d.\"#.@s∩@d#\n"
    "@l#@L.@l.@d##≈≈≈.........\"\"\"\"##\n"
    "@t───────────────────────\n";

constexpr std::array<asciiGlyph, 34> asciiGlyphs = {{
    // Terrain and objects.
    {U'\u2663', '%', true},  // ♣ tree
    {U'\u2248', '~', true},  // ≈ water
    {U'\u25ca', ':', true},  // ◊ chasm
    {U'\u263c', '*', true},  // ☼ campfire
    {U'\u25cb', ';', true},  // ○ extinguished campfire
    {U'\u03c0', '{', true},  // π table
    {U'\u03a0', ']', true},  // Π holed wall
    {U'\u039e', '|', true},  // Ξ magical barrier
    {U'\u0398', '0', true},  // Θ window
    {U'\u2229', '_', true},  // ∩ stone
    {U'\u0394', '<', true},  // Δ monolith portal
    {U'\u2017', '-', true},  // ‗ queen rock
    // What the player remembers, hears and sees drifting.
    {U'\u00a4', '`', true},   // ¤ frontier mark
    {U'\u266b', '3', true},   // ♫ heard noise
    {U'\u266a', '\'', true},  // ♪ noise illusion
    {U'\u00a7', '}', true},   // § cloud
    {U'\u263b', '\\', true},  // ☻ remembered monster never seen
    // Animations: a teleport or swap, a creature caught in an explosion.
    {U'\u03a6', 'O'},  // Φ
    {U'\u221a', 'v'},  // √
    // Texts.
    {U'\u201c', '"'},   // “
    {U'\u201d', '"'},   // ”
    {U'\u2018', '\''},  // ‘
    {U'\u2019', '\''},  // ’
    {U'\u2026', '.'},   // …
    {U'\u2022', '*'},   // •
    {U'\u25ba', '>'},   // ►
    {U'\u2192', '>'},   // →
    {U'\u00d7', 'x'},   // ×
    {U'\u2013', '-'},   // –
    {U'\u2014', '-'},   // —
    {U'\u2212', '-'},   // −
    {U'\u00b0', 'o'},   // °
    // The status line's points of health and magic, kept and lost: apart from each other and
    // from the map's stand-ins (a campfire is '*').
    {U'\u2665', '+'},  // ♥
    {U'\u2661', '.'},  // ♡
}};

// HelpLines treats an entry with empty keys as a heading and shades by position, so inserting an
// entry shifts the shading of those below. Descriptions should stay within 36 characters to keep
// the key column aligned; the longest here is exactly that long.
constexpr std::array<helpEntry, 18> commandsHelp = {{
    {"Basic Commands", ""},
    {"Move/Jump", "arrows or wasd or hjkl or mouse left"},
    {"Wait a turn", "\u201c.\u201d or 5 or enter or mouse left on @"},
    {"Interact (Equip/Descend/Rest...)", "e"},
    {"Evoke/Zap magara", "v or z"},
    {"Inventory", "i"},
    {"Examine", "x"},
    {"Close/Cancel inventory, evocation...", "X or esc or space"},
    {"Menu", "M"},
    {"Advanced Commands", ""},
    {"Save and Quit", "S"},
    {"View previous messages", "m"},
    {"Go to nearest stairs", "G"},
    {"Run in a direction", "shift+arrows or HJKL"},
    {"Autoexplore (use with caution)", "o"},
    {"Write game statistics to file", "#"},
    {"Quit without saving", "Q"},
    {"Change settings and key bindings", "="},
}};

// The 36-character limit holds here too, and the entry on reverting an exclusion fills it. No
// entry has empty keys, so this page has no headings.
constexpr std::array<helpEntry, 8> examineHelp = {{
    {"Move cursor", "arrows or wasd or hjkl"},
    {"Go to/select target", "\u201c.\u201d or enter"},
    {"Cycle through monsters", "+"},
    {"Cycle through stairs", ">"},
    {"Cycle through objects", "o"},
    {"Exclude area from auto-travel", "e"},
    {"Revert exclude area from auto-travel", "r"},
    {"Close/cancel examination mode", "x or esc or space"},
}};

}  // namespace

// The span refers to a constant table that lives as long as the program, so callers may keep it.
std::span<const asciiGlyph> AsciiGlyphs() { return asciiGlyphs; }

int32_t AsciiFallback(int32_t rune) {
  if (rune < 0x80) return rune;
  for (const asciiGlyph& g : asciiGlyphs) {
    if (g.Rune == rune) return g.Ascii;
  }
  return rune;
}

tessera::Color MonsterColor(const game& g, const monster& m) {
  // A status counts as active while its value is above zero. The tests below run by priority: a
  // confused monster that is hunting gets colour 3 for its confusion, not 10 for the hunt. Hunting
  // also comes before Peaceful, so a hunter is never shown in the peaceful colour.
  const auto has = [&m](monsterStatus s) { return m.Statuses[static_cast<size_t>(s)] > 0; };
  if (has(MonsLignified)) return ColorFgLignifiedMonster;
  if (has(MonsConfused)) return ColorFgTree;
  if (has(MonsParalysed)) return ColorFgParalysedMonster;
  if (m.State == Resting) return ColorFgSleepingMonster;
  if (m.State == Hunting) return ColorFgMonster;
  if (Peaceful(g, m)) return ColorFgPlayer;
  return ColorFgWanderingMonster;
}

Color RememberedMonsterColor(const monster& m) {
  // This reads LastKnownState rather than State, so the colour does not reveal what the monster
  // did after the player lost sight of it. Peacefulness is judged by kind, and only for a monster
  // already seen, or the colour would give the kind away.
  if (m.LastKnownState == Resting) return ColorFgSleepingMonster;
  if (m.Seen && Peaceful(m.Kind)) return ColorFgPlayer;
  return ColorFgWanderingMonster;
}

// terrain reduces the cell to its kind, since a cell also records whether it has been explored and
// staysUnlit compares bare kinds.
bool LightShows(cell c) { return !staysUnlit(terrain(c)); }

posLook positionDrawing(const game& g, Point p) {
  const cell v = g.Dungeon.Cell(p);
  // The wizard views go past the unexplored check below. See-all adds monsters out of sight; the
  // map view shows terrain as if nothing were in sight.
  const bool wizardView = g.Wizard && g.WizardMode != WizardNormal;
  const bool mapOnly = wizardView && g.WizardMode == WizardMap;
  const bool seeAll = wizardView && g.WizardMode == WizardSeeAll;
  if (!explored(v) && !wizardView) return unexplored(g, p);
  if (wizardView) {
    // See-all still marks the edge of the explored area, here judged by the real terrain instead
    // of the remembered one.
    if (!explored(v) && seeAll && nextToExplored(g, p, false)) {
      return {U'\u00a4', ColorFgDark, ColorBgDark};
    }
    // A wall with nothing but walls beside it is left blank, so the level's outline stands out
    // from the rock.
    if (terrain(v) == WallCell && !nextToNonWall(g, p)) return {' ', ColorFgUnknown, ColorBgVoid};
  }

  // In the map view this is false everywhere, which gives the whole level dark colours and leaves
  // out clouds and monsters.
  const bool inSight = Sees(g.Player, p) && !mapOnly;
  Color fgbase = inSight ? ColorFgLOS : ColorFgDark;
  const Color bg = inSight ? ColorBgLOS : ColorBgDark;
  // The exclusion colour replaces the base colour both in and out of sight, but terrain with a
  // colour of its own keeps it.
  if (marked(g.ExclusionsMap, p) && !ignoresExclusion(terrain(v))) fgbase = ColorFgExcluded;
  const cell c = wizardView ? terrain(v) : rememberedKind(g, p);
  // Colour 3 in a style means that it follows the base colour: ground is drawn in 3 in sight and
  // in 8 when remembered. Another colour, such as a barrel's 4, stays as it is.
  const cellStyle st = Style(c, lookSite(g, c, p));
  const bool playerHere = g.Player.P == p;

  // Obstacles return from here, so clouds, noise and light further down do not affect them. A
  // player hidden in a barrel shows as the barrel's '&' in colour 5.
  if (isObstacle(c)) {
    Color fg = st.Fg;
    if (playerHere) {
      fg = ColorFgPlayer;
    } else {
      if (fg == ColorFgLOS) fg = fgbase;
      if (inSight) {
        if (const monster* m = livingMonsterAt(g, p)) fg = MonsterColor(g, *m);
      }
      // A levitating player over a magical barrier stays in the player's colour.
      if (g.MagicalBarriers.contains(p)) fg = ColorFgMagicPlace;
    }
    return {glyphOf(st), fg, bg};
  }

  // The player is always shown as such, even in fog or in a monster's sight.
  if (playerHere && !mapOnly) return {'@', ColorFgPlayer, bg};
  posLook look{glyphOf(st), st.Fg == ColorFgLOS ? fgbase : st.Fg, bg};
  // When MonsterTargLOS is set, it replaces MonsterLOS altogether instead of adding to it.
  if (g.MonsterTargLOS ? marked(*g.MonsterTargLOS, p) : marked(g.MonsterLOS, p)) {
    look.Fg = ColorFgWanderingMonster;
  }
  if (inSight) {
    // A cloud replaces the glyph. Fire and night clouds bring their own colour, while others keep
    // the one beneath. A monster drawn afterwards covers the cloud.
    if (const auto it = g.Clouds.find(p); it != g.Clouds.end()) {
      look.Rune = U'\u00a7';
      if (it->second == CloudFire) look.Fg = ColorFgWanderingMonster;
      if (it->second == CloudNight) look.Fg = ColorFgSleepingMonster;
    }
  }
  const monster* m = inSight || seeAll ? livingMonsterAt(g, p) : nullptr;
  if (m != nullptr) {
    look.Rune = Letter(m->Kind);
    look.Fg = MonsterColor(g, *m);
  } else if (!inSight && !wizardView && !showNoise(g, p, look)) {
    // This is reached only when showNoise found nothing, so noise wins over memory here just as on
    // unexplored positions.
    if (const monster* r = rememberedMonster(g, p)) showRemembered(*r, look);
  }
  // Light comes last and raises only a look still in colour 3, to 4. An excluded position in
  // colour 10 therefore stays as it is, even when lit.
  if (look.Fg == ColorFgLOS && !staysUnlit(c) && Lighted(g, p)) look.Fg = ColorFgLOSLight;
  return look;
}

void drawMap(const game& g, Point examined, tessera::Grid map) {
  for (int32_t y = 0; y < DungeonHeight; ++y) {
    for (int32_t x = 0; x < DungeonWidth; ++x) {
      const Point p{x, y};
      const posLook look = positionDrawing(g, p);
      // Outside examination the examined point may be invalid; it then equals no map position and
      // highlights nothing.
      const bool highlighted = p == examined || (g.Highlight && marked(*g.Highlight, p));
      map.Set(p, {look.Rune, {look.Fg, look.Bg, highlighted ? AttrHighlighted : AttrMap}});
    }
  }
}

tessera::Grid drawWelcome(tessera::Grid gd) {
  const Point size = gd.Size();
  // The picture starts at column 20, row 6, so a grid of just 20 columns or 6 rows has no room
  // left for even one cell.
  if (size.X <= 20 || size.Y <= 6) return gd.Slice({});
  const tessera::ui::StyledText text =
      tessera::ui::Text(fmt::sprintf("     Sundrelin %s\n", Version) + std::string(welcomePicture))
          .WithMarkups(welcomeMarkups());
  return text.Draw(gd.Slice({{20, 6}, size}));
}

helpPage CommandsHelp() { return {"Commands", commandsHelp}; }

helpPage ExamineHelp() { return {"Examine Commands", examineHelp}; }

std::vector<tessera::ui::StyledText> HelpLines(const helpPage& page) {
  std::vector<tessera::ui::StyledText> lines;
  lines.reserve(page.Entries.size());
  for (size_t i = 0; i < page.Entries.size(); ++i) {
    const helpEntry& e = page.Entries[i];
    tessera::Style style;
    // Shading goes by index, so a heading at an odd index is shaded as well. The keys start at
    // column 38: one space, 36 padded characters and another space.
    if (i % 2 == 1) style.Bg = 1;
    if (e.Keys.empty()) {
      style.Fg = 7;
      lines.push_back(tessera::ui::NewStyledText(fmt::sprintf(" %s ", e.Description), style));
    } else {
      lines.push_back(
          tessera::ui::NewStyledText(fmt::sprintf(" %-36s %s", e.Description, e.Keys), style));
    }
  }
  return lines;
}

void model::drawAnimationFrame() {
  // The message rows are cleared first, since the map below is not redrawn and a shorter message
  // would leave the end of the old one behind.
  gd.Slice({{0, 0}, {gd.Size().X, 2}}).Fill({' ', {}});
  log.Content = DrawLog(g);
  log.Draw(gd.Slice({{0, 0}, {gd.Size().X, 2}}));
  tessera::Grid map = gd.Slice({{0, 2}, {gd.Size().X, gd.Size().Y - 1}});
  // A frame lists only the cells that change, in map coordinates; the slice starting at row 2
  // shifts them to the screen. The other cells keep what earlier drawing left in gd.
  for (const tessera::FrameCell& fc : anims.frames.front().Cells) map.Set(fc.P, fc.Cell);
  // Draw calls this only with a frame queued; front and erase both need one.
  anims.frames.erase(anims.frames.begin());
}

tessera::Grid model::Draw() {
  if (fame) return fame->Draw();
  if (!anims.frames.empty()) {
    // While draw is unset, an empty view goes out and the frames stay queued.
    if (!anims.draw) return gd.Slice({});
    drawAnimationFrame();
    return gd;
  }
  gd.Fill({' ', {}});
  const int32_t w = gd.Size().X;
  const int32_t h = gd.Size().Y;
  // Modes that take over the whole screen, or show nothing, leave here before the map is drawn.
  switch (mode) {
    case modeQuit:
      return gd.Slice({});
    case modeDump:
      gd.Copy(pager.Draw());
      return gd;
    case modeWelcome:
      // The whole screen goes out: the loop places a frame's cells relative to the view returned.
      drawWelcome(gd);
      return gd;
    default:
      break;
  }
  // With 24 rows the slice covers rows 2 to 22, the 21 rows of the level.
  drawMap(g, targ.ex.p, gd.Slice({{0, 2}, {w, h - 1}}));
  log.Content = DrawLog(g);
  log.Draw(gd.Slice({{0, 0}, {w, 2}}));
  if (valid(targ.ex.p)) drawPosInfo();
  // These parts are copied over the finished map, so they have to come after it.
  switch (mode) {
    case modePager:
      gd.Copy(pager.Draw());
      break;
    case modeSmallPager:
      gd.Slice({{10, 2}, {w, h}}).Copy(smallPager.Draw());
      break;
    case modeMenu:
      drawMenu();
      break;
    case modeNormal:
      if (statusFocus) drawStatusDesc();
      break;
    default:
      break;
  }
  // The status line comes last, so a pager or menu that reaches the bottom row cannot cover it.
  gd.Slice({{0, h - 1}, {w, h}}).Copy(status.Draw());
  return gd;
}

}  // namespace sundrelin
