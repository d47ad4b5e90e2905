/*
 * Builds small levels from rows of text, computes the player's sight or the light map on them, and
 * checks which cells come out seen, explored, lit or announced. Terrain, clouds and monsters are
 * changed directly in the game between computations, so a check after such a change holds only
 * once ComputeLOS or ComputeLights has run again. Several tests compare a result kept and updated
 * across changes with one computed from nothing, since the two must agree. Other tests cover the
 * messages, story lines and remembered terrain that follow from seeing a cell for the first time.
 */
#include "sundrelin/perception/los.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "gtest/gtest.h"
#include "sundrelin/rules/events.h"
#include "sundrelin/rules/game.h"
#include "sundrelin/rules/settings.h"
#include "sundrelin/testing/testgame.h"
#include "sundrelin/testing/testlevel.h"
#include "tessera/paths/distance.h"
#include "tessera/utf8.h"

namespace sundrelin {
namespace {

using tessera::Point;
using tessera::paths::DistanceManhattan;

// Every row of the level open ground, with the player at pp.
game openLevel(Point pp) {
  // Starts from a level without rows and writes ground into each cell, so no wall is left to cut
  // the sight short. Sight is not computed here: callers may still change terrain and then call
  // ComputeLOS or ComputeLights themselves.
  game g = levelOf({});
  for (int32_t y = 0; y < DungeonHeight; ++y) {
    for (int32_t x = 0; x < DungeonWidth; ++x) g.Dungeon.SetCell({x, y}, GroundCell);
  }
  g.Player.P = pp;
  return g;
}

// Counts how often a message was logged, including repeats folded into one entry: an entry with
// Dups 2 counts as 3. Counting entries alone would let a message announced twice in a row pass as
// one.
int countLog(const game& g, std::string_view text) {
  int n = 0;
  for (const logEntry& e : g.Log) n += e.Text == text ? 1 + e.Dups : 0;
  return n;
}

// Ordinary sight spends one unit for each step over open ground and ends after 12 steps, diagonals
// counting as two. From {40, 10}, {52, 10} is 12 steps east and {46, 4} is 6 + 6 = 12, both in;
// {53, 10} is 13 and out.
TEST(LOSTest, OpenGroundIsAManhattanDiamond) {
  game g = openLevel({40, 10});
  ComputeLOS(g);
  size_t want = 0;
  for (int32_t y = 0; y < DungeonHeight; ++y) {
    for (int32_t x = 0; x < DungeonWidth; ++x) {
      const Point p{x, y};
      const bool in = DistanceManhattan(p, g.Player.P) <= 12;
      want += in ? 1 : 0;
      EXPECT_EQ(Sees(g.Player, p), in) << x << "," << y;
      // The level starts unexplored, so after a single computation the explored cells are exactly
      // the seen ones.
      EXPECT_EQ(explored(g.Dungeon.Cell(p)), in) << x << "," << y;
    }
  }
  // Sees answers for one cell at a time, so the size is compared too: the map must hold no extra
  // entries, not even ones set to false.
  EXPECT_EQ(g.Player.LOS.size(), want);
  EXPECT_TRUE(Sees(g.Player, {52, 10}));
  EXPECT_TRUE(Sees(g.Player, {46, 4}));
  EXPECT_FALSE(Sees(g.Player, {53, 10}));
}

// The player stands at {4, 2} with a wall to the north at {4, 1} and foliage to the east at {5,
// 2}. Foliage does not stop sight at once but uses up nearly all of it, so one cell behind it
// still shows and the second does not.
TEST(LOSTest, Foliage) {
  game g = levelOf({
      "..........",
      "....#.....",
      "....@\"....",
      "..........",
  });
  ComputeLOS(g);
  EXPECT_TRUE(Sees(g.Player, {5, 2})) << "the foliage itself";
  EXPECT_TRUE(Sees(g.Player, {6, 2})) << "straight behind it";
  EXPECT_FALSE(Sees(g.Player, {7, 2}));
  // Between the wall and the foliage, one diagonal step costs nearly all the sight.
  EXPECT_EQ(g.Player.FOV.At({5, 1}), (std::pair<int, bool>{12, true}));
  // A cost of 12 is still within sight, so the cell reached by the diagonal squeeze shows, while
  // the cells beyond it, {6, 0} and {6, 1}, are out.
  EXPECT_TRUE(Sees(g.Player, {5, 1}));
  EXPECT_FALSE(Sees(g.Player, {6, 0}));
  EXPECT_FALSE(Sees(g.Player, {6, 1}));
  EXPECT_TRUE(Sees(g.Player, {1, 2})) << "open ground the other way";
}

// Walls above and below leave the holed wall at {3, 1} as the only way east from {2, 1}, so what
// shows behind it must have passed through the hole.
TEST(LOSTest, HoledWallsLetSightThroughOneCell) {
  game g = levelOf({
      "##########",
      "..@Π......",
      "##########",
  });
  ComputeLOS(g);
  EXPECT_TRUE(Sees(g.Player, {3, 1}));
  EXPECT_TRUE(Sees(g.Player, {4, 1}));
  EXPECT_FALSE(Sees(g.Player, {5, 1}));
}

// The door at {3, 1} is the only gap in the wall row, so nothing of row 0 can show around it. The
// door itself is seen, as the first cell that stops the sight.
TEST(LOSTest, ClosedDoorsHideWhatLiesBehind) {
  game g = levelOf({
      ".......",
      "###+###",
      ".......",
      "..@....",
  });
  ComputeLOS(g);
  EXPECT_TRUE(Sees(g.Player, {3, 1}));
  EXPECT_FALSE(Sees(g.Player, {3, 0}));
  EXPECT_FALSE(Sees(g.Player, {2, 0}));

  monster m;
  m.Kind = MonsGuard;
  m.P = {3, 1};
  m.LastKnownPos = {-1, -1};
  g.Monsters.push_back(m);
  // The cache is what finds a monster by its position, and it has to be written along with the
  // monster list. Here 1 stands for the first monster, because 0 marks a cell without one.
  g.MonstersPosCache[static_cast<size_t>(idx(m.P))] = 1;
  ComputeLOS(g);
  EXPECT_TRUE(Sees(g.Player, {3, 0})) << "a guard holds the door open";
  EXPECT_TRUE(Sees(g.Player, {4, 0}));
}

// Like a closed door, a cloud shows itself and hides the cell straight behind it.
TEST(LOSTest, CloudsBlockSight) {
  game g = levelOf({"@......"});
  g.Clouds[{2, 0}] = CloudFog;
  ComputeLOS(g);
  EXPECT_TRUE(Sees(g.Player, {2, 0}));
  EXPECT_FALSE(Sees(g.Player, {3, 0}));
}

TEST(LOSTest, TreeTopsSeeFarOnlyWhereLit) {
  game g = openLevel({20, 10});
  g.Dungeon.SetCell({20, 10}, TreeCell);
  g.Dungeon.SetCell({40, 10}, CampfireCell);
  // The campfire cell is the terrain and the entry in Lights says that it burns; both are set,
  // since a level changed by hand gets neither from the other here.
  g.Objects.Lights[{40, 10}] = true;
  ComputeLOS(g);
  EXPECT_TRUE(Sees(g.Player, {40, 10})) << "the campfire, 20 steps away";
  // 18 + 2 = 20 steps from the tree but only 4 from the fire, so it is the light around the fire
  // that shows, not just the fire's own cell.
  EXPECT_TRUE(Sees(g.Player, {38, 12}));
  EXPECT_FALSE(Sees(g.Player, {0, 10})) << "unlit, 20 steps away";
  EXPECT_TRUE(Sees(g.Player, {8, 10})) << "within ordinary sight";

  // Off the tree only ordinary sight remains.
  g.Dungeon.SetCell({20, 10}, GroundCell);
  // The fire still burns. Only the cell under the player has changed, and the recomputation has to
  // notice that as well as changes farther off.
  ComputeLOS(g);
  EXPECT_FALSE(Sees(g.Player, {40, 10}));
}

// From a tree, sight through a window costs at least 50, which is still in range for a lit
// position. Cells behind the window column at x 24 therefore show only where the fire at {27, 10}
// reaches: {25, 10} is 2 steps from it, {25, 2} is 10.
TEST(LOSTest, FarWindowsFromTreeTopsShowOnlyLitPositions) {
  game g = openLevel({10, 10});
  g.Dungeon.SetCell({10, 10}, TreeCell);
  for (int32_t y = 0; y < DungeonHeight; ++y) g.Dungeon.SetCell({24, y}, WindowCell);
  g.Dungeon.SetCell({27, 10}, CampfireCell);
  g.Objects.Lights[{27, 10}] = true;
  ComputeLOS(g);
  EXPECT_EQ(g.Player.FOV.At({25, 10}), (std::pair<int, bool>{50, true}));
  EXPECT_TRUE(Sees(g.Player, {25, 10})) << "lit, behind the window";
  EXPECT_FALSE(Sees(g.Player, {25, 2})) << "unlit, behind the window";
  // {25, 16} is 21 steps away and {25, 10} only 15, yet both cost 50: the window sets the cost
  // here, not the distance.
  EXPECT_EQ(g.Player.FOV.At({25, 16}).first, 50);

  // A window 59 steps away does not bring the fire behind it nearer.
  game far = openLevel({4, 10});
  far.Dungeon.SetCell({4, 10}, TreeCell);
  far.Dungeon.SetCell({53, 20}, WindowCell);
  far.Dungeon.SetCell({54, 20}, CampfireCell);
  far.Objects.Lights[{54, 20}] = true;
  ComputeLOS(far);
  // The window is 49 + 10 = 59 steps off and the fire one more. The cost stays at 60, since
  // passing a window may raise a cost to 50 but must not lower it to 50, and 60 is past what a
  // tree top can see.
  EXPECT_EQ(far.Player.FOV.At({54, 20}).first, 60);
  EXPECT_FALSE(Sees(far.Player, {54, 20}));
}

// Both walls are 18 steps from the tree, beyond ordinary sight, so they can show only through
// light. A lit wall alone is not enough: it needs lit floor that the player sees next to it, or a
// fire behind a wall would give the wall away from the dark side.
TEST(LOSTest, LitWallsShowFromTreeTopsBesideLitFloorInView) {
  // West of the tree a fire lights a wall from behind; east of it a fire lights the wall's face.
  game g = openLevel({40, 10});
  g.Dungeon.SetCell({40, 10}, TreeCell);
  for (int32_t y = 0; y < DungeonHeight; ++y) {
    g.Dungeon.SetCell({22, y}, WallCell);
    g.Dungeon.SetCell({58, y}, WallCell);
  }
  for (const Point fire : {Point{19, 10}, Point{55, 10}}) {
    g.Dungeon.SetCell(fire, CampfireCell);
    g.Objects.Lights[fire] = true;
  }
  ComputeLOS(g);
  EXPECT_TRUE(Lighted(g, {22, 10}));
  // The wall stops the light, so the floor on the player's side stays dark and gives the lit wall
  // no neighbour in view to show it.
  EXPECT_FALSE(Lighted(g, {23, 10}));
  EXPECT_FALSE(Sees(g.Player, {22, 10})) << "lit only on the far side";
  EXPECT_TRUE(Lighted(g, {58, 10}));
  EXPECT_TRUE(Sees(g.Player, {57, 10}));
  EXPECT_TRUE(Sees(g.Player, {58, 10})) << "beside the lit floor in view";
}

// A fire is left out of the light map while it is too far off to matter to the player: without a
// tree, even the far fire's own cell is not lighted. The near fire is lit either way.
TEST(LOSTest, FarLightsNeedATree) {
  for (const bool tree : {false, true}) {
    game g = openLevel({10, 10});
    if (tree) g.Dungeon.SetCell({10, 10}, TreeCell);
    g.Dungeon.SetCell({29, 10}, CampfireCell);  // 19 steps away
    g.Objects.Lights[{29, 10}] = true;
    g.Dungeon.SetCell({10, 2}, CampfireCell);  // 8 steps away
    g.Objects.Lights[{10, 2}] = true;
    ComputeLights(g);
    EXPECT_EQ(Lighted(g, {29, 10}), tree);
    // 2 + 2 = 4 steps from the far fire, so its surroundings come and go together with the fire
    // itself.
    EXPECT_EQ(Lighted(g, {31, 12}), tree);
    EXPECT_TRUE(Lighted(g, {10, 2}));
    EXPECT_TRUE(Lighted(g, {12, 6})) << "6 steps from the near fire";
    // 2 + 5 = 7 steps from the near fire, one more than its light reaches.
    EXPECT_FALSE(Lighted(g, {12, 7}));
  }
}

// The exhausted kerejat is the control: it shows that confusion and paralysis put the glow out,
// and not just any status.
TEST(LOSTest, KerejatsGlowUnlessConfusedOrParalysed) {
  for (const monsterStatus s : {MonsExhausted, MonsConfused, MonsParalysed}) {
    game g = levelOf({"@....b"});
    g.Monsters[0].Statuses[s] = 3;
    ComputeLights(g);
    EXPECT_EQ(Lighted(g, {5, 0}), s == MonsExhausted) << s;
  }
}

// A diagonal step from {0, 0} to {1, 1} squeezes between {1, 0} and {0, 1}, and the answer depends
// on both of these cells together. One open side is enough to let it through, whichever side that
// is.
TEST(LOSTest, DiagonalOpaque) {
  struct tc {
    cell a, b;  // the two side cells
    // In the table, blocked needs a wall, holed wall or window on both sides, so foliage on one
    // side lifts it. The other flag is true where both sides are walls, holed walls or foliage,
    // and a single window or ground cell makes it false.
    bool blocked, clear;
  };
  for (const tc& c : {
           tc{WallCell, WallCell, true, true},
           tc{WallCell, HoledWallCell, true, true},
           tc{WallCell, WindowCell, true, false},
           tc{FoliageCell, WallCell, false, true},
           tc{FoliageCell, FoliageCell, false, true},
           tc{FoliageCell, WindowCell, false, false},
           tc{GroundCell, WallCell, false, false},
           tc{WallCell, GroundCell, false, false},
       }) {
    game g = levelOf({"@.", ".."});
    g.Dungeon.SetCell({1, 0}, c.a);
    g.Dungeon.SetCell({0, 1}, c.b);
    const diagonalOpacity o = DiagonalOpaque(g, {0, 0}, {1, 1});
    EXPECT_EQ(o.blocked, c.blocked) << c.a << "/" << c.b;
    EXPECT_EQ(o.clear, c.clear) << c.a << "/" << c.b;
  }
  // The terrain is plain ground on both sides, so the block comes from the clouds alone, and two
  // different kinds of cloud work together.
  game g = levelOf({"@.", ".."});
  g.Clouds[{1, 0}] = CloudFog;
  g.Clouds[{0, 1}] = CloudNight;
  EXPECT_TRUE(DiagonalOpaque(g, {0, 0}, {1, 1}).blocked);
  EXPECT_FALSE(DiagonalOpaque(g, {0, 0}, {1, 0}).blocked) << "straight steps never squeeze";
}

// The upper corner is exclusive and the range is cut to the level. For {40, 10} and radius 12, x
// runs from 28 to 40 + 12 + 1 = 53, while y would run from -2 to 23 and is cut to 0 and 21.
TEST(LOSTest, VisionRange) {
  EXPECT_EQ(visionRange({40, 10}, 12), (tessera::Range{{28, 0}, {53, 21}}));
  EXPECT_EQ(visionRange({0, 0}, 2), (tessera::Range{{0, 0}, {3, 3}}));
  EXPECT_EQ(visionRange({79, 20}, 50), (tessera::Range{{29, 0}, {80, 21}}));
}

// The player goes on believing in the old wall until its cell comes into view; the sight then
// reports the change, drops the memory and asks for the autoexplore map to be rebuilt. The old
// cell is remembered before the new one is set, because the old terrain is gone afterwards.
TEST(LOSTest, WallDugOutOfSightIsRememberedUntilSeen) {
  game g = levelOf({"@.....#........."});
  const Point wall{6, 0};
  g.Dungeon.SetExplored(wall);
  // Nothing is in sight before the first computation.
  RememberTerrain(g, wall, g.Dungeon.Cell(wall));
  g.Dungeon.SetCell(wall, RubbleCell);
  EXPECT_EQ(g.TerrainKnowledge.at(wall), WallCell);
  ComputeLOS(g);
  // The second computation finds the memory already dropped, so the message must not appear again.
  ComputeLOS(g);
  EXPECT_EQ(countLog(g, "There is no longer a wall there."), 1);
  EXPECT_FALSE(g.TerrainKnowledge.contains(wall));
  EXPECT_TRUE(g.AutoexploreMapRebuild);
  // Seen terrain is not remembered: the player knows it already.
  RememberTerrain(g, {3, 0}, GroundCell);
  EXPECT_FALSE(g.TerrainKnowledge.contains({3, 0}));
}

TEST(LOSTest, FirstSightOfNotablesAndMonsters) {
  game g = levelOf({"@.&.>..g"});
  g.Objects.Stairs[{4, 0}] = NormalStair;
  // Gives automatic travel a target, so that coming upon something notable has a movement to stop
  // and "You stop." is logged.
  g.AutoTarget = {5, 0};
  ComputeLOS(g);
  const std::vector<std::string> texts = logTexts(g);
  for (const std::string want : {"You see a barrel.", "You see stairs downwards.",
                                 "You see a guard (resting).", "You stop."}) {
    EXPECT_EQ(std::count(texts.begin(), texts.end(), want), 1) << want;
  }
  EXPECT_TRUE(g.Monsters[0].Seen);
  EXPECT_EQ(g.Monsters[0].LastKnownPos, (Point{7, 0}));
  EXPECT_EQ(g.LastMonsterKnownAt.at({7, 0}), 0);
  EXPECT_EQ(g.AutoTarget, (Point{-1, -1}));
  ASSERT_FALSE(g.Stats.Story.empty());
  // The stairs are 4 steps from the player, and the story counts one more than the steps, hence 5.
  EXPECT_NE(g.Stats.Story.back().find("Discovered stairs (distance: 5)"), std::string::npos);

  const size_t before = g.Log.size();
  // A change of state in plain view updates what the player knows of the monster without a new log
  // line.
  g.Monsters[0].State = Hunting;
  ComputeLOS(g);
  EXPECT_EQ(g.Log.size(), before) << "nothing is announced twice";
  EXPECT_EQ(g.Monsters[0].LastKnownState, Hunting);
}

// Each object lies two steps east, which the story gives as distance 3. Only the end of the line
// is compared, so whatever comes before it is free to vary.
TEST(LOSTest, StoryLinesForNotableObjects) {
  struct tc {
    std::string_view row;
    std::string want;  // the end of the story line
  };
  for (const tc& c : {
           tc{"@.>", "Discovered stairs (distance: 3)"},
           tc{"@.F", "Discovered stairs downwards (distance: 3)"},
           tc{"@./", "Spotted magara of blinking (distance: 3)"},
           tc{"@.[", "Spotted " + std::string(String(CloakMagic)) + " (distance: 3)"},
       }) {
    game g = levelOf({c.row});
    ComputeLOS(g);
    ASSERT_EQ(g.Stats.Story.size(), 1u) << c.row;
    const std::string& line = g.Stats.Story.back();
    // Taking the smaller size keeps the subtraction from wrapping around when the line is shorter
    // than the expected text; the comparison then simply fails.
    EXPECT_EQ(line.substr(line.size() - std::min(line.size(), c.want.size())), c.want) << c.row;
  }
}

// She is in plain view in both rows, so only the distance, 1 step against 3, decides whether she
// is freed and an event is queued.
TEST(LOSTest, RuduradIsFreedWhenSeenFromNextToHer) {
  for (const bool near : {true, false}) {
    game g = levelOf({near ? "..@S" : "@..S"});
    g.Places.Zurezod = {30, 10};
    g.Places.Monolith = {31, 10};
    ComputeLOS(g);
    EXPECT_EQ(g.LiberatedRudurad, near);
    EXPECT_EQ(g.Events.Len(), near ? 1u : 0u);
  }
}

TEST(LOSTest, ForgottenMonstersAreClearedWhenTheirPlaceIsSeen) {
  game g = levelOf({"@...g.."});
  // The guard stands at {4, 0} but is believed to be at {2, 0}. The belief is held twice, in the
  // map by position and in the monster, and both must move to the true place once the player sees
  // it.
  g.LastMonsterKnownAt[{2, 0}] = 0;
  g.Monsters[0].LastKnownPos = {2, 0};
  g.NoiseIllusion[{3, 0}] = true;
  ComputeLOS(g);
  EXPECT_FALSE(g.LastMonsterKnownAt.contains({2, 0}));
  EXPECT_EQ(g.LastMonsterKnownAt.at({4, 0}), 0);
  EXPECT_EQ(g.Monsters[0].LastKnownPos, (Point{4, 0}));
  EXPECT_FALSE(g.NoiseIllusion.contains({3, 0}));
}

// Stopping logs a line only if something was under way, and none for exploring that was already
// halted. The fields are reset in each case, silent or not: {0, 0} means no direction and {-1, -1}
// no target.
TEST(LOSTest, StopAuto) {
  struct tc {
    bool exploring, halted;
    Point dir, target;
    std::string want;
  };
  for (const tc& c : {
           tc{true, false, {}, {-1, -1}, "You stop exploring."},
           tc{true, true, {}, {-1, -1}, ""},
           tc{false, false, {1, 0}, {-1, -1}, "You stop."},
           tc{false, false, {}, {5, 5}, "You stop."},
           tc{false, false, {}, {-1, -1}, ""},
       }) {
    game g = levelOf({"@"});
    g.Autoexploring = c.exploring;
    g.AutoHalt = c.halted;
    g.AutoDir = c.dir;
    g.AutoTarget = c.target;
    StopAuto(g);
    EXPECT_EQ(g.Log.empty() ? "" : g.Log.back().Text, c.want);
    EXPECT_TRUE(g.AutoHalt);
    EXPECT_EQ(g.AutoDir, (Point{}));
    EXPECT_EQ(g.AutoTarget, (Point{-1, -1}));
  }
}

// Lists the positions in the order the map yields them, without sorting, so two equal lists also
// mean the same order.
std::vector<Point> sightOf(const game& g) {
  std::vector<Point> ps;
  for (const auto& [p, in] : g.Player.LOS) ps.push_back(p);
  return ps;
}

// A sight computed again after a change is the one a game computing for the first time gets.
TEST(LOSTest, ARecomputationSeesEveryChangeInView) {
  const std::vector<std::string_view> level = {
      ".........g",
      "###+####..",
      "....\"\"....",
      "..@.......",
  };
  struct tc {
    const char* name;
    void (*change)(game&);
  };
  for (const tc& c : {
           tc{"a fog cloud laid",
              [](game& g) {
                g.Clouds[{4, 3}] = CloudFog;
              }},
           tc{"foliage burnt",
              [](game& g) {
                g.Dungeon.SetCell({4, 2}, GroundCell);
              }},
           tc{"a guard stepping into the doorway",
              [](game& g) {
                monster& m = g.Monsters[0];
                // The old entry is cleared while m.P still holds the old position; after the move
                // its index could no longer be found from the monster.
                g.MonstersPosCache[static_cast<size_t>(idx(m.P))] = 0;
                m.P = {3, 1};
                g.MonstersPosCache[static_cast<size_t>(idx(m.P))] = 1;
              }},
           tc{"the player stepping",
              [](game& g) {
                g.Player.P = {3, 3};
              }},
           tc{"a fresh workspace",
              [](game& g) {
                // Swaps in an empty workspace of the same range while the rest of the game stays
                // as it was, so a sight taken as unchanged would leave the costs missing.
                g.Player.FOV = tessera::rl::NewFOV(visionRange(g.Player.P, VisionRadius));
              }},
           tc{"the sight map emptied", [](game& g) { g.Player.LOS.clear(); }},
       }) {
    SCOPED_TRACE(c.name);
    // One game computes before and after the change, the other only after it. A difference means
    // that the second computation held on to something from the first.
    game again = levelOf(level);
    ComputeLOS(again);
    c.change(again);
    ComputeLOS(again);
    game first = levelOf(level);
    c.change(first);
    ComputeLOS(first);
    EXPECT_EQ(sightOf(again), sightOf(first));
    EXPECT_TRUE(again.Player.FOV == first.Player.FOV);
  }
}

// Fire and fog change the level out of view most of the time: at the end of every turn the sight
// is the one cast anew.
TEST(LOSTest, SightKeptOverTurnsIsTheSightCastAnew) {
  // Fixes the course of fire and fog, so that each run goes through the same turns.
  ProcessRand().Seed(3);
  game g = levelOf({
      "..........\"\"\"\"\"\"\"\"\"\"\"\"\"\"\"\"\"\"\"\"\"\"\"\"\"\"\"\"\"\"",
      "..........\"\"\"\"\"\"\"\"\"\"\"\"\"\"\"\"\"\"\"\"\"\"\"\"\"\"\"\"\"\"",
      "..@.......\"\"\"\"\"\"\"\"\"\"\"\"\"\"\"\"\"\"\"\"\"\"\"\"\"\"\"\"\"\"",
      "..........\"\"\"\"\"\"\"\"\"\"\"\"\"\"\"\"\"\"\"\"\"\"\"\"\"\"\"\"\"\"",
  });
  g.Player.HP = DefaultHealth;
  ComputeLOS(g);
  // 28 steps from the player, well beyond ordinary sight, while the fog at {3, 0} is only 3 steps
  // away. The turns thus mix changes in view with changes out of it.
  Burn(g, {30, 2});
  Fog(g, {3, 0}, 2);
  for (int turn = 0; turn < 40; ++turn) {
    EndTurn(g);
    const std::vector<Point> kept = sightOf(g);
    const tessera::rl::FOV fov = g.Player.FOV;
    // Marks the kept sight as stale to force a full computation. The kept results are copied
    // first, because ComputeLOS writes over them.
    g.Player.sight.valid = false;
    ComputeLOS(g);
    ASSERT_EQ(kept, sightOf(g)) << "turn " << turn;
    ASSERT_TRUE(fov == g.Player.FOV) << "turn " << turn;
  }
  // Makes sure that the fire did spread; on a level that hardly changes, the comparisons above
  // would prove little.
  EXPECT_GT(g.Stats.Burns, 20);
}

// The list starts with the target and ends beside the player, whose own cell {0, 0} is left out. A
// target out of sight gives an empty ray.
TEST(LOSTest, RayRunsBackFromTheTarget) {
  game g = levelOf({"@....", "....."});
  ComputeLOS(g);
  EXPECT_EQ(Ray(g, {3, 0}), (std::vector<Point>{{3, 0}, {2, 0}, {1, 0}}));
  EXPECT_TRUE(Ray(g, {60, 0}).empty());
}

}  // namespace
}  // namespace sundrelin

