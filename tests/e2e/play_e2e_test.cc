// Moving about in a real terminal, on saved test levels: a travel from examination that a guard
// interrupts gives the keys back to the player, swift steps keep a travel going, and a potion that
// a full gauge leaves on the floor says so.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "gtest/gtest.h"
#include "sundrelin/monsters/monster.h"
#include "sundrelin/perception/los.h"
#include "sundrelin/rules/events.h"
#include "sundrelin/rules/game.h"
#include "sundrelin/testing/testhome.h"
#include "sundrelin/testing/testlevel.h"
#include "tessera/log.h"
#include "tessera/rl/events.h"
#include "tests/e2e/gamesession.h"
#include "tests/e2e/screen.h"
#include "tests/e2e/tmux.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;
using tessera::Point;

// A first level made from the picture, with nothing queued and the player's sight taken in.
sundrelin::game pictured(std::string_view picture) {
  tessera::Rand rd(1);
  sundrelin::game g;
  sundrelin::InitFirstLevel(g, rd);
  EXPECT_FALSE(sundrelin::BuildTestLevel(g, picture));
  g.Events = tessera::rl::NewEventQueue<sundrelin::event>();
  g.Depth = 1;
  sundrelin::ComputeLOS(g);
  return g;
}

// A resting guard of a band of its own at p, facing west.
void addRestingGuard(sundrelin::game& g, Point p) {
  sundrelin::monster m;
  m.Kind = sundrelin::MonsGuard;
  m.Attack = 1;
  m.State = sundrelin::Resting;
  m.P = m.Target = p;
  m.Dir = {-1, 0};
  m.LastKnownPos = m.Search = {-1, -1};
  m.Index = static_cast<int32_t>(g.Monsters.size());
  m.Band = static_cast<int32_t>(g.Bands.size());
  g.Bands.push_back(sundrelin::bandInfo{.Path = {p}, .Kind = 0, .Beh = sundrelin::BehGuard});
  g.MonstersPosCache[static_cast<size_t>(sundrelin::idx(p))] = m.Index + 1;
  g.Monsters.push_back(m);
}

class PlayE2ETest : public testing::Test {
 protected:
  void SetUp() override { tessera::LogDiscard(); }

  // Saves g where the game looks for it and starts the game past its welcome screen, waiting
  // for the player on the map.
  void resume(const sundrelin::game& g) {
    ASSERT_TRUE(WriteSavedGame(g, home.DataDir()));
    ASSERT_TRUE(StartPastWelcome(s, home.Root(), {"-n"}));
    ASSERT_TRUE(s->WaitUntil([](const std::string& screen) {
      return PlayerAt(screen).has_value();
    })) << s->Capture();
  }
  Point player() const { return PlayerAt(s->Capture()).value_or(Point{-1, -1}); }
  bool playerReaches(Point screen) const {
    return s->WaitUntil([&](const std::string& now) { return PlayerAt(now) == screen; });
  }

  sundrelin::testHome home;
  std::unique_ptr<TmuxSession> s;
};

TEST_F(PlayE2ETest, ATravelFromExaminationThatAGuardStopsGivesTheKeysBack) {
  // The guard behind the door comes into view when the player opens it on the way east.
  sundrelin::game g = pictured(R"(
##############################
#@.........+..................#
##############################)");
  addRestingGuard(g, {25, 1});
  for (int32_t x = 1; x < 29; ++x) g.Dungeon.SetExplored({x, 1});  // known from an earlier visit
  resume(g);
  s->SendKeys({"x"});
  // The cursor to the far end of the corridor, then "Go to".
  for (int i = 0; i < 5; ++i) s->SendKeys({"L"});
  s->SendKeys({"l"});
  s->SendKeys({"."});
  ASSERT_TRUE(WaitForMessage(*s, "You see a guard (resting).")) << s->Capture();
  ASSERT_TRUE(s->WaitUntil([&](const std::string& screen) {
    return screen.find("\u250c") == std::string::npos;  // no information box
  })) << s->Capture();
  const Point stopped = player();
  ASSERT_LT(stopped.X, 27) << s->Capture();
  s->SendKeys({"h"});
  EXPECT_TRUE(playerReaches(stopped.Add({-1, 0}))) << "h moves the player:\n" << s->Capture();
  s->SendKeys({"Q", "y"});
  EXPECT_EQ(s->WaitExit(), 0);
}

TEST_F(PlayE2ETest, SwiftStepsKeepGoToStairsGoing) {
  sundrelin::game g = pictured(R"(
############
#@........>#
############)");
  g.Player.Statuses[sundrelin::StatusSwiftness] = 3;
  resume(g);
  s->SendKeys({"G"});
  EXPECT_TRUE(playerReaches({10, 3})) << s->Capture();
  EXPECT_TRUE(WaitForMessage(*s, "You are standing over stairs downwards.")) << s->Capture();
  s->SendKeys({"Q", "y"});
  EXPECT_EQ(s->WaitExit(), 0);
}

TEST_F(PlayE2ETest, APotionAtFullHealthIsLeftForLaterWithAWord) {
  sundrelin::game g = pictured(R"(
#######
#@!...#
#######)");
  g.Player.HP = g.Player.HPMax();
  resume(g);
  const std::string left = "Your health is full: you leave the health potion for later.";
  s->SendKeys({"l"});
  ASSERT_TRUE(WaitForMessage(*s, left)) << s->Capture();
  // Interact says it again, on the next turn's line.
  s->SendKeys({"e"});
  EXPECT_TRUE(s->WaitUntil([&](const std::string& screen) {
    const std::string rows = LogText(screen);
    const size_t first = rows.find(left);
    return first != std::string::npos && rows.find(left, first + 1) != std::string::npos;
  })) << s->Capture();
  EXPECT_EQ(LogText(s->Capture()).find("You cannot interact"), std::string::npos) << s->Capture();
  s->SendKeys({"Q", "y"});
  EXPECT_EQ(s->WaitExit(), 0);
}

}  // namespace
}  // namespace e2e
