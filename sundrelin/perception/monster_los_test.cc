/*
 * Checks what monsters see and what noise they and the player hear. ComputeLOS stores in the
 * monster the cells its surroundings let it see, while Sees applies facing, darkness, state and
 * the player's magic at the moment of asking. Tests can therefore change those after the sight is
 * computed and ask again at once, but changed terrain, clouds or positions need another
 * ComputeLOS. The noise tests place monsters at known walking distances and look at their targets
 * or at the log.
 */
#include <algorithm>
#include <string>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "sundrelin/monsters/monster.h"
#include "sundrelin/perception/los.h"
#include "sundrelin/perception/noise.h"
#include "sundrelin/rules/game.h"
#include "sundrelin/rules/settings.h"
#include "sundrelin/testing/testgame.h"

namespace sundrelin {
namespace {

using tessera::Point;

// A wandering guard facing east, with its sight computed.
game watched(const std::vector<std::string_view>& rows) {
  // The rows must place at least one monster, since at(0) throws otherwise. Facing and state are
  // set here because Sees depends on both, and a resting guard would see only its neighbours.
  game g = levelOf(rows);
  g.Player.HP = DefaultHealth;
  monster& m = g.Monsters.at(0);
  m.State = Wandering;
  m.Dir = {1, 0};
  // Sees looks up the light map for each position, so the map has to be filled before the checks
  // begin.
  ComputeLights(g);
  ComputeLOS(g, m);
  return g;
}

// No light source anywhere, so the guard at {0, 2} sees a player without special magic up to 4
// steps away.
const std::vector<std::string_view> darkField = {
    "@..........", "...........", "g..........", "...........", "...........",
};

// All the cells asked about lie within the 4 steps of dark sight, {2, 0} and {2, 4} at exactly 4.
// {0, 0} is only 2 steps off, so it is the cone and not the darkness that hides it.
TEST(MonsterSightTest, TheViewConeFacesForward) {
  game g = watched(darkField);
  const monster& m = g.Monsters[0];
  EXPECT_TRUE(Sees(g, m, {3, 2}));
  EXPECT_TRUE(Sees(g, m, {2, 0})) << "north-east";
  EXPECT_TRUE(Sees(g, m, {2, 4})) << "south-east";
  EXPECT_FALSE(Sees(g, m, {0, 0})) << "straight north, beyond adjacency";
  EXPECT_TRUE(Sees(g, m, {0, 1})) << "adjacent";
}

TEST(MonsterSightTest, DarknessShortensTheRange) {
  struct tc {
    std::string name;
    void (*setup)(game&);
    // The dark range is 4, or 12 for a haze cat; the cloak takes 1 off and shadows set it to 1. A
    // 10 here only means that the row ends at x 10.
    int farthest;  // the last distance east at which the guard sees the player
  };
  const tc cases[] = {
      {"dark", [](game&) {}, 4},
      {"cloak of shadows", [](game& g) { g.Player.Inventory.Body = CloakShadows; }, 3},
      {"shadows", [](game& g) { g.Player.Statuses[StatusShadows] = 3; }, 1},
      {"haze cat", [](game& g) { g.Monsters[0].Kind = MonsHazeCat; }, 10},
      {"illuminated", [](game& g) { g.Player.Statuses[StatusIllumination] = 3; }, 10},
  };
  for (const tc& c : cases) {
    game g = watched(darkField);
    // Applied after the sight was computed: Sees reads the player's magic and the monster's kind
    // on each call, so no second computation is needed.
    c.setup(g);
    const monster& m = g.Monsters[0];
    for (int d = 1; d <= 10; ++d) {
      EXPECT_EQ(Sees(g, m, {d, 2}), d <= c.farthest) << c.name << " at " << d;
    }
  }
}

TEST(MonsterSightTest, LightShowsThePlayerFarButNotUnderCover) {
  game g = watched({
      "@.........",
      "..........",
      "g.....π.♣☼",
      "..........",
  });
  const monster& m = g.Monsters[0];
  // The fire at {9, 2} is 4 steps from this cell and lights it. In the dark the guard's range of 4
  // would fall one step short.
  EXPECT_TRUE(Sees(g, m, {5, 2})) << "lit floor, 5 steps";
  EXPECT_FALSE(Sees(g, m, {6, 2})) << "under a table only when adjacent";
  // Because a tree is not illuminable, the dark range of 4 applies to it despite the light, and it
  // is 8 steps away.
  EXPECT_FALSE(Sees(g, m, {8, 2})) << "a lit tree is not illuminable";
  g.Player.Statuses[StatusTransparency] = 3;
  EXPECT_FALSE(Sees(g, m, {5, 2}));
  // Transparency hides the player in lit places only beyond one step, so an adjacent monster still
  // sees.
  EXPECT_TRUE(Sees(g, m, {1, 2}));
}

TEST(MonsterSightTest, ASleeperSeesOnlyItsNeighbours) {
  game g = watched(darkField);
  monster& m = g.Monsters[0];
  m.State = Resting;
  EXPECT_TRUE(Sees(g, m, {1, 2}));
  EXPECT_FALSE(Sees(g, m, {2, 2}));
}

TEST(MonsterSightTest, BarrelsAndCellsThatHideAreNotSeenThrough) {
  game g = watched({
      "@........",
      "g.&.....",
      "g.π.....",
  });
  const monster& m = g.Monsters[0];
  // Barrel cells are skipped when the sight is gathered, so the position never enters m.LOS and no
  // light or magic can bring it back.
  EXPECT_FALSE(Sees(g, m, {2, 1})) << "inside the barrel";
  // The ray to {3, 1} comes from the barrel, a cell that hides. {4, 1} is reached from {3, 1},
  // plain ground, and at 4 steps it is just within the dark range.
  EXPECT_FALSE(Sees(g, m, {3, 1})) << "just behind the barrel";
  EXPECT_TRUE(Sees(g, m, {4, 1}));
}

// ComputeLOS returns for such kinds before it touches the monster's sight, which therefore stays
// as empty as it began.
TEST(MonsterSightTest, KindsWithoutSightKeepAnEmptySight) {
  game g = levelOf({"@b.."});
  ComputeLOS(g, g.Monsters[0]);
  EXPECT_TRUE(g.Monsters[0].LOS.empty());
}

TEST(MonsterSightTest, TheUnionOfWhatMonstersInViewSee) {
  game g = levelOf({"g.@...", "......"});
  g.Player.HP = DefaultHealth;
  g.Monsters[0].State = Wandering;
  g.Monsters[0].Dir = {1, 0};
  // The player's sight has to come first: ComputeMonsterLOS counts only living monsters the player
  // sees, and tests only cells in the player's view.
  ComputeLOS(g);
  ComputeMonsterLOS(g);
  EXPECT_TRUE(g.MonsterLOS.contains(g.Player.P));
  EXPECT_EQ(g.Player.Statuses[StatusUnhidden], 1);
  EXPECT_EQ(g.Player.Statuses[StatusHidden], 0);
  // Turning west puts the player, 2 steps east, outside the cone. The cells in m.LOS stay the
  // same, so only the union is computed again.
  g.Monsters[0].Dir = {-1, 0};
  ComputeMonsterLOS(g);
  EXPECT_FALSE(g.MonsterLOS.contains(g.Player.P));
  EXPECT_EQ(g.Player.Statuses[StatusHidden], 1);
  ComputeMonsterCone(g, g.Monsters[0]);
  ASSERT_TRUE(g.MonsterTargLOS.has_value());
  // Behind or beside makes no difference at one step, so the adjacent cell belongs to the cone
  // even though the guard now faces west.
  EXPECT_TRUE(g.MonsterTargLOS->contains({0, 1}));
}

// A noise of level 9 carries 9 steps to a waking guard, 6 to a sleeper and 3 to an exhausted
// sleeper. Distances up to 10 are tried, so that each limit is crossed.
TEST(NoiseTest, SleepersHearLessAndExhaustedOnesLessStill) {
  struct tc {
    monsterState state;
    bool exhausted;
    int farthest;  // for a noise of level 9
  };
  const tc cases[] = {{Wandering, false, 9}, {Resting, false, 6}, {Resting, true, 3}};
  for (const tc& c : cases) {
    for (int d = 1; d <= 10; ++d) {
      // A fresh level for each distance, since a monster that hears changes its state and target.
      // Walls close the player in at {0, 0}, away from the noise at {2, 0}.
      game g = levelOf({"@#...........", "###.........."});
      monster m;
      m.Kind = MonsGuard;
      m.P = {2 + d, 0};
      m.State = c.state;
      m.Statuses[MonsExhausted] = c.exhausted ? 5 : 0;
      m.Search = {-1, -1};
      g.Monsters.push_back(m);
      // With the monster added by hand, its cache entry and a band have to be added as well.
      g.MonstersPosCache[static_cast<size_t>(idx(m.P))] = 1;
      g.Bands.push_back({});
      MakeNoise(g, 9, {2, 0});
      // Hearing means both that the monster is awake and that it heads for the source; a guard
      // already wandering would pass on its state alone.
      const bool heard = g.Monsters[0].State == Wandering && g.Monsters[0].Target == Point{2, 0};
      EXPECT_EQ(heard, d <= c.farthest) << String(c.state) << c.exhausted << " at " << d;
    }
  }
}

TEST(NoiseTest, NoiseGoesAroundWallsAndNeverReachesAHunter) {
  game g = levelOf({
      "@.........",
      "#########.",
      "g.....g...",
  });
  g.Monsters[0].State = Wandering;
  // Starts with its own position as target, so that a change to the source of the noise can be
  // told apart.
  g.Monsters[0].Target = g.Monsters[0].P;
  g.Monsters[1].State = Hunting;
  g.Monsters[1].Target = {9, 2};
  MakeNoise(g, 10, {0, 0});
  EXPECT_NE(g.Monsters[0].Target, (Point{0, 0})) << "the way around is 20 steps";
  EXPECT_EQ(g.Monsters[1].Target, (Point{9, 2}));
  // The way is 9 steps east, 2 down and 9 back west, 20 in all, so a noise of level 20 just
  // reaches the guard.
  MakeNoise(g, 20, {0, 0});
  EXPECT_EQ(g.Monsters[0].Target, (Point{0, 0}));
}

TEST(NoiseTest, ThePlayerHearsMonstersOutOfSight) {
  struct tc {
    monsterKind kind;
    item cloak;
    std::string line;  // empty when silent
  };
  const tc cases[] = {
      {MonsGuard, NoItem, "You hear footsteps."},
      {MonsYack, NoItem, "You hear heavy footsteps."},
      {MonsDog, NoItem, "You hear light footsteps."},
      {MonsAcidMound, NoItem, "You hear a creep noise."},
      {MonsTinyHarpy, NoItem, "You hear the flapping of wings."},
      {MonsSatowalgaPlant, NoItem, ""},
      {MonsMirrorSpecter, NoItem, ""},
      {MonsMirrorSpecter, CloakHear, "You hear an imperceptible air movement."},
  };
  for (const tc& c : cases) {
    game g = levelOf({"@#‗g", "...."});
    g.Monsters[0].Kind = c.kind;
    g.Monsters[0].State = Wandering;
    // The mirror specter appears twice in the table, with and without the cloak, so the cloak
    // alone accounts for the line heard.
    g.Player.Inventory.Body = c.cloak;
    // The monster stands on queen rock beside the place it is heard from: always heard.
    g.Dungeon.SetCell({3, 0}, QueenRockCell);
    ComputeLOS(g);
    ASSERT_FALSE(Sees(g.Player, {3, 0}));
    // Drops whatever computing the sight has logged, so that the log then holds only what was
    // heard.
    g.Log.clear();
    ComputeNoise(g);
    if (c.line.empty()) {
      EXPECT_TRUE(g.Log.empty()) << String(c.kind);
      EXPECT_TRUE(g.Noise.empty()) << String(c.kind);
    } else {
      EXPECT_EQ(logTexts(g), std::vector<std::string>{c.line}) << String(c.kind);
      EXPECT_TRUE(g.Noise.contains({3, 0}));
    }
  }
}

}  // namespace
}  // namespace sundrelin

