// The player's actions as keys see them: the action numbers with their texts, the default key
// tables of normal mode and of keyboard examination, the keys bound to an action, and the
// process-wide configuration (key bindings and display toggles).
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "sundrelin/rules/settings.h"
#include "tessera/error.h"
#include "tessera/messages.h"

namespace sundrelin {

enum action : int32_t {
  ActionNone = 0,
  ActionW = 1,
  ActionS = 2,
  ActionN = 3,
  ActionE = 4,
  ActionRunW = 5,
  ActionRunS = 6,
  ActionRunN = 7,
  ActionRunE = 8,
  ActionWait = 9,
  ActionDescend = 10,
  ActionGoToStairs = 11,
  ActionExplore = 12,
  ActionExamine = 13,
  ActionEvoke = 14,
  ActionInteract = 15,
  ActionInventory = 16,
  ActionLogs = 17,
  ActionDump = 18,
  ActionHelp = 19,
  ActionSave = 20,
  ActionQuit = 21,
  ActionWizard = 22,
  ActionWizardInfo = 23,
  ActionWizardDescend = 24,
  ActionPreviousMonster = 25,
  ActionNextMonster = 26,
  ActionNextObject = 27,
  ActionTarget = 28,
  ActionExclude = 29,
  ActionClearExclude = 30,
  ActionEscape = 31,
  ActionSettings = 32,
  ActionMenu = 33,
  ActionNextStairs = 34,
  ActionHelpKeyboard = 35,
  ActionHelpExamine = 36,
  ActionKeyBindings = 37,
  ActionToggleDarkLOS = 38,
  ActionToggleTiles = 39,
  ActionToggleNumbers = 40,
  ActionInfo = 41,
  ActionWizardToggleMode = 42,
  ActionZoomIncr = 43,
  ActionZoomDecr = 44,
  ActionStatusScreen = 45,
  ActionHowToPlay = 46,
  ActionToggleHarmless = 47,
};

inline constexpr int32_t ActionCount = 48;

constexpr bool ValidAction(int32_t a) { return a >= 0 && a < ActionCount; }

// Whether the action is one of normal mode's (the others belong to keyboard examination).
bool NormalModeAction(action a);

// The text shown in menus and in the key-bindings list: the normal-mode text, or the
// examination text for the examination actions; empty for values without one.
std::string_view String(action a);
// The examination text; empty for actions that examination does not know.
std::string_view targetingModeDescription(action a);

// The actions that the key-bindings list offers, in its order; the last three came after the
// others and follow them, so that the first 27 keep their places.
inline constexpr std::array<action, 30> BindableActions = {
    ActionW,
    ActionS,
    ActionN,
    ActionE,
    ActionRunW,
    ActionRunS,
    ActionRunN,
    ActionRunE,
    ActionWait,
    ActionEvoke,
    ActionInteract,
    ActionInventory,
    ActionExamine,
    ActionGoToStairs,
    ActionExplore,
    ActionLogs,
    ActionDump,
    ActionSave,
    ActionQuit,
    ActionMenu,
    ActionPreviousMonster,
    ActionNextMonster,
    ActionNextObject,
    ActionNextStairs,
    ActionTarget,
    ActionExclude,
    ActionClearExclude,
    ActionDescend,
    ActionStatusScreen,
    ActionHowToPlay,
};

// The actions that the settings menu offers, lettered a, b, c, d.
inline constexpr std::array<action, 4> SettingsActions = {
    ActionKeyBindings, ActionToggleDarkLOS, ActionToggleNumbers, ActionToggleHarmless};

using keyTable = std::map<tessera::Key, action>;

const keyTable& DefaultNormalModeKeys();
const keyTable& DefaultTargetModeKeys();

// The action of key in table; ActionNone when unbound.
action ActionOf(const keyTable& table, const tessera::Key& key);

// Every key bound to a in either table, without repetition, sorted as texts, joined by " or ".
std::string keysForAction(const keyTable& normal, const keyTable& target, action a);

// An error naming the first action that the tables leave without a key among those the player
// needs to leave the game (Save and Quit, Quit without saving, Help) and keyboard examination
// (Quit targeting mode); none when every one has a key.
tessera::Error CheckWayOut(const keyTable& normal, const keyTable& target);

// The error of an action that does nothing.
const tessera::Error& actionError();

struct config {
  std::optional<keyTable> NormalModeKeys;  // absent: the default keys apply
  std::optional<keyTable> TargetModeKeys;
  bool DarkLOS = true;
  bool Tiles = true;  // stored; the terminal display has no tiles
  std::string Version = sundrelin::Version;
  bool ShowNumbers = false;
  // Peaceful or immobile monsters out of reach do not stop or refuse exploration, runs and travel.
  bool ExploreAmongHarmless = false;

  friend bool operator==(const config&, const config&) = default;
};

// The configuration of the process, read and changed on the main thread only.
config& GameConfig();

// Set while the key tables in use came from the configuration instead of the defaults; the help
// titles say that they list the default keys.
bool CustomKeys();
void SetCustomKeys(bool on);

}  // namespace sundrelin
