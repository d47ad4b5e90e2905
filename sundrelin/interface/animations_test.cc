/*
 * Records animations on a small fixed level and compares the frames, written out as text, with
 * expected ones. The fixture rebuilds the game and draws it before each test, so that an effect is
 * measured from a screen that already shows the level; seeding the process generator makes the
 * random effects repeatable. Further tests send keys and animation messages to the model to check
 * how frames are played, joined and cut. The last one runs the whole game with a test driver and
 * compares the replay with the displayed frames.
 */
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "fmt/format.h"
#include "gtest/gtest.h"
#include "sundrelin/interface/colors.h"
#include "sundrelin/interface/draw.h"
#include "sundrelin/interface/model.h"
#include "sundrelin/monsters/monster.h"
#include "sundrelin/perception/los.h"
#include "sundrelin/persist/io.h"
#include "sundrelin/rules/events.h"
#include "sundrelin/rules/settings.h"
#include "sundrelin/rungame.h"
#include "sundrelin/testing/testgame.h"
#include "sundrelin/testing/testhome.h"
#include "tessera/recording.h"
#include "tessera/rl/events.h"
#include "tessera/rl/grid.h"
#include "tessera/stream.h"
#include "tessera/testdriver.h"
#include "tessera/utf8.h"

namespace sundrelin {
namespace {

using tessera::Effect;
using tessera::Msg;
using tessera::MsgKeyDown;
using tessera::Point;

// The player at (2, 2), a guard at (4, 2), a barrel at (5, 1) and a room beyond a door that the
// player does not see into.
const std::vector<std::string_view> animLevel = {
    "#######...",  //
    "#....&#...",  //
    "#.@.g.+...",  //
    "#.....#...",  //
    "#######...",
};

constexpr Point animPlayer{2, 2};
constexpr Point animGuard{4, 2};

// A frame as "duration: x,y rune fg/bg/attrs; ...", cells in their recorded order.
std::string animFrameText(const AnimFrame& f) {
  // A single lit cell reads like "25: 3,2 * 3/1/1;": 25 ms, column 3, row 2, foreground 3,
  // background 1, attributes 1. A frame without changes is just "25:".
  std::string s =
      fmt::format("{}:", std::chrono::duration_cast<std::chrono::milliseconds>(f.Duration).count());
  for (const tessera::FrameCell& c : f.Cells) {
    std::string rune;
    tessera::AppendUTF8(rune, c.Cell.Rune);
    s += fmt::format(" {},{} {} {}/{}/{};", c.P.X, c.P.Y, rune, c.Cell.Style.Fg, c.Cell.Style.Bg,
                     c.Cell.Style.Attrs);
  }
  return s;
}

std::vector<std::string> animFramesText(const std::vector<AnimFrame>& frames) {
  std::vector<std::string> out;
  for (const AnimFrame& f : frames) out.push_back(animFrameText(f));
  return out;
}

// The message of an effect's command, looking into batches for an animation message.
Msg animMessageOf(const Effect& eff) {
  // The command is run right here, so one made by animNext sleeps for its frame's duration first.
  // An effect that is no command gives an empty message.
  const tessera::Cmd* cmd = eff.AsCmd();
  if (cmd == nullptr) return {};
  Msg msg = (*cmd)();
  if (const auto* batch = std::any_cast<tessera::msgBatch>(&msg)) {
    // The search goes into nested batches and stops at the first animation message. With none it
    // gives an empty message, on which the callers' any_cast to msgAnim throws.
    for (const Effect& e : *batch->Effects) {
      if (Msg m = animMessageOf(e); m.type() == typeid(msgAnim)) return m;
    }
    return {};
  }
  return msg;
}

class AnimationsTest : public testing::Test {
 protected:
  // Other tests may leave the process-wide flag set.
  void SetUp() override {
    SetNoAnimations(false);
    fresh();
  }
  void TearDown() override { SetNoAnimations(false); }

