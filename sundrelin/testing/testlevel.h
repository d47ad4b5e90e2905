// Levels drawn as text, for tests: a picture of terrain glyphs becomes a game's level with the
// objects that object glyphs stand for and the player's position, and a level is drawn back the
// same way.
//
// A picture has up to 21 lines of up to 80 glyphs; a first empty line is dropped, so that raw
// string literals can start on their own line, and cells beyond the picture are walls. Glyphs:
//
//   #  wall            .  paved ground    +  door            "  foliage        ,  cave ground
//   &  barrel          >  stairs          F  fake stairs     ∩  inert stone    /  magara
//   )  banana          ☼  campfire        ○  extinguished    π  table          ♣  banana tree
//   Π  holed wall      ?  lore message    S  Rudurad         [  cloak          =  amulet
//   Ξ  barrier         Θ  window          ◊  chasm           ≈  shallow water  ^  rubble
//   !  health potion   ‗  queen rock      @  the player, on paved ground
//
// Object glyphs also enter the level's object maps: ordinary stairs, a lit campfire, lore text 0,
// the cloak of magic, the amulet of teleport, a magara of blink with its default charges.
#pragma once

#include <string>
#include <string_view>

#include "tessera/error.h"

namespace sundrelin {

struct game;

// Replaces g's level by the picture: fresh per-level containers, the terrain, the objects, and
// the player's position: the '@', or (-1, -1) when the picture has none. On error (a line too long,
// too many lines, an unknown glyph, a second '@') g is left unchanged.
tessera::Error BuildTestLevel(game& g, std::string_view picture);

// The whole level as a picture in the same glyphs, 21 lines each ending with a newline; the
// player is drawn where it stands when it stands on the level.
std::string TestLevelPicture(const game& g);

}  // namespace sundrelin
