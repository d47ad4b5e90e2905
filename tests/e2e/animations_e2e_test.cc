// Animations in a real terminal: a resumed first level whose hunting guard stands beside the
// player; waiting lets the guard hit, and the player's flash reaches the screen and the recording,
// unless the game runs with -n.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <span>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "sundrelin/interface/colors.h"
#include "sundrelin/monsters/monster.h"
#include "sundrelin/perception/los.h"
#include "sundrelin/perception/neighbors.h"
#include "sundrelin/persist/io.h"
#include "sundrelin/rules/game.h"
#include "sundrelin/rules/settings.h"
#include "sundrelin/rules/utils.h"
#include "sundrelin/testing/testhome.h"
#include "tessera/log.h"
#include "tessera/recording.h"
#include "tessera/stream.h"
#include "tests/e2e/tmux.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;
using tessera::Point;

// The first level of a fixed game with the player on free ground beside its first guard, which
// hunts the player. Returns the player's position, (-1, -1) when the guard has no free side.
Point playerBesideHuntingGuard(sundrelin::game& g) {
  using namespace sundrelin;
  // Seeded before InitLevel, so that random draws made while the level is built repeat from run to
  // run.
  ProcessRand().Seed(2026);
  InitLevel(g, 2026);
  const auto guard = std::ranges::find_if(
      g.Monsters, [](const monster& m) { return !m.Dead && m.Kind == MonsGuard; });
  if (guard == g.Monsters.end()) return {-1, -1};
  const std::span<const Point> sides = nonWallNeighbors(g, guard->P);
  // Not being a wall is not enough: the player is put on this cell, so it must be plain ground
  // without a living monster.
  const auto free = std::ranges::find_if(sides, [&g](Point q) {
    return terrain(g.Dungeon.Cell(q)) == GroundCell && livingMonsterAt(g, q) == nullptr;
  });
  if (free == sides.end()) return {-1, -1};
  g.Player.P = *free;
  // State, target and direction are set together, so the guard starts out hunting and need not
  // notice the player first.
  guard->State = Hunting;
  guard->Target = *free;
  guard->Dir = dirnorm(guard->P, *free);
  // Comes after the move, so that sight is worked out from the player's new place.
  ComputeLOS(g);
  return g.Player.P;
}

// Every frame of a recording.
std::vector<tessera::Frame> recordedFrames(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
  tessera::BytesReader reader(bytes);
  tessera::FrameDecoderResult dec = tessera::NewFrameDecoder(reader);
  std::vector<tessera::Frame> frames;
  // A recording whose start cannot be decoded gives no frames, which the test's check on their
  // number then reports.
  if (dec.Err) return frames;
  // The end of the recording also comes back as an error, so the loop stops there or at the first
  // frame that fails to decode, keeping the frames before it.
  for (tessera::Frame f; !dec.Decoder.Decode(&f);) frames.push_back(f);
  return frames;
}

// The parameter is true when the game runs with -n.
class AnimationsE2ETest : public testing::TestWithParam<bool> {
 protected:
  sundrelin::testHome home;
};

TEST_P(AnimationsE2ETest, AHitFlashesThePlayerInTheRecordingUnlessAnimationsAreOff) {
  const bool off = GetParam();
  tessera::LogDiscard();
  sundrelin::game g;
  const Point player = playerBesideHuntingGuard(g);
  ASSERT_TRUE(sundrelin::valid(player)) << "no guard with free ground beside it";
  // A save holds no more HP than the maximum; one hit leaves the player standing.
  g.Player.HP = g.Player.HPMax();
  const sundrelin::EncodedBytes save = sundrelin::GameSave(g);
  ASSERT_FALSE(save.Err);
  fs::create_directories(home.DataDir());
  std::ofstream(home.File("save"), std::ios::binary)
      .write(reinterpret_cast<const char*>(save.Bytes.data()),
             static_cast<std::streamsize>(save.Bytes.size()));
  tessera::LogToStderr();

  SessionOptions o;
  o.Command = {SUNDRELIN_BINARY};
  if (off) o.Command.push_back("-n");
  o.Env.push_back("HOME=" + home.Root().string());
  o.Env.push_back("LOCALAPPDATA=");
  TmuxSession s(o);
  ASSERT_EQ(s.Error(), "");
  ASSERT_TRUE(s.WaitForText("SUNDRELIN")) << s.Capture();
  s.SendKeys({"Space"});
  ASSERT_TRUE(s.WaitUntil([](const std::string& screen) {
    return screen.find("SUNDRELIN") == std::string::npos;
  })) << s.Capture();
  s.SendKeys({"."});
  ASSERT_TRUE(s.WaitForText("hits you")) << s.Capture();
  s.SendKeys({"S"});
  ASSERT_EQ(s.WaitExit(), 0) << s.Capture();

  const Point onScreen = player.Shift(0, 2);
  const std::vector<tessera::Frame> frames = recordedFrames(home.File("replay.part"));
  ASSERT_GT(frames.size(), 1u);
  const bool flashed = std::ranges::any_of(frames, [&](const tessera::Frame& f) {
    return std::ranges::any_of(f.Cells, [&](const tessera::FrameCell& c) {
      return c.P == onScreen && c.Cell.Style.Fg == sundrelin::ColorFgHPwounded;
    });
  });
  EXPECT_EQ(flashed, !off);
}

INSTANTIATE_TEST_SUITE_P(WithAndWithoutAnimations, AnimationsE2ETest, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                           return info.param ? "NoAnimations" : "Animations";
                         });

}  // namespace
}  // namespace e2e
