// The status line on the bottom row: depth, turn, health, magic, bananas, the buttons and the
// player's statuses as entries of a one-line menu, their colours, and what pointing at each says.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "sundrelin/interface/colors.h"
#include "sundrelin/rules/game.h"
#include "sundrelin/rules/status.h"
#include "tessera/grid.h"
#include "tessera/ui/menu.h"
#include "tessera/ui/styledtext.h"

namespace sundrelin {

// The status line's markup letters.
const std::shared_ptr<const tessera::ui::MarkupTable>& StatusMarkups();

// What an entry of the status line stands for.
enum statusEntryKind : int32_t {
  EntryDepth,
  EntryTurn,
  EntryHealth,
  EntryMagic,
  EntryBananas,
  EntryMenu,
  EntryInventory,
  EntryEvoke,
  EntryInteract,
  EntrySeparator,
  EntryStatus,
};

struct statusItem {
  statusEntryKind Kind = EntryDepth;
  status Status = StatusExhaustion;  // for EntryStatus

  friend bool operator==(const statusItem&, const statusItem&) = default;
};

struct statusLine {
  std::vector<tessera::ui::MenuEntry> Entries;
  std::vector<statusItem> Items;  // one per entry
};

// The player's running statuses by status number; Flames counts as running while the player
// stands in fire.
std::vector<status> sortedStatuses(const game& g);

// The markup letter of a running status: good ones turn to the expiry colour in their last turn.
char StatusLetter(const game& g, status s);

// The entries of the status line; canInteract shows the interaction button.
statusLine BuildStatusLine(const game& g, bool showNumbers, bool canInteract);

struct statusDescription {
  std::string Title;
  std::string Text;  // empty: nothing to describe
};

// What pointing at the item says; interactVerb is empty when nothing can be done here.
statusDescription DescribeStatusItem(const game& g, statusItem it, std::string_view interactVerb);

}  // namespace sundrelin
