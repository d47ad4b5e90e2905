// The character dump of a fixed game, compared with testdata/dump_fixed_game.txt (after an
// intended change to the dump, SUNDRELIN_UPDATE_GOLDEN=1 rewrites it), its sections' edge cases,
// the file written to the data directory, and the end-of-game summary.
#include "sundrelin/persist/dump.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "sundrelin/interface/model.h"
#include "sundrelin/perception/los.h"
#include "sundrelin/rules/achievements.h"
#include "sundrelin/rules/combat.h"
#include "sundrelin/rules/game.h"
#include "sundrelin/rules/log.h"
#include "sundrelin/testing/testgame.h"
#include "sundrelin/testing/testhome.h"
#include "tessera/rl/events.h"
#include "tessera/utf8.h"

namespace sundrelin {
namespace {

// The environment variable names the source root. The fallback uses __FILE__, which may be a
// relative path, depending on how the file was compiled, and then resolves against the working
// directory.
std::filesystem::path dumpTestdata() {
  const char* root = std::getenv("SUNDRELIN_SOURCE_DIR");
  const std::filesystem::path dir = root != nullptr
                                        ? std::filesystem::path(root) / "sundrelin" / "persist"
                                        : std::filesystem::path(__FILE__).parent_path();
  return dir / "testdata";
}

// A file that cannot be opened reads as an empty string, with no error, so a test that needs to
// tell the two apart has to check for the file first.
std::string dumpFileText(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A game in the middle of depth 3 with something in every section of the dump.
game fixedDumpGame() {
  game g = levelOf({
      "#########",
      "#@..&..π#",
      "#..g.b..#",
      "#+#####.#",
      "#....◊>.#",
      "#########",
  });
  g.Depth = 3;
  g.Turn = 321;
  g.Player.HP = 3;
  g.Player.HPbonus = 0;
  g.Player.MP = 4;
  g.Player.Bananas = 2;
  // The two empty slots must leave no line in the magara list.
  g.Player.Magaras = {{BlinkMagara, 4}, {FogMagara, 2}, {}, {}};
  g.Player.Inventory.Body = CloakMagic;
  // StatusDig at 0 is in the map but must not be listed.
  g.Player.Statuses = {{StatusSwiftness, 3}, {StatusExhaustion, 2}, {StatusDig, 0}};
  // A dead monster stays in the list; the map must show the terrain in its place, since
  // dungeonRune asks for a living one.
  g.Monsters[1].Dead = true;
  g.Clouds[{7, 2}] = CloudFog;
  ComputeLOS(g);
  // Sets the explored bit by hand after the sight computation, so the stairs are drawn whether or
  // not the player can see them.
  g.Dungeon.SetCell({6, 4}, static_cast<cell>(StairCell | ExploredBit));
  // The clock goes back for the next two calls, so the timeline entry and the achievement bear an
  // earlier turn than the rest of the game; it returns to 321 before the messages.
  g.Turn = 100;
  StoryPrint(g, "Started with magara of blinking");
  Get(g, Acrobat);
  g.Turn = 321;
  for (const char* text :
       {"You take a banana.", "You jump over the guard", "The guard notices you."}) {
    Print(g, text);
  }
  PrintStyled(g, "You feel fresh again after eating banana and sleeping.", logStatus);
  g.LogNextTick = g.LogIndex;
  Print(g, "Tap-tap.");
  Print(g, "Tap-tap.");
  stats& st = g.Stats;
  st.Killed = 3;
  st.KilledMons = {{MonsGuard, 2}, {MonsKerejat, 1}};
  st.UsedMagaras = {{BlinkMagara, 5}};
  st.MagarasUsed = 7;
  st.OricMagUse = 5;
  st.HarmonicMagUse = 1;
  st.UsedStones = 2;
  st.Rest = 1;
  st.NUSpotted = 4;
  st.NSpotted = 6;
  st.ReceivedHits = 2;
  st.Damage = 2;
  st.Statuses = {{StatusConfusion, 1}};
  st.TimesPushed = 1;
  st.Jumps = 3;
  st.WallJumps = 1;
  st.BarrelHides = 2;
  st.DoorsOpened = 9;
  st.Moves = 250;
  st.Waits = 40;
  st.Digs = 1;
  // With 299 turns the divisor is 300, so 90 turns with monsters in sight come out as exactly 30%
  // and 30 wounded ones among them as 10%.
  st.Turns = 299;
  st.TWounded = 60;
  st.TMonsLOS = 90;
  st.TMWounded = 30;
  // Index 0 stands for no depth and is not printed; the table starts at index 1, here 97 and then
  // 88.
  st.DExplPerc = {0, 97, 88};
  st.DSleepingPerc = {0, 40, 20};
  st.DUSpottedPerc = {0, 10, 30};
  st.DSpotted = {0, 1, 5};
  st.DRests = {0, 0, 1};
  st.DDamage = {0, 0, 2};
  st.DMagaraUses = {0, 3, 4};
  // One message read against two entries flagged true gives "1 lore messages out of 2"; the false
  // entry checks that the total is not the map's size.
  st.Lore = {1};
  g.Params.Lore = {{2, true}, {5, true}, {9, false}};
  return g;
}

TEST(DumpTest, AFixedGameDumpsAsItsGoldenText) {
  game g = fixedDumpGame();
  const std::string text = Dump(g);
  const std::filesystem::path file = dumpTestdata() / "dump_fixed_game.txt";
  // In update mode the test returns before any comparison, so it passes whatever the text is; the
  // new file has to be read by a person.
  if (std::getenv("SUNDRELIN_UPDATE_GOLDEN") != nullptr) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file) << text;
    return;
  }
  // Checked on its own because a missing file would otherwise read as empty and show up as a
  // difference in every line.
  ASSERT_TRUE(std::filesystem::exists(file))
      << "missing " << file << "; SUNDRELIN_UPDATE_GOLDEN=1 writes it";
  EXPECT_EQ(text, dumpFileText(file));
}

TEST(DumpTest, SectionsThatDependOnTheGame) {
  game g = levelOf({"@."});
  g.Player.HP = 5;
  // Fewer messages than the dump's limit of ten, so all five must appear, starting from the first.
  for (int i = 1; i <= 5; ++i) Print(g, "message " + std::to_string(i));
  std::string text = Dump(g);
  // With no kills both the count and the section must be gone, heading included.
  EXPECT_EQ(text.find("monsters died."), std::string::npos);
  EXPECT_EQ(text.find("Killed Monsters:"), std::string::npos);
  EXPECT_NE(
      text.find("Last messages:\n• message 1\nmessage 2\nmessage 3\nmessage 4\nmessage 5\n\n"),
      std::string::npos)
      << text;
  EXPECT_NE(text.find("You are free of any status effects.\n\nMagaras:"), std::string::npos);
  EXPECT_NE(text.find("You explored 1 level out of 11."), std::string::npos);
  EXPECT_EQ(text.find("campfires"), std::string::npos);

  // Dead at the bottom with every level explored: the table keeps only its labels.
  g.Depth = 11;
  // The column count is max(10, 11) = 11, plus 1 for the death, which makes 12 and so reaches the
  // limit where columns are dropped.
  g.ExploredLevels = 11;
  g.Player.HP = 0;
  g.Wizard = true;
  text = Dump(g);
  EXPECT_NE(text.find("**WIZARD MODE**\nYou died while exploring depth 11 of Zudezazi Clan's "
                      "domain.\n"),
            std::string::npos);
  // The label of 14 characters is padded to 23 and the line ends there, with no depth numbers.
  EXPECT_NE(text.find("\nQuantity/Depth         \nExplored (%)           \n"), std::string::npos);
  EXPECT_NE(text.find("\nMagara uses            \n\nAchievements:\n"), std::string::npos);

  g.Depth = -1;
  // After the escape the depth adds nothing: max(-2, 8) gives 8 columns, and a living player gets
  // no extra one.
  g.ExploredLevels = 8;
  g.Player.HP = 2;
  EXPECT_NE(Dump(g).find("You escaped from Zudezazi Clan's domain alive!"), std::string::npos);
  EXPECT_NE(Dump(g).find("Quantity/Depth            1   2   3   4   5   6   7   8\n"),
            std::string::npos);
}

TEST(DumpTest, StatusesAlphabeticallyAndKillsByDangerousness) {
  game g;
  g.Player.Statuses = {
      {StatusSwiftness, 1}, {StatusDig, 2}, {StatusConfusion, 3}, {StatusHidden, 0}};
  EXPECT_EQ(DumpStatuses(g), "Statuses:\nConfusion\nDig\nSwiftness");
  // The kerejat entry with 0 kills must be left out, so three kinds remain of four.
  g.Stats.KilledMons = {{MonsGuard, 2}, {MonsEarthDragon, 1}, {MonsKerejat, 0}, {MonsDog, 1}};
  const std::vector<monsterKind> kinds = SortedKilledMonsters(g);
  ASSERT_EQ(kinds.size(), 3u);
  // Compares neighbours by Dangerousness instead of naming an order, so a change of the monsters'
  // values does not break the test.
  for (size_t i = 1; i < kinds.size(); ++i) {
    EXPECT_GE(Dangerousness(kinds[i - 1]), Dangerousness(kinds[i]));
  }
  const std::string killed = DumpedKilledMonsters(g);
  EXPECT_TRUE(killed.starts_with("Killed Monsters:\n- "));
  EXPECT_NE(killed.find("- guard: 2\n"), std::string::npos) << killed;
}

TEST(DumpTest, DungeonShowsWhatThePlayerKnowsAndSees) {
  game g = levelOf({"@.g.", "###", "..."});
  // The fog lies just behind the guard in the same row, so one line shows a monster and a cloud
  // side by side.
  g.Clouds[{3, 0}] = CloudFog;
  ComputeLOS(g);
  const std::string dungeon = DumpDungeon(g);
  std::vector<std::string> rows;
  std::stringstream in(dungeon);
  for (std::string row; std::getline(in, row);) rows.push_back(row);
  ASSERT_EQ(rows.size(), static_cast<size_t>(DungeonHeight));
  for (const std::string& row : rows) {
    // Counts characters, not bytes: the side bars and the cloud sign take several bytes each in
    // UTF-8. The 2 stands for the two bars.
    EXPECT_EQ(tessera::RuneCount(row), static_cast<size_t>(DungeonWidth + 2));
    EXPECT_TRUE(row.starts_with("\u2502") && row.ends_with("\u2502"));
  }
  EXPECT_TRUE(rows[0].starts_with("\u2502@." + std::string(1, Letter(MonsGuard)) + "\u00a7 "))
      << rows[0];
  EXPECT_TRUE(rows[1].starts_with("\u2502###")) << rows[1];
  // The row behind the walls is neither seen nor explored.
  EXPECT_TRUE(rows[2].starts_with("\u2502   ")) << rows[2];
}

TEST(DumpFileTest, WritesTheDumpInTheDataDirectory) {
  testHome home;
  game g = fixedDumpGame();
  // False means no error: the returned Error converts to true on failure.
  EXPECT_FALSE(WriteDump(g));
  EXPECT_EQ(dumpFileText(home.File("dump")), Dump(g));
  // A successful write must leave no temporary file behind beside the dump.
  for (const auto& e : std::filesystem::directory_iterator(home.DataDir())) {
    EXPECT_FALSE(e.path().filename().string().starts_with("temp-")) << e.path();
  }
  EXPECT_EQ(DumpPath(), home.File("dump").string());
  const std::string summary = SimplifedDump(g, {});
  EXPECT_TRUE(
      summary.ends_with("Full game statistics dump written to:\n    " + home.File("dump").string()))
      << summary;
}

TEST(DumpFileTest, AFailedWriteIsReported) {
  testHome home;
  // A file where the data directory should be.
  std::filesystem::create_directories(home.Root() / ".local/share");
  std::ofstream(home.Root() / ".local/share/sundrelin") << "not a directory";
  game g;
  const tessera::Error err = WriteDump(g);
  ASSERT_TRUE(err);
  EXPECT_TRUE(err.Text().starts_with("writing dump statistics: ")) << err.Text();
  const std::string summary = SimplifedDump(g, err);
  // Both prefixes appear in a row, the one SimplifedDump writes and the one WriteDump put into the
  // error's text.
  EXPECT_TRUE(summary.ends_with("Error writing dump: " + err.Text() + ".")) << summary;
}

TEST(DumpFileTest, SummaryOfTheGame) {
  testHome home;
  game g = fixedDumpGame();
  g.LiberatedRudurad = true;
  g.Wizard = true;
  // The version is spelled out here and in other tests below, so a new Version means changing
  // these texts too. No seed line is expected, as this game has Seed 0.
  const std::string want =
      " \u2663 Sundrelin version v0.4.1 game summary \u2663\n"
      "\n"
      "**WIZARD MODE**\n"
      "You are exploring depth 3 of Zudezazi Clan's domain.\n"
      "You rescued Rudurad.\n"
      "You did not recover the Gem Portal Artifact.\n"
      "You spent 321 turns in Dizari's Underground.\n"
      "You explored 3 levels out of 11.\n"
      "\n"
      "Full game statistics dump written to:\n    " +
      home.File("dump").string();
  // Nothing was written in this test: an empty error is enough for the summary to report the file
  // as written, so callers must pass the real result of WriteDump.
  EXPECT_EQ(SimplifedDump(g, {}), want);
}

// The end of the game in the interface: the death screen, its summary and the dump command.
class EndScreenTest : public testing::Test {
 protected:
  void SetUp() override {
    // Half of the level lies behind a wall, unexplored.
    md.g = levelOf({"@..", "###", "..."});
    // Set after the level is assigned, because that assignment replaces the whole game, this
    // pointer included.
    md.g.md = &md;
    md.g.Player.HP = 5;
    md.g.Events = tessera::rl::NewEventQueue<event>();
    ComputeLOS(md.g);
    md.mode = modeNormal;
  }
  // Draws the model anew on each call, so the rows show the state after the latest key. The bounds
  // match the 80 by 24 grid the model is built with.
  std::vector<std::string> screenRows() {
    tessera::Grid gd = md.Draw();
    std::vector<std::string> rows;
    for (int32_t y = 0; y < 24; ++y) {
      std::string s;
      for (int32_t x = 0; x < 80; ++x) tessera::AppendUTF8(s, gd.At({x, y}).Rune);
      rows.push_back(s);
    }
    return rows;
  }
  // Looks at one row at a time, so a text wrapped over two rows is not found.
  bool shows(const std::string& text) {
    for (const std::string& row : screenRows()) {
      if (row.find(text) != std::string::npos) return true;
    }
    return false;
  }

