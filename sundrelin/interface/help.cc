/*
 * Rebuilds the help's key pages from the key tables in use. For an entry of the default page,
 * actionsOf finds its actions by description, and addEntry compares their present keys with the
 * default ones to decide whether the page's wording still holds or new lines are needed. The
 * commands page also gets a few added commands, placed after the entry they name. The resulting
 * lines go through HelpLines, like a default page, to get their layout.
 */
#include "sundrelin/interface/help.h"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <set>
#include <string>
#include <string_view>

#include "sundrelin/interface/draw.h"

namespace sundrelin {

namespace {

using actionList = std::initializer_list<action>;

// The actions that a help entry describes, by its description, and what its keys text adds
// besides the keys (the mouse).
struct entryActions {
  std::string_view Description;
  // An initializer_list does not own its elements; the tables below are at namespace scope, so
  // their lists last as long as the program.
  actionList Actions;
  std::string_view Mouse;
};

// A description must match the text in CommandsHelp() exactly. An entry that finds no match here
// keeps its default keys text whatever the player has bound.
const std::array<entryActions, 15> commandsActions = {{
    {"Move/Jump", {ActionW, ActionS, ActionN, ActionE}, "mouse left"},
    {"Wait a turn", {ActionWait}, "mouse left on @"},
    {"Interact (Equip/Descend/Rest...)", {ActionInteract}, ""},
    {"Evoke/Zap magara", {ActionEvoke}, ""},
    {"Inventory", {ActionInventory}, ""},
    {"Examine", {ActionExamine}, ""},
    {"Menu", {ActionMenu}, ""},
    {"Save and Quit", {ActionSave}, ""},
    {"View previous messages", {ActionLogs}, ""},
    {"Go to nearest stairs", {ActionGoToStairs}, ""},
    {"Run in a direction", {ActionRunW, ActionRunS, ActionRunN, ActionRunE}, "shift+arrows"},
    {"Autoexplore (use with caution)", {ActionExplore}, ""},
    {"Write game statistics to file", {ActionDump}, ""},
    {"Quit without saving", {ActionQuit}, ""},
    {"Change settings and key bindings", {ActionSettings}, ""},
}};

const std::array<entryActions, 8> examineActions = {{
    {"Move cursor", {ActionW, ActionS, ActionN, ActionE}, ""},
    {"Go to/select target", {ActionTarget}, ""},
    {"Cycle through monsters", {ActionNextMonster}, ""},
    {"Cycle through stairs", {ActionNextStairs}, ""},
    {"Cycle through objects", {ActionNextObject}, ""},
    {"Exclude area from auto-travel", {ActionExclude}, ""},
    {"Revert exclude area from auto-travel", {ActionClearExclude}, ""},
    {"Close/cancel examination mode", {ActionEscape}, ""},
}};

// Entries of the commands that came after the others, each after the entry it follows.
struct addedEntry {
  // Compared with the page's descriptions; a text that matches none of them leaves the command out
  // of the help.
  std::string_view After;
  std::string_view Description;
  action Action;
};

constexpr std::array<addedEntry, 3> addedCommands = {{
    {"Menu", "Status (health, equipment, statuses)", ActionStatusScreen},
    {"Go to nearest stairs", "Descend stairs (standing on them)", ActionDescend},
    {"Change settings and key bindings", "How to play (rules, map symbols)", ActionHowToPlay},
}};

struct line {
  std::string Description;
  std::string Keys;
};

// The set sorts the keys, so the text and the comparison in sameKeys do not depend on the table's
// order. A space would be invisible on the page, so it is spelled out.
std::set<std::string> keysOf(const keyTable& table, action a) {
  std::set<std::string> keys;
  for (const auto& [k, bound] : table) {
    if (bound == a) keys.insert(k == " " ? "space" : k.String());
  }
  return keys;
}

// The extra text comes last: keys 5 and i with "mouse left" give "5 or i or mouse left". "no key"
// appears only when both the keys and the extra text are empty.
std::string joined(const std::set<std::string>& keys, std::string_view more) {
  std::string s;
  for (const std::string& k : keys) {
    if (!s.empty()) s += " or ";
    s += k;
  }
  if (!more.empty()) s += (s.empty() ? "" : " or ") + std::string(more);
  return s.empty() ? "no key" : s;
}

// Compares keys per action, so swapping two keys between actions of one entry counts as a change.
bool sameKeys(const keyTable& table, const keyTable& defaults, actionList actions) {
  return std::all_of(actions.begin(), actions.end(),
                     [&](action a) { return keysOf(table, a) == keysOf(defaults, a); });
}

// An entry as the default page has it, or, when the keys of its actions changed, one line per
// action with the keys bound now.
void addEntry(std::vector<line>& out, const helpEntry& e, const keyTable& table,
              const keyTable& defaults, const entryActions* actions, bool examine) {
  // The default wording can be shorter than a list of keys, such as "arrows or wasd", so it is
  // kept as long as it is true.
  if (actions == nullptr || sameKeys(table, defaults, actions->Actions)) {
    out.push_back({std::string(e.Description), std::string(e.Keys)});
    return;
  }
  // With a single action the page's own description still fits, and only the keys are rewritten.
  if (actions->Actions.size() == 1) {
    out.push_back({std::string(e.Description),
                   joined(keysOf(table, *actions->Actions.begin()), actions->Mouse)});
    return;
  }
  // One changed action splits the whole entry, as the shared description cannot tell which keys do
  // what. The mouse text is repeated on each line.
  for (const action a : actions->Actions) {
    const std::string_view text = examine ? targetingModeDescription(a) : String(a);
    out.push_back({std::string(text), joined(keysOf(table, a), actions->Mouse)});
  }
}

// The page of how to play is also one key away from this help.
std::string howToPlayKeys(const keyTable& normal) {
  // With help on ? this gives "? in this help"; if the page also has its own key C, the result is
  // "C or ? in this help".
  const std::string viaHelp = joined(keysOf(normal, ActionHelp), "") + " in this help";
  const std::set<std::string> own = keysOf(normal, ActionHowToPlay);
  return own.empty() ? viaHelp : joined(own, viaHelp);
}

template <size_t N>
const entryActions* actionsOf(const std::array<entryActions, N>& table, std::string_view desc) {
  // The result points into the table, so the table must outlive it; null means that no description
  // matched.
  const auto it = std::find_if(table.begin(), table.end(),
                               [desc](const entryActions& e) { return e.Description == desc; });
  return it == table.end() ? nullptr : &*it;
}

std::vector<tessera::ui::StyledText> toLines(std::string_view title, const std::vector<line>& in) {
  std::vector<helpEntry> entries;
  entries.reserve(in.size());
  for (const line& l : in) entries.push_back({l.Description, l.Keys});
  return HelpLines({title, entries});
}

}  // namespace

std::vector<tessera::ui::StyledText> CommandsHelpLines(const keyTable& normal) {
  const keyTable& defaults = DefaultNormalModeKeys();
  std::vector<line> lines;
  const helpPage page = CommandsHelp();
  for (const helpEntry& e : page.Entries) {
    addEntry(lines, e, normal, defaults, actionsOf(commandsActions, e.Description), false);
    // Runs after addEntry, so an added command comes below all the lines of an entry that was
    // split.
    for (const addedEntry& added : addedCommands) {
      if (added.After != e.Description) continue;
      const std::string keys = added.Action == ActionHowToPlay
                                   ? howToPlayKeys(normal)
                                   : joined(keysOf(normal, added.Action), "");
      lines.push_back({std::string(added.Description), keys});
    }
  }
  return toLines(page.Title, lines);
}

// As for the commands, but with the target mode defaults and no added entries; the true makes a
// split entry take its words from targetingModeDescription.
std::vector<tessera::ui::StyledText> ExamineHelpLines(const keyTable& target) {
  const keyTable& defaults = DefaultTargetModeKeys();
  std::vector<line> lines;
  const helpPage page = ExamineHelp();
  for (const helpEntry& e : page.Entries) {
    addEntry(lines, e, target, defaults, actionsOf(examineActions, e.Description), true);
  }
  return toLines(page.Title, lines);
}

}  // namespace sundrelin
