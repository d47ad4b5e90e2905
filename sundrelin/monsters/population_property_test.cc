// Levels of every layout kind at every depth, populated and then left to their monsters for 500
// turns of a waiting player, who may be hurt, thrown about and killed, checked against the rules
// that monsters keep.
// SUNDRELIN_LONG_MONSTERS=n builds n levels per depth and layout instead of 2.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "fmt/format.h"
#include "sundrelin/dungeon/levelgen_builder.h"
#include "sundrelin/monsters/bands.h"
#include "sundrelin/monsters/monster.h"
#include "sundrelin/perception/los.h"
#include "sundrelin/perception/noise.h"
#include "sundrelin/rules/events.h"
#include "sundrelin/rules/game.h"
#include "sundrelin/rules/settings.h"
#include "sundrelin/testing/levelgen_testing.h"
#include "sundrelin/testing/testlevel.h"
#include "tessera/error.h"
#include "tessera/log.h"

namespace sundrelin {
namespace {

using tessera::Point;

int levelsPerCase() { return casesFromEnv("SUNDRELIN_LONG_MONSTERS", 2); }

constexpr int turns = 500;

// Living monsters stand where their kind can, one per cell, away from the player, and the
// position cache names exactly them.
std::string checkPlaces(const game& g) {
  std::vector<int> standing(DungeonNCells, 0);
  for (const monster& m : g.Monsters) {
    if (m.Dead) continue;
    if (!valid(m.P)) return fmt::format("monster {} off the level", m.Index);
    if (!CanPass(g, m, m.P)) {
      return fmt::format("{} {} on {}", String(m.Kind), m.P.String(),
                         static_cast<int>(terrain(g.Dungeon.Cell(m.P))));
    }
    if (m.P == g.Player.P) return fmt::format("{} on the player", String(m.Kind));
    if (++standing[static_cast<size_t>(idx(m.P))] > 1) return "two monsters at " + m.P.String();
    if (g.MonstersPosCache[static_cast<size_t>(idx(m.P))] != m.Index + 1) {
      return fmt::format("cache misses monster {} at {}", m.Index, m.P.String());
    }
  }
  for (int32_t i = 0; i < DungeonNCells; ++i) {
    const int32_t v = g.MonstersPosCache[static_cast<size_t>(i)];
    if (v == 0) continue;
    const monster& m = g.Monsters.at(static_cast<size_t>(v - 1));
    if (!m.Dead && idx(m.P) != i) return fmt::format("cache names monster {} elsewhere", m.Index);
  }
  return {};
}

// Hit points stay within their bounds and no status runs below zero, the player's nor a monster's.
std::string checkCounts(const game& g) {
  const player& pl = g.Player;
  if (pl.HP > pl.HPMax()) return fmt::format("HP {} above {}", pl.HP, pl.HPMax());
  if (pl.HPbonus < 0 || pl.MP < 0) return fmt::format("bonus {} MP {}", pl.HPbonus, pl.MP);
  for (const auto& [s, n] : pl.Statuses) {
    if (n < 0) return fmt::format("player status {} at {}", static_cast<int>(s), n);
  }
  for (const monster& m : g.Monsters) {
    for (const int32_t n : m.Statuses) {
      if (n < 0) return fmt::format("monster {} status at {}", m.Index, n);
    }
  }
  return {};
}

mbehaviour expectedBehaviour(const bandInfo& b) {
  switch (b.Kind) {
    case 1:
      return BehGuard;
    case 8:
    case 11:
    case 14:
    case 15:
    case 16:
    case 18:
    case 20:
    case 35:
      return BehExplore;
    case 52:
      return BehCrazyImp;
    case 2:
    case 5:
    case 6:
    case 7:
    case 9:
    case 10:
    case 13:
    case 17:
    case 19:
    case 22:
    case 34:
      return BehWander;
    default:
      // Special bands keep a post or patrol; the others patrol.
      return b.Kind >= 36 && b.Path.size() == 1 ? BehGuard : BehPatrol;
  }
}

// Every band holds the kinds of its row, with the behaviour and path that the row asks for.
std::string checkBands(const game& g) {
  std::vector<std::vector<monsterKind>> members(g.Bands.size());
  for (const monster& m : g.Monsters) {
    if (m.Band < 0 || static_cast<size_t>(m.Band) >= g.Bands.size()) return "band index";
    members[static_cast<size_t>(m.Band)].push_back(m.Kind);
  }
  for (size_t i = 0; i < g.Bands.size(); ++i) {
    const bandInfo& b = g.Bands[i];
    if (members[i] != GenBand(b.Kind)) return fmt::format("band {} of row {}", i, b.Kind);
    if (b.Beh != expectedBehaviour(b)) return fmt::format("band {} behaves {}", i, b.Kind);
    const size_t points = b.Beh == BehPatrol    ? 2
                          : b.Beh == BehExplore ? (b.Kind == 15 ? 10 : 5)
                                                : 1;
    if (b.Path.size() != points) return fmt::format("band {} of row {} path", i, b.Kind);
  }
  return {};
}

// What the interface does after each turn.
void refresh(game& g) {
  ComputeNoise(g);
  ComputeLOS(g);
  ComputeMonsterLOS(g);
}

class MonsterPropertyTest : public testing::TestWithParam<std::tuple<int32_t, int32_t>> {
 protected:
  void SetUp() override { tessera::LogDiscard(); }
  void TearDown() override { tessera::LogToStderr(); }
};

TEST_P(MonsterPropertyTest, MonstersKeepTheRulesWhileThePlayerWaits) {
  const auto [depth, layoutNumber] = GetParam();
  const auto layout = static_cast<maplayout>(layoutNumber);
  for (int i = 0; i < levelsPerCase(); ++i) {
    const uint64_t seed = static_cast<uint64_t>(depth) * 7'000'003 +
                          static_cast<uint64_t>(layoutNumber) * 300'007 + static_cast<uint64_t>(i);
    ProcessRand().Seed(seed);
    game g = newGameAt(seed, depth);
    g.rand.emplace(seed);
    g.Events = {};
    try {
      dgen b(layout, ProcessRand(), seed);
      b.Build(g);
    } catch (const levelGenError&) {
      continue;
    }
    std::string err = checkPlaces(g);
    if (err.empty()) err = checkBands(g);
    ASSERT_TRUE(err.empty()) << "seed " << seed << ": " << err << "\n" << TestLevelPicture(g);
    std::vector<Point> start;
    for (const monster& m : g.Monsters) {
      PushEvent(g, monsterTurnEvent{m.Index}, g.Turn);
      start.push_back(m.P);
    }
    try {
      ComputeLOS(g);
      MakeMonstersAware(g);
      refresh(g);
      // The run ends early when the player dies or is thrown into a chasm and falls deeper.
      for (int t = 0; t < turns && err.empty() && g.Player.HP >= 1 && g.Depth == depth; ++t) {
        EndTurn(g);
        refresh(g);
        if (g.Depth != depth) break;
        err = checkPlaces(g);
        if (err.empty()) err = checkCounts(g);
        if (!err.empty()) err = fmt::format("turn {}: {}", t, err);
      }
    } catch (const tessera::PanicError& e) {
      err = std::string("internal error ") + e.what();
    }
    ASSERT_TRUE(err.empty()) << "seed " << seed << ": " << err << "\n" << TestLevelPicture(g);
    if (g.Player.HP < 1 || g.Depth != depth) continue;
    EXPECT_EQ(g.Turn, turns);
    size_t moved = 0;
    for (size_t k = 0; k < start.size(); ++k) moved += g.Monsters[k].P != start[k] ? 1 : 0;
    EXPECT_GT(moved, start.size() / 3) << "seed " << seed << ": the level stays still";
  }
}

INSTANTIATE_TEST_SUITE_P(AllDepthsAndLayouts, MonsterPropertyTest,
                         testing::Combine(testing::Range(1, MaxDepth + 1),
                                          testing::Range(0, MapLayoutCount)),
                         DepthLayoutName);

}  // namespace
}  // namespace sundrelin
