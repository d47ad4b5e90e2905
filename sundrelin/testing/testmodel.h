// For tests of the interface model: its game on a test level, as if the game had just begun.
#pragma once

#include <string_view>

#include "gtest/gtest.h"
#include "sundrelin/interface/model.h"
#include "sundrelin/perception/los.h"
#include "sundrelin/rules/events.h"
#include "sundrelin/testing/testlevel.h"
#include "tessera/rl/events.h"

namespace sundrelin {

// A new game of md on the picture at the depth, with an empty event queue and the player's sight
// computed, in normal mode.
inline void StartOnTestLevel(model& md, std::string_view picture, int32_t depth = 1) {
  tessera::Rand rd(1);
  md.g = game{};
  md.g.md = &md;
  InitFirstLevel(md.g, rd);
  ASSERT_FALSE(BuildTestLevel(md.g, picture));
  md.g.Events = tessera::rl::NewEventQueue<event>();
  md.g.Depth = depth;
  ComputeLOS(md.g);
  md.mode = modeNormal;
}

}  // namespace sundrelin
