// The player's statuses: their numbers, names, status-line labels, descriptions and the classes
// that decide how the rules and the status line treat them, and how a status is given.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace sundrelin {

enum status : int32_t {
  StatusExhaustion = 0,
  StatusSwiftness = 1,
  StatusLignification = 2,
  StatusConfusion = 3,
  StatusFlames = 4,
  StatusHidden = 5,
  StatusUnhidden = 6,
  StatusLight = 7,
  StatusDig = 8,
  StatusLevitation = 9,
  StatusShadows = 10,
  StatusIllumination = 11,
  StatusTransparency = 12,
  StatusDisguise = 13,
  StatusDelay = 14,
  StatusDispersal = 15,
};

inline constexpr int32_t StatusCount = 16;

constexpr bool ValidStatus(int32_t s) { return s >= 0 && s < StatusCount; }

struct statusInfo {
  std::string_view Name;
  std::string_view Short;
  std::string_view Desc;
  bool Good = false;
  bool Bad = false;
  bool Info = false;   // informational: never a reason to rest
  bool Flag = false;   // shown without a count
  bool Clean = false;  // dropped when a new level begins
};

inline constexpr std::array<statusInfo, StatusCount> statusTable = {{
    {"Exhaustion", "Ex", "Forbids some actions, such as jumping."},
    {"Swiftness", "Sw", "Allows for moving several times in a row.", true},
    {"Lignification", "Lgf", "Disallows movement."},
    {"Confusion", "Co", "Disallows magara use.", false, true},
    {"Flames", "Fl", "Surrounded by slowing magical flames.", false, false, true, true},
    {"Hidden", "H+", "No monster can see you.", true, false, true, true},
    {"Unhidden", "H-", "Some monsters can see you.", false, true, true, true},
    {"Light", "Lit", "You are in a lighted cell.", false, false, true, true},
    {"Dig", "Dig", "Allows to walk into walls.", true},
    {"Levitation", "Lvt", "Allows to fly over chasm and oric barriers.", true},
    {"Shadows", "Sh", "Only adjacent monsters can see you on dark cells.", true},
    {"Illumination", "Il", "You are magically lighted.", false, true},
    {"Transparency", "Tr", "Only adjacent monsters can see you on lighted cells.", true},
    {"Disguise", "Dgs", "Most monsters will ignore you, except those with good flair.", true},
    {"Delay", "Del", "Time remaining before the trigger.", false, false, true, false, true},
    {"Dispersal", "Dps", "Monsters that attempt to hit you will blink away.", true},
}};

inline constexpr statusInfo unknownStatus = {"unknown", "?", ""};

constexpr const statusInfo& StatusInfo(status s) {
  return ValidStatus(s) ? statusTable[static_cast<size_t>(s)] : unknownStatus;
}

constexpr std::string_view String(status s) { return StatusInfo(s).Name; }
constexpr std::string_view Short(status s) { return StatusInfo(s).Short; }
constexpr std::string_view Desc(status s) { return StatusInfo(s).Desc; }
constexpr bool Good(status s) { return StatusInfo(s).Good; }
constexpr bool Bad(status s) { return StatusInfo(s).Bad; }
constexpr bool Info(status s) { return StatusInfo(s).Info; }
constexpr bool Flag(status s) { return StatusInfo(s).Flag; }
constexpr bool Clean(status s) { return StatusInfo(s).Clean; }

struct game;

// Gives the player status s for n turns, unless it is running already (it is never extended
// this way); true when it took effect.
bool PutStatus(game& g, status s, int32_t n);

// Whether a status that is not informational is running: a reason to rest.
bool StatusRest(const game& g);

}  // namespace sundrelin
