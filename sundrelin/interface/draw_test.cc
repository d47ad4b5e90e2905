#include "sundrelin/interface/draw.h"

#include <map>
#include <set>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "sundrelin/dungeon/cells.h"
#include "sundrelin/interface/colors.h"
#include "sundrelin/interface/model.h"
#include "sundrelin/perception/los.h"
#include "sundrelin/testing/testlevel.h"
#include "tessera/utf8.h"

namespace sundrelin {
namespace {

using tessera::Point;

// The player sees the left room only; the right one is unexplored.
constexpr std::string_view rooms = R"(
###########
#@.&.#....#
#....#....#
#....#....#
###########)";

// Each test gets a fresh fixture with the two rooms already built. The picture's leading line
// break does not count as a row, so its first wall is row 0 and the player stands at (1, 1).
class DrawTest : public testing::Test {
 protected:
  void SetUp() override { start(rooms); }

  void start(std::string_view picture) {
    // The fixed seed makes the first level the same on each run.
    tessera::Rand rd(1);
    // The game is reset so that a test can call start again with another picture, as the light
    // test does.
    g = game{};
    InitFirstLevel(g, rd);
    // A true result means that the picture could not be built. The assertion then leaves start
    // early, before sight is computed.
    ASSERT_FALSE(BuildTestLevel(g, picture));
    ComputeLOS(g);
    // Tests hold references to the monsters they add.
    g.Monsters.reserve(16);
  }
  void moveTo(Point p) {
    g.Player.P = p;
    // Sight is stored in the game, not worked out on reading, so it must be computed again after
    // the player moves.
    ComputeLOS(g);
  }
  monster& addMonster(monsterKind kind, Point p, monsterState state) {
    monster m;
    m.Kind = kind;
    m.P = p;
    m.State = state;
    // Index must equal the monster's place in g.Monsters, because LastMonsterKnownAt refers to
    // monsters by that number.
    m.Index = static_cast<int32_t>(g.Monsters.size());
    // The cache holds the index plus one: the first monster is stored as 1, leaving 0 for a
    // position without one.
    g.MonstersPosCache[static_cast<size_t>(idx(p))] = m.Index + 1;
    g.Monsters.push_back(m);
    // The caller gets the stored copy, so later changes to its statuses or memory reach the game.
    // The room reserved in start keeps such references valid for up to 16 monsters.
    return g.Monsters.back();
  }