  // The fixture's game, drawn on the screen, with no animation pending.
  void fresh() {
    // Waiting frames have to go, as startAnimSeq would otherwise continue from their picture, and
    // the examined position is reset because one of the cases sets it.
    md.anims.frames.clear();
    md.targ = targeting{};
    md.g = levelOf(animLevel);
    md.g.md = &md;
    tessera::Rand rd(1);
    InitPlayer(md.g, rd);
    md.g.Version = Version;  // a save of another version would not be resumed
    md.g.Player.P = animPlayer;
    // Above the 15 HP at which WoundedAnimation adds its second flash.
    md.g.Player.HP = 20;
    md.g.Monsters[0].Attack = 1;
    md.g.Monsters[0].State = Wandering;
    md.g.Monsters[0].Search = {-1, -1};
    md.g.Bands = {bandInfo{.Path = {animGuard}, .Kind = 0, .Beh = BehGuard}};
    // Sight depends on the level and on where the player stands, so it is computed after both are
    // set; ExplosionAnimation skips cells that the player does not see.
    ComputeLOS(md.g);
    md.mode = modeNormal;
    // Puts the level on the screen, which resetAnimations copies; otherwise the first frame of an
    // effect could hold the whole level.
    md.Draw();
  }

  std::vector<std::string> frames() const { return animFramesText(md.anims.frames); }
  // The guard moved beside the player, hunting it and due to hit it in the coming turn.
  void huntingGuardBesidePlayer() {
    monster& guard = md.g.Monsters[0];
    // The cache is moved along with the guard: the old cell is cleared before P changes, and the
    // new cell gets 1, as 0 stands for no monster.
    md.g.MonstersPosCache[static_cast<size_t>(idx(guard.P))] = 0;
    guard.P = {3, 2};
    md.g.MonstersPosCache[static_cast<size_t>(idx(guard.P))] = 1;
    guard.State = Hunting;
    guard.Target = animPlayer;
    guard.Dir = {-1, 0};
    PushEvent(md.g, monsterTurnEvent{0}, md.g.Turn + 1);
  }

  // The screen's cell at map position p, as the last Draw left it.
  tessera::Cell screenAt(Point p) const { return md.gd.At(p.Shift(0, 2)); }

