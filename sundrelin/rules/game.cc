/*
 * Draws the plan of a whole game once, at its start, and empties containers that a new level fills
 * again. InitFirstLevel makes the player, then hands one startParams to the draw helpers in turn
 * and moves the result into the game, where it is looked up by depth. The draws share one
 * generator, so their number and order decide what a seed yields: adding, dropping or moving one
 * changes those after it.
 */
#include "sundrelin/rules/game.h"

#include <utility>

#include "sundrelin/rules/settings.h"

namespace sundrelin {

namespace {

// 2 + (a draw in 0..n-1): a depth from 2 on.
int32_t depthFrom2(tessera::Rand& rd, int n) { return 2 + rd.IntN(n); }

// The two draws are independent: nine games in ten mark a depth of 2..7, and one in ten marks
// another. Both may hit the same depth, which then counts once.
void drawBlocked(startParams& sp, tessera::Rand& rd) {
  if (rd.IntN(10) > 0) sp.Blocked[depthFrom2(rd, 6)] = true;
  if (rd.IntN(10) == 0) sp.Blocked[depthFrom2(rd, 6)] = true;
}

void drawSpecial(startParams& sp, tessera::Rand& rd) {
  // The index is the depth. No later line touches entries 8 and 11, so the prison stays at
  // WinDepth and the chamber at ArtifactDepth.
  sp.Special = {0, 0, 0, 1, 5, 4, 6, 7, RuduradPrisonRoom, 5, 8, ArtifactChamberRoom};
  auto& s = sp.Special;
  if (rd.IntN(2) == 0) s[5] = 3;
  // Depth 9 takes whichever of families 3 and 4 depth 5 does not have. This has to read s[5]
  // before the swap with s[10] below can move it.
  if (rd.IntN(4) == 0) s[9] = s[5] == 3 ? 4 : 3;
  if (rd.IntN(4) == 0) {
    if (rd.IntN(2) != 0) {
      s[7] = 2;
    } else {
      s[3] = 2;
    }
  }
  if (rd.IntN(4) == 0) std::swap(s[5], s[10]);
  if (rd.IntN(4) == 0) std::swap(s[6], s[7]);
  if (rd.IntN(4) == 0) std::swap(s[3], s[4]);
}

// One event among depths 2..6 and one among 7..11, then one depth of 2..11 loses any event.
void drawEvents(startParams& sp, tessera::Rand& rd) {
  for (int i = 0; i < 2; ++i) {
    const int c = rd.IntN(5);
    const int k = rd.IntN(3);
    // With i = 1 and c = 3 the depth is 10. k + 1 lies in 1..3, so NoSpecialEvent is not drawn
    // here.
    sp.Event[2 + 5 * i + c] = static_cast<specialEvent>(k + 1);
  }
  // The depth may be one without an event, and then both events stay.
  sp.Event[depthFrom2(rd, 10)] = NoSpecialEvent;
}

void drawFakeStairs(startParams& sp, tessera::Rand& rd) {
  if (rd.IntN(11) == 0) return;
  sp.FakeStair[depthFrom2(rd, 9)] = true;
  // Five games in eleven go on to a second draw; a repeated depth adds nothing.
  if (rd.IntN(11) <= 5) return;
  sp.FakeStair[depthFrom2(rd, 9)] = true;
  if (rd.IntN(11) != 0) return;
  sp.FakeStair[depthFrom2(rd, 9)] = true;
}

void drawExtraBananas(startParams& sp, tessera::Rand& rd) {
  // Each of the ranges 1..5 and 6..10 gains one banana and loses one, so the game's total is
  // unchanged. If both draws hit one depth, its entry ends at 0.
  for (int i = 0; i < 2; ++i) ++sp.ExtraBanana[1 + 5 * i + rd.IntN(5)];
  for (int i = 0; i < 2; ++i) --sp.ExtraBanana[1 + 5 * i + rd.IntN(5)];
}

// Usually nothing; sometimes one depth of 2..11, rarely two.
void drawExtras(depthSet& m, tessera::Rand& rd) {
  if (rd.IntN(11) <= 5) return;
  m[depthFrom2(rd, 10)] = true;
  if (rd.IntN(11) == 0) m[depthFrom2(rd, 10)] = true;
}

void drawGenPlanSwaps(std::array<genFlavour, MaxDepth + 1>& plan, tessera::Rand& rd) {
  // A d of 4..6 changes nothing; d = 1 swaps depths 2 and 3. Swapping only moves items, so the
  // numbers of cloaks and amulets stay as planned.
  if (const int d = rd.IntN(7); d <= 3) std::swap(plan[d + 1], plan[d + 2]);
  if (rd.IntN(4) == 0) std::swap(plan[6], plan[7]);
  if (rd.IntN(4) == 0) std::swap(plan[10], plan[11]);
}

}  // namespace

// Games without an interface share one default gameUI, so callers need no null check.
gameUI& UI(game& g) {
  static gameUI none;
  return g.md != nullptr ? *g.md : none;
}

void PutRandomLevels(depthSet& m, int n, tessera::Rand& rd) {
  auto marked = [&m] {
    int count = 0;
    for (int32_t d = 1; d <= MaxDepth; ++d) count += m.contains(d) && m.at(d) ? 1 : 0;
    return count;
  };
  // Only a newly marked depth advances i. Without the test on marked(), a full set would make the
  // loop draw forever.
  for (int i = 0; i < n && marked() < MaxDepth;) {
    const int32_t d = 1 + rd.IntN(MaxDepth);
    if (const auto it = m.find(d); it != m.end() && it->second) continue;
    m[d] = true;
    ++i;
  }
}

void InitPlayer(game& g, tessera::Rand& rd) {
  player p;
  p.HP = DefaultHealth;
  p.MP = DefaultMPmax;
  p.Bananas = 1;
  p.Magaras.assign(4, magara{});
  // Emptied first because the list is passed to the draw of the starting magara.
  g.GeneratedMagaras.clear();
  p.Magaras[0] = RandomStartingMagara(rd, g.GeneratedMagaras);
  g.GeneratedMagaras.push_back(p.Magaras[0].Kind);
  p.Inventory.Misc = MoonPortalArtifact;
  p.FOV = tessera::rl::NewFOV(visionRange(p.P, VisionRadius));
  g.Player = std::move(p);
}

void InitFirstLevel(game& g, tessera::Rand& rd) {
  g.Version = Version;
  g.Depth = 1;
  InitPlayer(g, rd);
  g.AutoTarget = {-1, -1};

  g.GeneratedLore.clear();
  g.Stats.KilledMons.clear();
  g.Stats.UsedMagaras.clear();
  g.Stats.Achievements.clear();
  g.Stats.Lore.clear();
  g.Stats.Statuses.clear();

  g.GenPlan = {GenNothing, GenNothing, GenCloak,  GenNothing, GenAmulet, GenNothing,
               GenCloak,   GenNothing, GenAmulet, GenNothing, GenCloak,  GenNothing};

  startParams sp;
  PutRandomLevels(sp.Lore, 8, rd);
  PutRandomLevels(sp.HealthPotion, 5, rd);
  PutRandomLevels(sp.MappingStone, 3, rd);
  drawBlocked(sp, rd);
  drawSpecial(sp, rd);
  drawEvents(sp, rd);
  drawFakeStairs(sp, rd);
  drawExtraBananas(sp, rd);
  drawExtras(sp.Windows, rd);
  drawExtras(sp.Holes, rd);
  drawExtras(sp.Trees, rd);
  drawExtras(sp.Tables, rd);
  sp.NoMagara[WinDepth] = true;
  drawExtras(sp.Stones, rd);
  drawGenPlanSwaps(g.GenPlan, rd);
  sp.CrazyImp = depthFrom2(rd, 9);
  g.Params = std::move(sp);

  g.PR = tessera::paths::NewPathRange(LevelRange);
  g.PRauto = tessera::paths::NewPathRange(LevelRange);
}

void InitLevelStructures(game& g) {
  g.MonstersPosCache.assign(DungeonNCells, 0);
  g.Noise.clear();
  g.TerrainKnowledge.clear();
  g.ExclusionsMap.clear();
  g.MagicalBarriers.clear();
  g.LastMonsterKnownAt.clear();
  objects& o = g.Objects;
  o.Magaras.clear();
  o.Lore.clear();
  o.Items.clear();
  o.Scrolls.clear();
  o.Stairs.clear();
  o.Bananas.clear();
  o.Barrels.clear();
  o.Lights.clear();
  o.FakeStairs.clear();
  o.Potions.clear();
  g.NoiseIllusion.clear();
  g.Clouds.clear();
  g.MonsterLOS.clear();
  g.Stats.AtNotablePos.clear();
}

std::vector<tessera::Point> StairsSlice(const game& g) {
  std::vector<tessera::Point> stairs;
  for (int32_t y = 0; y < DungeonHeight; ++y) {
    for (int32_t x = 0; x < DungeonWidth; ++x) {
      const cell c = g.Dungeon.Cell({x, y});
      const cell kind = terrain(c);
      if ((kind == StairCell || kind == FakeStairCell) && explored(c)) stairs.push_back({x, y});
    }
  }
  return stairs;
}

}  // namespace sundrelin
