/*
 * Exercises the save checks mostly through the encoder and decoder, as loading does. Generated
 * games are taken as sound records; single fields are then damaged, or set to the edge of their
 * range, and the record is encoded and decoded again to see whether it is refused. Other tests
 * load games from each depth and saves from the fuzzing corpus, and the last one follows a refused
 * save through the start of the interface. Generators are seeded before a level is built, so that
 * a seed gives the same game again.
 */
#include "sundrelin/persist/savecheck.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "sundrelin/interface/model.h"
#include "sundrelin/persist/encoding.h"
#include "sundrelin/persist/io.h"
#include "sundrelin/rules/settings.h"
#include "sundrelin/rules/story.h"
#include "sundrelin/testing/testhome.h"

namespace sundrelin {
namespace {

using tessera::Point;
using testing::HasSubstr;

constexpr int32_t intMax = std::numeric_limits<int32_t>::max();

// The record of a real game of the seed at the depth, reached by the stairs from depth 1.
std::vector<uint8_t> realGame(uint64_t seed, int32_t depth) {
  // Must come before InitLevel, which draws on the generators.
  SeedGenerators(seed);
  model md(tessera::NewGrid(80, 24));
  InitLevel(md.g);
  while (md.g.Depth < depth) Descend(md.g, false);
  // Bytes are returned rather than the game, so that each case can decode a fresh copy of its own.
  return EncodeGame(md.g);
}

// The reference points into g.Monsters and is good while that list is not resized.
monster& liveMonster(game& g) {
  for (monster& m : g.Monsters) {
    if (!m.Dead) return m;
  }
  // Marks the test as failed without leaving the function, so something still has to be returned.
  ADD_FAILURE() << "no monster on the level";
  return g.Monsters.front();
}

// Keeps the cache in step with the monster, so that its new place is the one thing wrong. The old
// cell is cleared before the new one is set, which also gives the right result if both are the
// same.
void moveMonster(game& g, monster& m, Point to) {
  g.MonstersPosCache[static_cast<size_t>(idx(m.P))] = 0;
  m.P = to;
  g.MonstersPosCache[static_cast<size_t>(idx(to))] = m.Index + 1;
}

// Each case breaks one rule in a sound record and expects decoding to fail with a text that names
// the field.
TEST(SaveCheckTest, ValuesNoGameReachesAreRefusedByName) {
  testHome home;
  const std::vector<uint8_t> real = realGame(3, 3);
  struct Case {
    // A part of the message that must appear, not the whole of it.
    const char* says;
    std::function<void(game&)> damage;
  };
  // Most texts are field names from RecordRanges, and some come from PlayInvariants: HP 0 passes
  // the ranges, whose lower end is negative, and is then refused as outside 1 to the maximum.
  const Case cases[] = {
      // A counter at its limit would overflow with the next monster that starts hunting.
      {"Stats.NSpotted", [](game& g) { g.Stats.NSpotted = intMax; }},
      {"Stats.DUSpotted", [](game& g) { g.Stats.DUSpotted[3] = intMax; }},
      {"Stats.Moves", [](game& g) { g.Stats.Moves = -1; }},
      {"Stats.KilledMons", [](game& g) { g.Stats.KilledMons[MonsGuard] = intMax; }},
      {"Stats.DExplPerc", [](game& g) { g.Stats.DExplPerc[2] = 101; }},
      {"Stats.Achievements", [](game& g) { g.Stats.Achievements["Acrobat"] = g.Turn + 1; }},
      {"Stats.Lore", [](game& g) { g.Stats.Lore.insert(LoreTextCount); }},
      // A monster's turning would overflow its direction.
      {"Monsters.Dir",
       [](game& g) {
         liveMonster(g).Dir = {intMax, 0};
       }},
      {"Monsters.Dir",
       [](game& g) {
         // One past the allowed step, and on the other axis than the case before.
         liveMonster(g).Dir = {0, -2};
       }},
      {"Monsters.Statuses", [](game& g) { liveMonster(g).Statuses[MonsConfused] = -1; }},
      {"Monsters.Statuses", [](game& g) { liveMonster(g).Statuses[MonsParalysed] = intMax; }},
      {"Monsters.Attack", [](game& g) { liveMonster(g).Attack = 40; }},
      {"Monsters.Waiting", [](game& g) { liveMonster(g).Waiting = intMax; }},
      {"Monsters.Watching", [](game& g) { liveMonster(g).Watching = -3; }},
      {"Bands.I", [](game& g) { g.Bands.front().I = 1000; }},
      {"on the player's cell", [](game& g) { moveMonster(g, liveMonster(g), g.Player.P); }},
      // A level that asks for more bananas than it has room for fails every descent.
      {"Params.ExtraBanana", [](game& g) { g.Params.ExtraBanana[4] = 65535; }},
      {"Params.ExtraBanana depth", [](game& g) { g.Params.ExtraBanana[12] = 1; }},
      {"Params.Lore", [](game& g) { g.Params.Lore[0] = true; }},
      {"Params.Event depth", [](game& g) { g.Params.Event[-4] = MistLevel; }},
      {"Params.CrazyImp", [](game& g) { g.Params.CrazyImp = 12; }},
      {"Player.HP", [](game& g) { g.Player.HP = g.Player.HPMax() + g.Player.HPbonus + 1; }},
      {"HP 0", [](game& g) { g.Player.HP = 0; }},
      {"Player.HPbonus", [](game& g) { g.Player.HPbonus = -1; }},
      {"Player.MP", [](game& g) { g.Player.MP = g.Player.MPMax() + 1; }},
      {"Player.MP", [](game& g) { g.Player.MP = -1; }},
      {"Player.Bananas", [](game& g) { g.Player.Bananas = MaxBananas + 1; }},
      {"Player.Statuses", [](game& g) { g.Player.Statuses[StatusSwiftness] = -2; }},
      {"Player.Statuses", [](game& g) { g.Player.Statuses[StatusConfusion] = intMax; }},
      {"Player.Expire", [](game& g) { g.Player.Expire[StatusSwiftness] = intMax; }},
      {"Player.Dir",
       [](game& g) {
         g.Player.Dir = {3, 0};
       }},
      {"Player.Target",
       [](game& g) {
         // Neither on the level nor noPosition, so it cannot pass as having no target.
         g.Player.Target = {-7, 2};
       }},
      {"Player.Magaras charges", [](game& g) { g.Player.Magaras[0].Charges = 99; }},
      {"Player.Magaras charges",
       [](game& g) {
         // An empty slot has the range 0..0, so the 2 charges are at fault.
         g.Player.Magaras[3] = {NoMagara, 2};
       }},
      {"Player.Magaras charges", [](game& g) { g.Player.Magaras[0].Charges = -1; }},
      {"Player.Magaras: 3 slots", [](game& g) { g.Player.Magaras.pop_back(); }},
      {"Player.Magaras: 5 slots",
       [](game& g) {
         // A fifth slot is accepted only with Misc empty, and this record still has something
         // there. The test of the edges clears Misc and loads with five.
         g.Player.Magaras.push_back({BlinkMagara, 1});
       }},
      {"Player.Inventory.Body", [](game& g) { g.Player.Inventory.Body = AmuletFog; }},
      {"Player.Inventory.Neck", [](game& g) { g.Player.Inventory.Neck = CloakMagic; }},
      {"Player.Inventory.Misc", [](game& g) { g.Player.Inventory.Misc = CloakHear; }},
      {"impassable", [](game& g) { g.Dungeon.SetCell(g.Player.P, WallCell); }},
      {"Objects.Magaras",
       [](game& g) {
         // Its 0 charges would pass, so the refusal must come from the check of the kind.
         g.Objects.Magaras[g.Player.P] = {NoMagara, 0};
       }},
      {"Objects.Magaras charges",
       [](game& g) {
         g.Objects.Magaras[g.Player.P] = {FireMagara, 50};
       }},
      {"Objects.Lore", [](game& g) { g.Objects.Lore[g.Player.P] = LoreTextCount; }},
      {"Objects.Items", [](game& g) { g.Objects.Items[g.Player.P] = MoonPortalArtifact; }},
      {"GeneratedLore", [](game& g) { g.GeneratedLore[-1] = true; }},
      {"GeneratedMagaras", [](game& g) { g.GeneratedMagaras.push_back(NoMagara); }},
      {"GeneratedCloaks", [](game& g) { g.GeneratedCloaks.push_back(AmuletFog); }},
      {"GeneratedAmulets", [](game& g) { g.GeneratedAmulets.push_back(CloakHear); }},
      // Events in the past, beyond any delay, or for a monster the level does not have.
      {"an event due at turn", [](game& g) { PushEvent(g, endTurnEvent{}, g.Turn - 1); }},
      {"Events rank", [](game& g) { PushEvent(g, endTurnEvent{}, g.Turn + MaxTurnsAhead + 1); }},
      {"Events monster index",
       [](game& g) {
         // The number of monsters is one past the last index, the smallest that is too large.
         PushEvent(g, monsterTurnEvent{static_cast<int32_t>(g.Monsters.size())}, g.Turn);
       }},
      {"Events monster index",
       [](game& g) {
         PushEvent(g, monsterStatusEvent{intMax, MonsConfused}, g.Turn);
       }},
      {"Events timer",
       [](game& g) {
         // Due next turn, which is a good rank, so the countdown of -1 is what fails.
         PushEvent(g, posEvent{g.Player.P, DelayedNoiseEvent, -1}, g.Turn + 1);
       }},
      {"Turn", [](game& g) { g.Turn = intMax; }},
      {"DepthPlayerTurn", [](game& g) { g.DepthPlayerTurn = -1; }},
      {"ExploredLevels", [](game& g) { g.ExploredLevels = MaxDepth + 1; }},
      {"RestingTurns", [](game& g) { g.RestingTurns = 26; }},
      {"AutoDir",
       [](game& g) {
         g.AutoDir = {0, intMax};
       }},
      {"AutoTarget",
       [](game& g) {
         g.AutoTarget = {80, 3};
       }},
      {"Places",
       [](game& g) {
         g.Places.Monolith = {-2, 0};
       }},
      // The log's numbering: past its end, at its limit, the tick ahead of it.
      {"log entries", [](game& g) { ++g.LogIndex; }},
      {"LogIndex", [](game& g) { g.LogIndex = static_cast<int32_t>(g.Log.size()) - 1; }},
      {"LogIndex", [](game& g) { g.LogIndex = intMax; }},
      {"LogNextTick", [](game& g) { g.LogNextTick = g.LogIndex + 1; }},
      {"Log.Dups", [](game& g) { g.Log.back().Dups = -1; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.says);
    game g;
    // Decoding the sound bytes anew for each case keeps one case's damage out of the next. The
    // error converts to true on failure, hence ASSERT_FALSE.
    ASSERT_FALSE(DecodeGame(real, g));
    c.damage(g);
    game target;
    // Encoding has to let the damaged record through; the refusal is expected from decoding.
    const tessera::Error err = DecodeGame(EncodeGame(g), target);
    ASSERT_TRUE(err);
    EXPECT_THAT(err.Text(), HasSubstr("game decoding"));
    EXPECT_THAT(err.Text(), HasSubstr(c.says));
    // A refused record must leave nothing behind in the game it was to be read into.
    EXPECT_TRUE(target.Monsters.empty());
  }
}

// The values at the edges of their ranges are ones the rules reach, and load.
TEST(SaveCheckTest, ValuesAtTheEdgesOfTheirRangesLoad) {
  testHome home;
  const std::vector<uint8_t> real = realGame(3, 3);
  const std::function<void(game&)> edges[] = {
      [](game& g) { g.Stats.NSpotted = MaxPlayCount; },
      [](game& g) { g.Params.ExtraBanana[10] = -2; },
      [](game& g) { g.Player.Bananas = 0; },
      [](game& g) { g.Player.MP = 0; },
      [](game& g) { g.Player.HP = 1; },
      [](game& g) { g.Player.Magaras[0].Charges = 0; },
      [](game& g) {
        // A diagonal step with both parts at their lowest.
        liveMonster(g).Dir = {-1, -1};
      },
      [](game& g) { PushEvent(g, endTurnEvent{}, g.Turn + MaxTurnsAhead); },
      [](game& g) { g.LogNextTick = g.LogIndex; },
      [](game& g) {
        // Off the level, yet it loads, as it stands for having no target.
        g.AutoTarget = {-1, -1};
      },
      [](game& g) {
        // Both changes are needed: with Misc filled, five slots are refused.
        g.Player.Inventory.Misc = NoItem;
        g.Player.Magaras.push_back({DispersalMagara, RescueMagaraCharges});
      },
  };
  for (size_t i = 0; i < std::size(edges); ++i) {
    game g;
    ASSERT_FALSE(DecodeGame(real, g));
    edges[i](g);
    game target;
    const tessera::Error err = DecodeGame(EncodeGame(g), target);
    // The cases have no names, so the index tells which one failed.
    EXPECT_FALSE(err) << i << ": " << err.Text();
  }
}

TEST(SaveCheckTest, RealGamesOfSeveralSeedsAndDepthsLoad) {
  testHome home;
  for (const uint64_t seed : {1u, 7u, 42u}) {
    SeedGenerators(seed);
    model md(tessera::NewGrid(80, 24));
    InitLevel(md.g);
    for (;;) {
      SCOPED_TRACE(testing::Message() << "seed " << seed << " depth " << md.g.Depth);
      // Checks the game in memory first, so a fault of the level itself is told apart from one of
      // the encoding.
      EXPECT_EQ(CheckSavedGame(md.g), "");
      const EncodedBytes save = GameSave(md.g);
      ASSERT_FALSE(save.Err);
      const DecodedGame back = DecodeGameSave(save.Bytes);
      ASSERT_FALSE(back.Err) << back.Err.Text();
      // Compares encodings, which covers everything the format stores without listing fields.
      EXPECT_EQ(EncodeGame(back.Game), EncodeGame(md.g));
      // Leaves after the checks and before the descent, so that the deepest level is tested and no
      // descent goes past it.
      if (md.g.Depth == MaxDepth) break;
      Descend(md.g, false);
    }
  }
}

// The soak player's saves, written in the middle of play, as the save fuzzer's corpus keeps them.
TEST(SaveCheckTest, SavesMadeDuringPlayLoad) {
  const char* root = std::getenv("SUNDRELIN_SOURCE_DIR");
  // Without the variable, the root is found from this source file: three parents up from
  // sundrelin/persist/savecheck_test.cc lead past persist and sundrelin.
  const std::filesystem::path dir =
      (root != nullptr
           ? std::filesystem::path(root)
           : std::filesystem::path(__FILE__).parent_path().parent_path().parent_path()) /
      "fuzz" / "corpus" / "gamesave_fuzz";
  int saves = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    if (!entry.path().filename().string().ends_with("_save")) continue;
    SCOPED_TRACE(entry.path().string());
    std::ifstream in(entry.path(), std::ios::binary);
    // The empty braces become a default iterator, which marks the end of the stream.
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    // The corpus keeps a byte that tells the fuzzer how to read the rest.
    ASSERT_FALSE(bytes.empty());
    // Skips that first byte; the check above makes sure there is one to skip.
    const DecodedGame dec = DecodeGameSave(std::span(bytes).subspan(1));
    EXPECT_FALSE(dec.Err) << dec.Err.Text();
    ++saves;
  }
  // Without this the test would pass on a directory holding no matching file.
  EXPECT_GE(saves, 3);
}

// A refused save is a damaged one: the warning, the file kept aside, and a new game.
TEST(SaveCheckTest, ARefusedSaveStartsANewGameWithTheWarning) {
  testHome home;
  SeedGenerators(5);
  {
    // This model lives in its own block and is gone before the second one starts from the saved
    // file.
    model md(tessera::NewGrid(80, 24));
    InitLevel(md.g);
    while (md.g.Depth < 2) Descend(md.g, false);
    // Far outside the -2..2 that the checks allow, while Save itself is expected to accept it.
    md.g.Params.ExtraBanana[3] = 65535;
    ASSERT_FALSE(Save(md.g));
  }
  model md(tessera::NewGrid(80, 24));
  // The first message makes the interface look for a saved game, so the refusal happens here.
  md.Update(tessera::MsgInit{});
  // The save was made at depth 2, so depth 1 shows that a new game was started.
  EXPECT_EQ(md.g.Depth, 1);
  EXPECT_EQ(md.g.Turn, 0);
  bool warned = false;
  // Searches the whole log, so the test does not depend on where the warning stands among the
  // other entries.
  for (const logEntry& e : md.g.Log) {
    warned = warned || e.Text.starts_with("Warning: could not load old saved game");
  }
  EXPECT_TRUE(warned);
  EXPECT_TRUE(std::filesystem::exists(home.File(BadSaveFileName)));
}

}  // namespace
}  // namespace sundrelin
