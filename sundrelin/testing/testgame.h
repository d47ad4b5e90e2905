// Test levels with creatures: a picture of the shared test glyphs where 'g' stands for a guard
// and 'b' for a kerejat, each on paved ground.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "gtest/gtest.h"
#include "sundrelin/perception/los.h"
#include "sundrelin/rules/events.h"
#include "sundrelin/rules/game.h"
#include "sundrelin/testing/testlevel.h"
#include "tessera/paths/pathrange.h"
#include "tessera/rl/events.h"
#include "tessera/utf8.h"

namespace sundrelin {

// A level from a picture of the shared test glyphs, one string a row, with the path workspace and
// the game's own generator; a 'g' is a guard and a 'b' a kerejat, each on paved ground.
inline game levelOf(const std::vector<std::string_view>& rows) {
  game g;
  std::string picture;
  std::vector<std::pair<monsterKind, tessera::Point>> monsters;
  for (int32_t y = 0; y < static_cast<int32_t>(rows.size()); ++y) {
    std::string_view row = rows[static_cast<size_t>(y)];
    for (int32_t x = 0; !row.empty(); ++x) {
      const tessera::DecodedRune r = tessera::DecodeUTF8(row);
      if (r.Rune == 'g' || r.Rune == 'b') {
        monsters.push_back({r.Rune == 'g' ? MonsGuard : MonsKerejat, {x, y}});
        picture += '.';
      } else {
        picture += row.substr(0, r.Size);
      }
      row.remove_prefix(r.Size);
    }
    picture += '\n';
  }
  EXPECT_FALSE(BuildTestLevel(g, picture)) << picture;
  g.PR = tessera::paths::NewPathRange(LevelRange);
  g.Depth = 1;
  g.rand.emplace(7);
  g.AutoTarget = {-1, -1};
  for (const auto& [kind, p] : monsters) {
    monster m;
    m.Kind = kind;
    m.Index = static_cast<int32_t>(g.Monsters.size());
    m.P = p;
    m.LastKnownPos = {-1, -1};
    g.Monsters.push_back(m);
    g.MonstersPosCache[static_cast<size_t>(idx(p))] = m.Index + 1;
  }
  return g;
}

// levelOf with an empty turn queue, a player in full health whose first sight is taken in, and
// an empty log: ready for turns to be played.
inline game playableLevelOf(const std::vector<std::string_view>& rows) {
  game g = levelOf(rows);
  g.Events = tessera::rl::NewEventQueue<event>();
  g.Player.HP = DefaultHealth;
  ComputeLOS(g);
  g.Log.clear();
  return g;
}

// The texts of the game's log, oldest first.
inline std::vector<std::string> logTexts(const game& g) {
  std::vector<std::string> out;
  for (const logEntry& e : g.Log) out.push_back(e.Text);
  return out;
}

}  // namespace sundrelin