  game g;
};

struct lookCase {
  std::string name;
  Point p;
  posLook want;
};

// Mismatches are reported without stopping, so one run lists every wrong look, with its name and
// the rune and colours found.
void expectLooks(const game& g, const std::vector<lookCase>& cases) {
  for (const lookCase& c : cases) {
    const posLook got = positionDrawing(g, c.p);
    EXPECT_EQ(got, c.want) << c.name << ": rune " << tessera::EncodeUTF8(got.Rune) << " fg "
                           << got.Fg << " bg " << got.Bg;
  }
}

TEST_F(DrawTest, SeenRememberedAndUnknownPositions) {
  // Two positions of the unseen right room are explored by hand. The second is ground in the
  // dungeon but known to the player as a wall, so '#' is expected.
  g.Dungeon.SetExplored({6, 2});
  g.Dungeon.SetExplored({6, 3});
  g.TerrainKnowledge[{6, 3}] = WallCell;
  // Position (7, 2) is a frontier because its neighbour (6, 2) is explored ground. Position (8, 2)
  // has no explored neighbour and stays blank.
  expectLooks(g, {
                     {"player", {1, 1}, {'@', ColorFgPlayer, ColorBgLOS}},
                     {"ground in sight", {2, 2}, {'.', ColorFgLOS, ColorBgLOS}},
                     {"wall in sight", {0, 1}, {'#', ColorFgLOS, ColorBgLOS}},
                     {"barrel", {3, 1}, {'&', ColorFgObject, ColorBgLOS}},
                     {"remembered ground", {6, 2}, {'.', ColorFgDark, ColorBgDark}},
                     {"remembered terrain", {6, 3}, {'#', ColorFgDark, ColorBgDark}},
                     {"frontier", {7, 2}, {U'¤', ColorFgDark, ColorBgDark}},
                     {"unknown", {8, 2}, {' ', ColorFgUnknown, ColorBgDark}},
                 });
  // The barrel is an obstacle, so the player inside changes its colour but not its glyph.
  moveTo({3, 1});
  expectLooks(g, {{"hidden in a barrel", {3, 1}, {'&', ColorFgPlayer, ColorBgLOS}}});
}

TEST_F(DrawTest, MonstersInSightAndRemembered) {
  addMonster(MonsGuard, {2, 2}, Resting);
  addMonster(MonsDog, {3, 2}, Hunting);
  monster& confused = addMonster(MonsGuard, {4, 2}, Hunting);
  // The guard is also hunting, so this shows that a status takes priority over the state: colour 3
  // is expected, not 10.
  confused.Statuses[MonsConfused] = 3;
  monster& unseen = addMonster(MonsGuard, {8, 2}, Wandering);
  unseen.LastKnownState = Wandering;
  // The guard stands at (8, 2) but is remembered one row lower. It must appear at the remembered
  // position and leave its real one blank.
  g.LastMonsterKnownAt[{8, 3}] = unseen.Index;
  monster& kerejat = addMonster(MonsKerejat, {9, 2}, Wandering);
  // Having been seen, this one shows its letter, and its peaceful kind gives it the player's
  // colour.
  kerejat.Seen = true;
  kerejat.LastKnownState = Wandering;
  g.LastMonsterKnownAt[{9, 3}] = kerejat.Index;
  // Seen is not set here, so the symbol for an unknown monster is expected even though its resting
  // colour is known.
  monster& sleeper = addMonster(MonsDog, {7, 1}, Resting);
  sleeper.LastKnownState = Resting;
  g.LastMonsterKnownAt[{8, 1}] = sleeper.Index;
  expectLooks(g,
              {
                  {"resting", {2, 2}, {'g', ColorFgSleepingMonster, ColorBgLOS}},
                  {"hunting", {3, 2}, {'d', ColorFgMonster, ColorBgLOS}},
                  {"confused", {4, 2}, {'g', ColorFgTree, ColorBgLOS}},
                  {"out of sight", {8, 2}, {' ', ColorFgUnknown, ColorBgDark}},
                  {"never seen", {8, 3}, {U'☻', ColorFgWanderingMonster, ColorBgDark}},
                  {"seen peaceful", {9, 3}, {'b', ColorFgPlayer, ColorBgDark}},
                  {"resting when last known", {8, 1}, {U'☻', ColorFgSleepingMonster, ColorBgDark}},
              });
  // The memory entry stays in place; the monster's death alone must make the position blank.
  g.Monsters[static_cast<size_t>(unseen.Index)].Dead = true;
  expectLooks(g, {{"dead", {8, 3}, {' ', ColorFgUnknown, ColorBgDark}}});
}

// The monster and its state stay the same and only the player's bananas change, so the colour has
// to come from the check that looks at the game, not from the kind alone.
TEST_F(DrawTest, AMonsterThatLeavesThePlayerAloneLooksPeaceful) {
  addMonster(MonsTinyHarpy, {2, 2}, Wandering);
  g.Player.Bananas = 0;
  expectLooks(g, {{"nothing to steal", {2, 2}, {'t', ColorFgPlayer, ColorBgLOS}}});
  g.Player.Bananas = 1;
  expectLooks(g, {{"a banana to steal", {2, 2}, {'t', ColorFgWanderingMonster, ColorBgLOS}}});
}

TEST_F(DrawTest, CloudsNoiseExclusionsAndMonsterSight) {
  // The clouds are added after sight was computed, so they change how their positions look but not
  // what the player sees.
  g.Clouds[{2, 1}] = CloudFire;
  g.Clouds[{2, 2}] = CloudNight;
  g.Clouds[{2, 3}] = CloudFog;
  g.Noise[{8, 3}] = true;
  g.NoiseIllusion[{9, 3}] = true;
  // One exclusion lies on floor and one on a wall: the floor must take colour 10 while the wall
  // keeps 3.
  g.ExclusionsMap[{3, 3}] = true;
  g.ExclusionsMap[{0, 3}] = true;
  g.MonsterLOS[{4, 3}] = true;
  // The barrier takes the place of a wall between the rooms. The drawing asks only whether
  // MagicalBarriers has the position; the value stored is the kind the picture had there.
  g.Dungeon.SetCell({5, 2}, BarrierCell);
  g.MagicalBarriers[{5, 2}] = WallCell;
  expectLooks(g, {
                     {"fire", {2, 1}, {U'§', ColorFgWanderingMonster, ColorBgLOS}},
                     {"night fog", {2, 2}, {U'§', ColorFgSleepingMonster, ColorBgLOS}},
                     {"fog", {2, 3}, {U'§', ColorFgLOS, ColorBgLOS}},
                     {"noise", {8, 3}, {U'♫', ColorFgWanderingMonster, ColorBgDark}},
                     {"illusion", {9, 3}, {U'♪', ColorFgMagicPlace, ColorBgDark}},
                     {"excluded", {3, 3}, {'.', ColorFgExcluded, ColorBgLOS}},
                     {"excluded wall", {0, 3}, {'#', ColorFgLOS, ColorBgLOS}},
                     {"monster sight", {4, 3}, {'.', ColorFgWanderingMonster, ColorBgLOS}},
                     {"magical barrier", {5, 2}, {U'Ξ', ColorFgMagicPlace, ColorBgLOS}},
                 });
}

TEST_F(DrawTest, ALevitatingPlayerOverAMagicalBarrierKeepsThePlayersColour) {
  g.Dungeon.SetCell({2, 1}, BarrierCell);
  g.MagicalBarriers[{2, 1}] = GroundCell;
  g.Player.Statuses[StatusLevitation] = 5;
  // Setting the position and computing sight here does the same as moveTo. The same barrier is
  // checked twice: with the player on it, the player's colour wins; once the player steps off, it
  // goes back to the barrier's colour.
  g.Player.P = {2, 1};
  ComputeLOS(g);
  expectLooks(g, {{"player on the barrier", {2, 1}, {U'Ξ', ColorFgPlayer, ColorBgLOS}}});
  g.Player.P = {1, 1};
  ComputeLOS(g);
  expectLooks(g, {{"barrier left behind", {2, 1}, {U'Ξ', ColorFgMagicPlace, ColorBgLOS}}});
}

TEST_F(DrawTest, LitFloorIsBrighterThanLitWalls) {
  // The fire is at (7, 1), two steps from the ground checked. That ground rises from colour 3 to
  // 4, while the wall above it must stay at 3 because obstacles are not brightened.
  start(R"(
#########
#@.....☼#
#########)");
  expectLooks(g, {
                     {"lit ground", {5, 1}, {'.', ColorFgLOSLight, ColorBgLOS}},
                     {"lit wall", {5, 0}, {'#', ColorFgLOS, ColorBgLOS}},
                 });
}

TEST_F(DrawTest, WizardViewShowsTheWholeLevel) {
  g.Wizard = true;
  g.WizardMode = WizardSeeAll;
  // The dog stands in the unexplored room, so see-all must show it, but on the dark background
  // because the player does not see it.
  addMonster(MonsDog, {8, 2}, Hunting);
  // The ground at (7, 3) has no explored neighbour, so it shows its terrain and not the frontier
  // mark. Position (20, 10) lies outside the picture, among walls only.
  expectLooks(g, {
                     {"unexplored ground", {7, 3}, {'.', ColorFgDark, ColorBgDark}},
                     {"monster anywhere", {8, 2}, {'d', ColorFgMonster, ColorBgDark}},
                     {"solid rock", {20, 10}, {' ', ColorFgUnknown, ColorBgVoid}},
                 });
  // The player stands at (1, 1), yet the map view must show the ground there in its remembered
  // colour.
  g.WizardMode = WizardMap;
  expectLooks(g, {{"map only", {1, 1}, {'.', ColorFgDark, ColorBgDark}}});
}

TEST_F(DrawTest, MapCellsCarryTheHighlightAttributes) {
  // The grid has the size of the map area and is passed whole, so screen and map coordinates agree
  // here.
  tessera::Grid screen = tessera::NewGrid(80, 21);
  // The game highlights (3, 2) while the examined position is (2, 2); both must carry the same
  // attribute, and their neighbour (4, 2) must not.
  g.Highlight = PointMap<bool>{{{3, 2}, true}};
  drawMap(g, {2, 2}, screen);
  EXPECT_EQ(screen.At({1, 1}), (tessera::Cell{'@', {ColorFgPlayer, ColorBgLOS, AttrMap}}));
  EXPECT_EQ(screen.At({2, 2}).Style.Attrs, AttrHighlighted);
  EXPECT_EQ(screen.At({3, 2}).Style.Attrs, AttrHighlighted);
  EXPECT_EQ(screen.At({4, 2}).Style.Attrs, AttrMap);
}

TEST(WelcomeTest, PictureAndColoursAsDrawn) {
  tessera::Grid gd = tessera::NewGrid(80, 24);
  const tessera::Grid covered = drawWelcome(gd);
  // The border is 23 columns wide, which gives 20 + 23 = 43. The title and ten picture lines make
  // 11 rows, and the line break at the end adds an empty twelfth, which gives 6 + 12 = 18.
  EXPECT_EQ(covered.Bounds(), (tessera::Range{{20, 6}, {43, 18}}));
  const std::vector<std::string> want = {
      "     Sundrelin v0.4.1",       "───────────────────────",  " #####################",
      "#...#  SUNDRELIN  #.)t#",     "#.b.###############.##",   " #......##π.>##.....#",
      " #...g..+..G..+.....#",       "#@.#≈♫..##☼.&##..♣.\".##", "#.##≈≈≈..##+##..h.\"#.∩#",
      "#..##≈≈≈.........\"\"\"\"##", "───────────────────────",
  };
  for (int32_t y = 0; y < 24; ++y) {
    std::string line;
    for (int32_t x = 0; x < 80; ++x) tessera::AppendUTF8(line, gd.At({x, y}).Rune);
    // Trailing spaces are cut so that the expected lines need none. On a blank line the search
    // finds nothing and returns npos; adding 1 wraps to 0, so the whole line is erased.
    line.erase(line.find_last_not_of(' ') + 1);
    const bool inText = y >= 6 && y < 6 + static_cast<int32_t>(want.size());
    EXPECT_EQ(line, inText ? std::string(20, ' ') + want[static_cast<size_t>(y - 6)] : "") << y;
  }
  struct styleCase {
    Point p;
    tessera::Style want;
  };
  // One cell is sampled for each markup letter, at a position where that letter is in force. The
  // title starts at column 25 because of its five leading spaces.
  const std::vector<styleCase> styles = {
      {{25, 6}, {}},                                         // the title line
      {{20, 7}, {3, 0, 0}},                                  // t
      {{22, 8}, {ColorFgLOS, ColorBgLOS, 1}},                // l
      {{24, 8}, {13, 0, 1}},                                 // W
      {{22, 9}, {ColorFgLOSLight, ColorBgLOS, 1}},           // L
      {{27, 9}, {3, 0, 0}},                                  // SUNDRELIN
      {{40, 9}, {ColorFgBananas, 0, 1}},                     // b
      {{41, 9}, {ColorFgSleepingMonster, 0, 1}},             // z
      {{22, 10}, {ColorFgPlayer, ColorBgLOS, 1}},            // p
      {{25, 11}, {ColorFgWanderingMonster, ColorBgLOS, 1}},  // r
      {{30, 11}, {ColorFgObject, 0, 1}},                     // o
      {{32, 11}, {ColorFgPlace, 0, 1}},                      // P
      {{25, 12}, {ColorFgWanderingMonster, ColorBgLOS, 1}},  // M
      {{31, 12}, {ColorFgWanderingMonster, 0, 1}},           // m
      {{21, 13}, {ColorFgPlayer, ColorBgLOS, 1}},            // @
      {{20, 13}, {ColorFgLOS, ColorBgLOS, 1}},               // l
      {{24, 13}, {ColorFgDark, 0, 1}},                       // d
      {{37, 13}, {ColorFgWelcomeTree, 0, 1}},                // T
      {{41, 14}, {ColorFgMagicPlace, 0, 1}},                 // s
  };
  for (const styleCase& s : styles) {
    EXPECT_EQ(gd.At(s.p).Style, s.want) << s.p.String();
  }
  // These are the largest sizes that still leave no room: one more column or row would give a view
  // that is not empty.
  EXPECT_TRUE(drawWelcome(tessera::NewGrid(20, 24)).Bounds().Empty());
  EXPECT_TRUE(drawWelcome(tessera::NewGrid(80, 6)).Bounds().Empty());
}

TEST(HelpTest, LinesArePaddedAndShaded) {
  const std::vector<tessera::ui::StyledText> lines = HelpLines(CommandsHelp());
  // This must stop the test on failure, as the lines below are read by index.
  ASSERT_EQ(lines.size(), 18u);
  EXPECT_EQ(lines[0].Text(), " Basic Commands ");
  EXPECT_EQ(lines[0].Style(), (tessera::Style{.Fg = 7}));
  EXPECT_EQ(lines[1].Text(),
            " Move/Jump                            arrows or wasd or hjkl or mouse left");
  EXPECT_EQ(lines[1].Style(), (tessera::Style{.Bg = 1}));
  EXPECT_EQ(lines[2].Style(), tessera::Style{});
  // The second heading has an odd index, so it carries both the heading's colour and the shading.
  EXPECT_EQ(lines[9].Style(), (tessera::Style{.Fg = 7, .Bg = 1}));
  EXPECT_EQ(HelpLines(ExamineHelp()).size(), 8u);
  EXPECT_EQ(ExamineHelp().Title, "Examine Commands");
}

// Every rune a drawing can put on the map: terrain and objects at every depth, monster letters,
// the player, and what is remembered, heard or drifting.
std::set<int32_t> mapGlyphs() {
  std::set<int32_t> glyphs = {' ', '@', U'\u00a4', U'\u266b', U'\u266a', U'\u00a7', U'\u263b'};
  for (int kind = 0; kind < CellKinds; ++kind) {
    for (int depth = 1; depth <= 12; ++depth) {
      // Object −1 stands for a missing object, and the upper bound is meant to go past the kinds
      // in use. Combinations without a glyph are skipped, since they are drawn as the space
      // already in the set.
      for (int object = -1; object < 64; ++object) {
        const cellStyle st = Style(static_cast<cell>(kind), cellSite{depth, object});
        if (st.Glyph != 0) glyphs.insert(st.Glyph);
      }
    }
  }
  for (int k = 0; k < MonsterKindCount; ++k) glyphs.insert(Letter(static_cast<monsterKind>(k)));
  return glyphs;
}

// These are the bounds of Unicode's box-drawing block.
bool lineDrawing(int32_t r) { return r >= 0x2500 && r <= 0x257f; }

TEST(AsciiGlyphsTest, EveryMapGlyphHasADistinctPrintableStandIn) {
  for (const asciiGlyph& g : AsciiGlyphs()) {
    EXPECT_TRUE(g.Ascii > ' ' && g.Ascii < 0x7f) << "U+" << std::hex << g.Rune;
    EXPECT_EQ(AsciiFallback(g.Rune), g.Ascii);
  }
  const std::set<int32_t> glyphs = mapGlyphs();
  std::map<int32_t, int32_t> shownAs;  // stand-in -> glyph
  for (const int32_t r : glyphs) {
    const int32_t ascii = AsciiFallback(r);
    EXPECT_LT(ascii, 0x7f) << "U+" << std::hex << r << " has no stand-in";
    // emplace keeps the first glyph found for a character. On a clash, the entry it returns names
    // that earlier glyph for the message.
    const auto [at, fresh] = shownAs.emplace(ascii, r);
    EXPECT_TRUE(fresh) << "U+" << std::hex << r << " and U+" << at->second << " both show as "
                       << static_cast<char>(ascii);
  }
  // The stand-ins of texts may repeat map glyphs, but those of the map are marked so.
  for (const asciiGlyph& g : AsciiGlyphs()) EXPECT_EQ(g.OnMap, glyphs.contains(g.Rune)) << g.Ascii;
}

TEST(AsciiGlyphsTest, KeptAndLostPointsStandApartFromEachOtherAndFromTheMap) {
  const int32_t kept = AsciiFallback(U'\u2665');
  const int32_t lost = AsciiFallback(U'\u2661');
  EXPECT_LT(kept, 0x7f);
  EXPECT_LT(lost, 0x7f);
  EXPECT_NE(kept, lost);
  for (const int32_t r : mapGlyphs()) {
    // ASCII map glyphs are left out of the comparison: the '.' for a lost point is also the map's
    // ground, and that overlap is accepted.
    if (r < 0x80) continue;
    EXPECT_NE(AsciiFallback(r), kept) << "U+" << std::hex << r;
    EXPECT_NE(AsciiFallback(r), lost) << "U+" << std::hex << r;
  }
}

TEST(AsciiGlyphsTest, TheWelcomeScreenAndTheHelpHaveStandInsForAllButLines) {
  tessera::Grid gd = tessera::NewGrid(80, 24);
  drawWelcome(gd);
  std::string text = gd.String();
  // The help texts are added to the screen's text so that one loop can check both.
  for (const helpPage& page : {CommandsHelp(), ExamineHelp()}) {
    for (const helpEntry& e : page.Entries) {
      text += std::string(e.Description) + std::string(e.Keys);
    }
  }
  for (std::string_view rest = text; !rest.empty();) {
    const tessera::DecodedRune r = tessera::DecodeUTF8(rest);
    // Runes vary in length, so the text advances by the number of bytes just decoded.
    rest.remove_prefix(r.Size);
    if (lineDrawing(r.Rune)) continue;
    EXPECT_LT(AsciiFallback(r.Rune), 0x7f) << tessera::EncodeUTF8(r.Rune);
  }
  EXPECT_EQ(AsciiFallback(U'\u201c'), '"');
  EXPECT_EQ(AsciiFallback(U'\u201d'), '"');
  EXPECT_EQ(AsciiFallback(U'\u2500'), U'\u2500');  // terminals draw lines from their own set
}

}  // namespace
}  // namespace sundrelin
