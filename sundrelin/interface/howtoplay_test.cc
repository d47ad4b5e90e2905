/*
 * Checks the legend and the help page against the drawing functions instead of a copied list of
 * symbols. The first test gathers the drawn runes by itself and wants exactly those in the legend,
 * each once and with a name; the second checks the page's width, its topics and its glyphs.
 */
#include "sundrelin/interface/howtoplay.h"

#include <set>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "sundrelin/dungeon/cells.h"
#include "sundrelin/interface/draw.h"
#include "sundrelin/monsters/monster.h"
#include "tessera/utf8.h"

namespace sundrelin {
namespace {

TEST(HowToPlayTest, TheLegendNamesEveryMapSymbolOnce) {
  const std::vector<legendEntry> legend = MapLegend();
  std::set<int32_t> runes;
  for (const legendEntry& e : legend) {
    EXPECT_TRUE(runes.insert(e.Rune).second) << tessera::EncodeUTF8(e.Rune);
    EXPECT_FALSE(e.Name.empty()) << tessera::EncodeUTF8(e.Rune);
  }
  // These marks come from no cell or monster table, so they are listed by hand and must follow the
  // marks of the legend.
  std::set<int32_t> drawn = {'@', U'\u00a4', U'\u266b', U'\u266a', U'\u00a7', U'\u263b'};
  for (int kind = 0; kind < CellKinds; ++kind) {
    // Goes on to 63, well past the last object that MapLegend tries, so a glyph that only a higher
    // object has makes the sets differ.
    for (int object = -1; object < 64; ++object) {
      const int32_t rune = Style(static_cast<cell>(kind), cellSite{1, object}).Glyph;
      if (rune != 0) drawn.insert(rune);
    }
  }
  for (int k = 0; k < MonsterKindCount; ++k) drawn.insert(Letter(static_cast<monsterKind>(k)));
  EXPECT_EQ(runes, drawn);

  const auto named = [&legend](int32_t rune) {
    for (const legendEntry& e : legend) {
      if (e.Rune == rune) return e.Name;
    }
    return std::string();
  };
  EXPECT_EQ(named(U'\u2663'), "banana tree");
  EXPECT_EQ(named('['), "cloak");
  EXPECT_EQ(named('b'), "kerejat");
  // Looks for a part of the name only, since several names can share one rune.
  EXPECT_NE(named('=').find("amulet"), std::string::npos);
}

TEST(HowToPlayTest, ThePageFitsThePagerAndCoversTheRules) {
  std::string all;
  for (const tessera::ui::StyledText& line : HowToPlayLines()) {
    EXPECT_LE(tessera::RuneCount(line.Text()), 78u) << line.Text();
    all += line.Text() + "\n";
  }
  for (const std::string_view topic : {" Noise ", " Light and darkness ", " Being seen and hiding ",
                                       " Jumps ", " Health and rest ", " Map symbols ", "exhausted",
                                       "barrel", "banana", "does not come back by itself"}) {
    EXPECT_NE(all.find(topic), std::string::npos) << topic;
  }
  // Every glyph of the page has a stand-in for terminals without the game's glyphs.
  for (std::string_view rest = all; !rest.empty();) {
    const tessera::DecodedRune r = tessera::DecodeUTF8(rest);
    rest.remove_prefix(r.Size);
    EXPECT_LT(AsciiFallback(r.Rune), 0x7f) << tessera::EncodeUTF8(r.Rune);
  }
}

}  // namespace
}  // namespace sundrelin
