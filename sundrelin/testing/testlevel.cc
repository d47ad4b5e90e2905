/*
 * Builds a level from a text picture and draws a level back with the same glyph table. Reading
 * runs in two passes: the first turns the text into a list of marks and reports errors, the second
 * resets the level and writes each mark's terrain and object, so a refused picture doesn't leave a
 * half-built level. Drawing looks at the terrain, at whether an item is an amulet and at the
 * player's position, and at no other object.
 */
#include "sundrelin/testing/testlevel.h"

#include <array>
#include <optional>
#include <vector>

#include "fmt/format.h"
#include "sundrelin/rules/game.h"
#include "tessera/utf8.h"

namespace sundrelin {

using tessera::Point;

namespace {

struct glyph {
  int32_t rune;
  cell kind;
};

// One glyph per kind, in kind order; fake stairs get a letter of their own, since on the map they
// look like stairs.
constexpr std::array<glyph, CellKinds> glyphs = {{
    {'#', WallCell},
    {'.', GroundCell},
    {'+', DoorCell},
    {'"', FoliageCell},
    {'&', BarrelCell},
    {'>', StairCell},
    {U'∩', StoneCell},
    {'/', MagaraCell},
    {')', BananaCell},
    {U'☼', CampfireCell},
    {U'○', ExtinguishedCampfireCell},
    {U'π', TableCell},
    {U'♣', TreeCell},
    {U'Π', HoledWallCell},
    {'?', ScrollCell},
    {'S', StoryCell},
    {'[', ItemCell},
    {U'Ξ', BarrierCell},
    {U'Θ', WindowCell},
    {U'◊', ChasmCell},
    {U'≈', WaterCell},
    {'^', RubbleCell},
    {',', CavernCell},
    {'F', FakeStairCell},
    {'!', PotionCell},
    {U'‗', QueenRockCell},
}};

// Drawing uses a kind as the index into the table, so an entry out of place would draw the wrong
// glyph; the build stops instead.
static_assert(
    [] {
      for (size_t k = 0; k < glyphs.size(); ++k) {
        if (glyphs[k].kind != static_cast<cell>(k)) return false;
      }
      return true;
    }(),
    "glyphs are indexed by kind");

constexpr int32_t playerGlyph = '@';
constexpr int32_t amuletGlyph = '=';

// '@' and '=' are tested first because they aren't in the table: they share their kinds with '.'
// and '['.
std::optional<cell> kindOf(int32_t rune) {
  if (rune == playerGlyph) return GroundCell;
  if (rune == amuletGlyph) return ItemCell;
  for (const glyph& gl : glyphs) {
    if (gl.rune == rune) return gl.kind;
  }
  return std::nullopt;
}

// The rune is needed beside the kind because '[' and '=' both give ItemCell. An extinguished
// campfire has no case here, so it gets no entry in Lights.
void putObject(game& g, Point p, int32_t rune, cell kind) {
  objects& o = g.Objects;
  switch (kind) {
    case BarrelCell:
      o.Barrels[p] = true;
      break;
    case StairCell:
      o.Stairs[p] = NormalStair;
      break;
    case FakeStairCell:
      o.FakeStairs[p] = true;
      break;
    case StoneCell:
      o.Stones[p] = InertStone;
      break;
    case MagaraCell:
      o.Magaras[p] = magara{BlinkMagara, DefaultCharges(BlinkMagara)};
      break;
    case BananaCell:
      o.Bananas[p] = true;
      break;
    case CampfireCell:
      o.Lights[p] = true;
      break;
    case ScrollCell:
      o.Scrolls[p] = ScrollLore;
      o.Lore[p] = 0;
      break;
    case StoryCell:
      o.Story[p] = StoryRudurad;
      break;
    case ItemCell:
      o.Items[p] = rune == amuletGlyph ? AmuletTeleport : CloakMagic;
      break;
    case PotionCell:
      o.Potions[p] = HealthPotion;
      break;
    default:
      break;
  }
}

}  // namespace

tessera::Error BuildTestLevel(game& g, std::string_view picture) {
  if (picture.starts_with('\n')) picture.remove_prefix(1);
  struct mark {
    Point p;
    int32_t rune;
    cell kind;
  };
  std::vector<mark> marks;
  std::optional<Point> player;
  Point p;
  while (!picture.empty()) {
    const tessera::DecodedRune d = tessera::DecodeUTF8(picture);
    picture.remove_prefix(d.Size);
    if (d.Rune == '\n') {
      p = {0, p.Y + 1};
      continue;
    }
    // Checked only when a glyph follows, so extra newlines at the end are accepted. Rows count
    // from 0: with a height of 21, a glyph on row 21 is refused.
    if (p.Y >= DungeonHeight) {
      return tessera::Error(fmt::format("test level: more than {} lines", DungeonHeight));
    }
    if (p.X >= DungeonWidth) {
      return tessera::Error(fmt::format("test level: line {} longer than {}", p.Y, DungeonWidth));
    }
    const std::optional<cell> kind = kindOf(d.Rune);
    if (!kind) {
      return tessera::Error(fmt::format("test level: unknown glyph “{}” at {}",
                                        tessera::EncodeUTF8(d.Rune), p.String()));
    }
    if (d.Rune == playerGlyph) {
      if (player) return tessera::Error(fmt::format("test level: second player at {}", p.String()));
      player = p;
    }
    marks.push_back({p, d.Rune, *kind});
    ++p.X;
  }

  InitLevelStructures(g);
  // Emptied so that the level's only stones and story entries are those of the picture.
  g.Objects.Stones.clear();
  g.Objects.Story.clear();
  g.Dungeon = NewDungeon();
  for (const mark& m : marks) {
    g.Dungeon.SetCell(m.p, m.kind);
    putObject(g, m.p, m.rune, m.kind);
  }
  g.Player.P = player.value_or(Point{-1, -1});
  return {};
}

std::string TestLevelPicture(const game& g) {
  std::string out;
  for (int32_t y = 0; y < DungeonHeight; ++y) {
    for (int32_t x = 0; x < DungeonWidth; ++x) {
      const Point p{x, y};
      const cell kind = terrain(g.Dungeon.Cell(p));
      int32_t rune = kind >= 0 && kind < CellKinds ? glyphs[static_cast<size_t>(kind)].rune : ' ';
      // An amulet of whatever kind comes out as '=' and other items as '[', so reading the picture
      // back gives the teleport amulet or the magic cloak, whatever lay there.
      if (kind == ItemCell) {
        if (const auto it = g.Objects.Items.find(p);
            it != g.Objects.Items.end() && IsAmulet(it->second)) {
          rune = amuletGlyph;
        }
      }
      // Comes last so that '@' covers the cell's own glyph; the terrain under the player is lost
      // from the picture and reads back as paved ground.
      if (p == g.Player.P && valid(g.Player.P)) rune = playerGlyph;
      tessera::AppendUTF8(out, rune);
    }
    out += '\n';
  }
  return out;
}

}  // namespace sundrelin
