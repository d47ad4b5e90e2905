// The object families that levels hold, as data: stairs, magical stones, equipment items,
// potions, messages and story objects, with their names, articles, glyphs and descriptions, and
// the random choice of the items that levels receive.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "tessera/rand.h"

namespace sundrelin {

enum stair : int32_t {
  NormalStair = 0,
  WinStair = 1,  // the monolith portal
  BlockedStair = 2,
};

inline constexpr int32_t StairCount = 3;

std::string_view String(stair s);
int32_t Glyph(stair s);

enum stone : int32_t {
  InertStone = 0,
  BarrelStone = 1,
  FogStone = 2,
  QueenStone = 3,
  NightStone = 4,
  TreeStone = 5,
  TeleportStone = 6,
  MappingStone = 7,
  SensingStone = 8,
  SealStone = 9,
};

inline constexpr int32_t StoneCount = 10;

std::string_view String(stone s);
std::string ShortDesc(stone s);
std::string_view Desc(stone s);
int32_t Glyph(stone s);

enum item : int32_t {
  NoItem = 0,  // the empty slot
  CloakMagic = 1,
  CloakHear = 2,
  CloakVitality = 3,
  CloakAcrobat = 4,
  CloakShadows = 5,
  CloakSmoke = 6,
  CloakConversion = 7,
  AmuletTeleport = 8,
  AmuletConfusion = 9,
  AmuletFog = 10,
  AmuletLignification = 11,
  AmuletObstruction = 12,
  MoonPortalArtifact = 13,
};

inline constexpr int32_t ItemCount = 14;

constexpr bool IsCloak(item it) { return it >= CloakMagic && it <= CloakConversion; }
constexpr bool IsAmulet(item it) { return it >= AmuletTeleport && it <= AmuletObstruction; }

std::string_view String(item it);
std::string ShortDesc(item it);
std::string Desc(item it);
// The cloak or amulet glyph; 0 for the values that never lie on the map.
int32_t Glyph(item it);

// Uniform picks from the cloaks 1, 2, 3, 4, 6, 5, 7 until one is not in generated.
item RandomCloak(tessera::Rand& rd, std::span<const item> generated);
// The same over the amulets 8..12.
item RandomAmulet(tessera::Rand& rd, std::span<const item> generated);

enum potion : int32_t {
  HealthPotion = 0,
  MagicPotion = 1,
};

inline constexpr int32_t PotionCount = 2;

std::string_view String(potion p);
std::string ShortDesc(potion p);
// The potion's own sentence; the cell's description adds that potions are drunk on the spot.
std::string_view Desc(potion p);
int32_t Glyph(potion p);

enum scroll : int32_t {
  ScrollStoryIntro = 0,    // laid next to the player at the start of depth 1
  ScrollStoryRescue = 1,   // laid by the rescue of Rudurad
  ScrollStoryForeman = 2,  // found at the start of depth 4
  ScrollLore = 3,
};

inline constexpr int32_t ScrollCount = 4;
inline constexpr int32_t LoreTextCount = 51;

std::string_view String(scroll s);
std::string ShortDesc(scroll s);
int32_t Glyph(scroll s);
// The message's text; a lore message shows the lore text of the given index.
std::string_view Text(scroll s, std::optional<int32_t> lore);

enum story : int32_t {
  NoStory = 0,  // an emptied story position: paved ground
  StoryRudurad = 1,
  StoryZurezod = 2,
  StoryArtifact = 3,
  StoryArtifactSealed = 4,
};

inline constexpr int32_t StoryCount = 5;

std::string_view String(story s);
std::string_view Desc(story s);
int32_t Glyph(story s);

}  // namespace sundrelin
