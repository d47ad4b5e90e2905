/*
 * Names the game's actions and maps keys to them, with one table of default keys for normal play
 * and one for moving the examination cursor. A key press is looked up with ActionOf in the table
 * of the current mode, and the resulting action indexes a table of texts for menus and messages.
 * The reverse search, from an action to its keys, serves help texts and the check that a pair of
 * tables still lets the player save, quit, get help and leave targeting. The configuration and the
 * custom keys flag are process-wide state.
 */
#include "sundrelin/interface/actions.h"

#include <algorithm>
#include <initializer_list>
#include <set>
#include <utility>

#include "fmt/format.h"

namespace sundrelin {

namespace {

struct actionTexts {
  std::string_view normal;
  std::string_view examination;
};

// Indexed by the numeric value of the action, so the rows must stay in the order of the enum: a
// row inserted or moved alone shifts the text of the actions after it.
constexpr std::array<actionTexts, ActionCount> texts = {{
    {},
    {"Move west", "Move cursor west"},
    {"Move south", "Move cursor south"},
    {"Move north", "Move cursor north"},
    {"Move east", "Move cursor east"},
    {"Travel west", "Big move cursor west"},
    {"Travel south", "Big move cursor south"},
    {"Travel north", "Big move north"},
    {"Travel east", "Big move east"},
    {"Wait a turn", ""},
    {"Descend stairs", "Target next stair"},
    {"Go to nearest stairs", ""},
    {"Autoexplore", ""},
    {"Examine", ""},
    {"Evoke card", ""},
    {"Interact", ""},
    {"Inventory", ""},
    {"View previous messages", ""},
    {"Write game statistics to file", ""},
    {"Help (keys and mouse)", ""},
    {"Save and Quit", ""},
    {"Quit without saving", ""},
    {"Wizard (debug) mode", ""},
    {"Wizard (debug) mode information", ""},
    {"", ""},
    {"", "Target previous monster"},
    {"", "Target next monster"},
    {"", "Target next object"},
    {"", "Go to"},
    {"", "exclude area from auto-travel"},
    {"", "revert exclude area from auto-travel"},
    {"", "Quit targeting mode"},
    {"Settings and key bindings", ""},
    {"Action Menu", ""},
    {"", "Target next stairs"},
    {"Help (keyboard normal mode)", ""},
    {"Help (keyboard examine mode)", ""},
    {"Change key bindings", ""},
    {"Toggle dark/light LOS", ""},
    {"Toggle tiles/ascii display", ""},
    {"Toggle hearts/numbers", ""},
    {"Info", ""},
    {"toggle normal/map/all wizard mode", ""},
    {"increase zoom", ""},
    {"decrease zoom", ""},
    {"Status screen", ""},
    {"How to play", ""},
    {"Pass by harmless monsters", ""},
}};

const actionTexts& textsOf(action a) {
  static constexpr actionTexts none{};
  // A value outside the enum gets the empty row instead of reading past the array. Both rows are
  // static, so the returned reference stays valid.
  return ValidAction(a) ? texts[static_cast<size_t>(a)] : none;
}

using keyRows = std::initializer_list<std::pair<std::initializer_list<const char*>, action>>;

keyTable bind(keyRows rows) {
  keyTable t;
  for (const auto& [keys, a] : rows) {
    // A key listed twice keeps the action of the last row that names it.
    for (const char* k : keys) t[k] = a;
  }
  return t;
}

// The same keys move the player in normal mode and the cursor in examination.
keyTable movementKeys() {
  return bind({
      {{"ArrowLeft", "h", "a", "4"}, ActionW},
      {{"ArrowDown", "j", "s", "2"}, ActionS},
      {{"ArrowUp", "k", "w", "8"}, ActionN},
      {{"ArrowRight", "l", "d", "6"}, ActionE},
      {{"H"}, ActionRunW},
      {{"J"}, ActionRunS},
      {{"K"}, ActionRunN},
      {{"L"}, ActionRunE},
  });
}

// A mode's table: its own rows, and the movement keys where the rows do not bind them.
keyTable withMovement(keyRows rows) {
  keyTable t = bind(rows);
  // merge skips keys already in t, so the mode's own rows must be bound first to take precedence.
  t.merge(movementKeys());
  return t;
}

bool customKeys = false;

}  // namespace

bool NormalModeAction(action a) {
  // The range tests depend on the order of the enum: an action added between the bounds becomes a
  // normal mode action without any change here.
  return (a >= ActionW && a <= ActionWizardInfo) || a == ActionSettings || a == ActionMenu ||
         a == ActionHelpKeyboard || a == ActionHelpExamine ||
         (a >= ActionInfo && a <= ActionToggleHarmless);
}

std::string_view String(action a) {
  // The settings' actions belong to neither mode and keep their own text.
  const actionTexts& t = textsOf(a);
  // ActionW has both texts and counts as normal, so it gives "Move west"; ActionExclude falls
  // through to its examination text.
  return NormalModeAction(a) || t.examination.empty() ? t.normal : t.examination;
}

std::string_view targetingModeDescription(action a) { return textsOf(a).examination; }

const keyTable& DefaultNormalModeKeys() {
  // Built on the first call and kept for the whole run. Case matters: "s" moves south while "S"
  // saves.
  static const keyTable table = withMovement({
      {{".", "Enter", "5"}, ActionWait},
      {{"G"}, ActionGoToStairs},
      {{"o"}, ActionExplore},
      {{"x"}, ActionExamine},
      {{"v", "V", "z"}, ActionEvoke},
      {{"e", "E"}, ActionInteract},
      {{"i", "I"}, ActionInventory},
      {{"m"}, ActionLogs},
      {{"M"}, ActionMenu},
      {{"#"}, ActionDump},
      {{"?"}, ActionHelp},
      {{"S"}, ActionSave},
      {{"Q"}, ActionQuit},
      {{"W"}, ActionWizard},
      {{"@"}, ActionWizardInfo},
      // On stairs ">" descends; elsewhere it is the wizard's descent.
      {{">"}, ActionDescend},
      {{"C"}, ActionStatusScreen},
      {{"="}, ActionSettings},
      {{"+"}, ActionZoomIncr},
      {{"-"}, ActionZoomDecr},
      {{"Escape"}, ActionEscape},
  });
  return table;
}

const keyTable& DefaultTargetModeKeys() {
  // The modes may give one key different meanings: "o" explores in normal mode but targets the
  // next object here.
  static const keyTable table = withMovement({
      {{">"}, ActionNextStairs},
      {{"-"}, ActionPreviousMonster},
      {{"+"}, ActionNextMonster},
      {{"o", "]", ")", "(", "[", "_", "="}, ActionNextObject},
      {{".", "Enter", "t", "g"}, ActionTarget},
      {{"e"}, ActionExclude},
      {{"r"}, ActionClearExclude},
      {{" ", "Escape", "x", "X"}, ActionEscape},
      {{"?"}, ActionHelp},
  });
  return table;
}

action ActionOf(const keyTable& table, const tessera::Key& key) {
  const auto it = table.find(key);
  return it == table.end() ? ActionNone : it->second;
}

std::string keysForAction(const keyTable& normal, const keyTable& target, action a) {
  // The set drops keys that both modes bind to the action, such as "?" for ActionHelp, and sorts
  // the rest, so the order of binding is lost.
  std::set<std::string> keys;
  for (const keyTable* table : {&normal, &target}) {
    for (const auto& [k, bound] : *table) {
      if (bound == a) keys.insert(k.String());
    }
  }
  std::string joined;
  for (const std::string& k : keys) {
    if (!joined.empty()) joined += " or ";
    joined += k;
  }
  return joined;
}

tessera::Error CheckWayOut(const keyTable& normal, const keyTable& target) {
  const std::pair<const keyTable*, action> needed[] = {
      {&normal, ActionSave}, {&normal, ActionQuit}, {&normal, ActionHelp}, {&target, ActionEscape}};
  for (const auto& [table, a] : needed) {
    // A plain copy, because lambdas could not capture structured bindings before C++20.
    const action wanted = a;
    const bool bound = std::any_of(table->begin(), table->end(), [wanted](const auto& binding) {
      return binding.second == wanted;
    });
    // Stops at the first missing binding, in the order of needed; a default-constructed Error
    // reports success.
    if (!bound) return tessera::Error(fmt::format("no key for \"{}\"", String(wanted)));
  }
  return {};
}

const tessera::Error& actionError() {
  static const tessera::Error err("unknown action");
  return err;
}

config& GameConfig() {
  // One mutable instance, so a change through the returned reference is seen by every caller.
  static config c;
  return c;
}

bool CustomKeys() { return customKeys; }
// Only records the flag; the key tables are left as they are.
void SetCustomKeys(bool on) { customKeys = on; }

}  // namespace sundrelin
