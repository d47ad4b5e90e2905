// The message log on screen: the two rows of the newest messages, and entries wrapped for the
// message history.
#pragma once

#include <cstdint>
#include <vector>

#include "sundrelin/rules/log.h"
#include "tessera/ui/styledtext.h"

namespace sundrelin {

struct game;

// The entry's markup form word-wrapped to width columns, one styled text per line, each line in
// the entry's style: a long message reads whole in the message history.
std::vector<tessera::ui::StyledText> WrappedLines(const logEntry& e, int32_t width);

// The newest messages as fit in two rows of 79 columns, one line per turn as far as they go.
tessera::ui::StyledText DrawLog(const game& g);

}  // namespace sundrelin
