// The key pages of the help, built from the key tables in use: an entry whose keys the player
// changed lists the keys bound now instead of the default ones.
#pragma once

#include <vector>

#include "sundrelin/interface/actions.h"
#include "tessera/ui/styledtext.h"

namespace sundrelin {

// The commands of normal mode, with the keys of the normal table.
std::vector<tessera::ui::StyledText> CommandsHelpLines(const keyTable& normal);

// The commands of keyboard examination, with the keys of the examination table.
std::vector<tessera::ui::StyledText> ExamineHelpLines(const keyTable& target);

}  // namespace sundrelin
