// The rooms of a level under construction: the marks that a room template leaves (entries for
// tunnels, places for doors, the start, objects and guards) and the random choice among them.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string_view>
#include <vector>

#include "tessera/error.h"
#include "tessera/grid.h"
#include "tessera/rand.h"
#include "tessera/rl/mapgen.h"

namespace sundrelin {

enum placeKind : int32_t {
  PlaceDoor = 0,    // |
  PlacePatrol = 1,  // P: the player's start, patrol waypoints
  PlaceStone = 2,   // _: stones, tables, campfires
  PlaceStairs = 3,  // >: stairs, barrels, tables, campfires, the seal stone
  PlaceItem = 4,    // !: magaras, items, potions, messages
  PlaceStory = 5,   // S M A Δ
  PlaceGuard = 6,   // G: posts of the special bands
};

struct place {
  tessera::Point p;  // on the level
  placeKind kind = PlaceDoor;
  bool used = false;
};

// A possible connection point of a room.
struct rentry {
  tessera::Point p;  // on the level
  bool used = false;
  bool isVirtual = false;  // an opening that never gets a door
};

struct room {
  tessera::Point p;  // top-left corner on the level
  int32_t w = 0;     // the size after turning
  int32_t h = 0;
  std::vector<rentry> entries;
  std::vector<place> places;
  tessera::rl::Vault vault;  // the turned template
  bool special = false;
  int32_t tunnels = 0;  // tunnels dug to this room
};

// (p.X + w/2, p.Y + h/2).
tessera::Point Center(const room& r);
// The Manhattan distance between the centres of two rooms.
int32_t RoomDistance(const room& a, const room& b);

// A uniform pick among the unused places of the kind, marked used; (-1, -1) when there is none.
tessera::Point RandomPlace(room& r, placeKind kind, tessera::Rand& rd);
// RandomPlace for each kind in turn until one succeeds.
tessera::Point RandomPlaces(room& r, std::initializer_list<placeKind> kinds, tessera::Rand& rd);
// The index of a uniform pick among the unused entries, or among all entries when every one is
// used; -1 for a room without entries.
int UnusedEntry(const room& r, tessera::Rand& rd);

// A template parsed once, with the eight ways it may be laid: the level builder copies the one it
// draws.
struct parsedVault {
  explicit parsedVault(std::string_view text);

  // Mirrored left to right when reflect is set, then turned by turns (0..3) quarter turns
  // counter-clockwise.
  const tessera::rl::Vault& Turned(bool reflect, int turns) const {
    return turned[static_cast<size_t>((reflect ? 4 : 0) + turns)];
  }

  tessera::rl::Vault vault;
  tessera::Error err;  // the parse error; the template is then never placed

 private:
  std::array<tessera::rl::Vault, 8> turned;
};

std::vector<parsedVault> ParseVaults(std::span<const std::string_view> templates);
// The catalogue's groups, parsed on first use.
std::span<const parsedVault> BigRoomVaults();
std::span<const parsedVault> SmallRoomVaults();
// Empty for a kind outside 1..10.
std::span<const parsedVault> SpecialRoomVaults(int kind);

}  // namespace sundrelin
