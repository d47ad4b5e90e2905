// The timed events of the game's queue: the six event kinds, the actions of position events and
// the clouds that some of them end; the turn loop that runs the queue up to the player's next
// turn, the handlers of the events, and the rules that lay clouds, fires and magical barriers and
// spread noise.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <variant>

#include "sundrelin/monsters/monster.h"
#include "sundrelin/rules/status.h"
#include "tessera/grid.h"

namespace sundrelin {

enum cloud : int32_t {
  CloudFog = 0,
  CloudFire = 1,
  CloudNight = 2,
};

inline constexpr int32_t CloudCount = 3;

constexpr std::string_view String(cloud c) {
  constexpr std::array<std::string_view, CloudCount> names = {"fog", "fire", "purple fog"};
  return c >= 0 && c < CloudCount ? names[static_cast<size_t>(c)] : std::string_view{};
}

enum playerEventAction : int32_t {
  StorySequence = 0,
  AbyssFall = 1,
};

inline constexpr int32_t PlayerEventActionCount = 2;

enum posAction : int32_t {
  CloudEnd = 0,
  ObstructionEnd = 1,
  ObstructionProgression = 2,
  FireProgression = 3,
  NightProgression = 4,
  MistProgression = 5,
  Earthquake = 6,
  DelayedNoiseEvent = 7,
  DelayedOricExplosionEvent = 8,
};

inline constexpr int32_t PosActionCount = 9;

// The marker of the player's next turn; it is never handled.
struct endTurnEvent {
  friend constexpr bool operator==(const endTurnEvent&, const endTurnEvent&) = default;
};

struct playerEvent {
  playerEventAction Action = StorySequence;

  friend constexpr bool operator==(const playerEvent&, const playerEvent&) = default;
};

// One turn of a player status passes.
struct statusEvent {
  status Status = StatusExhaustion;

  friend constexpr bool operator==(const statusEvent&, const statusEvent&) = default;
};

// The turn of the monster at Index in the level's monster list.
struct monsterTurnEvent {
  int32_t Index = 0;

  friend constexpr bool operator==(const monsterTurnEvent&, const monsterTurnEvent&) = default;
};

// One turn of a monster status passes.
struct monsterStatusEvent {
  int32_t Index = 0;
  monsterStatus Status = MonsConfused;

  friend constexpr bool operator==(const monsterStatusEvent&, const monsterStatusEvent&) = default;
};

// An event bound to a map position.
struct posEvent {
  tessera::Point P;
  posAction Action = CloudEnd;
  int32_t Timer = 0;

  friend constexpr bool operator==(const posEvent&, const posEvent&) = default;
};

using event = std::variant<endTurnEvent, playerEvent, statusEvent, monsterTurnEvent,
                           monsterStatusEvent, posEvent>;

// The names under which the kinds are registered with the record encoding, in the order of the
// alternatives of event.
inline constexpr std::array<std::string_view, std::variant_size_v<event>> eventKindNames = {
    "endTurnEvent",     "playerEvent",        "statusEvent",
    "monsterTurnEvent", "monsterStatusEvent", "posEvent"};

struct game;

// Queues ev at an absolute turn, behind what that turn already holds.
void PushEvent(game& g, event ev, int32_t rank);
// Queues ev delay turns after the current one.
void PushEventD(game& g, event ev, int32_t delay);
// Queues ev ahead of what the turn already holds; with the current turn, it happens at the very
// start of the coming EndTurn.
void PushEventFirst(game& g, event ev, int32_t rank);

// Runs the queue up to the player's next turn, or until the player dies.
void EndTurn(game& g);
// Carries the queue over to a new level: only player statuses keep running; what is due at the
// current turn happens now, and the new level starts one turn later.
void CleanEvents(game& g);

void Handle(game& g, const playerEvent& ev);
void Handle(game& g, const statusEvent& ev);
void Handle(game& g, const monsterTurnEvent& ev);
void Handle(game& g, const monsterStatusEvent& ev);
void Handle(game& g, const posEvent& ev);

// Sets the flammable terrain at p on fire: it becomes ground under a fire cloud that spreads and
// burns out on the next turn.
void Burn(game& g, tessera::Point p);
// Lays night fog within radius steps (around walls) of p where no cloud lies; each cloud tries
// to put creatures to sleep for 15 turns.
void NightFog(game& g, tessera::Point p, int32_t radius);
// Night fog's effect on the creature at p: the player is confused, a monster falls asleep.
void MakeCreatureSleep(game& g, tessera::Point p);
// A random position that a creature can stand on and where nobody stands; stops the program
// after 1000 failed draws.
tessera::Point FreePassableCell(game& g);
// Lays fog within radius steps (around walls) of p where no cloud lies and the terrain allows.
void Fog(game& g, tessera::Point p, int32_t radius);
// Turns p into a temporary magical barrier, remembering what the player last knew there.
void MagicalBarrierAt(game& g, tessera::Point p);
// Turns p into a temporary magical barrier that gives the old terrain back when it ends.
void CreateMagicalBarrierAt(game& g, tessera::Point p);

}  // namespace sundrelin
