#include "sundrelin/rules/player.h"

#include <algorithm>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "gtest/gtest.h"
#include "sundrelin/perception/los.h"
#include "sundrelin/rules/game.h"
#include "sundrelin/testing/testgame.h"
#include "sundrelin/testing/testlevel.h"
#include "tessera/paths/distance.h"
#include "tessera/utf8.h"

namespace sundrelin {
namespace {

using tessera::Point;

// Records calls instead of drawing. The game holds only its address, so it must stay alive for as
// long as the game may call it.
class fakeUI : public gameUI {
 public:
  void JumpConfirmation() override { ++confirmations; }
  void PushAnimation(std::span<const Point> points) override {
    // Copied, because a span does not own its points and the path it refers to ends with the jump.
    pushed.assign(points.begin(), points.end());
  }
  void TeleportAnimation(Point, Point, bool) override { ++teleports; }
  void FoundFakeStairsAnimation() override { ++fakeStairs; }
  void UpdateMapInfo() override { ++updates; }

  int confirmations = 0;
  std::vector<Point> pushed;
  int teleports = 0;
  int fakeStairs = 0;
  int updates = 0;
};

// What the player sees from the start is known, and nothing logged yet.
void settle(game& g) {
  ComputeLOS(g);
  // Cleared after the sight update, so that anything logged by it is gone too.
  g.Log.clear();
}

game ready(const std::vector<std::string_view>& rows) {
  game g = levelOf(rows);
  settle(g);
  return g;
}

// An empty log gives an empty text, which lets the tables use "" for no message.
std::string lastLog(const game& g) { return g.Log.empty() ? "" : g.Log.back().Text; }

// Reads through find, so a status that was never set gives 0 without being added to the map.
int32_t count(const game& g, status s) {
  const auto it = g.Player.Statuses.find(s);
  return it == g.Player.Statuses.end() ? 0 : it->second;
}

// Every refusal must leave the position and the move count alone and return the turn to the
// player. The rows follow the checks in PlayerBump and then those in WallJump.
TEST(PlayerBumpTest, Refusals) {
  struct tc {
    std::string name;
    std::vector<std::string_view> rows;
    Point to;
    // Runs on the finished level, for states that a drawn row cannot express, such as a status or
    // the cell under the player.
    std::function<void(game&)> setup;
    std::string want;
  };
  const auto none = [](game&) {};
  // The last four rows fail for different reasons. In "#.@#" one cell is open; in "#g.@#" the
  // landing on the second cell is taken; in "g..@#" a monster holds the third; in "#&.@#" the
  // barrel ends the path after one cell.
  const std::vector<tc> cases = {
      {"off the map", {"@."}, {-1, 0}, none, "You cannot move there."},
      {"barrier", {"@Ξ"}, {1, 0}, none, "You cannot move into a magical barrier."},
      // A window is no wall to push off from.
      {"window", {"..@Θ"}, {3, 0}, none, "You cannot pass through the closed window."},
      {"barrel while seen",
       {"@&"},
       {1, 0},
       [](game& g) { g.MonsterLOS[g.Player.P] = true; },
       "You cannot enter a barrel while seen."},
      {"lignified",
       {"@."},
       {1, 0},
       [](game& g) { g.Player.Statuses[StatusLignification] = 2; },
       "You cannot move while lignified."},
      {"wall jump while exhausted",
       {"...@#"},
       {4, 0},
       [](game& g) { g.Player.Statuses[StatusExhaustion] = 2; },
       "You cannot jump while exhausted."},
      {"wall jump from a barrel",
       {"...@#"},
       {4, 0},
       [](game& g) { g.Dungeon.SetCell(g.Player.P, BarrelCell); },
       "You cannot jump from a barrel."},
      {"wall jump from a table",
       {"...@#"},
       {4, 0},
       [](game& g) { g.Dungeon.SetCell(g.Player.P, TableCell); },
       "You cannot jump from a table."},
      {"wall jump with one free cell", {"#.@#"}, {3, 0}, none, "There's not enough room to jump."},
      {"wall jump onto a monster", {"#g.@#"}, {4, 0}, none, "There's not enough room to jump."},
      {"wall jump with a monster on the third cell",
       {"g..@#"},
       {4, 0},
       none,
       "There's not enough room to jump."},
      {"wall jump over a barrel", {"#&.@#"}, {4, 0}, none, "There's not enough room to jump."},
  };
  for (const tc& c : cases) {
    game g = levelOf(c.rows);
    c.setup(g);
    const Point before = g.Player.P;
    const bumpResult r = PlayerBump(g, c.to);
    // True for errors as well, since no turn has been used.
    EXPECT_TRUE(r.again) << c.name;
    EXPECT_EQ(r.err.Text(), c.want) << c.name;
    EXPECT_EQ(g.Player.P, before) << c.name;
    EXPECT_EQ(g.Stats.Moves, 0) << c.name;
  }
}

TEST(PlayerBumpTest, MovesAndHides) {
  struct tc {
    std::string_view row;  // the player moves east
    std::string message;   // empty: none
  };
  // Hiding messages are printed before the move and the door message after it, from the ground
  // check. Each is the last entry because nothing else is logged on these levels.
  for (const tc& c :
       {tc{"@..", ""}, tc{"@&.", "You hide yourself inside the barrel."},
        tc{"@π.", "You hide yourself under the table."}, tc{"@♣.", "You climb to the top."},
        tc{"@Π.", "You crawl under the wall."}, tc{"@+.", "You stand at the door."}}) {
    game g = ready({c.row});
    const bumpResult r = PlayerBump(g, {1, 0});
    EXPECT_FALSE(r.err) << c.row;
    EXPECT_FALSE(r.again) << c.row;
    EXPECT_EQ(g.Player.P, (Point{1, 0})) << c.row;
    EXPECT_EQ(g.Player.Dir, (Point{1, 0})) << c.row;
    EXPECT_EQ(g.Stats.Moves, 1) << c.row;
    EXPECT_EQ(lastLog(g), c.message) << c.row;
  }
}

// Three points pay for exactly three moves. The fourth is a normal one that uses the turn.
TEST(PlayerBumpTest, SwiftMovesAreFree) {
  game g = ready({"@....."});
  fakeUI ui;
  g.md = &ui;
  g.Player.Statuses[StatusSwiftness] = 3;
  for (int i = 1; i <= 3; ++i) {
    const bumpResult r = PlayerBump(g, {i, 0});
    EXPECT_FALSE(r.err);
    EXPECT_TRUE(r.again) << i;
    EXPECT_EQ(lastLog(g), i == 3 ? "You no longer feel swift." : "") << i;
  }
  EXPECT_EQ(count(g, StatusSwiftness), 0);
  // Each free move refreshes the map information once, the one that ends the swiftness included.
  EXPECT_EQ(ui.updates, 3);
  // Free moves still count in the statistics.
  EXPECT_EQ(g.Stats.Moves, 3);
  EXPECT_FALSE(PlayerBump(g, {4, 0}).again);
}

TEST(PlayerBumpTest, ChasmAsksForConfirmationExceptWhenDeep) {
  // Depth 3 is an ordinary level; 8 and 11 are the two depths where the jump is refused.
  for (const int32_t depth : {3, 8, 11}) {
    game g = levelOf({"@◊"});
    fakeUI ui;
    g.md = &ui;
    g.Depth = depth;
    const bumpResult r = PlayerBump(g, {1, 0});
    EXPECT_TRUE(r.again) << depth;
    // Asking the question moves nobody, even where the jump is allowed.
    EXPECT_EQ(g.Player.P, (Point{0, 0})) << depth;
    if (depth == 3) {
      EXPECT_FALSE(r.err);
      EXPECT_EQ(lastLog(g), "Do you really want to jump into the abyss? (DANGEROUS) [y/N]");
      EXPECT_EQ(g.Log.back().Style, logConfirm);
      EXPECT_EQ(ui.confirmations, 1);
    } else {
      EXPECT_EQ(r.err.Text(), "You cannot jump into deep chasm.") << depth;
      EXPECT_EQ(ui.confirmations, 0) << depth;
    }
  }
}

TEST(PlayerBumpTest, LevitationCrossesChasmsAndBarriers) {
  game g = levelOf({"@◊Ξ."});
  g.Player.Statuses[StatusLevitation] = 5;
  EXPECT_FALSE(PlayerBump(g, {1, 0}).err);
  // The second step starts above the chasm and enters the barrier, so levitation has to cover both
  // kinds.
  EXPECT_FALSE(PlayerBump(g, {2, 0}).err);
  EXPECT_EQ(g.Player.P, (Point{2, 0}));
}

// With the digging status a wall is walked into instead of used for a wall jump, and a window is
// no longer refused.
TEST(PlayerBumpTest, DigTurnsWallsAndWindowsToRubble) {
  game g = levelOf({"@#Θ"});
  g.Player.Statuses[StatusDig] = 5;
  for (const Point p : {Point{1, 0}, Point{2, 0}}) {
    const bumpResult r = PlayerBump(g, p);
    EXPECT_FALSE(r.err);
    EXPECT_FALSE(r.again);
    EXPECT_EQ(terrain(g.Dungeon.Cell(p)), RubbleCell);
    EXPECT_EQ(g.Player.P, p);
  }
  EXPECT_EQ(g.Stats.Digs, 2);
  EXPECT_EQ(g.Stats.DestructionUse, 2);
  const std::vector<std::string> sounds = {"Crack!", "Crash!", "Crunch!", "Creak!"};
  int cracks = 0;
  for (const logEntry& e : g.Log) {
    // Equal messages in a row share one entry with a repeat count, so an entry stands for 1 + Dups
    // sounds. Counting entries alone would give 1 when both digs make the same sound.
    if (std::count(sounds.begin(), sounds.end(), e.Text) > 0) cracks += 1 + e.Dups;
  }
  EXPECT_EQ(cracks, 2);
}

TEST(PlayerBumpTest, CloakOfSmokingLeavesFog) {
  game g = levelOf({"@..", "Π.."});
  g.Player.Inventory.Body = CloakSmoke;
  PlayerBump(g, {1, 0});
  EXPECT_EQ(g.Clouds.at({0, 0}), CloudFog);
  // Set directly, so the second move starts on the holed wall, a kind that takes no fog.
  g.Player.P = {0, 1};
  PlayerBump(g, {1, 1});
  EXPECT_FALSE(g.Clouds.contains({0, 1})) << "no smoke on a holed wall";
}

TEST(WallJumpTest, Landings) {
  struct tc {
    std::string_view row;  // the player pushes off the wall to its east
    int32_t landingX;
  };
  // With the player at x = 3 in "◊..@#", the path is 3, 2, 1, 0. The chasm at 0 cannot be stood
  // on, so the landing is 1. In "....@#" the player starts at 4 and the third cell is 1, so the
  // open cell at 0 is never reached.
  for (const tc& c : {
           tc{"#..@#", 1},   // two free cells
           tc{"...@#", 0},   // three free cells
           tc{"....@#", 1},  // never more than three
           tc{"◊..@#", 1},   // a chasm as third cell: back to the second
           tc{"π..@#", 0},   // a table can be landed on
           tc{"#.g@#", 1},   // over a monster on the first cell
       }) {
    game g = ready({c.row});
    fakeUI ui;
    g.md = &ui;
    const Point from = g.Player.P;
    // The bump goes east into the wall; the jump goes west.
    const bumpResult r = PlayerBump(g, from.Shift(1, 0));
    ASSERT_FALSE(r.err) << c.row << ": " << r.err.Text();
    EXPECT_FALSE(r.again) << c.row;
    EXPECT_EQ(g.Player.P, (Point{c.landingX, 0})) << c.row;
    EXPECT_EQ(count(g, StatusExhaustion), 5) << c.row;
    EXPECT_EQ(g.Stats.WallJumps, 1) << c.row;
    // A wall jump has its own counter and is not a move.
    EXPECT_EQ(g.Stats.Moves, 0) << c.row;
    EXPECT_EQ(lastLog(g), "You jump by propelling yourself against the wall.") << c.row;
    ASSERT_FALSE(ui.pushed.empty()) << c.row;
    EXPECT_EQ(ui.pushed.front(), from) << c.row;
    // The animated path must stop at the landing, also in the chasm row where its last cell was
    // dropped.
    EXPECT_EQ(ui.pushed.back(), g.Player.P) << c.row;
  }
}

TEST(WallJumpTest, NoExhaustionWhenSwiftOrAcrobatic) {
  game swift = levelOf({"...@#"});
  swift.Player.Statuses[StatusSwiftness] = 2;
  const bumpResult r = PlayerBump(swift, {4, 0});
  // The wall jump passes through the swiftness count in PlayerBump like any other move, so it
  // leaves the turn open.
  EXPECT_TRUE(r.again) << "a swift jump is free";
  EXPECT_EQ(count(swift, StatusExhaustion), 0);

  game cloaked = levelOf({"...@#"});
  cloaked.Player.Inventory.Body = CloakAcrobat;
  // The cloak prevents exhaustion only; the jump still uses the turn.
  EXPECT_FALSE(PlayerBump(cloaked, {4, 0}).again);
  EXPECT_EQ(count(cloaked, StatusExhaustion), 0);
  EXPECT_EQ(cloaked.Player.P, (Point{0, 0}));
}

TEST(WallJumpTest, FindJumpTargetIsTheNearestFreeCell) {
  game g = levelOf({
      "##.##",
      "#@gg.",
      "#####",
  });
  // The gap at (2, 0) touches the first guard at distance 1. The player's cell is just as near but
  // is excluded.
  EXPECT_EQ(FindJumpTarget(g, g.Monsters[0]), (Point{2, 0}));
  g.Dungeon.SetCell({2, 0}, WallCell);
  // Neither the player's cell nor the other monster's will do.
  EXPECT_EQ(FindJumpTarget(g, g.Monsters[0]), (Point{4, 1}));
  g.Dungeon.SetCell({4, 1}, ChasmCell);
  // A chasm is no landing without levitation, so nothing is left within reach.
  EXPECT_EQ(FindJumpTarget(g, g.Monsters[0]), (Point{-1, -1}));
}

TEST(PassTest, ByKindAndStatus) {
  struct tc {
    // One terrain kind with the expected answer for each state: walking plainly, levitating or
    // digging, and jumping plainly or levitating.
    cell c;
    bool pass, passLevitating, passDigging, jump, jumpLevitating;
  };
  for (const tc& k : {
           tc{GroundCell, true, true, true, true, true},
           tc{WallCell, false, false, true, false, false},
           tc{HoledWallCell, true, true, true, false, false},
           tc{WindowCell, false, false, true, false, false},
           tc{BarrierCell, false, true, false, false, true},
           tc{ChasmCell, false, true, false, true, true},
           tc{DoorCell, true, true, true, false, false},
           tc{BarrelCell, true, true, true, false, false},
           tc{TreeCell, true, true, true, false, false},
           tc{TableCell, true, true, true, true, true},
           tc{WaterCell, true, true, true, true, true},
       }) {
    game g = levelOf({"@."});
    const Point p{1, 0};
    g.Dungeon.SetCell(p, k.c);
    EXPECT_EQ(PlayerCanPass(g, p), k.pass) << k.c;
    EXPECT_EQ(PlayerCanJumpPass(g, p), k.jump) << k.c;
    g.Player.Statuses[StatusLevitation] = 3;
    EXPECT_EQ(PlayerCanPass(g, p), k.passLevitating) << k.c;
    EXPECT_EQ(PlayerCanJumpPass(g, p), k.jumpLevitating) << k.c;
    // Levitation is set back to 0 before digging is tried, so that each column shows the effect of
    // one status alone. A count of 0 is the same as not having the status.
    g.Player.Statuses[StatusLevitation] = 0;
    g.Player.Statuses[StatusDig] = 3;
    EXPECT_EQ(PlayerCanPass(g, p), k.passDigging) << k.c;
  }
  const game g = levelOf({"@."});
  EXPECT_FALSE(PlayerCanPass(g, {-1, 0}));
  // Column 80 is just past the right edge.
  EXPECT_FALSE(PlayerCanJumpPass(g, {80, 0}));
}

// The second call must neither print again nor add to the effect: confusion stays at 5, and the
// bonus health is 4, not 8.
TEST(PlayerEffectsTest, ConfusionAndLignificationTakeEffectOnce) {
  game g = levelOf({"@"});
  Confusion(g);
  Confusion(g);
  EXPECT_EQ(logTexts(g), std::vector<std::string>{"You feel confused."});
  EXPECT_EQ(count(g, StatusConfusion), 5);

  EnterLignification(g);
  EnterLignification(g);
  EXPECT_EQ(g.Player.HPbonus, 4);
  EXPECT_EQ(count(g, StatusLignification), 4);
  EXPECT_EQ(lastLog(g), "You feel rooted to the ground.");
}

TEST(CollectGroundTest, Magaras) {
  game g = levelOf({"@.."});
  // One filled and two empty slots, so the first pick-up must go to slot 1.
  g.Player.Magaras = {{DigMagara, 3}, {}, {}};
  const magara blink{BlinkMagara, 2};
  g.Dungeon.SetCell({1, 0}, MagaraCell);
  g.Objects.Magaras[{1, 0}] = blink;
  g.Dungeon.SetCell({2, 0}, MagaraCell);
  g.Objects.Magaras[{2, 0}] = {TeleportMagara, 1};
  // Comes after the magaras are placed, so they are part of what the player already sees.
  settle(g);
  PlayerBump(g, {1, 0});
  EXPECT_EQ(g.Player.Magaras[1], blink);
  EXPECT_EQ(terrain(g.Dungeon.Cell({1, 0})), GroundCell);
  // The object map and the terrain both have to forget a taken magara; when the pack is full, both
  // keep it.
  EXPECT_FALSE(g.Objects.Magaras.contains({1, 0}));
  EXPECT_EQ(lastLog(g), "You take the magara of blinking.");
  EXPECT_TRUE(g.AutoexploreMapRebuild);
  ASSERT_FALSE(g.Stats.Story.empty());
  EXPECT_NE(g.Stats.Story.back().find("Took magara of blinking"), std::string::npos);

  // With every slot taken the magara stays where it lies.
  g.Player.Magaras[2] = {FogMagara, 1};
  PlayerBump(g, {2, 0});
  EXPECT_EQ(lastLog(g), "You stand over a magara of teleportation.");
  EXPECT_EQ(terrain(g.Dungeon.Cell({2, 0})), MagaraCell);
  EXPECT_TRUE(g.Objects.Magaras.contains({2, 0}));
}

TEST(CollectGroundTest, Bananas) {
  // Four is the most the player can carry, so 3 tests the pick-up that fills the pack and 4 the
  // refusal.
  for (const int32_t carried : {3, 4}) {
    game g = levelOf({"@."});
    g.Player.Bananas = carried;
    g.Dungeon.SetCell({1, 0}, BananaCell);
    g.Objects.Bananas[{1, 0}] = true;
    settle(g);
    PlayerBump(g, {1, 0});
    if (carried == 3) {
      EXPECT_EQ(g.Player.Bananas, 4);
      ASSERT_GE(g.Log.size(), 2u);
      // The achievement is logged after the pick-up, which makes the banana message the last but
      // one.
      EXPECT_EQ(g.Log[g.Log.size() - 2].Text, "You take a banana.");
      EXPECT_EQ(lastLog(g), "Achievement: Banana Collector.");
      EXPECT_EQ(terrain(g.Dungeon.Cell({1, 0})), GroundCell);
      EXPECT_FALSE(g.Objects.Bananas.contains({1, 0}));
    } else {
      EXPECT_EQ(g.Player.Bananas, 4);
      EXPECT_EQ(lastLog(g), "There is a banana, but your pack is already full.");
      EXPECT_EQ(terrain(g.Dungeon.Cell({1, 0})), BananaCell);
    }
  }
}

TEST(CollectGroundTest, FakeStairsAndStairs) {
  game g = levelOf({"@.."});
  fakeUI ui;
  g.md = &ui;
  g.Dungeon.SetCell({1, 0}, FakeStairCell);
  g.Dungeon.SetCell({2, 0}, StairCell);
  g.Objects.Stairs[{2, 0}] = NormalStair;
  settle(g);
  PlayerBump(g, {1, 0});
  // Fake stairs turn into ground on the first visit, so they are found only once.
  EXPECT_EQ(terrain(g.Dungeon.Cell({1, 0})), GroundCell);
  ASSERT_GE(g.Log.size(), 2u);
  EXPECT_EQ(g.Log[g.Log.size() - 2].Text, "You stand over fake stairs.");
  EXPECT_EQ(g.Log.back().Text, "Harmonic illusions!");
  EXPECT_EQ(g.Log.back().Style, logSpecial);
  EXPECT_EQ(ui.fakeStairs, 1);
  // Real stairs are only described. Standing on them neither descends nor changes the cell.
  PlayerBump(g, {2, 0});
  EXPECT_EQ(lastLog(g), "You are standing over stairs downwards.");
}

TEST(RestTest, Refusals) {
  struct tc {
    std::string name;
    std::function<void(game&)> setup;
    std::string want;
  };
  // A starting point that passes the barrel and health checks, so the cases built on it fail on
  // their own condition.
  const auto wounded = [](game& g) {
    g.Dungeon.SetCell(g.Player.P, BarrelCell);
    g.Player.HP = 2;
  };
  for (const tc& c : std::vector<tc>{
           {"not in a barrel", [](game& g) { g.Player.HP = 2; },
            "This place is not safe for sleeping."},
           {"flames",
            [&](game& g) {
              wounded(g);
              g.Clouds[g.Player.P] = CloudFire;
            },
            "You cannot rest on flames."},
           {"healthy",
            [](game& g) {
              g.Dungeon.SetCell(g.Player.P, BarrelCell);
              // Being hidden is a status that does not justify a rest.
              g.Player.Statuses[StatusHidden] = 1;
            },
            "You do not need to rest."},
           {"no banana",
            [&](game& g) {
              wounded(g);
              g.Player.Bananas = 0;
            },
            "You cannot sleep without eating for dinner a banana first."},
       }) {
    // The base state has full health, full magic and one banana; each setup then changes only what
    // its case needs.
    game g = levelOf({"@"});
    g.Player.HP = g.Player.HPMax();
    g.Player.MP = g.Player.MPMax();
    g.Player.Bananas = 1;
    c.setup(g);
    EXPECT_EQ(Rest(g).Text(), c.want) << c.name;
    EXPECT_FALSE(g.Resting) << c.name;
  }
}

TEST(RestTest, StartsWhenAStatusJustifiesIt) {
  game g = levelOf({"@"});
  g.Dungeon.SetCell(g.Player.P, BarrelCell);
  g.Player.HP = g.Player.HPMax();
  g.Player.MP = g.Player.MPMax();
  g.Player.Bananas = 2;
  // Health and magic are full, so exhaustion alone must be the reason that allows the rest.
  g.Player.Statuses[StatusExhaustion] = 3;
  EXPECT_FALSE(Rest(g));
  EXPECT_TRUE(g.Resting);
  EXPECT_GE(g.RestingTurns, 0);
  // The counter begins at a random value from 0 to 4, so only its range can be checked.
  EXPECT_LE(g.RestingTurns, 4);
  // The banana is paid when the rest starts, not when it ends.
  EXPECT_EQ(g.Player.Bananas, 1);
}

TEST(FallAbyssTest, HurtsAndDescendsOrKills) {
  struct tc {
    int32_t depth;
    fallCause how;
  };
  // Depth 8 kills however the fall came about. Depth 11 appears only with an involuntary fall, the
  // kind that kills there.
  for (const tc& c : {tc{8, FallJumped}, tc{8, FallInvoluntary}, tc{11, FallInvoluntary}}) {
    game g = levelOf({"@"});
    g.Depth = c.depth;
    g.Player.HP = 5;
    g.Player.MP = 1;
    g.Player.Bananas = 2;
    FallAbyss(g, c.how);
    EXPECT_EQ(g.Player.HP, 0) << c.depth;
    // Losing 2 from 1 stops at 0 and does not go negative.
    EXPECT_EQ(g.Player.MP, 0) << c.depth;
    EXPECT_EQ(g.Player.Bananas, 1) << c.depth;
    EXPECT_EQ(g.Depth, c.depth);
  }
  game shallow = levelOf({"@"});
  shallow.Depth = 3;
  shallow.Player.HP = 2;
  shallow.Player.MP = 3;
  FallAbyss(shallow, FallJumped);
  EXPECT_EQ(shallow.Depth, 4) << "one level down";
  // Health 2 would drop to 0, but the fall leaves at least 1 to a living player.
  EXPECT_EQ(shallow.Player.HP, 1);
  EXPECT_EQ(shallow.Player.MP, 1);

  game levitating = levelOf({"@"});
  levitating.Depth = 8;
  levitating.Player.HP = 5;
  levitating.Player.Statuses[StatusLevitation] = 2;
  FallAbyss(levitating, FallInvoluntary);
  // Levitation returns before any loss, even at a depth where the fall would kill.
  EXPECT_EQ(levitating.Player.HP, 5);
}

TEST(PlayerEffectsTest, SwiftFogSurroundsThePlayer) {
  // The wall south of the player removes two of the 13 cells within two steps: itself and the one
  // behind it. Eleven get fog.
  game g = levelOf({".....", ".....", "..@..", "..#..", "....."});
  SwiftFog(g);
  for (int32_t y = 0; y < 5; ++y) {
    for (int32_t x = 0; x < 5; ++x) {
      const Point p{x, y};
      // Two steps around walls: the cell behind the wall is three steps away.
      const bool want = p != Point{2, 3} && p != Point{2, 4} &&
                        tessera::paths::DistanceManhattan(p, g.Player.P) <= 2;
      EXPECT_EQ(g.Clouds.contains(p), want) << x << "," << y;
    }
  }
  EXPECT_EQ(count(g, StatusSwiftness), 3);
  EXPECT_EQ(lastLog(g), "You feel an energy burst and smoke comes out from you.");
}

TEST(PlayerEffectsTest, TeleportationGoesFar) {
  const std::string open(80, '.');
  // Eleven open rows of 80 cells leave plenty of floor at 15 steps or more from the centre.
  game g = levelOf({open, open, open, open, open, open, open, open, open, open, open});
  g.Player.P = {40, 5};
  fakeUI ui;
  g.md = &ui;
  Teleportation(g);
  EXPECT_GE(tessera::paths::DistanceManhattan(g.Player.P, {40, 5}), 15);
  EXPECT_EQ(ui.teleports, 1);
  // The first entry is checked instead of the last, as arriving may log more.
  EXPECT_EQ(logTexts(g).front(), "You teleport away.");
}

TEST(PlayerEffectsTest, ExtinguishFire) {
  game g = levelOf({"@"});
  g.Dungeon.SetCell({0, 0}, CampfireCell);
  g.Objects.Lights[{0, 0}] = true;
  EXPECT_FALSE(ExtinguishFire(g));
  EXPECT_EQ(terrain(g.Dungeon.Cell({0, 0})), ExtinguishedCampfireCell);
  EXPECT_FALSE(g.Objects.Lights.at({0, 0}));
  EXPECT_EQ(g.Stats.Extinguishments, 1);
  EXPECT_EQ(lastLog(g), "You extinguish the fire.");
  // An error converts to true, so this expects the second attempt to be refused, because the cell
  // is no longer a burning campfire.
  EXPECT_TRUE(ExtinguishFire(g)) << "no campfire any more";
  EXPECT_EQ(g.Stats.Extinguishments, 1);
}

}  // namespace
}  // namespace sundrelin
