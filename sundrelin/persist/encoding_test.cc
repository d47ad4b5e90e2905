/*
 * Checks that a whole game survives EncodeGame and DecodeGame, and that damaged input is refused
 * without touching the target. populatedGame supplies the shared starting point: the round trip
 * compares its decoded copy with it, the log test swaps in a log at full capacity, and the
 * rejection tests spoil one thing in it at a time. Because the damage cases address fields and
 * list positions of that record directly, changing populatedGame can change what they test. Two
 * smaller tests fix the rules for missing, unknown and left-out fields.
 */
#include "sundrelin/persist/encoding.h"

#include <functional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"

namespace sundrelin {
namespace {

using tessera::Point;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::Pair;
using testing::UnorderedElementsAre;

// Overrides nothing; its one use is to give the game a non-null md pointer, so that a decoded
// record with a null md proves the pointer was not carried over.
class uiStub : public gameUI {};

// An empty record.
json emptyRecord() { return json::object(); }

// A game in the middle of a level, with something in every saved field that can hold it.
game populatedGame() {
  game g;
  // The fixed seed gives the generator the same starting state on each run. The dungeon is then
  // replaced by a new one, so that the cells the tests look at are the ones set by hand here.
  tessera::Rand rd(11);
  InitFirstLevel(g, rd);
  InitLevelStructures(g);
  g.Dungeon = NewDungeon();
  g.Dungeon.SetCell({3, 4}, GroundCell);
  g.Dungeon.SetExplored({3, 4});
  g.Dungeon.SetCell({10, 2}, StairCell);
  g.Depth = 4;
  g.Turn = 321;
  g.ExploredLevels = 2;
  g.DepthPlayerTurn = 17;

  player& p = g.Player;
  p.P = {3, 4};
  p.Dir = {1, 0};
  p.Target = {6, 6};
  p.HPbonus = 4;
  p.Statuses[StatusLignification] = 3;
  p.Statuses[StatusDelay] = 2;
  p.Expire[StatusSwiftness] = 330;
  p.LOS[{3, 4}] = true;
  // An entry that is present but false differs from a missing one, and the round trip expects both
  // this entry and the true one above to come back.
  p.LOS[{4, 4}] = false;
  p.Inventory.Body = CloakVitality;
  p.Magaras[2] = {FireMagara, 2};

  for (int i = 0; i < 2; ++i) {
    monster m;
    m.Kind = i == 0 ? MonsGuard : MonsHazeCat;
    // Index has to equal the monster's place in Monsters, and Band has to be a place in Bands. The
    // decoder refuses a record that breaks either rule, so both follow the loop counter while one
    // monster and one band are added per pass.
    m.Index = i;
    m.Band = i;
    m.P = {20 + i, 5};
    m.State = i == 0 ? Hunting : Watching;
    m.Statuses[MonsParalysed] = 2;
    m.Path = {{20, 5}, {21, 5}, {22, 5}};
    m.LOS[{20, 6}] = true;
    // This value is accepted for a remembered position, while the same value as the position P of
    // a living monster is one of the refused cases below.
    m.LastKnownPos = {-1, -1};
    m.Search = {7, 8};
    m.Left = true;
    m.Waiting = 3;
    g.Monsters.push_back(std::move(m));
    g.Bands.push_back({{{20, 5}, {30, 5}}, 0, 21 + i, i == 0 ? BehPatrol : BehExplore});
    // The cache stores the monster index plus one, which leaves 0 for a cell without a monster.
    // Monster 0 at {20, 5} is stored as 1 and monster 1 at {21, 5} as 2; with two monsters a 3
    // would name index 2, which does not exist.
    g.MonstersPosCache[static_cast<size_t>(idx({20 + i, 5}))] = i + 1;
  }
  // A dead monster stays in the list and, here, in the position cache as well; such a record must
  // still decode.
  g.Monsters[1].Dead = true;

  g.Events = tessera::rl::NewEventQueue<event>();
  // The events are pushed out of time order, with several sharing a turn, so that the round trip
  // tests both the ordering by turn and the order among events of the same turn.
  g.Events.Push(monsterTurnEvent{1}, 321);
  g.Events.Push(statusEvent{StatusLignification}, 322);
  g.Events.Push(posEvent{{4, 5}, DelayedNoiseEvent, 9}, 325);
  g.Events.Push(monsterStatusEvent{0, MonsParalysed}, 322);
  g.Events.Push(playerEvent{AbyssFall}, 321);
  // Pushed last but ahead of the others of turn 321, so it must be the first event popped, also
  // after decoding.
  g.Events.PushFirst(endTurnEvent{}, 321);

  // Highlight is an optional map and is filled here, while MonsterTargLOS is left unset; the round
  // trip checks that the first comes back present and the second absent.
  g.Highlight = PointMap<bool>{{{1, 1}, true}};
  g.Objects.Stairs[{10, 2}] = BlockedStair;
  g.Objects.Stones[{5, 5}] = SealStone;
  g.Objects.Magaras[{6, 5}] = {SleepingMagara, 4};
  g.Objects.Barrels[{7, 5}] = true;
  g.Objects.Bananas[{8, 5}] = true;
  g.Objects.Lights[{9, 5}] = false;
  g.Objects.Scrolls[{10, 5}] = ScrollLore;
  g.Objects.Story[{11, 5}] = StoryArtifactSealed;
  g.Objects.Lore[{10, 5}] = 50;
  g.Objects.Items[{12, 5}] = AmuletFog;
  g.Objects.FakeStairs[{13, 5}] = true;
  g.Objects.Potions[{14, 5}] = HealthPotion;
  g.Clouds[{2, 2}] = CloudNight;
  g.MagicalBarriers[{3, 2}] = static_cast<cell>(DoorCell);
  g.GeneratedLore[50] = true;
  g.GeneratedCloaks = {CloakHear};
  g.GeneratedAmulets = {AmuletFog, AmuletTeleport};
  g.TerrainKnowledge[{4, 2}] = static_cast<cell>(WallCell | ExploredBit);
  g.ExclusionsMap[{5, 2}] = true;
  g.Noise[{6, 2}] = true;
  g.NoiseIllusion[{7, 2}] = true;
  // The value is an index into Monsters, so with two monsters only 0 and 1 are valid; a damage
  // case below puts 2 here.
  g.LastMonsterKnownAt[{20, 5}] = 0;
  g.MonsterLOS[{8, 2}] = true;
  g.LightFOV = tessera::rl::NewFOV(LevelRange);
  g.Resting = true;
  g.RestingTurns = 4;
  g.Autoexploring = true;
  g.AutoexploreMapRebuild = true;
  g.AutoTarget = {9, 9};
  g.AutoDir = {0, 1};
  g.AutoHalt = true;

  logEntry e;
  e.Text = "You jump over the guard";
  // Carries its own base style and markup table instead of the table that LogMarkups returns, so
  // the look of this entry has to be saved with it.
  e.MText = tessera::ui::StyledText("@gYou jump@N", {1, 0, 0})
                .WithMarkup('g', {3, 0, 0})
                .WithMarkup('t', {4, 0, 2});
  e.Index = 7;
  e.Tick = true;
  e.Style = logNotable;
  e.Dups = 2;
  g.Log.push_back(e);
  // One past the Index of the entry above.
  g.LogIndex = 8;
  g.LogNextTick = 7;
  g.InfoEntry = "a door";

  stats& s = g.Stats;
  s.Story = {"Depth  1|Turn     0| Started with magara of fog"};
  s.Killed = 1;
  s.KilledMons[MonsHazeCat] = 1;
  s.UsedMagaras[FogMagara] = 2;
  s.DRests[3] = 2;
  s.Achievements["Acrobat"] = 300;
  s.AtNotablePos = {{1, 2}, {3, 4}};
  s.Lore = {4, 50};
  s.Statuses[StatusConfusion] = 2;
  s.TimesBlocked = 5;

  g.Wizard = true;
  g.WizardMode = WizardSeeAll;
  g.Places = {{1, 1}, {2, 2}, {3, 3}, {4, 4}};
  g.LiberatedRudurad = true;
  // The largest unsigned 64-bit value, 2^64 - 1. It does not fit a signed 64-bit integer, so a
  // detour through a signed type would change it or fail.
  g.Seed = 18446744073709551615u;

  // Transient state that must not survive a save.
  static uiStub ui;
  // The game keeps only the address, which remains valid after the return because ui is static.
  g.md = &ui;
  g.rand.emplace(3);
  g.autosources = {{1, 1}};
  g.autoDirNeighbors = 3;
  return g;
}

TEST(GameEncodingTest, RoundTripOfAPopulatedGame) {
  const game g = populatedGame();
  const std::vector<uint8_t> bytes = EncodeGame(g);
  game d;
  // The second DecodeGame call runs only when the assertion fails, to fetch the error text for the
  // message.
  ASSERT_FALSE(DecodeGame(bytes, d)) << DecodeGame(bytes, d).Text();
  // Maps are written in a fixed order, so an equal record encodes to equal bytes.
  EXPECT_EQ(EncodeGame(d), bytes);

  EXPECT_EQ(d.Dungeon.Cell({3, 4}), GroundCell | ExploredBit);
  EXPECT_EQ(d.Dungeon.Cell({10, 2}), StairCell);
  EXPECT_EQ(d.Player.Magaras, g.Player.Magaras);
  EXPECT_THAT(d.Player.Statuses, ElementsAre(Pair(StatusLignification, 3), Pair(StatusDelay, 2)));
  EXPECT_THAT(d.Player.LOS,
              UnorderedElementsAre(Pair(Point{3, 4}, true), Pair(Point{4, 4}, false)));
  // FOV is not set by hand above, so it is compared with the source record instead of a literal.
  EXPECT_EQ(d.Player.FOV, g.Player.FOV);
  EXPECT_EQ(d.Player.Inventory, g.Player.Inventory);
  ASSERT_EQ(d.Monsters.size(), 2u);
  EXPECT_EQ(d.Monsters[1].Kind, MonsHazeCat);
  EXPECT_TRUE(d.Monsters[1].Dead);
  EXPECT_EQ(d.Monsters[0].Statuses, g.Monsters[0].Statuses);
  EXPECT_EQ(d.Monsters[0].Path, g.Monsters[0].Path);
  EXPECT_EQ(d.Monsters[0].Search, (Point{7, 8}));
  EXPECT_EQ(d.Bands[1].Beh, BehExplore);
  EXPECT_EQ(d.MonstersPosCache, g.MonstersPosCache);
  EXPECT_EQ(d.Params, g.Params);
  EXPECT_EQ(d.GenPlan, g.GenPlan);
  EXPECT_EQ(d.Objects.Magaras.at({6, 5}), (magara{SleepingMagara, 4}));
  EXPECT_EQ(d.Objects.Story.at({11, 5}), StoryArtifactSealed);
  EXPECT_EQ(d.TerrainKnowledge.at({4, 2}), WallCell | ExploredBit);
  ASSERT_TRUE(d.Highlight.has_value());
  EXPECT_EQ(d.Highlight->size(), 1u);
  EXPECT_FALSE(d.MonsterTargLOS.has_value());
  EXPECT_EQ(d.PR.Range(), LevelRange);

  ASSERT_EQ(d.Log.size(), 1u);
  EXPECT_EQ(d.Log[0].Text, "You jump over the guard");
  EXPECT_EQ(d.Log[0].MText.Text(), "@gYou jump@N");
  EXPECT_EQ(d.Log[0].MText.Style(), (tessera::Style{1, 0, 0}));
  // The table is reached through a pointer, so the test stops here if it is null, before the next
  // line dereferences it.
  ASSERT_TRUE(d.Log[0].MText.Markups());
  EXPECT_EQ(d.Log[0].MText.Markups()->at('t'), (tessera::Style{4, 0, 2}));
  EXPECT_EQ(d.Log[0].Style, logNotable);
  EXPECT_EQ(d.Log[0].Dups, 2);

  EXPECT_EQ(d.Stats.AtNotablePos, g.Stats.AtNotablePos);
  EXPECT_EQ(d.Stats.Achievements, g.Stats.Achievements);
  EXPECT_EQ(d.Stats.KilledMons, g.Stats.KilledMons);
  EXPECT_EQ(d.Stats.DRests, g.Stats.DRests);
  EXPECT_EQ(d.WizardMode, WizardSeeAll);
  EXPECT_EQ(d.Seed, g.Seed);

  // The queue keeps its events, their kinds and their order.
  std::vector<std::pair<event, int>> popped;
  while (!d.Events.Empty()) popped.push_back(d.Events.PopR());
  // Turn 321 gives the end of turn first because of PushFirst, then the monster turn and the
  // player event in the order they were pushed. The two events of 322 follow, likewise in push
  // order, and the position event of 325 comes last although it was pushed third.
  EXPECT_THAT(popped,
              ElementsAre(Pair(event{endTurnEvent{}}, 321), Pair(event{monsterTurnEvent{1}}, 321),
                          Pair(event{playerEvent{AbyssFall}}, 321),
                          Pair(event{statusEvent{StatusLignification}}, 322),
                          Pair(event{monsterStatusEvent{0, MonsParalysed}}, 322),
                          Pair(event{posEvent{{4, 5}, DelayedNoiseEvent, 9}}, 325)));

  // These four were given non-default values in populatedGame, so finding them at their defaults
  // shows that they were not saved.
  EXPECT_EQ(d.md, nullptr);
  EXPECT_FALSE(d.rand.has_value());
  EXPECT_TRUE(d.autosources.empty());
  EXPECT_EQ(d.autoDirNeighbors, 0);
}

// The log as a long game leaves it: at its capacity, most texts repeated, repetitions within a
// turn, more distinct texts than two bytes can number, and entries of another look and of
// numbers out of sequence, as a save from outside may hold.
TEST(GameEncodingTest, RoundTripOfAFullLog) {
  game g = populatedGame();
  g.Log.clear();
  for (int turn = 0; g.Log.size() < LogCapacity; ++turn) {
    // Makes the next message the start of a new turn in the log; the Tick of entry 0 is checked
    // below.
    g.LogNextTick = g.LogIndex;
    // The two equal messages fold into one entry with Dups 1, so a pass adds two entries: the
    // noise and the turn line. The turn line also separates the noise of one pass from that of the
    // next, and its number makes its text distinct.
    PrintStyled(g, "You hear a noise.", logNotable);
    PrintStyled(g, "You hear a noise.", logNotable);
    Printf(g, "Turn %d.", turn);
  }
  // Moves one number ahead of the sequence, and the next line sets one below zero, so the saved
  // numbers cannot be rebuilt by simply counting up from the first.
  g.Log[10].Index += 7;
  g.Log[11].Index = -3;
  g.Log[12].MText = g.Log[12].MText.WithMarkup('t', {4, 0, 2}).WithStyle({1, 0, 0});
  // Flattens the entries into tuples that can be compared. The markup table is dereferenced so
  // that tables compare by content; comparing pointers would fail for equal tables held in
  // separate objects.
  auto contents = [](const game& x) {
    std::vector<std::tuple<std::string, std::string, tessera::Style, tessera::ui::MarkupTable,
                           int32_t, bool, logStyle, int32_t>>
        out;
    for (const logEntry& e : x.Log) {
      out.emplace_back(e.Text, e.MText.Text(), e.MText.Style(), *e.MText.Markups(), e.Index, e.Tick,
                       e.Style, e.Dups);
    }
    return out;
  };
  const std::vector<uint8_t> bytes = EncodeGame(g);
  game d;
  ASSERT_FALSE(DecodeGame(bytes, d));
  ASSERT_EQ(d.Log.size(), LogCapacity);
  EXPECT_EQ(contents(d), contents(g));
  EXPECT_EQ(d.Log[0].Dups, 1);
  EXPECT_TRUE(d.Log[0].Tick);
  // Decoded entries share the log's markup table again instead of holding copies.
  EXPECT_EQ(d.Log[0].MText.Markups(), LogMarkups());
  EXPECT_EQ(d.LogIndex, g.LogIndex);
  EXPECT_EQ(EncodeGame(d), bytes);
}

TEST(GameEncodingTest, MissingFieldsKeepTheirZeroValue) {
  game d;
  // The input is built by hand as CBOR, since EncodeGame would give no control over which fields
  // are present.
  ASSERT_FALSE(DecodeGame(json::to_cbor(json{{"Depth", 3}, {"Version", "v0.4.1"}}), d));
  EXPECT_EQ(d.Depth, 3);
  EXPECT_EQ(d.Version, "v0.4.1");
  EXPECT_EQ(d.Turn, 0);
  EXPECT_TRUE(d.Monsters.empty());
  EXPECT_FALSE(d.Highlight.has_value());
  EXPECT_EQ(d.GenPlan, (std::array<genFlavour, 12>{}));
  EXPECT_EQ(d.Seed, 0u);  // saves from before seeds were kept

  // A record written by a later version with fields this one does not know.
  ASSERT_FALSE(DecodeGame(json::to_cbor(json{{"Turn", 9}, {"Weather", "rain"}}), d));
  // An unknown field is skipped without an error, and the known one beside it is still read.
  EXPECT_EQ(d.Turn, 9);
}

TEST(GameEncodingTest, FieldsAtTheirFreshValueAreLeftOut) {
  game g;
  g.Depth = 2;
  // Leaves X at 0 on purpose: dropping single zero coordinates would give a record with only Y,
  // which the comparison below would catch.
  g.Player.P = {0, 5};
  g.Stats.Moves = 3;
  const std::vector<uint8_t> bytes = EncodeGame(g);
  // A position is written whole even where one of its coordinates is 0.
  EXPECT_EQ(
      json::from_cbor(bytes),
      (json{{"Depth", 2}, {"Player", {{"P", {{"X", 0}, {"Y", 5}}}}}, {"Stats", {{"Moves", 3}}}}));
  game d;
  ASSERT_FALSE(DecodeGame(bytes, d));
  EXPECT_EQ(d.Player.P, (Point{0, 5}));
  EXPECT_EQ(d.Stats.Moves, 3);
  EXPECT_EQ(EncodeGame(d), bytes);
}

TEST(GameEncodingTest, RejectsBadDataAndKeepsTheTarget) {
  // Decoding the bytes to a json tree lets a case alter one field by name and leave the rest of
  // the record valid.
  const json good = json::from_cbor(EncodeGame(populatedGame()));
  // One way to spoil the record: name appears in failure messages and damage edits a copy of the
  // good tree. Maps with non-text keys are lists of pairs in that tree, so [0][1] is the value of
  // the first entry and [0][0] its key.
  struct Case {
    const char* name;
    std::function<void(json&)> damage;
  };
  const Case cases[] = {
      {"depth beyond the bottom", [](json& j) { j["Depth"] = 12; }},
      {"fractional turn", [](json& j) { j["Turn"] = 1.5; }},
      {"negative seed", [](json& j) { j["Seed"] = -1; }},
      {"turn beyond 32 bits", [](json& j) { j["Turn"] = int64_t{1} << 40; }},
      {"text for a number", [](json& j) { j["LogIndex"] = "7"; }},
      {"monster kind 22", [](json& j) { j["Monsters"][0]["Kind"] = 22; }},
      {"monster state 4", [](json& j) { j["Monsters"][0]["State"] = 4; }},
      {"four monster statuses",
       [](json& j) {
         j["Monsters"][0]["Statuses"] = {0, 0, 0, 0};
       }},
      {"monster index off its place", [](json& j) { j["Monsters"][1]["Index"] = 0; }},
      {"monster band out of range", [](json& j) { j["Monsters"][0]["Band"] = 2; }},
      {"monster off the level",
       [](json& j) {
         j["Monsters"][0]["P"] = {{"X", 80}, {"Y", 0}};
       }},
      {"player status 16",
       [](json& j) {
         // Becomes a list holding the pair [16, 1]. The json library turns such braces into an
         // object only when each pair starts with a string, as the positions in other cases do.
         j["Player"]["Statuses"] = {{16, 1}};
       }},
      {"six magara slots",
       [](json& j) {
         // Empty records contain no bad field of their own, which leaves the length of the list as
         // the thing to refuse.
         j["Player"]["Magaras"] = json::array({emptyRecord(), emptyRecord(), emptyRecord(),
                                               emptyRecord(), emptyRecord(), emptyRecord()});
       }},
      {"magara kind 23", [](json& j) { j["Player"]["Magaras"][0]["Kind"] = 23; }},
      {"item 14", [](json& j) { j["Player"]["Inventory"]["Body"] = 14; }},
      {"player off the level",
       [](json& j) {
         j["Player"]["P"] = {{"X", -1}, {"Y", 3}};
       }},
      {"cloud 3", [](json& j) { j["Clouds"][0][1] = 3; }},
      {"cloud off the level",
       [](json& j) {
         j["Clouds"][0][0] = {{"X", 80}, {"Y", 0}};
       }},
      {"notable position off the level",
       [](json& j) {
         // json::array keeps the outer level a list, here one holding a single position object.
         j["Stats"]["AtNotablePos"] = json::array({{{"X", 0}, {"Y", -1}}});
       }},
      {"cell kind 26", [](json& j) { j["TerrainKnowledge"][0][1] = 26; }},
      {"cell beyond the explored bit", [](json& j) { j["MagicalBarriers"][0][1] = 256; }},
      {"map entry without a value",
       [](json& j) {
         j["Noise"][0] = json::array({{{"X", 1}}});
       }},
      {"eleven depths of plan", [](json& j) { j["GenPlan"].erase(0); }},
      {"flavour 3", [](json& j) { j["GenPlan"][2] = 3; }},
      {"special room 11", [](json& j) { j["Params"]["Special"][3] = 11; }},
      {"special event 4",
       [](json& j) {
         j["Params"]["Event"] = {{4, 4}};
       }},
      {"short position cache",
       [](json& j) {
         j["MonstersPosCache"] = {0, 1};
       }},
      {"cache names a missing monster", [](json& j) { j["MonstersPosCache"][5] = 3; }},
      {"two monsters on one cell",
       [](json& j) {
         // Monster 1 is dead in the populated game, so it is revived first; only then do two
         // living monsters claim {20, 5}.
         j["Monsters"][1]["Dead"] = false;
         j["Monsters"][1]["P"] = j["Monsters"][0]["P"];
       }},
      {"living monster nowhere",
       [](json& j) {
         // Monster 0 is alive in the populated game, so it needs a cell on the level.
         j["Monsters"][0]["P"] = {{"X", -1}, {"Y", -1}};
       }},
      {"cache away from the monster", [](json& j) { j["MonstersPosCache"][5] = 1; }},
      {"band path off the level",
       [](json& j) {
         j["Bands"][0]["Path"][1] = {{"X", 3}, {"Y", 21}};
       }},
      {"monster path off the level",
       [](json& j) {
         j["Monsters"][0]["Path"][1] = {{"X", 90}, {"Y", 5}};
       }},
      {"remembered monster missing", [](json& j) { j["LastMonsterKnownAt"][0][1] = 2; }},
      {"band kind 53", [](json& j) { j["Bands"][0]["Kind"] = 53; }},
      {"band behaviour 5", [](json& j) { j["Bands"][0]["Beh"] = 5; }},
      {"log style 8", [](json& j) { j["Log"]["Style"] = json::binary({8}); }},
      {"log tick 2", [](json& j) { j["Log"]["Tick"] = json::binary({2}); }},
      {"log beyond its capacity", [](json& j) { j["Log"]["Count"] = LogCapacity + 1; }},
      {"negative log count", [](json& j) { j["Log"]["Count"] = -1; }},
      {"log forms beyond its capacity", [](json& j) { j["Log"]["Forms"] = LogCapacity + 1; }},
      {"log entry of a missing form", [](json& j) { j["Log"]["Form"] = json::binary({1}); }},
      {"log entries without forms", [](json& j) { j["Log"].erase("Forms"); }},
      {"log text out of the table", [](json& j) { j["Log"]["MText"] = json::binary({2}); }},
      {"log look out of the table", [](json& j) { j["Log"]["Look"] = json::binary({1}); }},
      {"log column three bytes wide",
       [](json& j) {
         // The log holds a single entry, so three bytes in a column mean a number three bytes wide
         // for that entry.
         j["Log"]["Text"] = json::binary({0, 0, 0});
       }},
      {"log column as a list", [](json& j) { j["Log"]["Gap"] = json::array({0}); }},
      {"log in the form of a list of entries",
       [](json& j) { j["Log"] = json::array({emptyRecord()}); }},
      {"stats per depth of 11", [](json& j) { j["Stats"]["DRests"].erase(0); }},
      {"killed kind 22",
       [](json& j) {
         j["Stats"]["KilledMons"] = {{22, 1}};
       }},
      {"wizard mode 3", [](json& j) { j["WizardMode"] = 3; }},
      {"damaged level",
       [](json& j) {
         j["Dungeon"]["Grid"] = json::binary({0xff, 0x00});
       }},
      {"level of the wrong size",
       [](json& j) { j["Dungeon"]["Grid"] = json::binary(tessera::rl::NewGrid(10, 10).Encode()); }},
      {"damaged queue", [](json& j) { j["Events"] = json::binary({0x01}); }},
      {"queue as a list", [](json& j) { j["Events"] = json::array(); }},
      {"damaged path range", [](json& j) { j["PR"] = json::binary({0xa1}); }},
      {"player as a list", [](json& j) { j["Player"] = json::array(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from an undamaged copy, so damage never adds up from one case to the next.
    json bad = good;
    c.damage(bad);
    game target;
    // Both fields are set to values that differ from the populated game's depth of 4 and from a
    // fresh record, so a partial overwrite or a reset of the target would show.
    target.Depth = 5;
    target.Version = "kept";
    // The damaged tree is written back as well-formed CBOR, so the error has to come from checking
    // the contents and not from reading the bytes.
    const tessera::Error err = DecodeGame(json::to_cbor(bad), target);
    EXPECT_TRUE(err);
    EXPECT_THAT(err.Text(), HasSubstr("game decoding"));
    EXPECT_EQ(target.Depth, 5);
    EXPECT_EQ(target.Version, "kept");
  }
}

TEST(GameEncodingTest, RejectsBadEventsInTheQueue) {
  // Values that a cast or a plain number can produce but a decoder must refuse. EncodeGame writes
  // them without checking, so the refusal is expected from DecodeGame.
  const std::vector<event> bad = {
      statusEvent{static_cast<status>(16)},
      monsterStatusEvent{0, static_cast<monsterStatus>(5)},
      monsterTurnEvent{-1},
      posEvent{{80, 3}, CloudEnd, 0},
      posEvent{{1, 1}, static_cast<posAction>(9), 0},
      playerEvent{static_cast<playerEventAction>(2)},
  };
  for (const event& ev : bad) {
    game g = populatedGame();
    // Turn 400 lies after the other events, the latest of which is at 325, so the bad event sits
    // behind valid ones and the decoder has to check the queue to its end.
    g.Events.Push(ev, 400);
    game target;
    EXPECT_TRUE(DecodeGame(EncodeGame(g), target)) << ev.index();
  }
}

TEST(GameEncodingTest, RejectsDamagedBytes) {
  const std::vector<uint8_t> bytes = EncodeGame(populatedGame());
  game target;
  EXPECT_TRUE(DecodeGame(std::span(bytes).first(bytes.size() / 2), target));
  // No bytes at all is an error, unlike a record without fields, which would decode to zero
  // values.
  EXPECT_TRUE(DecodeGame({}, target));
  // Nesting far deeper than any record, which a recursive reader could not survive.
  std::vector<uint8_t> deep(100000, 0x81);
  // The innermost value completes the nesting, so the input is not refused merely for ending
  // early.
  deep.push_back(0x00);
  EXPECT_TRUE(DecodeGame(deep, target));
}

}  // namespace
}  // namespace sundrelin
