// The game's menus and small pages: the inventory, the magara evocation and equipment menus, the
// action, settings and wizard menus, the key-bindings list with changing a key, reading a
// message found on the floor, and the wizard information.
#include <algorithm>
#include <array>
#include <optional>
#include <span>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fmt/printf.h"
#include "sundrelin/interface/model.h"
#include "sundrelin/magic/evoke.h"
#include "sundrelin/magic/objects.h"
#include "sundrelin/persist/io.h"
#include "sundrelin/rules/achievements.h"
#include "sundrelin/rules/log.h"
#include "tessera/ui/box.h"

namespace sundrelin {

namespace {

constexpr int32_t menuWidth = 40;
constexpr int32_t menuHeight = 23;
constexpr int32_t descriptionWidth = 37;
constexpr int32_t pagerTextWidth = 56;
constexpr tessera::Color titleColor = 4;
constexpr tessera::Color pagerTitleColor = 7;
// Reading lore on this many different depths earns LoreStudent.
constexpr int32_t loreStudentDepths = 4;

// The order fixes the letters, a for the first entry, and updateMenu turns the chosen position
// back into an action through this same array.
constexpr std::array<action, 8> actionMenuEntries = {
    ActionLogs, ActionHelpKeyboard, ActionHelpExamine,  ActionSettings,
    ActionSave, ActionQuit,         ActionStatusScreen, ActionHowToPlay};
// Comes after the eight actions as entry i. updateMenu knows it by its position, one past the end
// of actionMenuEntries, so it must stay last.
constexpr std::string_view hallOfFameEntry = "Hall of fame";
constexpr std::array<action, 2> wizardMenuEntries = {ActionInfo, ActionWizardToggleMode};

// Every second entry is shaded, so that long lines are easy to follow.
tessera::Style shading(size_t i) {
  tessera::Style s;
  if (i % 2 == 1) s.Bg = 1;
  return s;
}

tessera::ui::Box titled(std::string_view title, tessera::Color color) {
  tessera::ui::Box box;
  box.Title = tessera::ui::NewStyledText(std::string(title), {.Fg = color});
  return box;
}

// The menus close with the keys that the help names for them, besides the widget's own. The
// letters h and l do not move sideways: they choose the eighth entry and after.
tessera::ui::MenuKeys menuKeys() {
  tessera::ui::MenuKeys keys;
  // Entries are lettered from a on, so q is free to close a menu only while the menu has at most
  // 16 entries.
  keys.Quit = {"Escape", "q", "Q", " ", "x", "X"};
  keys.Left = {"ArrowLeft"};
  keys.Right = {"ArrowRight"};
  return keys;
}

// The active entry is shown in reverse video.
constexpr tessera::ui::MenuStyle menuStyle{.Layout = {}, .Active = {.Attrs = 2}, .PageNum = {}};

std::vector<std::string> actionTexts(std::span<const action> actions) {
  std::vector<std::string> texts;
  for (size_t i = 0; i < actions.size(); ++i) {
    // The letter is only text here; showMenu gives the entry its key by the same count from 'a',
    // and the two must agree.
    texts.push_back(fmt::sprintf("%c - %s", static_cast<char>('a' + i), String(actions[i])));
  }
  return texts;
}

std::vector<std::string> magaraTexts(const std::vector<magara>& slots) {
  std::vector<std::string> texts;
  for (size_t i = 0; i < slots.size(); ++i) {
    texts.push_back(fmt::sprintf("%c - %s ", static_cast<char>('a' + i), slots[i].ShortDesc()));
  }
  return texts;
}

struct inventorySlot {
  item it;
  std::string_view name;
};

// This order gives the inventory its letters. openIventory and describeActive both go through it,
// so the description always belongs to the slot on the chosen line.
std::array<inventorySlot, 3> inventorySlots(const inventory& inv) {
  return {{{inv.Body, "body"}, {inv.Neck, "neck"}, {inv.Misc, "backpack"}}};
}

// The entries stand in the order of BindableActions, on which bindKey relies to find the action
// from the position. They have no letters of their own. The names are padded to 36 places so that
// the keys line up in a column.
std::vector<tessera::ui::MenuEntry> keyBindingEntries(const model& md) {
  std::vector<tessera::ui::MenuEntry> entries;
  for (size_t i = 0; i < BindableActions.size(); ++i) {
    const action a = BindableActions[i];
    entries.push_back({.Text = tessera::ui::NewStyledText(
                           fmt::sprintf(" %-36s %s", String(a), md.keysForAction(a)), shading(i)),
                       .Disabled = false,
                       .Keys = {}});
  }
  return entries;
}

// The ranges depend on the order in which the actions are declared. An action put between their
// ends would count as an examination action too, and bindKey would then write its keys into the
// target table.
bool examinationAction(action a) {
  return (a >= ActionW && a <= ActionRunE) || (a >= ActionPreviousMonster && a <= ActionEscape) ||
         a == ActionNextStairs;
}

// A text word-wrapped into pager lines.
std::vector<tessera::ui::StyledText> wrappedLines(std::string_view text, int32_t width) {
  std::vector<tessera::ui::StyledText> lines;
  std::istringstream in(tessera::ui::Text(std::string(text)).Format(width).Text());
  for (std::string line; std::getline(in, line);) lines.push_back(tessera::ui::Text(line));
  return lines;
}

// Counts only the depths marked true in the table; a depth that is present but false has no part
// in it.
int32_t loreLevels(const game& g) {
  return static_cast<int32_t>(std::count_if(g.Params.Lore.begin(), g.Params.Lore.end(),
                                            [](const auto& depth) { return depth.second; }));
}

}  // namespace

// Common way to open the lettered menus. The texts must already carry their letters; here each
// entry gets the matching key and shading, and which is kept in menuMode so that updateMenu knows
// what a choice means.
void model::showMenu(std::string_view title, const std::vector<std::string>& texts, int32_t which) {
  std::vector<tessera::ui::MenuEntry> entries;
  for (size_t i = 0; i < texts.size(); ++i) {
    entries.push_back({.Text = tessera::ui::NewStyledText(texts[i], shading(i)),
                       .Disabled = false,
                       .Keys = {std::string(1, static_cast<char>('a' + i))}});
  }
  menu = tessera::ui::NewMenu(tessera::NewGrid(menuWidth, menuHeight), std::move(entries),
                              titled(title, titleColor), menuStyle, menuKeys());
  mode = modeMenu;
  menuMode = which;
  // Must come after menuMode is set, since it decides by that what to describe, and after the new
  // menu is in place, whose active entry it reads.
  describeActive();
}

void model::openIventory() {
  std::vector<std::string> texts;
  for (const inventorySlot& slot : inventorySlots(g.Player.Inventory)) {
    // The letter is worked out before the new text is added, so the first slot sees a size of 0
    // and gets a.
    texts.push_back(fmt::sprintf("%c - %s (%s)", static_cast<char>('a' + texts.size()),
                                 String(slot.it), slot.name));
  }
  showMenu("Inventory", texts, menuInventory);
}

void model::evokeMagaraMenu() {
  showMenu("Evoke Magara", magaraTexts(g.Player.Magaras), menuEvoke);
}

void model::equipMagaraMenu() {
  const auto ground = g.Objects.Magaras.find(g.Player.P);
  // With no magara on the player's cell only a message is printed; the mode stays as it was and no
  // menu opens.
  if (ground == g.Objects.Magaras.end()) {
    Print(g, "You cannot interact with anything here.");
    return;
  }
  showMenu("Replace which magara?", magaraTexts(g.Player.Magaras), menuEquip);
  // The magara on the ground has a label of its own, while the description follows the active
  // entry, so that the two can be compared.
  equipLabel.Box = titled(fmt::sprintf("%s (ground)", ground->second.String()), titleColor);
  equipLabel.Content = tessera::ui::Text(ground->second.Desc()).Format(descriptionWidth);
}

void model::openMenu() {
  std::vector<std::string> texts = actionTexts(actionMenuEntries);
  // The hall of fame is a screen of its own, not an action with keys.
  texts.push_back(fmt::sprintf("%c - %s", static_cast<char>('a' + texts.size()), hallOfFameEntry));
  showMenu("Menu", texts, menuActions);
}

void model::openSettings() {
  std::vector<std::string> texts = actionTexts(SettingsActions);
  // A setting that is not a toggle of the display says which way it is set.
  texts.back() += GameConfig().ExploreAmongHarmless ? " (on)" : " (off)";
  showMenu("Settings", texts, menuSettings);
}

void model::openWizardMenu() {
  showMenu("Wizard Menu", actionTexts(wizardMenuEntries), menuWizard);
}

void model::openKeyBindings() {
  keysMenu =
      tessera::ui::NewMenu(tessera::NewGrid(gd.Size().X, menuHeight), keyBindingEntries(*this),
                           titled("Key Bindings", titleColor), menuStyle, menuKeys());
  mode = modeMenu;
  menuMode = menuKeyBindings;
}

void model::refreshKeyBindings() {
  // Gives the existing menu new texts, since the keys shown in them may have changed, and takes
  // menuMode from menuNewKey back to the list.
  keysMenu.SetEntries(keyBindingEntries(*this));
  mode = modeMenu;
  menuMode = menuKeyBindings;
}

// Describes the active entry of the inventory and the two magara menus. An index outside the slots
// leaves title and text empty, which clears what an earlier menu described. The other menus return
// early and leave the description untouched.
void model::describeActive() {
  const int32_t i = menu.Active();
  std::string title;
  std::string text;
  switch (menuMode) {
    case menuInventory:
      if (i >= 0 && i < 3) {
        const item it = inventorySlots(g.Player.Inventory)[static_cast<size_t>(i)].it;
        title = String(it);
        text = Desc(it);
      }
      break;
    case menuEvoke:
    case menuEquip:
      if (i >= 0 && i < static_cast<int32_t>(g.Player.Magaras.size())) {
        const magara& m = g.Player.Magaras[static_cast<size_t>(i)];
        title = menuMode == menuEquip ? fmt::sprintf("%s (equipped)", m.String()) : m.String();
        text = m.Desc();
      }
      break;
    default:
      return;
  }
  description.Box = titled(title, titleColor);
  description.Content = tessera::ui::Text(text).Format(descriptionWidth);
}

// The widget handles the message first, and its action then decides what follows. Quitting returns
// to normal mode, moving only renews the description, and choosing goes on to the switch, where
// menuMode says which list the position belongs to. Other actions change nothing here.
tessera::Effect model::updateMenu(const tessera::Msg& msg) {
  menu.Update(msg);
  const tessera::ui::MenuAction act = menu.Action();
  if (act == tessera::ui::MenuQuit) {
    mode = modeNormal;
    return nullptr;
  }
  if (act != tessera::ui::MenuMove && act != tessera::ui::MenuInvoke) return nullptr;
  describeActive();
  if (act != tessera::ui::MenuInvoke) return nullptr;
  const int32_t i = menu.Active();
  switch (menuMode) {
    case menuSettings:
      return runMenuAction(SettingsActions[static_cast<size_t>(i)]);
    case menuActions:
      // Position 8 is the hall of fame, which has no action. It must be caught before the array is
      // indexed, as the array ends at position 7.
      if (static_cast<size_t>(i) == actionMenuEntries.size()) {
        mode = modeNormal;
        openHallOfFame();
        return nullptr;
      }
      return runMenuAction(actionMenuEntries[static_cast<size_t>(i)]);
    case menuWizard:
      return runMenuAction(wizardMenuEntries[static_cast<size_t>(i)]);
    case menuEvoke:
      // A magara that can't be used costs no turn: the reason is printed and the menu closes. Only
      // a successful use reaches EndTurn.
      if (tessera::Error err = UseMagara(g, i)) {
        Print(g, err.Text());
        mode = modeNormal;
        return nullptr;
      }
      return EndTurn();
    case menuEquip:
      EquipMagara(g, i);
      return EndTurn();
    default:
      return nullptr;
  }
}

tessera::Effect model::runMenuAction(action a) {
  // The settings and the wizard's choices say what they do; the action menu's show for themselves.
  if (menuMode != menuActions) Print(g, String(a));
  // Normal mode is set before the action runs, because the action may open a screen and set a mode
  // of its own, which would be undone the other way round. For the same reason menuMode is looked
  // at first, while it still names the menu that was used.
  mode = modeNormal;
  actionResult res = normalModeAction(a);
  if (res.err) Print(g, res.err.Text());
  return res.effect;
}

tessera::Effect model::updateKeysMenu(const tessera::Msg& msg) {
  keysMenu.Update(msg);
  switch (keysMenu.Action()) {
    case tessera::ui::MenuInvoke:
      // Choosing an entry binds nothing yet. It only marks that a new key is awaited;
      // updateKeysChange handles that key, and the active entry stays the one to bind.
      menuMode = menuNewKey;
      return nullptr;
    case tessera::ui::MenuQuit:
      mode = modeNormal;
      return nullptr;
    case tessera::ui::MenuPass:
      // R is looked for only when the menu itself passed on the message. The cast gives a null
      // pointer for a message that is not a key press.
      if (const auto* key = std::any_cast<tessera::MsgKeyDown>(&msg);
          key != nullptr && key->Key == "R") {
        resetKeyBindings();
      }
      return nullptr;
    default:
      return nullptr;
  }
}

// The tables in use and those of the configuration are reset together, so that the running game
// and the saved file agree. SaveConfig returns an error when it fails; the default keys then still
// hold for this game.
void model::resetKeyBindings() {
  keysNormal = DefaultNormalModeKeys();
  keysTarget = DefaultTargetModeKeys();
  GameConfig().NormalModeKeys = keysNormal;
  GameConfig().TargetModeKeys = keysTarget;
  SetCustomKeys(false);
  if (SaveConfig()) PrintStyled(g, "Error while resetting config changes.", logCritic);
  refreshKeyBindings();
}

tessera::Effect model::updateKeysChange(const tessera::Msg& msg) {
  const auto* key = std::any_cast<tessera::MsgKeyDown>(&msg);
  if (key == nullptr) return nullptr;
  // Escape is caught before anything is bound, so it always leaves without a change and can't be
  // given to an action here. Other keys that are not runes are ignored, and the wait goes on.
  if (key->Key == "Escape") {
    refreshKeyBindings();
  } else if (key->Key.IsRune()) {
    bindKey(key->Key);
    refreshKeyBindings();
  }
  return nullptr;
}

// Gives the key to the active action. The change is made on copies of both tables, and the live
// tables, the configuration and the file follow only once CheckWayOut has accepted it, so a
// refused key leaves everything as it was. Other keys of the action stay bound, since only this
// key's own entry is written.
void model::bindKey(const tessera::Key& key) {
  const int32_t i = keysMenu.Active();
  if (i < 0 || i >= static_cast<int32_t>(BindableActions.size())) return;
  const action a = BindableActions[static_cast<size_t>(i)];
  keyTable normal = keysNormal;
  keyTable target = keysTarget;
  // The actions that the key is taken from, named once each.
  std::vector<std::string_view> lost;
  auto take = [&](keyTable& table) {
    const action before = ActionOf(table, key);
    const std::string_view text = String(before);
    // Nothing is reported as lost if the key was unbound, already did this action, or did
    // something without a name. A key that did the same thing in both tables is reported once.
    if (before != ActionNone && before != a && !text.empty() &&
        std::find(lost.begin(), lost.end(), text) == lost.end()) {
      lost.push_back(text);
    }
    table[key] = a;
  };
  // An action that works in both modes is written to both tables; the key keeps its old meaning in
  // a table that the action does not belong to.
  if (NormalModeAction(a)) take(normal);
  if (examinationAction(a)) take(target);
  // A configuration without a way out of the game would be refused at the next start.
  if (tessera::Error err = CheckWayOut(normal, target)) {
    PrintfStyled(g, "Key '%s' not changed: it would leave %s.", logCritic, key.String(),
                 err.Text());
    return;
  }
  keysNormal = std::move(normal);
  keysTarget = std::move(target);
  GameConfig().NormalModeKeys = keysNormal;
  GameConfig().TargetModeKeys = keysTarget;
  SetCustomKeys(true);
  for (const std::string_view taken : lost) {
    Printf(g, "Key '%s' no longer does \"%s\": it now does \"%s\".", key.String(), taken,
           String(a));
  }
  // If saving fails, the new key still works in this game, as the live tables are already set.
  if (SaveConfig()) PrintStyled(g, "Error while saving config changes.", logCritic);
}

void model::readScroll() {
  const tessera::Point p = g.Player.P;
  const auto it = g.Objects.Scrolls.find(p);
  if (it == g.Objects.Scrolls.end()) {
    PrintStyled(g, "Error while reading message.", logError);
    return;
  }
  Print(g, "You read the message.");
  const scroll s = it->second;
  std::optional<int32_t> lore;
  // Without a lore number on this cell the optional stays empty, and Text is called without one.
  if (const auto l = g.Objects.Lore.find(p); l != g.Objects.Lore.end()) lore = l->second;
  smallPager.SetBox(titled(s == ScrollLore ? "Lore Message" : "Story Message", pagerTitleColor));
  smallPager.SetLines(wrappedLines(Text(s, lore), pagerTextWidth));
  // The same pager also shows the wizard information, so each use goes back to the top, whatever
  // position the last one left.
  smallPager.SetCursor(0, 0);
  mode = modeSmallPager;
  // The message has been put up by now, and the rest is bookkeeping. Story messages, and lore on a
  // depth already counted, stop here, so reading a message again adds no story line and no
  // progress.
  if (s != ScrollLore || g.Stats.Lore.contains(g.Depth)) return;
  StoryPrint(g, "Read lore message");
  g.Stats.Lore.insert(g.Depth);
  // Counted after the insertion, so the depth just read is included. If six depths have lore, the
  // fourth one read earns LoreStudent and the sixth earns Loremaster.
  const auto read = static_cast<int32_t>(g.Stats.Lore.size());
  if (read >= loreStudentDepths) Get(g, LoreStudent);
  if (read == loreLevels(g)) Get(g, Loremaster);
}

void model::wizardInfo() {
  smallPager.SetBox(titled("Wizard Info", pagerTitleColor));
  smallPager.SetLines(
      {tessera::ui::Text(fmt::sprintf("Monsters: %d ", static_cast<int32_t>(g.Monsters.size()))),
       tessera::ui::Text(fmt::sprintf("Seed: %d ", g.Seed))});
  smallPager.SetCursor(0, 0);
  mode = modeSmallPager;
}

}  // namespace sundrelin
