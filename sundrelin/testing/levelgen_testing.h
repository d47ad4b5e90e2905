// Fixtures for tests of the level builder: a game ready for a depth, and rooms dug from small
// templates at chosen places.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <tuple>

#include "sundrelin/dungeon/levelgen_builder.h"
#include "sundrelin/rules/game.h"
#include "tessera/rand.h"

namespace sundrelin {

// The number of cases of a property run: the environment variable's value when it is a positive
// number (a long run), else n.
inline int casesFromEnv(const char* variable, int n) {
  const char* v = std::getenv(variable);
  return v != nullptr && std::atoi(v) > 0 ? std::atoi(v) : n;
}

// The names of the cases of a run over every depth and layout: "Depth3Layout2".
inline std::string DepthLayoutName(
    const testing::TestParamInfo<std::tuple<int32_t, int32_t>>& info) {
  return "Depth" + std::to_string(std::get<0>(info.param)) + "Layout" +
         std::to_string(std::get<1>(info.param));
}

// A new game whose plan is drawn from seed, at the given depth with fresh level containers.
inline game newGameAt(uint64_t seed, int32_t depth) {
  game g;
  tessera::Rand rd(seed);
  InitFirstLevel(g, rd);
  g.Depth = depth;
  InitLevelStructures(g);
  return g;
}

// Digs the template unturned with its top-left corner at p and appends it to the builder's
// rooms; returns the room.
inline room& addRoom(dgen& b, tessera::Point p, std::string_view tmpl, bool special = false) {
  room r;
  EXPECT_FALSE(r.vault.Parse(tmpl));
  r.p = p;
  r.w = r.vault.Size().X;
  r.h = r.vault.Size().Y;
  r.special = special;
  b.Dig(r);
  b.rooms.push_back(std::move(r));
  return b.rooms.back();
}

// The picture of a whole level whose top-left corner is given: lines are filled up with walls to
// the level's width, and wall lines follow to its height; a first empty line is dropped.
inline std::string wholeLevelPicture(std::string_view corner) {
  if (corner.starts_with('\n')) corner.remove_prefix(1);
  std::string out;
  for (int32_t y = 0; y < DungeonHeight; ++y) {
    std::string_view line;
    if (!corner.empty()) {
      const size_t end = corner.find('\n');
      line = corner.substr(0, end);
      corner.remove_prefix(end == std::string_view::npos ? corner.size() : end + 1);
    }
    int32_t runes = 0;
    for (unsigned char c : line) runes += (c & 0xC0) != 0x80 ? 1 : 0;
    out += std::string(line) + std::string(static_cast<size_t>(DungeonWidth - runes), '#') + "\n";
  }
  return out;
}

}  // namespace sundrelin
