// The game's colours, named by role. A colour is 0 (the terminal's default) or 1 to 16, colour c
// standing for entry c − 1 of the terminal's 16-colour palette; the style manager folds them
// onto the terminal's colours.
#pragma once

#include "tessera/grid.h"

namespace sundrelin {

// Text in colour c on the terminal's default background.
constexpr tessera::Style ForegroundStyle(tessera::Color c) { return tessera::Style{.Fg = c}; }

// The game has a single palette mode, so the role colours are fixed at their values for it.
inline constexpr tessera::Color ColorBgVoid = 0;
inline constexpr tessera::Color ColorBgDark = 0;
inline constexpr tessera::Color ColorBgLOS = 1;
inline constexpr tessera::Color ColorFgUnknown = 0;
inline constexpr tessera::Color ColorFgDark = 8;
inline constexpr tessera::Color ColorFgLOS = 3;
inline constexpr tessera::Color ColorFgLOSLight = 4;
inline constexpr tessera::Color ColorFgExcluded = 10;
inline constexpr tessera::Color ColorFgPlayer = 5;
inline constexpr tessera::Color ColorFgObject = 4;
inline constexpr tessera::Color ColorFgPlace = 6;
inline constexpr tessera::Color ColorFgMagicPlace = 7;
inline constexpr tessera::Color ColorFgTree = 3;
inline constexpr tessera::Color ColorFgHPok = 3;
inline constexpr tessera::Color ColorFgMPok = 5;
inline constexpr tessera::Color ColorFgWanderingMonster = 2;
inline constexpr tessera::Color ColorFgMonster = 10;
inline constexpr tessera::Color ColorFgSleepingMonster = 13;
inline constexpr tessera::Color ColorFgLignifiedMonster = 4;
inline constexpr tessera::Color ColorFgParalysedMonster = 7;
inline constexpr tessera::Color ColorFgBananas = 4;
inline constexpr tessera::Color ColorFgWelcomeTree = 3;

// The fixed colour 13 that some terrain (holed walls, windows, deep chasms and stairs, lore
// messages, mapping and sensing stones) is drawn in directly, outside the role colours.
inline constexpr tessera::Color ColorPalette13 = 13;

// Hit points in danger, on the status line and in the player's flash when hurt.
inline constexpr tessera::Color ColorFgHPwounded = 4;
inline constexpr tessera::Color ColorFgHPcritical = 10;
// The status line.
inline constexpr tessera::Color ColorFgMPwounded = 13;
inline constexpr tessera::Color ColorFgMPcritical = 6;
inline constexpr tessera::Color ColorFgStatusExpire = 13;
inline constexpr tessera::Color ColorFgStatusGood = 5;
inline constexpr tessera::Color ColorFgStatusOther = 4;
inline constexpr tessera::Color ColorFgStatusBad = 10;
// The entry under the pointer.
inline constexpr tessera::Color ColorFgStatusActive = 4;

// The two colours that alternate in explosions of creatures and in those of walls.
inline constexpr tessera::Color ColorFgExplosion1 = 4;
inline constexpr tessera::Color ColorFgExplosion2 = 2;
inline constexpr tessera::Color ColorFgWallExplosion1 = 13;
inline constexpr tessera::Color ColorFgWallExplosion2 = 6;

}  // namespace sundrelin
