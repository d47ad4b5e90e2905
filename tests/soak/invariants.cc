/*
 * Compares the parts of a game record with each other and describes the first contradiction. The
 * entry point looks at the depth, then collects the answers of four checks on the player, the
 * monsters, the event queue and the log; each answer is empty on success. The record itself is
 * left unchanged: the check that has to pop from a queue works on a copy.
 */
#include "tests/soak/invariants.h"

#include <cstddef>
#include <vector>

#include "fmt/format.h"
#include "sundrelin/dungeon/cells.h"
#include "sundrelin/interface/log.h"
#include "sundrelin/rules/pos.h"

namespace soak {

namespace {

using sundrelin::game;

// In these modes the player may have less than 1 HP; in the others that counts as broken.
bool gameOver(const sundrelin::model& md) {
  return md.mode == sundrelin::modeDeath || md.mode == sundrelin::modeDump ||
         md.mode == sundrelin::modeQuit;
}

std::string checkPlayer(const sundrelin::model& md) {
  const game& g = md.g;
  const sundrelin::player& pl = g.Player;
  // Comes first because the cell lookup below needs a position on the map.
  if (!sundrelin::valid(pl.P)) return fmt::format("player off the map at ({}, {})", pl.P.X, pl.P.Y);
  const sundrelin::cell c = sundrelin::terrain(g.Dungeon.Cell(pl.P));
  const auto lev = pl.Statuses.find(sundrelin::StatusLevitation);
  // A missing entry and one that has run down to 0 both mean not levitating.
  const bool levitating = lev != pl.Statuses.end() && lev->second > 0;
  // In wizard mode a fatal fall into a deep chasm revives the player where he fell.
  const bool revivedOverChasm = g.Wizard && c == sundrelin::ChasmCell;
  if (!sundrelin::IsPlayerPassable(c) && !(levitating && sundrelin::IsLevitatePassable(c)) &&
      !revivedOverChasm) {
    return fmt::format("player on impassable cell {} at ({}, {})", static_cast<int>(c), pl.P.X,
                       pl.P.Y);
  }
  // The bonus raises the cap: a maximum of 8 with a bonus of 2 allows up to 10 HP.
  const int32_t hpMax = pl.HPMax() + pl.HPbonus;
  if (pl.HP > hpMax || (pl.HP < 1 && !gameOver(md))) {
    return fmt::format("HP {} outside 1..{}", pl.HP, hpMax);
  }
  if (pl.HPbonus < 0) return fmt::format("HP bonus {} below 0", pl.HPbonus);
  if (pl.MP < 0 || pl.MP > pl.MPMax()) return fmt::format("MP {} outside 0..{}", pl.MP, pl.MPMax());
  for (const auto& [st, turns] : pl.Statuses) {
    if (turns < 0) return fmt::format("player status {} at {}", static_cast<int>(st), turns);
  }
  return {};
}

std::string checkMonsters(const game& g) {
  // Rebuilt from the living monsters in the cache's own encoding: index + 1, with 0 for an empty
  // cell. The size is checked before anything is indexed.
  std::vector<int32_t> expected(g.MonstersPosCache.size(), 0);
  if (expected.size() != static_cast<size_t>(sundrelin::DungeonWidth * sundrelin::DungeonHeight)) {
    return fmt::format("position cache of {} cells", expected.size());
  }
  for (size_t i = 0; i < g.Monsters.size(); ++i) {
    const sundrelin::monster& m = g.Monsters[i];
    if (m.Index != static_cast<int32_t>(i))
      return fmt::format("monster {} has index {}", i, m.Index);
    // Runs before the dead are skipped, so their statuses must not be negative either.
    for (const int32_t st : m.Statuses) {
      if (st < 0) return fmt::format("monster {} has a status at {}", i, st);
    }
    if (m.Dead) continue;
    if (!sundrelin::valid(m.P)) return fmt::format("monster {} off the map", i);
    if (m.P == g.Player.P) return fmt::format("monster {} on the player's cell", i);
    int32_t& at = expected[static_cast<size_t>(sundrelin::idx(m.P))];
    if (at != 0) {
      return fmt::format("monsters {} and {} both at ({}, {})", at - 1, i, m.P.X, m.P.Y);
    }
    at = m.Index + 1;
  }
  for (size_t i = 0; i < expected.size(); ++i) {
    // A dead monster's index may stay behind in the cache (moves exchange the entries of two
    // cells); the rules read the cache through the living.
    const int32_t held = g.MonstersPosCache[i];
    // The range is tested before the lookup: held 3 means Monsters[2], which needs at least three
    // monsters. A leftover is accepted just where no living monster stands.
    const bool deadLeftover = held > 0 && static_cast<size_t>(held) <= g.Monsters.size() &&
                              g.Monsters[static_cast<size_t>(held - 1)].Dead;
    if (expected[i] == 0 && deadLeftover) continue;
    if (expected[i] != held) {
      return fmt::format("position cache at ({}, {}) holds {}, monsters say {}",
                         static_cast<int32_t>(i) % sundrelin::DungeonWidth,
                         static_cast<int32_t>(i) / sundrelin::DungeonWidth, held, expected[i]);
    }
  }
  return {};
}

std::string checkEvents(const game& g) {
  if (g.Events.Empty()) return {};
  // The first queued event has the smallest rank.
  auto queue = g.Events;
  // An event due in the current turn passes; a smaller rank means its turn went by without it
  // being handled.
  const int rank = queue.PopR().second;
  if (rank < g.Turn)
    return fmt::format("an event due at turn {} is queued at turn {}", rank, g.Turn);
  return {};
}

std::string checkLog(const game& g) {
  if (g.Log.size() > sundrelin::LogCapacity) return fmt::format("log of {} entries", g.Log.size());
  if (g.Log.empty()) return {};
  // Entries are numbered one after the other up to the next index.
  const auto size = static_cast<int32_t>(g.Log.size());
  // With 3 entries and a next index of 10, the front must be 7 and the back 9. The entries between
  // them are not looked at.
  if (g.Log.back().Index != g.LogIndex - 1 || g.Log.front().Index != g.LogIndex - size) {
    return fmt::format("log entries {}..{} with next index {}", g.Log.front().Index,
                       g.Log.back().Index, g.LogIndex);
  }
  return {};
}

}  // namespace

std::string CheckInvariants(const sundrelin::model& md) {
  const game& g = md.g;
  if (g.Depth == -1) return {};  // escaped: the record is finished
  if (g.Depth < 1 || g.Depth > sundrelin::MaxDepth) return fmt::format("depth {}", g.Depth);
  // All four checks run while the list is built; the order decides which failure is reported when
  // several rules are broken.
  for (std::string failure : {checkPlayer(md), checkMonsters(g), checkEvents(g), checkLog(g)}) {
    if (!failure.empty()) return failure;
  }
  return {};
}

}  // namespace soak
