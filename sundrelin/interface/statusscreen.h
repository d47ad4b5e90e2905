// The status screen: health and magic as numbers, the bananas, the equipment, and every running
// status with its full name, what it does and how long it lasts.
#pragma once

#include <vector>

#include "sundrelin/rules/game.h"
#include "tessera/ui/styledtext.h"

namespace sundrelin {

inline constexpr char StatusScreenTitle[] = "Status";

// The screen's lines for the small pager, in the status line's markup.
std::vector<tessera::ui::StyledText> StatusScreenLines(const game& g);

}  // namespace sundrelin