namespace sundrelin {
namespace {

// Walks the level row by row, so two light maps with the same lit cells give equal lists.
std::vector<Point> litCells(const game& g) {
  std::vector<Point> ps;
  for (int32_t y = 0; y < DungeonHeight; ++y) {
    for (int32_t x = 0; x < DungeonWidth; ++x) {
      if (Lighted(g, {x, y})) ps.push_back({x, y});
    }
  }
  return ps;
}

// A screen of three cells of kind c across row 4 at x, from row 3 to row 5.
void screenAt(game& g, int32_t x, cell c) {
  for (int32_t y = 3; y <= 5; ++y) g.Dungeon.SetCell({x, y}, c);
}

// The fire is at {5, 4} and the kerejat at {20, 4}, both close enough to the player at {12, 4} to
// be lit without a tree. The changes cover a source going out, moving or losing its glow, and
// obstacles set 2 steps from a source, inside its light.
TEST(LightsTest, AKeptLightMapFollowsItsSourcesAndWhatTheyLight) {
  const std::vector<std::string_view> room = {
      "..............................", "..............................",
      "..............................", "..............................",
      ".....☼......@.......b.........", "..............................",
      "..............................", "..............................",
      "..............................",
  };
  struct tc {
    std::string name;
    void (*change)(game&);
  };
  const tc cases[] = {
      {"the fire goes out",
       [](game& g) {
         // The entry stays in the map as false, so a fire has to be judged by its value and not by
         // its presence.
         g.Objects.Lights[{5, 4}] = false;
       }},
      {"the kerejat moves",
       [](game& g) {
         g.Monsters[0].P = {22, 6};
       }},
      {"the kerejat is confused", [](game& g) { g.Monsters[0].Statuses[MonsConfused] = 3; }},
      {"walls rise by the fire", [](game& g) { screenAt(g, 7, WallCell); }},
      {"doors by the kerejat", [](game& g) { screenAt(g, 18, DoorCell); }},
      {"fog by the kerejat",
       [](game& g) {
         for (int32_t y = 3; y <= 5; ++y) g.Clouds[{22, y}] = CloudFog;
       }},
  };
  for (const tc& c : cases) {
    game g = levelOf(room);
    ComputeLights(g);
    const std::vector<Point> before = litCells(g);
    c.change(g);
    ComputeLights(g);
    const std::vector<Point> kept = litCells(g);
    // Throws away the kept light map, so that the next computation starts from nothing and serves
    // as the reference.
    g.lights = {};
    ComputeLights(g);
    EXPECT_EQ(kept, litCells(g)) << c.name;
    // Without this, a change that altered no light would let a stale map pass the comparison
    // above.
    EXPECT_NE(kept, before) << c.name << " changes the light";
  }
}

}  // namespace
}  // namespace sundrelin