  // Declared before the model, so it is built first and destroyed last, and the model lives wholly
  // within the test's home.
  testHome home;
  model md{tessera::NewGrid(80, 24)};
};

TEST_F(EndScreenTest, DeathGivesPitifulDeathThenTheSummaryAndTheFile) {
  md.g.Player.HP = 0;
  md.EndTurn();
  EXPECT_EQ(md.mode, modeDeath);
  EXPECT_TRUE(md.g.Stats.Achievements.contains("Pitiful Death"));
  // Three of the six floor cells are in view and the other three lie behind the wall: 3 * 100 / 6
  // = 50.
  EXPECT_EQ(md.g.Stats.DExplPerc[1], 50) << "the level's statistics are closed";
  md.Update(tessera::MsgKeyDown{"a", {}, {}});
  EXPECT_EQ(md.mode, modeDeath) << "only a more key goes on";
  md.Update(tessera::MsgKeyDown{"x", {}, {}});
  EXPECT_EQ(md.mode, modeDump);
  EXPECT_TRUE(md.finished);
  EXPECT_TRUE(std::filesystem::exists(home.File("dump")));
  EXPECT_TRUE(shows("Sundrelin version v0.4.1 game summary"));
  EXPECT_TRUE(shows("You died while exploring depth 1 of Zudezazi Clan's domain."));
  EXPECT_TRUE(shows("Full game statistics dump written to:"));
  EXPECT_TRUE(shows(home.File("dump").string()));
}

TEST_F(EndScreenTest, TheSummaryNamesTheKillerAndWrapsALongPath) {
  // A data directory whose dump path is wider than the summary box.
  const std::filesystem::path appData = home.Root() / std::string(70, 'd');
  const scopedEnv local("LOCALAPPDATA", appData.string());
  const std::string dumpPath = (appData / "sundrelin" / "dump").string();
  // Guards the premise: 70 letters plus "/sundrelin/dump" are already 85 characters, more than the
  // 78 left between the frame's two sides on an 80-column screen.
  ASSERT_GT(dumpPath.size(), 78u);
  monster guard;
  guard.Kind = MonsGuard;
  md.g.Player.HP = 1;
  // Goes through the real damage code, so that the timeline gets the entry from which DeathCause
  // reads the killer.
  InflictDamage(md.g, guard, 1, 2);
  md.EndTurn();
  ASSERT_EQ(md.mode, modeDeath);
  md.Update(tessera::MsgKeyDown{"x", {}, {}});
  ASSERT_EQ(md.mode, modeDump);
  EXPECT_TRUE(shows("You died while exploring depth 1 of Zudezazi Clan's domain."));
  EXPECT_TRUE(shows("You were killed by a guard."));
  // The rows inside the box, joined without their frame and indent, hold the whole path.
  std::string joined;
  for (std::string row : screenRows()) {
    // The bar is stripped before the spaces because the indent lies inside it. It is handled as a
    // string, since it takes three bytes in UTF-8 and cutting a single one would leave a broken
    // character.
    for (const std::string_view frame : {"\u2502", " "}) {
      while (row.ends_with(frame)) row.resize(row.size() - frame.size());
      while (row.starts_with(frame)) row.erase(0, frame.size());
    }
    joined += row;
  }
  EXPECT_NE(joined.find(dumpPath), std::string::npos) << joined;
}

TEST(DeathCauseTest, TheLastBlowOfTheTimelineOrNothing) {
  game g;
  g.Player.HP = 0;
  EXPECT_EQ(DeathCause(g), "");
  g.Stats.Story = {"Depth  2|Turn   100| Hit by dog (HP: 3)",
                   "Depth  2|Turn   104| Killed by earth dragon", "Depth  2|Turn   104| You died"};
  // The search passes over "You died" and stops at the dragon, without reaching the older hit by
  // the dog. The article "an" shows that the name was matched to its kind.
  EXPECT_EQ(DeathCause(g), "You were killed by an earth dragon.");
  // A blow from full health past the critical threshold is recorded as a critical hit.
  g.Stats.Story = {"Depth  2|Turn   100| Critical hit by yack (HP: -1)"};
  EXPECT_EQ(DeathCause(g), "You were killed by a yack.");
  g.Player.HP = 1;
  EXPECT_EQ(DeathCause(g), "") << "alive";
}

TEST_F(EndScreenTest, TheEscapeShowsTheVictoryAndItsSummary) {
  md.g.Depth = WinDepth;
  md.g.Dungeon.SetCell(md.g.Player.P, StairCell);
  // The cell alone does not say where the stairs lead; the entry in Stairs at the same position
  // makes them the way out.
  md.g.Objects.Stairs[md.g.Player.P] = WinStair;
  md.Update(tessera::MsgKeyDown{"e", {}, {}});
  EXPECT_EQ(md.mode, modeDeath);
  EXPECT_EQ(md.g.Depth, -1);
  ASSERT_GE(md.g.Log.size(), 2u);
  EXPECT_EQ(md.g.Log[md.g.Log.size() - 2].Text, "You escape by the magic portal!");
  md.Update(tessera::MsgKeyDown{"Escape", {}, {}});
  EXPECT_EQ(md.mode, modeDump);
  EXPECT_TRUE(shows("You escaped from Zudezazi Clan's domain alive!"));
  // Depth is -1 by now, so the 8 comes from ExploredLevels.
  EXPECT_TRUE(shows("You explored 8 levels out of 11."));
  EXPECT_NE(dumpFileText(home.File("dump")).find("You escaped from Zudezazi Clan's domain alive!"),
            std::string::npos);
  // Closing the summary ends the program.
  md.Update(tessera::MsgKeyDown{"x", {}, {}});
  EXPECT_EQ(md.mode, modeQuit);
}

TEST_F(EndScreenTest, ADeathAfterAnAchievementIsNotPitiful) {
  // The achievement has to be there before EndTurn handles the death, as that is when "Pitiful
  // Death" would be given.
  Get(md.g, Acrobat);
  md.g.Player.HP = 0;
  md.EndTurn();
  EXPECT_EQ(md.mode, modeDeath);
  EXPECT_FALSE(md.g.Stats.Achievements.contains("Pitiful Death"));
}

TEST_F(EndScreenTest, TheDumpKeyWritesTheFileAndSaysWhere) {
  md.Update(tessera::MsgKeyDown{"#", {}, {}});
  EXPECT_EQ(md.g.Turn, 0) << "no game time";
  EXPECT_TRUE(
      dumpFileText(home.File("dump")).starts_with(" -- Sundrelin version v0.4.1 character"));
  // Stops the test here if the log is empty, since calling back on it would be undefined.
  ASSERT_FALSE(md.g.Log.empty());
  EXPECT_EQ(md.g.Log.back().Text, "Game statistics written to " + home.File("dump").string() + ".");

  std::filesystem::remove(home.File("dump"));
  std::filesystem::create_directories(home.File("dump") / "x");  // the rename cannot replace it
  md.Update(tessera::MsgKeyDown{"#", {}, {}});
  // The failure reaches the player as a log message in the error style, with the text of
  // WriteDump's error after the prefix.
  EXPECT_TRUE(md.g.Log.back().Text.starts_with("Error: writing dump statistics: "))
      << md.g.Log.back().Text;
  EXPECT_EQ(md.g.Log.back().Style, logError);
}

}  // namespace
}  // namespace sundrelin