namespace sundrelin {
namespace {

// Sorts by cell index, so that two sights compare equal whatever order their maps yield.
std::vector<Point> seenCells(const monster& m) {
  std::vector<Point> ps;
  for (const auto& [p, in] : m.LOS) {
    if (in) ps.push_back(p);
  }
  std::sort(ps.begin(), ps.end(), [](Point a, Point b) { return idx(a) < idx(b); });
  return ps;
}

// The guard at {0, 2} faces a closed door at {4, 2}. A computed sight is reused while the
// monster's position and the cells around it read the same, so each change here must be noticed
// through one of the two.
TEST(MonsterSightTest, AKeptSightFollowsWhatChangesInView) {
  const std::vector<std::string_view> room = {
      "@.........", "..........", "g...+.....", "..........", "..........",
  };
  struct tc {
    std::string name;
    void (*change)(game&);
  };
  const tc cases[] = {
      {"a wall rises",
       [](game& g) {
         g.Dungeon.SetCell({2, 2}, WallCell);
       }},
      {"a wall falls",
       [](game& g) {
         g.Dungeon.SetCell({4, 2}, GroundCell);
       }},
      {"fog drifts in",
       [](game& g) {
         g.Clouds[{2, 2}] = CloudFog;
       }},
      {"a barrel is set down",
       [](game& g) {
         g.Dungeon.SetCell({2, 3}, BarrelCell);
       }},
      {"someone holds the door",
       [](game& g) {
         // The terrain stays a door; what changes is how the cell lets sight through, because
         // somebody stands in it.
         g.Player.P = {4, 2};
       }},
      {"the guard steps",
       [](game& g) {
         g.Monsters[0].P = {0, 3};
       }},
  };
  for (const tc& c : cases) {
    game g = watched(room);
    monster& m = g.Monsters[0];
    const std::vector<Point> before = seenCells(m);
    c.change(g);
    ComputeLOS(g, m);
    const std::vector<Point> kept = seenCells(m);
    // Forgets the kept sights, so the next computation casts anew; ComputeLOS makes room for the
    // monster's entry again.
    g.msight.clear();
    ComputeLOS(g, m);
    EXPECT_EQ(kept, seenCells(m)) << c.name;
    // Guards against a change without effect, for which a stale sight would match the new one as
    // well.
    EXPECT_NE(kept, before) << c.name << " changes the sight";
  }
}

}  // namespace
}  // namespace sundrelin
