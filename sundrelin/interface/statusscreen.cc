/*
 * Puts the player's state into words for the small pager: gauges, equipment, magaras, then the
 * running statuses with their descriptions. StatusScreenLines builds the lines from the game
 * alone, while openStatusScreen loads them into the pager and switches the mode. Which statuses
 * run, their order and their colour letters come from the status line's functions, so both
 * displays agree.
 */
#include "sundrelin/interface/statusscreen.h"

#include <algorithm>
#include <sstream>
#include <string>
#include <string_view>

#include "fmt/format.h"
#include "sundrelin/interface/model.h"
#include "sundrelin/interface/statusline.h"
#include "sundrelin/magic/objects.h"
#include "tessera/ui/box.h"

namespace sundrelin {

namespace {

// The small pager's inner width, less an indent for the descriptions.
constexpr int32_t descriptionWidth = 54;
constexpr tessera::Color titleColor = 7;

tessera::ui::StyledText marked(std::string text) {
  return tessera::ui::Text(std::move(text)).WithMarkups(StatusMarkups());
}

// A value below zero is shown as 0. With 4 points, 1 bonus and a maximum of 5 the result is "4+1/5
// (1 extra while lignified)"; without a bonus it is "4/5".
std::string gauge(int32_t value, int32_t bonus, int32_t max) {
  value = std::max(value, 0);
  if (bonus == 0) return fmt::format("{}/{}", value, max);
  return fmt::format("{}+{}/{} ({} extra while lignified)", value, bonus, max, bonus);
}

// How long the running status s lasts, in words.
std::string duration(const game& g, status s, int32_t turns) {
  // The statuses named here, apart from the delay, do not show their stored number, since it does
  // not tell how long they will last.
  switch (s) {
    case StatusFlames:
      return "while you stand in the flames";
    case StatusHidden:
    case StatusUnhidden:
    case StatusLight:
      return "for now; checked every turn";
    case StatusDelay:
      return fmt::format("{} turns before the trigger", turns);
    default:
      break;
  }
  // Asks for the same letter that colours the name, so the words and the expiry colour change on
  // the same turn.
  if (StatusLetter(g, s) == 'x') return "ends next turn";
  return fmt::format("{} turns left", turns);
}

// Flames can be listed as running without an entry in the map; they then read as 0 here, and
// duration does not use the number.
int32_t turnsOf(const game& g, status s) {
  const auto it = g.Player.Statuses.find(s);
  return it == g.Player.Statuses.end() ? 0 : it->second;
}

}  // namespace

std::vector<tessera::ui::StyledText> StatusScreenLines(const game& g) {
  const player& pl = g.Player;
  std::vector<tessera::ui::StyledText> lines;
  lines.push_back(marked(fmt::format(" @BHealth:@N {}", gauge(pl.HP, pl.HPbonus, pl.HPMax()))));
  lines.push_back(marked(fmt::format(" @BMagic:@N  {}", gauge(pl.MP, 0, pl.MPMax()))));
  lines.push_back(marked(fmt::format(" @BBananas:@N {}/{}", pl.Bananas, MaxBananas)));
  lines.push_back(marked(""));
  lines.push_back(marked(" @BEquipment@N"));
  lines.push_back(marked(fmt::format("  body: {}", String(pl.Inventory.Body))));
  lines.push_back(marked(fmt::format("  neck: {}", String(pl.Inventory.Neck))));
  lines.push_back(marked(fmt::format("  backpack: {}", String(pl.Inventory.Misc))));
  for (size_t i = 0; i < pl.Magaras.size(); ++i) {
    const magara& m = pl.Magaras[i];
    // Slots are numbered from 1 for the player, and an empty one keeps its line so that the
    // numbers stay in step with the slots.
    lines.push_back(marked(
        fmt::format("  magara {}: {}", i + 1, m.Kind == NoMagara ? "empty slot" : m.ShortDesc())));
  }
  lines.push_back(marked(""));
  lines.push_back(marked(" @BStatuses@N"));
  const std::vector<status> running = sortedStatuses(g);
  if (running.empty()) lines.push_back(marked("  none"));
  for (const status s : running) {
    lines.push_back(marked(fmt::format("  @{}{}@N ({}): {}", StatusLetter(g, s), String(s),
                                       Short(s), duration(g, s, turnsOf(g, s)))));
    // The description is wrapped first and then split at its line breaks, so that each wrapped
    // line gets the indent and not just the first.
    std::istringstream wrapped(
        tessera::ui::Text(std::string(Desc(s))).Format(descriptionWidth).Text());
    for (std::string l; std::getline(wrapped, l);) lines.push_back(marked("    " + l));
  }
  return lines;
}

// The lines are a snapshot of the game at this moment. The cursor goes back to the top because the
// pager may still hold the position of an earlier use.
void model::openStatusScreen() {
  tessera::ui::Box box;
  box.Title = tessera::ui::NewStyledText(StatusScreenTitle, {.Fg = titleColor});
  smallPager.SetBox(box);
  smallPager.SetLines(StatusScreenLines(g));
  smallPager.SetCursor(0, 0);
  mode = modeSmallPager;
}

}  // namespace sundrelin
