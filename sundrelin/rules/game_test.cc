/*
 * Checks the drawing of the plan, the reset of a level, the player's maxima and the list of
 * stairs. The plan is tested in two ways: replay repeats the draws on a second generator with the
 * same seed and the results are compared, and a sweep over 2000 seeds checks the ranges and sums
 * that a plan must keep. The remaining tests set up their game or player by hand and do not run
 * the level generator.
 */
#include "sundrelin/rules/game.h"

#include <algorithm>
#include <set>
#include <utility>

#include "gmock/gmock.h"
#include "gtest/gtest.h"

namespace sundrelin {
namespace {

using tessera::Point;
using testing::ElementsAre;

// The depths marked true in m.
std::set<int32_t> marked(const depthSet& m) {
  // Entries holding false are dropped, since a depthSet may carry them. The result is ordered,
  // which the range checks below rely on.
  std::set<int32_t> depths;
  for (const auto& [d, on] : m) {
    if (on) depths.insert(d);
  }
  return depths;
}

// The plan that InitFirstLevel should draw, replayed draw by draw on its own generator.
struct replayedPlan {
  magara Start;
  startParams Params;
  std::array<genFlavour, 12> GenPlan{};
};

// Must make the same IntN calls, with the same bounds and in the same order, as InitFirstLevel; a
// draw added, dropped or moved there has to be repeated here. Bounds and depths are mostly literal
// numbers, so a change of a constant such as MaxDepth shows up as a difference.
replayedPlan replay(tessera::Rand& rd) {
  replayedPlan r;
  // The starting magara takes the first draws, and the list of generated ones is empty at that
  // point, as in InitPlayer.
  r.Start = RandomStartingMagara(rd, {});
  startParams& sp = r.Params;
  auto levels = [&rd](depthSet& m, int n) {
    while (n > 0) {
      const int d = 1 + rd.IntN(11);
      // m[d] inserts a false entry for a new depth, which the next line turns true, so no false
      // entry stays to upset the comparison of the maps. No stop for a full set is needed, as at
      // most 8 of 11 depths are marked.
      if (m[d]) continue;
      m[d] = true;
      --n;
    }
  };
  levels(sp.Lore, 8);
  levels(sp.HealthPotion, 5);
  levels(sp.MappingStone, 3);
  if (rd.IntN(10) > 0) sp.Blocked[2 + rd.IntN(6)] = true;
  if (rd.IntN(10) == 0) sp.Blocked[2 + rd.IntN(6)] = true;
  sp.Special = {0, 0, 0, 1, 5, 4, 6, 7, 9, 5, 8, 10};
  if (rd.IntN(2) == 0) sp.Special[5] = 3;
  if (rd.IntN(4) == 0) sp.Special[9] = sp.Special[5] == 3 ? 4 : 3;
  if (rd.IntN(4) == 0) {
    // The side is drawn only inside this branch; drawing it beforehand would use up a number that
    // the real code does not take.
    const int side = rd.IntN(2);
    sp.Special[side != 0 ? 7 : 3] = 2;
  }
  if (rd.IntN(4) == 0) std::swap(sp.Special[5], sp.Special[10]);
  if (rd.IntN(4) == 0) std::swap(sp.Special[6], sp.Special[7]);
  if (rd.IntN(4) == 0) std::swap(sp.Special[3], sp.Special[4]);
  for (int i = 0; i < 2; ++i) {
    // Depth first, kind second, each in its own statement to fix the order. With i = 1, c = 4 and
    // k = 2 the event is MistLevel at depth 11.
    const int c = rd.IntN(5);
    const int k = rd.IntN(3);
    sp.Event[2 + 5 * i + c] = static_cast<specialEvent>(k + 1);
  }
  sp.Event[2 + rd.IntN(10)] = NoSpecialEvent;
  // The nesting stands for the early returns of drawFakeStairs: each further draw happens only if
  // the one before let it through.
  if (rd.IntN(11) > 0) {
    sp.FakeStair[2 + rd.IntN(9)] = true;
    if (rd.IntN(11) > 5) {
      sp.FakeStair[2 + rd.IntN(9)] = true;
      if (rd.IntN(11) == 0) sp.FakeStair[2 + rd.IntN(9)] = true;
    }
  }
  // A missing depth starts from 0, so a removal without an addition at the same depth gives -1.
  for (int i = 0; i < 2; ++i) sp.ExtraBanana[1 + 5 * i + rd.IntN(5)] += 1;
  for (int i = 0; i < 2; ++i) sp.ExtraBanana[1 + 5 * i + rd.IntN(5)] -= 1;
  auto extras = [&rd](depthSet& m) {
    if (rd.IntN(11) > 5) {
      m[2 + rd.IntN(10)] = true;
      if (rd.IntN(11) == 0) m[2 + rd.IntN(10)] = true;
    }
  };
  extras(sp.Windows);
  extras(sp.Holes);
  extras(sp.Trees);
  extras(sp.Tables);
  sp.NoMagara[8] = true;
  extras(sp.Stones);
  r.GenPlan = {GenNothing, GenNothing, GenCloak,  GenNothing, GenAmulet, GenNothing,
               GenCloak,   GenNothing, GenAmulet, GenNothing, GenCloak,  GenNothing};
  const int d = rd.IntN(7);
  // The bound of 7 is larger than the four possible swaps, so three of the seven values leave the
  // plan as it is.
  if (d <= 3) std::swap(r.GenPlan[d + 1], r.GenPlan[d + 2]);
  if (rd.IntN(4) == 0) std::swap(r.GenPlan[6], r.GenPlan[7]);
  if (rd.IntN(4) == 0) std::swap(r.GenPlan[10], r.GenPlan[11]);
  sp.CrazyImp = 2 + rd.IntN(9);
  return r;
}

// Each seed drives two generators, one through InitFirstLevel and one through replay. The fields
// are compared one by one, so a failure names the part of the plan that differs; once one draw is
// out of step, the parts drawn after it tend to differ too, and the first failure in draw order is
// the one to look at. Comparing the next raw number at the end also catches a surplus draw that no
// field would show.
TEST(InitFirstLevelTest, DrawsThePlanInItsOrder) {
  for (uint64_t seed : {1u, 7u, 42u, 2024u, 99991u, 123456789u}) {
    SCOPED_TRACE(seed);
    tessera::Rand rd(seed);
    tessera::Rand again(seed);
    game g;
    InitFirstLevel(g, rd);
    const replayedPlan want = replay(again);

    EXPECT_EQ(g.Player.Magaras[0], want.Start);
    EXPECT_EQ(g.Params.Lore, want.Params.Lore);
    EXPECT_EQ(g.Params.HealthPotion, want.Params.HealthPotion);
    EXPECT_EQ(g.Params.MappingStone, want.Params.MappingStone);
    EXPECT_EQ(g.Params.Blocked, want.Params.Blocked);
    EXPECT_EQ(g.Params.Special, want.Params.Special);
    EXPECT_EQ(g.Params.Event, want.Params.Event);
    EXPECT_EQ(g.Params.FakeStair, want.Params.FakeStair);
    EXPECT_EQ(g.Params.ExtraBanana, want.Params.ExtraBanana);
    EXPECT_EQ(g.Params.Windows, want.Params.Windows);
    EXPECT_EQ(g.Params.Holes, want.Params.Holes);
    EXPECT_EQ(g.Params.Trees, want.Params.Trees);
    EXPECT_EQ(g.Params.Tables, want.Params.Tables);
    EXPECT_EQ(g.Params.NoMagara, want.Params.NoMagara);
    EXPECT_EQ(g.Params.Stones, want.Params.Stones);
    EXPECT_EQ(g.Params.CrazyImp, want.Params.CrazyImp);
    EXPECT_EQ(g.GenPlan, want.GenPlan);
    // Both generators made exactly the same number of draws.
    EXPECT_EQ(rd.Uint64(), again.Uint64());
  }
}

TEST(InitFirstLevelTest, StartsTheGameAndItsPlayer) {
  tessera::Rand rd(5);
  game g;
  InitFirstLevel(g, rd);
  EXPECT_EQ(g.Version, "v0.4.1");
  EXPECT_EQ(g.Depth, 1);
  EXPECT_EQ(g.AutoTarget, (Point{-1, -1}));
  EXPECT_EQ(g.PR.Range(), LevelRange);
  EXPECT_EQ(g.PRauto.Range(), LevelRange);

  const player& p = g.Player;
  EXPECT_EQ(p.HP, 5);
  EXPECT_EQ(p.MP, 6);
  EXPECT_EQ(p.Bananas, 1);
  ASSERT_EQ(p.Magaras.size(), 4u);
  EXPECT_NE(p.Magaras[0].Kind, NoMagara);
  EXPECT_EQ(p.Magaras[0].Charges, DefaultCharges(p.Magaras[0].Kind));
  // The slots behind the first exist but are empty, so the size is 4 from the start.
  EXPECT_THAT(std::vector<magara>(p.Magaras.begin() + 1, p.Magaras.end()),
              ElementsAre(magara{}, magara{}, magara{}));
  EXPECT_THAT(g.GeneratedMagaras, ElementsAre(p.Magaras[0].Kind));
  EXPECT_EQ(p.Inventory, (inventory{NoItem, NoItem, MoonPortalArtifact}));
  EXPECT_TRUE(p.LOS.empty());
  EXPECT_TRUE(p.Statuses.empty());
  // The position is still the default one at the corner, so a radius of 50 gives columns 0..50.
  // The rows end at 20, the last one of the map, and the upper bounds are exclusive.
  EXPECT_EQ(p.FOV.Rg(), tessera::NewRange(0, 0, 51, 21));
}

TEST(InitFirstLevelTest, PlanInvariants) {
  const std::array<genFlavour, 12> base = {GenNothing, GenNothing, GenCloak, GenNothing,
                                           GenAmulet,  GenNothing, GenCloak, GenNothing,
                                           GenAmulet,  GenNothing, GenCloak, GenNothing};
  // Every plan the three swap draws can make.
  std::set<std::array<genFlavour, 12>> reachable;
  // One value, d = 4, stands for the draws 4, 5 and 6, which all swap nothing. The loops give 5 *
  // 2 * 2 = 20 plans, all different.
  for (int d = 0; d < 5; ++d) {
    for (int six = 0; six < 2; ++six) {
      for (int ten = 0; ten < 2; ++ten) {
        auto plan = base;
        if (d <= 3) std::swap(plan[d + 1], plan[d + 2]);
        if (six) std::swap(plan[6], plan[7]);
        if (ten) std::swap(plan[10], plan[11]);
        reachable.insert(plan);
      }
    }
  }
  std::set<std::array<genFlavour, 12>> seen;
  const std::set<int32_t> anyDepth = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
  // Looks at the keys whatever their value, and an empty set passes, as it must where a plan may
  // mark nothing.
  auto within = [](const depthSet& m, int32_t lo, int32_t hi) {
    return std::all_of(m.begin(), m.end(), [&](auto e) { return e.first >= lo && e.first <= hi; });
  };
  // The sweep must be long enough to meet all 20 plans. The rarest have odds of 1/7 * 1/4 * 1/4 =
  // 1/112, which makes about 18 expected hits in 2000 seeds.
  for (uint64_t seed = 0; seed < 2000; ++seed) {
    SCOPED_TRACE(seed);
    tessera::Rand rd(seed);
    game g;
    InitFirstLevel(g, rd);
    const startParams& sp = g.Params;
    auto lore = marked(sp.Lore);
    EXPECT_EQ(lore.size(), 8u);
    // std::includes needs both ranges sorted, which std::set provides.
    EXPECT_TRUE(std::includes(anyDepth.begin(), anyDepth.end(), lore.begin(), lore.end()));
    EXPECT_EQ(marked(sp.HealthPotion).size(), 5u);
    EXPECT_EQ(marked(sp.MappingStone).size(), 3u);
    EXPECT_TRUE(within(sp.Blocked, 2, 7));
    EXPECT_TRUE(within(sp.FakeStair, 2, 10));
    for (const depthSet* m : {&sp.Windows, &sp.Holes, &sp.Trees, &sp.Tables, &sp.Stones}) {
      EXPECT_TRUE(within(*m, 2, 11));
      // At most two depths are drawn for each of these; two draws of the same depth leave one
      // entry.
      EXPECT_LE(m->size(), 2u);
    }
    EXPECT_EQ(sp.NoMagara, (depthSet{{8, true}}));
    // The swaps exchange depths 3 and 4, 5 and 10, 6 and 7, so these two rooms must stay where
    // they were put.
    EXPECT_EQ(sp.Special[8], RuduradPrisonRoom);
    EXPECT_EQ(sp.Special[11], ArtifactChamberRoom);
    int events[2] = {0, 0};
    for (const auto& [d, ev] : sp.Event) {
      EXPECT_TRUE(d >= 2 && d <= 11) << d;
      // Depths up to 6 belong to the first event draw and the others to the second. Entries with
      // NoSpecialEvent come from the clearing draw and are not counted; that draw may also leave a
      // half without an event.
      if (ev != NoSpecialEvent) ++events[d <= 6 ? 0 : 1];
    }
    EXPECT_LE(events[0], 1);
    EXPECT_LE(events[1], 1);
    int bananas = 0;
    // Two additions and two removals cancel out, wherever they fall.
    for (const auto& [d, n] : sp.ExtraBanana) bananas += n;
    EXPECT_EQ(bananas, 0);
    EXPECT_TRUE(sp.CrazyImp >= 2 && sp.CrazyImp <= 10);
    EXPECT_TRUE(reachable.contains(g.GenPlan));
    seen.insert(g.GenPlan);
  }
  // Inside the loop each plan was shown to be reachable; equality here adds that each reachable
  // plan did turn up.
  EXPECT_EQ(seen, reachable);
}

// Runs the marking on empty, partly marked and nearly full sets. The expected size is the number
// of true entries afterwards, old marks included, so a set with one true entry and n = 3 ends with
// 4.
TEST(PutRandomLevelsTest, MarksDistinctDepths) {
  struct Case {
    depthSet before;
    int n;
    size_t after;
  };
  const Case cases[] = {
      {{}, 0, 0},
      {{}, 3, 3},
      {{}, 11, 11},
      {{{4, true}, {9, false}}, 3, 4},  // a false entry does not count as marked
      {{{1, true},
        {2, true},
        {3, true},
        {4, true},
        {5, true},
        {6, true},
        {7, true},
        {8, true},
        {9, true},
        {10, true}},
       1,
       11},
      {{{1, true},
        {2, true},
        {3, true},
        {4, true},
        {5, true},
        {6, true},
        {7, true},
        {8, true},
        {9, true},
        {10, true}},
       5,
       11},  // more than can be marked: stops once every depth is
  };
  for (const Case& c : cases) {
    // Gives each case its own fixed seed: n = 3 with two entries before gives 3 * 31 + 2 = 95.
    tessera::Rand rd(static_cast<uint64_t>(c.n) * 31 + c.before.size());
    depthSet m = c.before;
    PutRandomLevels(m, c.n, rd);
    const std::set<int32_t> depths = marked(m);
    EXPECT_EQ(depths.size(), c.after);
    // The empty case is tested first, since an empty set has no first or last element to read. In
    // an ordered set those two bound all the others.
    EXPECT_TRUE(depths.empty() || (*depths.begin() >= 1 && *depths.rbegin() <= 11));
    // Marks that were there before must survive.
    for (const auto& [d, on] : c.before) {
      EXPECT_TRUE(!on || depths.contains(d)) << d;
    }
  }
}

TEST(PlayerTest, MaximaDependOnTheCloak) {
  struct Case {
    item body;
    int32_t hp, mp;
  };
  // The matching cloak adds 2 to its own maximum alone, 5 to 7 or 6 to 8; other items in the body
  // slot change nothing.
  const Case cases[] = {
      {NoItem, 5, 6},     {CloakVitality, 7, 6}, {CloakMagic, 5, 8},
      {CloakSmoke, 5, 6}, {AmuletFog, 5, 6},
  };
  for (const Case& c : cases) {
    player p;
    p.Inventory.Body = c.body;
    p.Inventory.Neck = CloakVitality;  // only the body slot counts
    EXPECT_EQ(p.HPMax(), c.hp) << String(c.body);
    EXPECT_EQ(p.MPMax(), c.mp) << String(c.body);
  }
}

TEST(StairsSliceTest, ExploredStairsRowByRow) {
  game g;
  g.Dungeon = NewDungeon();
  auto put = [&g](Point p, cell c, bool seen) {
    g.Dungeon.SetCell(p, c);
    if (seen) g.Dungeon.SetExplored(p);
  };
  // The stairs are put down out of order, 60 before 5 in row 3, so the expected list shows the
  // order of the scan and not of placement. The last one sits in the bottom right corner, which
  // catches a loop ending too early.
  put({60, 3}, StairCell, true);
  put({5, 3}, StairCell, true);
  put({2, 10}, FakeStairCell, true);
  // Unexplored stairs of both kinds lie in row 1 and would head the list if they were let through.
  put({70, 1}, StairCell, false);
  put({1, 1}, FakeStairCell, false);
  put({3, 3}, GroundCell, true);
  put({79, 20}, StairCell, true);
  EXPECT_THAT(StairsSlice(g), ElementsAre(Point{5, 3}, Point{60, 3}, Point{2, 10}, Point{79, 20}));
}

TEST(InitLevelStructuresTest, FreshLevelContainersKeepTheRest) {
  game g;
  const Point p{4, 4};
  // Wrong in both length and content, so the check below needs a resize as well as zeros.
  g.MonstersPosCache = {1, 2};
  g.Noise[p] = true;
  g.TerrainKnowledge[p] = WallCell;
  g.ExclusionsMap[p] = true;
  g.MagicalBarriers[p] = GroundCell;
  g.LastMonsterKnownAt[p] = 0;
  g.NoiseIllusion[p] = true;
  g.Clouds[p] = CloudFog;
  g.MonsterLOS[p] = true;
  g.Stats.AtNotablePos.insert(p);
  g.Objects.Magaras[p] = {FogMagara, 6};
  g.Objects.Lore[p] = 3;
  g.Objects.Items[p] = CloakHear;
  g.Objects.Scrolls[p] = ScrollLore;
  g.Objects.Stairs[p] = NormalStair;
  g.Objects.Bananas[p] = true;
  g.Objects.Barrels[p] = true;
  g.Objects.Lights[p] = true;
  g.Objects.FakeStairs[p] = true;
  g.Objects.Potions[p] = MagicPotion;
  g.Objects.Stones[p] = FogStone;
  g.Objects.Story[p] = StoryRudurad;
  // Stands for the statistics of the whole game, which must outlive a level while AtNotablePos is
  // emptied.
  g.Stats.Moves = 12;

  InitLevelStructures(g);
  // 80 columns by 21 rows make 1680 cells.
  EXPECT_EQ(g.MonstersPosCache, std::vector<int32_t>(1680, 0));
  EXPECT_TRUE(g.Noise.empty() && g.TerrainKnowledge.empty() && g.ExclusionsMap.empty());
  EXPECT_TRUE(g.MagicalBarriers.empty() && g.LastMonsterKnownAt.empty());
  EXPECT_TRUE(g.NoiseIllusion.empty() && g.Clouds.empty() && g.MonsterLOS.empty());
  EXPECT_TRUE(g.Stats.AtNotablePos.empty());
  const objects& o = g.Objects;
  EXPECT_TRUE(o.Magaras.empty() && o.Lore.empty() && o.Items.empty() && o.Scrolls.empty());
  EXPECT_TRUE(o.Stairs.empty() && o.Bananas.empty() && o.Barrels.empty() && o.Lights.empty());
  EXPECT_TRUE(o.FakeStairs.empty() && o.Potions.empty());
  // Level generation makes the stones anew; the story objects only on the story levels.
  EXPECT_EQ(o.Stones.size(), 1u);
  EXPECT_EQ(o.Story.size(), 1u);
  EXPECT_EQ(g.Stats.Moves, 12);
}

}  // namespace
}  // namespace sundrelin