  testHome home;
  model md{tessera::NewGrid(80, 24)};
};

struct animCase {
  std::string name;
  std::function<void(model&)> record;
  std::vector<std::string> want;
};

// Every effect once, on the fixture's level; the random ones from a seeded process generator.
std::vector<animCase> animCases() {
  // The lambdas below take a copy of this vector, as they are called after the function has
  // returned.
  const std::vector<Point> line = {{3, 2}, animGuard};
  return {
      {"swapping",
       [](model& m) { m.SwappingAnimation(animGuard, animPlayer); },
       {"25:", "75: 2,2 Φ 5/1/1; 4,2 Φ 2/1/1;", "75: 2,2 Φ 2/1/1; 4,2 Φ 5/1/1;"}},
      {"teleport",
       [](model& m) {
         m.TeleportAnimation(animPlayer, {1, 3}, false);
       },
       {"100: 2,2 Φ 7/1/1;"}},
      {"teleport both",
       [](model& m) {
         m.TeleportAnimation(animPlayer, {1, 3}, true);
       },
       {"100: 2,2 Φ 5/1/1; 1,3 Φ 7/1/1;"}},
      {"projectile",
       [line](model& m) { m.MonsterProjectileAnimation(line, U'*', 3); },
       {"25: 3,2 * 3/1/1;", "25: 3,2 . 3/1/1; 4,2 * 3/1/1;"}},
      {"projectile over the examined cell",
       [line](model& m) {
         // Drawing the level reverses the examined cell, and Draw keeps that attribute, hence 3
         // instead of 1 at (3, 2).
         m.targ.ex.p = line.front();
         m.MonsterProjectileAnimation(line, U'*', 3);
       },
       {"25: 3,2 * 3/1/3;", "25: 3,2 . 3/1/3; 4,2 * 3/1/1;"}},
      {"javelin",
       [](model& m) {
         // Right, above, upper right and upper left of the player at (2, 2): one cell for each of
         // the four runes.
         const std::vector<Point> ps = {{3, 2}, {2, 1}, {3, 1}, {1, 1}};
         m.MonsterJavelinAnimation(ps);
       },
       {"25:", "25: 3,2 — 10/1/1;", "25: 2,1 | 10/1/1; 3,2 . 3/1/1;",
        "25: 2,1 . 3/1/1; 3,1 / 10/1/1;", "25: 1,1 \\ 10/1/1; 3,1 . 3/1/1;"}},
      {"explosion",
       [](model& m) { m.ExplosionAnimation(0, animGuard); },
       {"25:",
        "100: 3,1 : 4/1/3; 4,1 ; 2/1/3; 5,1 , 2/1/3; 3,2 : 2/1/3; 4,2 √ 2/1/3; 5,2 ~ 2/1/3; 3,3 % "
        "2/1/3; 4,3 % 2/1/3; 5,3 : 2/1/3;",
        "100: 3,1 , 2/1/3; 4,1 } 4/1/3; 5,1 ~ 4/1/3; 3,2 \\ 4/1/3; 5,2 : 4/1/3; 4,3 ~ 4/1/3; 5,3 ; "
        "2/1/3;",
        "100: 4,1 ; 4/1/3; 5,1 , 2/1/3; 3,2 : 2/1/3; 4,2 √ 4/1/3; 5,2 } 2/1/3; 3,3 \\ 2/1/3; 4,3 : "
        "2/1/3; 5,3 % 2/1/3;"}},
      {"explosion around a blown-up wall",
       [](model& m) {
         // The centre is the door: kind 2 leaves it out, and the cells beyond it are out of sight,
         // which leaves the column x = 5. The last frame lacks (5, 1) because that cell drew the
         // same look twice in a row.
         m.ExplosionAnimation(2, {6, 2});
       },
       {"25:", "100: 5,1 : 13/1/3; 5,2 ; 6/1/3; 5,3 : 6/1/3;",
        "100: 5,1 , 6/1/3; 5,2 % 6/1/3; 5,3 ~ 6/1/3;", "100: 5,2 : 13/1/3; 5,3 \\ 13/1/3;"}},
      {"wall explosion",
       [](model& m) {
         m.WallExplosionAnimation({2, 0});
       },
       {"25: 2,0 % 13/1/3;", "25: 2,0 % 6/1/3;"}},
      {"waves over the grid",
       [](model& m) {
         // Variant 0 reaches the walls at (1, 0) and (0, 1), which the next case, from the same
         // start, leaves out. The second frame also puts the start cell back.
         m.LOSWavesAnimation(1, 0, {1, 1});
       },
       {"25: 1,1 . 7/1/3;",
        "25: 1,0 # 7/1/3; 0,1 # 7/1/3; 1,1 . 3/1/1; 2,1 . 7/1/3; 1,2 . 7/1/3;"}},
      {"waves over non-walls",
       [](model& m) {
         m.LOSWavesAnimation(1, 3, {1, 1});
       },
       {"25: 1,1 . 7/1/3;", "25: 1,1 . 3/1/1; 2,1 . 7/1/3; 1,2 . 7/1/3;"}},
      {"wave", [line](model& m) { m.WaveAnimation(line, 4); }, {"25: 3,2 . 4/1/3; 4,2 g 4/1/3;"}},
      {"beams",
       [line](model& m) { m.BeamsAnimation(line, 1); },
       {"25:", "50: 3,2 × 4/1/3; 4,2 × 4/1/3;", "50: 3,2 * 4/1/3; 4,2 * 4/1/3;", "50:"}},
      {"wounded", [](model& m) { m.WoundedAnimation(); }, {"50: 2,2 @ 4/1/1;"}},
      {"wounded badly",
       [](model& m) {
         m.g.Player.HP = 3;
         m.WoundedAnimation();
       },
       {"50: 2,2 @ 4/1/1;", "50: 2,2 @ 10/1/1;"}},
      {"good effect",
       [](model& m) { m.PlayerGoodEffectAnimation(); },
       {"25:", "50: 2,2 @ 3/1/1;", "50: 2,2 @ 4/1/1;"}},
      {"status end", [](model& m) { m.StatusEndAnimation(); }, {"50: 2,2 @ 13/1/1;"}},
      {"effect at the player", [](model& m) { m.EffectAtPPAnimation(); }, {"50: 2,2 @ 7/1/1;"}},
      {"fake stairs", [](model& m) { m.FoundFakeStairsAnimation(); }, {"100: 2,2 @ 6/1/1;"}},
      {"push",
       [](model& m) {
         const std::vector<Point> ps = {animPlayer, {2, 3}, {3, 3}};
         m.PushAnimation(ps);
       },
       {"100: 2,2 × 5/1/1; 2,3 × 5/1/1; 3,3 @ 5/1/1;"}},
      {"magic mapping", [](model& m) { m.MagicMappingAnimation(); }, {"25:"}},
  };
}

TEST_F(AnimationsTest, EachEffectRecordsItsFrames) {
  for (const animCase& c : animCases()) {
    // A new fixture per case keeps the frames of one effect out of the next. The seed is set after
    // it, so that the expected runes and colours do not depend on random numbers used by the
    // setup.
    fresh();
    ProcessRand().Seed(42);
    c.record(md);
    EXPECT_EQ(frames(), c.want) << c.name;
  }
}

TEST_F(AnimationsTest, EveryRecordedRuneHasAnAsciiStandIn) {
  std::vector<animCase> cases = animCases();
  cases.push_back({"noise", [](model& m) { m.NoiseAnimation(std::vector<Point>{{3, 3}}); }, {}});
  for (const animCase& c : cases) {
    fresh();
    // The five runs add to one list of frames; several seeds bring up more of the runes drawn at
    // random.
    for (const uint64_t seed : {1, 2, 3, 4, 5}) {
      ProcessRand().Seed(seed);
      c.record(md);
    }
    for (const AnimFrame& f : md.anims.frames) {
      for (const tessera::FrameCell& fc : f.Cells) {
        EXPECT_LT(AsciiFallback(fc.Cell.Rune), 0x7f) << c.name << " U+" << std::hex << fc.Cell.Rune;
      }
    }
  }
}

TEST_F(AnimationsTest, NoiseSpreadsOverTheGridThenShowsTheLuresAndThePlayer) {
  const std::vector<Point> lures = {{8, 2}, {3, 3}};
  md.NoiseAnimation(lures);
  // One front for each cost from 0 to 12, then the two lure frames.
  ASSERT_EQ(md.anims.frames.size(), 15u);
  const std::vector<std::string> all = frames();
  EXPECT_EQ(all[0], "25: 2,2 @ 7/1/3;");
  // The lure at (8, 2) lies beyond the door, out of sight: it is shown all the same, with
  // background 0 instead of 1.
  EXPECT_EQ(std::vector<std::string>(all.end() - 2, all.end()),
            (std::vector<std::string>{"50: 2,2 @ 13/1/3; 8,2 ♫ 13/0/3; 3,3 ♫ 13/1/3;",
                                      "50: 2,2 @ 7/1/3; 8,2 ♫ 7/0/3; 3,3 ♫ 7/1/3;"}));
}

TEST_F(AnimationsTest, TheAbyssDissolvesTheScreensMapInFiveDrawnSteps) {
  // The pictures were taken while the map was unexplored: the map drawn since must dissolve all
  // the same.
  md.gd.Slice({{0, 2}, {80, 23}}).Fill({' ', {ColorFgUnknown, ColorBgDark, AttrMap}});
  // Both pictures take over this blank map, and drawing the level afterwards changes the screen
  // alone. Without the reset in continueFromScreen the steps would find nothing to change.
  md.initAnimations();
  md.Draw();
  ProcessRand().Seed(7);
  md.AbyssFallAnimation();
  // A second generator with the same seed repeats the steps that the effect drew for its cells.
  tessera::Rand rd(7);
  tessera::rl::Grid steps = tessera::rl::NewGrid(DungeonWidth, DungeonHeight);
  steps.FillFunc([&rd] { return rd.IntN(5); });
  ASSERT_EQ(md.anims.frames.size(), 5u);
  const tessera::Grid screen = md.gd.Slice({{0, 2}, {80, 23}});
  const tessera::Cell blank{' ', {ColorFgUnknown, ColorBgDark, AttrMap}};
  for (int32_t i = 0; i < 5; ++i) {
    std::vector<tessera::FrameCell> want;
    for (int32_t y = 0; y < DungeonHeight; ++y) {
      for (int32_t x = 0; x < DungeonWidth; ++x) {
        // A cell that was blank on the screen does not change and so is in no frame.
        if (steps.AtU({x, y}) == i && screen.At({x, y}) != blank) want.push_back({blank, {x, y}});
      }
    }
    // With nothing expected, the comparison below could pass on an empty frame and show nothing.
    EXPECT_FALSE(want.empty());
    EXPECT_EQ(md.anims.frames[static_cast<size_t>(i)].Cells, want) << i;
    EXPECT_EQ(md.anims.frames[static_cast<size_t>(i)].Duration, std::chrono::milliseconds(25));
  }
}

TEST_F(AnimationsTest, WithoutAnimationsNoEffectRecordsOrDraws) {
  SetNoAnimations(true);
  std::vector<animCase> cases = animCases();
  cases.push_back({"noise", [](model& m) { m.NoiseAnimation(std::vector<Point>{{3, 3}}); }, {}});
  cases.push_back({"abyss", [](model& m) { m.AbyssFallAnimation(); }, {}});
  for (const animCase& c : cases) {
    fresh();
    ProcessRand().Seed(42);
    c.record(md);
    EXPECT_TRUE(md.anims.frames.empty()) << c.name;
    // An untouched generator gives the same next number as a new one with the same seed.
    EXPECT_EQ(ProcessRand().Uint64(), tessera::Rand(42).Uint64()) << c.name;
  }
}

TEST_F(AnimationsTest, AKeyCutsABeamAndTheMapComesBackFromTheGame) {
  const std::vector<Point> beam = {{3, 2}, animGuard};
  md.BeamsAnimation(beam, 2);
  const int32_t idx = md.anims.idx;
  EXPECT_TRUE(md.Draw().Bounds().Empty()) << "nothing is shown before the first message";
  // A message uses up one frame and returns the command for the next, so two of the beam's four
  // frames are left after the loop.
  for (int shown = 0; shown < 2; ++shown) {
    const Effect next = md.Update(msgAnim{idx});
    EXPECT_EQ(std::any_cast<msgAnim>(animMessageOf(next)).Idx, idx);
    EXPECT_FALSE(md.Draw().Bounds().Empty());
  }
  const tessera::Cell lit = screenAt({3, 2});
  EXPECT_TRUE(lit.Rune == '*' || lit.Rune == U'\u00d7');
  EXPECT_EQ(lit.Style, (tessera::Style{ColorFgMagicPlace, ColorBgLOS, 3}));

  md.Update(tessera::MsgMouse{tessera::MouseMove, {3, 4}, {}, {}});
  EXPECT_EQ(md.anims.frames.size(), 2u) << "moving the mouse does not cut";
  // Z is bound to nothing in the default normal-mode table, so the frames go because of the key
  // press itself and not through an action.
  md.Update(MsgKeyDown{"Z", {}, {}});
  EXPECT_TRUE(md.anims.frames.empty());
  // The raised index marks messages still under way for the cut animation as outdated.
  EXPECT_EQ(md.anims.idx, idx + 1);
  md.Draw();
  EXPECT_EQ(screenAt({3, 2}), (tessera::Cell{'.', {ColorFgLOS, ColorBgLOS, AttrMap}}));
  EXPECT_EQ(screenAt(animGuard).Rune, 'g');

  // The cut animation's timer fires late, into a new animation: it is ignored.
  md.WallExplosionAnimation({2, 0});
  EXPECT_FALSE(md.Update(msgAnim{idx}));
  EXPECT_FALSE(md.anims.draw);
  EXPECT_EQ(md.anims.frames.size(), 2u);
  EXPECT_EQ(md.anims.idx, idx + 1);
  md.Update(tessera::MsgMouse{tessera::MouseMain, {3, 4}, {}, {}});
  EXPECT_TRUE(md.anims.frames.empty()) << "a click cuts";
}

TEST_F(AnimationsTest, TwoEffectsOfOneActionPlayAsOneAnimation) {
  // A hunting guard beside the player hits it down to its last hit point: the player flashes
  // once for the hit and once for the critical warning.
  huntingGuardBesidePlayer();
  md.g.Player.HP = 2;
  const int32_t idx = md.anims.idx;

  const Effect eff = md.Update(MsgKeyDown{".", {}, {}});
  ASSERT_EQ(md.g.Player.HP, 1);
  // At 1 HP a wounded effect records two flashes, so four frames are two such effects in one list,
  // played under one index.
  ASSERT_EQ(md.anims.frames.size(), 4u);
  EXPECT_EQ(std::any_cast<msgAnim>(animMessageOf(eff)).Idx, idx) << "the animation starts at once";
  std::vector<tessera::Color> flashes;
  for (int shown = 0; shown < 4; ++shown) {
    md.Update(msgAnim{idx});
    md.Draw();
    flashes.push_back(screenAt(animPlayer).Style.Fg);
  }
  EXPECT_EQ(flashes, (std::vector<tessera::Color>{ColorFgHPwounded, ColorFgHPcritical,
                                                  ColorFgHPwounded, ColorFgHPcritical}));
  EXPECT_FALSE(md.Update(msgAnim{idx}));
  EXPECT_EQ(md.anims.idx, idx + 1) << "the animation is over";
  md.Draw();
  EXPECT_EQ(screenAt(animPlayer), (tessera::Cell{'@', {ColorFgPlayer, ColorBgLOS, AttrMap}}));
}

// Whether the frame shows the player's cell in the colour of a hit.
bool showsTheHit(const tessera::Frame& f) {
  return std::any_of(f.Cells.begin(), f.Cells.end(), [](const tessera::FrameCell& c) {
    // These frames cover the whole screen, so the map position is moved down two rows, to (2, 4).
    return c.P == animPlayer.Shift(0, 2) && c.Cell.Style.Fg == ColorFgHPwounded;
  });
}

TEST_F(AnimationsTest, TheReplayRecordsTheAnimationFramesUnlessAnimationsAreOff) {
  huntingGuardBesidePlayer();
  // A save holds no more HP than the maximum; one hit leaves the player standing.
  md.g.Player.HP = md.g.Player.HPMax();
  for (const bool off : {false, true}) {
    ASSERT_FALSE(Save(md.g));
    // A resumed game appends its frames to the recording: each run here starts without one.
    std::filesystem::remove(home.File(ReplayPartFileName));
    SetNoAnimations(off);
    tessera::TestDriver driver;
    int status = -1;
    // The game runs in a thread of its own while the test posts keys; status is read after join
    // has returned, which makes the write visible here.
    std::thread run([&] { status = RunGame("", driver); });
    driver.Post(MsgKeyDown{" ", {}, {}});
    ASSERT_TRUE(driver.WaitFrames(1));
    const size_t before = driver.Frames().size();
    driver.Post(MsgKeyDown{".", {}, {}});
    ASSERT_TRUE(driver.WaitFrames(before + 1));
    if (!off) {
      // A key cuts a running animation, so the save key has to wait until the hit was displayed.
      // The deadline keeps a hit that does not come from hanging the test.
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
      while (std::ranges::none_of(driver.Frames(), showsTheHit) &&
             std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
    }
    driver.Post(MsgKeyDown{"S", {}, {}});
    run.join();
    ASSERT_EQ(status, 0);

    std::ifstream in(home.File(ReplayPartFileName), std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    tessera::BytesReader reader(bytes);
    tessera::FrameDecoderResult dec = tessera::NewFrameDecoder(reader);
    ASSERT_FALSE(dec.Err);
    std::vector<tessera::Frame> recorded;
    // Reading stops at the first error from Decode; the count compared below tells a recording
    // that breaks off early from a complete one.
    for (tessera::Frame f; !dec.Decoder.Decode(&f);) recorded.push_back(f);
    EXPECT_EQ(recorded.size(), driver.Frames().size()) << off;
    EXPECT_EQ(std::ranges::any_of(recorded, showsTheHit), !off) << off;
  }
}

}  // namespace
}  // namespace sundrelin
