/*
 * Builds the status line from the game's state and answers the mouse on it. BuildStatusLine makes
 * two lists of equal length, the menu entries and what each stands for, and updateStatusInfo hands
 * both to the model together. The mouse handler turns the menu's active index into an item through
 * the second list, then either runs the button's action or has describeStatusEntry fill the label.
 * drawStatusDesc places that label above the entry. The lists are snapshots, so they must be
 * rebuilt after the game changes.
 */
#include "sundrelin/interface/statusline.h"

#include <algorithm>
#include <utility>

#include "fmt/printf.h"
#include "sundrelin/interface/colors.h"
#include "sundrelin/interface/model.h"
#include "tessera/utf8.h"

namespace sundrelin {

namespace {

using tessera::Effect;

constexpr int32_t heartRune = U'\u2665';
// A lost point of health or a spent one of magic: its own shape, not only its colour, tells it
// from a kept one, on monochrome terminals and for colour-blind players.
constexpr int32_t emptyHeartRune = U'\u2661';
// The description label stands on the rows just above the status line.
constexpr int32_t statusDescTop = 20;

// A count of zero or less gives an empty string.
std::string repeatRune(int32_t rune, int32_t n) {
  std::string s;
  for (int32_t i = 0; i < n; ++i) s += tessera::EncodeUTF8(rune);
  return s;
}

std::string hearts(int32_t n) { return repeatRune(heartRune, n); }
std::string emptyHearts(int32_t n) { return repeatRune(emptyHeartRune, n); }

// The colour letters of a gauge at levels of 2 or less, 3 or 4, and above. An empty or negative
// gauge is as critical as one of 1 or 2.
char gaugeLetter(int32_t level, const char letters[3]) {
  if (level <= 2) return letters[0];
  if (level <= 4) return letters[1];
  return letters[2];
}

// The colour goes by health and bonus together, while the text keeps them apart. With 3 health, 1
// bonus and a maximum of 5, the level is 4 and the letter 'W': three hearts in that colour, one
// under "@B" and one empty heart.
std::string healthText(const player& pl, bool showNumbers) {
  const int32_t max = pl.HPMax();
  // Health can be below zero; it is shown as 0, so -2 of 5 reads "0/5".
  const int32_t hp = std::max(pl.HP, 0);
  const int32_t bonus = pl.HPbonus;
  const char letter = gaugeLetter(hp + bonus, "CWG");
  if (showNumbers) {
    if (bonus == 0) return fmt::sprintf("%s@%c%d/%d@N ", "HP:", letter, hp, max);
    return fmt::sprintf("%s@%c%d+%d/%d@N ", "HP:", letter, hp, bonus, max);
  }
  // Bonus points can fill the gauge to its maximum or beyond, in which case no empty heart is
  // drawn.
  const int32_t missing = std::max(max - hp - bonus, 0);
  return fmt::sprintf("%s@%c%s@B%s@N%s ", "HP:", letter, hearts(hp), hearts(bonus),
                      emptyHearts(missing));
}

// The small letters choose the magic colours of the table, where healthText uses the capitals.
// With 4 points of 6 the letter is 'w', for four full hearts and two empty ones.
std::string magicText(const player& pl, bool showNumbers) {
  const int32_t max = pl.MPMax();
  const int32_t mp = std::max(pl.MP, 0);
  const char letter = gaugeLetter(mp, "cwg");
  if (showNumbers) return fmt::sprintf("%s@%c%d/%d@N ", "MP:", letter, mp, max);
  return fmt::sprintf("%s@%c%s@N%s ", "MP:", letter, hearts(mp),
                      emptyHearts(std::max(max - mp, 0)));
}

bool inFire(const game& g) {
  const auto it = g.Clouds.find(g.Player.P);
  return it != g.Clouds.end() && it->second == CloudFire;
}

// Looks the status up without inserting it, so an absent one reads as 0 and the map stays as it
// is.
int32_t statusValue(const game& g, status s) {
  const auto it = g.Player.Statuses.find(s);
  return it == g.Player.Statuses.end() ? 0 : it->second;
}

}  // namespace

// The table is built on the first call and shared by the entries from then on. Its letters must
// cover those given out by gaugeLetter and StatusLetter, as well as the "@B" and "@M" written into
// the texts.
const std::shared_ptr<const tessera::ui::MarkupTable>& StatusMarkups() {
  static const std::shared_ptr<const tessera::ui::MarkupTable> table =
      std::make_shared<const tessera::ui::MarkupTable>(tessera::ui::MarkupTable{
          {'G', ForegroundStyle(ColorFgHPok)},
          {'g', ForegroundStyle(ColorFgMPok)},
          {'W', ForegroundStyle(ColorFgHPwounded)},
          {'w', ForegroundStyle(ColorFgMPwounded)},
          {'C', ForegroundStyle(ColorFgHPcritical)},
          {'c', ForegroundStyle(ColorFgMPcritical)},
          {'x', ForegroundStyle(ColorFgStatusExpire)},
          {'s', ForegroundStyle(ColorFgStatusGood)},
          {'o', ForegroundStyle(ColorFgStatusOther)},
          {'b', ForegroundStyle(ColorFgStatusBad)},
          {'B', ForegroundStyle(7)},
          {'M', tessera::Style{.Fg = 4, .Attrs = 1}},
      });
  return table;
}

// Counting through the status numbers gives the order, whatever order the map has. A status stored
// with the value 0 is not running and is left out.
std::vector<status> sortedStatuses(const game& g) {
  std::vector<status> out;
  const bool fire = inFire(g);
  for (int32_t i = 0; i < StatusCount; ++i) {
    const auto s = static_cast<status>(i);
    if (statusValue(g, s) > 0 || (s == StatusFlames && fire)) out.push_back(s);
  }
  // Statuses of other numbers (from a newer save) come after the known ones.
  for (const auto& [s, n] : g.Player.Statuses) {
    // ValidStatus keeps the known statuses from being listed a second time.
    if (!ValidStatus(s) && n > 0) out.push_back(s);
  }
  return out;
}

// The order of the checks matters: a number outside the known ones is settled first, before Bad,
// Good and Flag are asked about it. Only a good status that counts turns can get the expiry
// letter.
char StatusLetter(const game& g, status s) {
  if (!ValidStatus(s)) return 'o';
  if (Bad(s)) return 'b';
  if (!Good(s)) return 'o';
  if (Flag(s)) return 's';
  const auto it = g.Player.Expire.find(s);
  // On turn 10 an expiry at turn 10 or 11 counts as the last turn; one at 12 is still to come and
  // one at 9 is past, and both give 's'.
  const bool lastTurn =
      it != g.Player.Expire.end() && it->second >= g.Turn && it->second <= g.Turn + 1;
  return lastTurn ? 'x' : 's';
}

statusLine BuildStatusLine(const game& g, bool showNumbers, bool canInteract) {
  statusLine line;
  // Entries and Items grow only through this helper, which keeps an index valid for both. Adding
  // to one list alone would make clicks hit the wrong item.
  const auto add = [&line](std::string text, bool active, statusItem it) {
    tessera::ui::MenuEntry e;
    e.Text = tessera::ui::Text(std::move(text)).WithMarkups(StatusMarkups());
    e.Disabled = !active;
    line.Entries.push_back(std::move(e));
    line.Items.push_back(it);
  };
  add(g.Depth == -1 ? "D: Out! " : fmt::sprintf(" D:%d ", g.Depth), false, {EntryDepth});
  add(fmt::sprintf("T:%d ", g.Turn), false, {EntryTurn});
  add(healthText(g.Player, showNumbers), false, {EntryHealth});
  add(magicText(g.Player, showNumbers), false, {EntryMagic});
  add(fmt::sprintf("@M)@N:%1d/%1d ", g.Player.Bananas, MaxBananas), false, {EntryBananas});
  add("[M]", true, {EntryMenu});
  add("[I]", true, {EntryInventory});
  add("[V]", true, {EntryEvoke});
  // Without an interaction the entry is still added, with an empty text and disabled, so the
  // entries after it keep their indexes.
  add(canInteract ? "[E]" : "", canInteract, {EntryInteract});
  const std::vector<status> running = sortedStatuses(g);
  if (running.empty()) return line;
  add("| ", false, {EntrySeparator});
  for (status s : running) {
    const char letter = StatusLetter(g, s);
    const std::string name(Short(s));
    // A flag shows its short name alone, such as "Fl"; other statuses add their value, as in
    // "Sw(3)".
    add(Flag(s) ? fmt::sprintf("@%c%s@N ", letter, name)
                : fmt::sprintf("@%c%s(%d)@N ", letter, name, statusValue(g, s)),
        false, {EntryStatus, s});
  }
  return line;
}

// An empty Text tells describeStatusEntry to show no label. That is the answer for the separator
// and for the interaction entry without a verb.
statusDescription DescribeStatusItem(const game& g, statusItem it, std::string_view interactVerb) {
  switch (it.Kind) {
    case EntryDepth:
      return {"Depth", "Dungeon depth."};
    case EntryTurn:
      return {"Turns", "Number of turns since the beginning."};
    case EntryHealth:
      return {"Health", "Your hit points."};
    case EntryMagic:
      return {"Magic Points", "Your magic points. Needed for evoking magaras."};
    case EntryBananas:
      return {"Bananas", "Need to eat one before sleeping in barrels."};
    case EntryMenu:
      return {"Menu (M)", "Click to open menu."};
    case EntryInventory:
      return {"Inventory (i)", "Click to open inventory."};
    case EntryEvoke:
      return {"Evoke magara (v)", "Click to open magara evocation menu."};
    case EntryInteract:
      if (interactVerb.empty()) return {};
      return {"Interact (e)", fmt::sprintf("Click to %s.", interactVerb)};
    case EntrySeparator:
      return {};
    case EntryStatus: {
      const std::string name(String(it.Status));
      const std::string desc(ValidStatus(it.Status) ? Desc(it.Status) : "unknown");
      if (Flag(it.Status)) return {name, desc};
      return {fmt::sprintf("%s (for %d turns)", name, statusValue(g, it.Status)), desc};
    }
  }
  return {};
}

void model::updateStatusInfo() {
  statusLine line = BuildStatusLine(g, GameConfig().ShowNumbers, interact().possible);
  status.SetEntries(std::move(line.Entries));
  statusItems = std::move(line.Items);
}

Effect model::updateStatusMouse(const tessera::MsgMouse& mouse) {
  const tessera::Range page = status.Bounds();
  // The bounds are half-open: a pointer at Min.X is on the line, one at Max.X is already past it
  // and takes the label down.
  if (mouse.P.X < page.Min.X || mouse.P.X >= page.Max.X) {
    statusFocus = false;
    return nullptr;
  }
  cancelExamination();
  tessera::MsgMouse local = mouse;
  // The menu has one row, so the pointer's screen row is replaced by 0 before the menu sees it;
  // the column stays.
  local.P.Y = 0;
  status.Update(local);
  const int active = status.Active();
  // The active index may be negative or past the list, so it is checked before it is used to pick
  // an item.
  const bool onItem = active >= 0 && static_cast<size_t>(active) < statusItems.size();
  if (status.Action() == tessera::ui::MenuInvoke && onItem) {
    actionResult res;
    switch (statusItems[static_cast<size_t>(active)].Kind) {
      case EntryMenu:
        res = normalModeAction(ActionMenu);
        break;
      case EntryInventory:
        res = normalModeAction(ActionInventory);
        break;
      case EntryEvoke:
        res = normalModeAction(ActionEvoke);
        break;
      case EntryInteract:
        // The label goes before the action runs, because interacting can spend a turn and change
        // what the entry would say.
        statusFocus = false;
        res = normalModeAction(ActionInteract);
        break;
      default:
        return nullptr;
    }
    return afterAction(res);
  }
  // A move to another entry renews the label. A plain pass does so only while no label is up,
  // which brings it back after a key press has removed it.
  if (status.Action() == tessera::ui::MenuMove ||
      (status.Action() == tessera::ui::MenuPass && !statusFocus)) {
    describeStatusEntry();
  }
  return nullptr;
}

// Leaves statusFocus true only when there is a text to show; both early returns drop a label that
// was up before.
void model::describeStatusEntry() {
  const int active = status.Active();
  if (active < 0 || static_cast<size_t>(active) >= statusItems.size()) {
    statusFocus = false;
    return;
  }
  const statusDescription d =
      DescribeStatusItem(g, statusItems[static_cast<size_t>(active)], interact().verb);
  if (d.Text.empty()) {
    statusFocus = false;
    return;
  }
  tessera::ui::Box box;
  box.Title = tessera::ui::Text(d.Title);
  statusDesc.Box = box;
  statusDesc.Content = tessera::ui::Text(d.Text);
  statusFocus = true;
}

void model::drawStatusDesc() {
  // The label is as wide as the longer of its text and its title, so a short text does not cut the
  // title off.
  const int32_t textWidth =
      std::max(statusDesc.Content.Size().X, statusDesc.Box ? statusDesc.Box->Title.Size().X : 0);
  const int32_t width = textWidth + (statusDesc.Box ? 2 : 0);
  const tessera::Range entry = status.ActiveBounds();
  const int32_t centre = (entry.Min.X + entry.Max.X) / 2;
  const tessera::Point screen = gd.Size();
  // Centres the label on the entry and then pushes it back onto the screen. On 80 columns, a label
  // 40 wide centred on column 76 would start at 56 and is moved to 40. The limit at 0 is applied
  // last, so a label wider than the screen starts at the left edge.
  const int32_t left = std::max(std::min(centre - width / 2, screen.X - width), 0);
  // Down to the status line, the last row.
  statusDesc.Draw(gd.Slice({{left, statusDescTop}, {screen.X, screen.Y - 1}}));
}

}  // namespace sundrelin
