/*
 * Checks that CheckInvariants names the rule a damaged game record breaks. Each case takes a
 * freshly made level that passes the check, applies one small piece of damage through a function,
 * and looks for a fragment of the expected message in the returned text. An empty text means that
 * every rule held.
 */
#include "tests/soak/invariants.h"

#include <functional>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "sundrelin/rules/events.h"
#include "sundrelin/rules/pos.h"
#include "sundrelin/rules/settings.h"

namespace soak {
namespace {

using sundrelin::game;
using testing::HasSubstr;

// A started game whose first live monster stands away from the player.
sundrelin::monster& liveMonster(game& g) {
  for (sundrelin::monster& m : g.Monsters) {
    if (!m.Dead) return m;
  }
  ADD_FAILURE() << "no monster on the level";
  return g.Monsters.front();
}

TEST(InvariantsTest, EveryBrokenRuleIsNamed) {
  struct Case {
    const char* says;
    std::function<void(game&)> damage;
  };
  const Case cases[] = {
      {"HP", [](game& g) { g.Player.HP = g.Player.HPMax() + 1; }},
      {"HP", [](game& g) { g.Player.HP = 0; }},
      {"MP", [](game& g) { g.Player.MP = -1; }},
      {"player status", [](game& g) { g.Player.Statuses[sundrelin::StatusSwiftness] = -2; }},
      {"impassable", [](game& g) { g.Dungeon.SetCell(g.Player.P, sundrelin::WallCell); }},
      {"monster 0 has a status", [](game& g) { g.Monsters[0].Statuses[1] = -1; }},
      {"position cache",
       [](game& g) {
         sundrelin::monster& m = liveMonster(g);
         g.MonstersPosCache[static_cast<size_t>(sundrelin::idx(m.P))] = 0;
       }},
      {"both at",
       [](game& g) {
         ASSERT_GE(g.Monsters.size(), 2u);
         // Both are brought to life first, so the shared cell is a clash between two live
         // monsters.
         g.Monsters[0].Dead = g.Monsters[1].Dead = false;
         g.Monsters[1].P = g.Monsters[0].P;
       }},
      {"an event due at turn",
       [](game& g) {
         // With the turn at 5, an event due at 4 is already in the past while still queued.
         g.Turn = 5;
         sundrelin::PushEvent(g, sundrelin::endTurnEvent{}, 4);
       }},
      {"log entries", [](game& g) { ++g.LogIndex; }},
  };
  for (const Case& c : cases) {
    sundrelin::SeedGenerators(21);
    sundrelin::model md(tessera::NewGrid(80, 24));
    sundrelin::InitLevel(md.g);
    md.mode = sundrelin::modeNormal;
    // The undamaged level must pass, so whatever is reported afterwards comes from the damage
    // alone.
    ASSERT_EQ(CheckInvariants(md), "");
    c.damage(md.g);
    EXPECT_THAT(CheckInvariants(md), HasSubstr(c.says)) << c.says;
  }
}

}  // namespace
}  // namespace soak
