// The creatures of a level as data: the 22 monster kinds with their table row and traits, the
// small enumerations that go with monsters, the monster record and the description of a band.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "sundrelin/rules/pos.h"
#include "tessera/grid.h"

namespace sundrelin {

// Where a monster that is not on the level stands, and a goal that is not set.
inline constexpr tessera::Point noPosition{-1, -1};

enum monsize : int32_t {
  MonsSmall = 0,
  MonsMedium = 1,
  MonsLarge = 2,
};

inline constexpr int32_t MonsizeCount = 3;

constexpr std::string_view String(monsize s) {
  constexpr std::array<std::string_view, MonsizeCount> names = {"small", "average", "large"};
  return s >= 0 && s < MonsizeCount ? names[static_cast<size_t>(s)] : std::string_view{};
}

enum monsterState : int32_t {
  Resting = 0,
  Hunting = 1,
  Wandering = 2,
  Watching = 3,
};

inline constexpr int32_t MonsterStateCount = 4;

constexpr std::string_view String(monsterState s) {
  constexpr std::array<std::string_view, MonsterStateCount> names = {"resting", "hunting",
                                                                     "wandering", "watching"};
  return s >= 0 && s < MonsterStateCount ? names[static_cast<size_t>(s)] : std::string_view{};
}

enum monsterStatus : int32_t {
  MonsConfused = 0,
  MonsExhausted = 1,
  MonsParalysed = 2,
  MonsSatiated = 3,
  MonsLignified = 4,
};

inline constexpr int32_t MonsterStatusCount = 5;

constexpr std::string_view String(monsterStatus s) {
  constexpr std::array<std::string_view, MonsterStatusCount> names = {
      "confused", "exhausted", "paralysed", "satiated", "lignified"};
  return s >= 0 && s < MonsterStatusCount ? names[static_cast<size_t>(s)] : std::string_view{};
}

enum monsterKind : int32_t {
  MonsGuard = 0,
  MonsYack = 1,
  MonsSatowalgaPlant = 2,
  MonsMadNixe = 3,
  MonsBlinkingFrog = 4,
  MonsFarmerWorm = 5,
  MonsMirrorSpecter = 6,
  MonsTinyHarpy = 7,
  MonsOricCelmist = 8,
  MonsHarmonicCelmist = 9,
  MonsDog = 10,
  MonsHighGuard = 11,
  MonsSpider = 12,
  MonsWingedMilfid = 13,
  MonsEarthDragon = 14,
  MonsAcidMound = 15,
  MonsExplosiveNadre = 16,
  MonsVampire = 17,
  MonsTreeMushroom = 18,
  MonsKerejat = 19,
  MonsCrazyImp = 20,
  MonsHazeCat = 21,
};

inline constexpr int32_t MonsterKindCount = 22;

constexpr bool ValidMonsterKind(int32_t k) { return k >= 0 && k < MonsterKindCount; }

// One row of the kinds table, with the kind's traits.
struct monsterKindData {
  monsize Size = MonsMedium;
  char Letter = 0;
  std::string_view Name;
  int32_t Dangerousness = 0;
  bool Peaceful = false;  // never attacks; the player swaps places with it
  bool CanOpenDoors = false;
  bool CanFly = false;        // crosses chasms and water
  bool CanSwim = false;       // crosses water
  bool ShallowSleep = false;  // wakes easily
  bool ResistsLignification = false;
  bool ReflectsTeleport = false;  // partly reflects oric teleport magic
  bool GoodFlair = false;         // sees through disguise up close
  bool Ranged = false;
  bool Smiting = false;        // magical attack on the player's position
  bool Patrolling = false;     // prefers patrol ways when not hunting
  bool AttacksOnTree = false;  // besides the large and flying kinds
  bool Notable = false;        // its sighting goes into the story
};

namespace monsterKindRows {

constexpr monsterKindData row(monsize size, char letter, std::string_view name, int32_t danger) {
  return {size, letter, name, danger};
}

constexpr std::array<monsterKindData, MonsterKindCount> build() {
  std::array<monsterKindData, MonsterKindCount> t = {{
      row(MonsMedium, 'g', "guard", 3),
      row(MonsMedium, 'y', "yack", 5),
      row(MonsLarge, 'P', "satowalga plant", 7),
      row(MonsMedium, 'N', "mad nixe", 14),
      row(MonsMedium, 'F', "blinking frog", 6),
      row(MonsSmall, 'w', "farmer worm", 4),
      row(MonsMedium, 'm', "mirror specter", 11),
      row(MonsSmall, 't', "tiny harpy", 3),
      row(MonsMedium, 'o', "oric celmist", 9),
      row(MonsMedium, 'h', "harmonic celmist", 9),
      row(MonsMedium, 'd', "dog", 5),
      row(MonsMedium, 'G', "high guard", 5),
      row(MonsSmall, 's', "spider", 15),
      row(MonsMedium, 'W', "winged milfid", 6),
      row(MonsLarge, 'D', "earth dragon", 18),
      row(MonsSmall, 'a', "acid mound", 4),
      row(MonsMedium, 'n', "explosive nadre", 8),
      row(MonsMedium, 'V', "vampire", 13),
      row(MonsLarge, 'T', "tree mushroom", 17),
      row(MonsSmall, 'b', "kerejat", 2),
      row(MonsSmall, 'i', "Crazy Imp", 19),
      row(MonsSmall, 'c', "haze cat", 16),
  }};
  auto at = [&t](monsterKind k) -> monsterKindData& { return t[static_cast<size_t>(k)]; };
  for (monsterKind k : {MonsEarthDragon, MonsKerejat, MonsCrazyImp}) at(k).Peaceful = true;
  for (monsterKind k : {MonsGuard, MonsMadNixe, MonsOricCelmist, MonsHarmonicCelmist, MonsHighGuard,
                        MonsWingedMilfid, MonsVampire}) {
    at(k).CanOpenDoors = true;
  }
  for (monsterKind k : {MonsMirrorSpecter, MonsTinyHarpy, MonsWingedMilfid, MonsKerejat}) {
    at(k).CanFly = true;
  }
  for (monsterKind k : {MonsBlinkingFrog, MonsDog, MonsVampire}) at(k).CanSwim = true;
  for (monsterKind k : {MonsCrazyImp, MonsHazeCat}) at(k).ShallowSleep = true;
  for (monsterKind k : {MonsSatowalgaPlant, MonsTreeMushroom}) at(k).ResistsLignification = true;
  at(MonsBlinkingFrog).ReflectsTeleport = true;
  for (monsterKind k : {MonsDog, MonsExplosiveNadre, MonsVampire, MonsHazeCat}) {
    at(k).GoodFlair = true;
  }
  for (monsterKind k :
       {MonsSatowalgaPlant, MonsMadNixe, MonsHighGuard, MonsVampire, MonsTreeMushroom}) {
    at(k).Ranged = true;
  }
  for (monsterKind k : {MonsMirrorSpecter, MonsOricCelmist, MonsHarmonicCelmist}) {
    at(k).Smiting = true;
  }
  for (monsterKind k :
       {MonsGuard, MonsMadNixe, MonsOricCelmist, MonsHarmonicCelmist, MonsHighGuard}) {
    at(k).Patrolling = true;
  }
  for (monsterKind k : {MonsBlinkingFrog, MonsHazeCat}) at(k).AttacksOnTree = true;
  for (monsterKind k : {MonsEarthDragon, MonsCrazyImp, MonsHazeCat}) at(k).Notable = true;
  return t;
}

}  // namespace monsterKindRows

inline constexpr std::array<monsterKindData, MonsterKindCount> monsterKinds =
    monsterKindRows::build();

// The table row of k; an index outside the table is a programming error.
constexpr const monsterKindData& Data(monsterKind k) {
  return monsterKinds.at(static_cast<size_t>(k));
}

constexpr std::string_view String(monsterKind k) { return Data(k).Name; }
constexpr char Letter(monsterKind k) { return Data(k).Letter; }
constexpr monsize Size(monsterKind k) { return Data(k).Size; }
constexpr int32_t Dangerousness(monsterKind k) { return Data(k).Dangerousness; }
constexpr bool Peaceful(monsterKind k) { return Data(k).Peaceful; }
constexpr bool CanOpenDoors(monsterKind k) { return Data(k).CanOpenDoors; }
constexpr bool CanFly(monsterKind k) { return Data(k).CanFly; }
constexpr bool CanSwim(monsterKind k) { return Data(k).CanSwim; }
constexpr bool ShallowSleep(monsterKind k) { return Data(k).ShallowSleep; }
constexpr bool ResistsLignification(monsterKind k) { return Data(k).ResistsLignification; }
constexpr bool ReflectsTeleport(monsterKind k) { return Data(k).ReflectsTeleport; }
constexpr bool GoodFlair(monsterKind k) { return Data(k).GoodFlair; }
constexpr bool Ranged(monsterKind k) { return Data(k).Ranged; }
constexpr bool Smiting(monsterKind k) { return Data(k).Smiting; }
constexpr bool Patrolling(monsterKind k) { return Data(k).Patrolling; }
constexpr bool Notable(monsterKind k) { return Data(k).Notable; }
constexpr bool CanAttackOnTree(monsterKind k) {
  return Size(k) == MonsLarge || CanFly(k) || Data(k).AttacksOnTree;
}

inline std::string Definite(monsterKind k, bool capital) {
  return std::string(capital ? "The " : "the ") + std::string(String(k));
}

inline std::string Indefinite(monsterKind k, bool capital) {
  const std::string_view name = String(k);
  const bool vowel = !name.empty() && std::string_view("aeiou").find(name[0]) != name.npos;
  const char* article = vowel ? (capital ? "An " : "an ") : (capital ? "A " : "a ");
  return article + std::string(name);
}

// The summary of the kind's traits that examination shows.
inline std::string Traits(monsterKind k) {
  std::string s = "Their size is " + std::string(String(Size(k))) + ".";
  if (Peaceful(k)) s += " They are peaceful.";
  const std::array<std::pair<bool, std::string_view>, 7> sentences = {{
      {CanOpenDoors(k), " They can open doors."},
      {CanFly(k), " They can fly."},
      {CanSwim(k), " They can swim."},
      {ShallowSleep(k), " They have very shallow sleep."},
      {ResistsLignification(k), " They are unaffected by lignification."},
      {ReflectsTeleport(k), " They partially reflect back oric teleport magic."},
      {GoodFlair(k), " They have good flair."},
  }};
  for (const auto& [holds, text] : sentences) {
    if (holds) s += text;
  }
  return s;
}

// A list of kinds that sorts by dangerousness, least dangerous first (killed monsters in reports).
struct monsSlice {
  std::vector<monsterKind> Kinds;

  size_t Len() const { return Kinds.size(); }
  bool Less(size_t i, size_t j) const { return Dangerousness(Kinds[i]) < Dangerousness(Kinds[j]); }
  void Swap(size_t i, size_t j) { std::swap(Kinds[i], Kinds[j]); }
  // The standard sort over Less; kinds of equal dangerousness keep their order.
  void Sort() {
    std::stable_sort(Kinds.begin(), Kinds.end(), [](monsterKind a, monsterKind b) {
      return Dangerousness(a) < Dangerousness(b);
    });
  }
};

// A row of the band table.
using monsterBand = int32_t;
inline constexpr int32_t MonsterBandCount = 53;

enum mbehaviour : int32_t {
  BehPatrol = 0,    // between the two ends Path[0] and Path[1]
  BehGuard = 1,     // watch at the post Path[0]
  BehWander = 2,    // around Path[0]
  BehExplore = 3,   // among the points of Path
  BehCrazyImp = 4,  // seek the player
};

inline constexpr int32_t MbehaviourCount = 5;

struct bandInfo {
  std::vector<tessera::Point> Path;
  int32_t I = 0;
  monsterBand Kind = 0;
  mbehaviour Beh = BehPatrol;
};

struct monster {
  monsterKind Kind = MonsGuard;
  int32_t Band = 0;
  int32_t Index = 0;
  tessera::Point Dir;
  int32_t Attack = 0;
  bool Dead = false;
  monsterState State = Resting;
  std::array<int32_t, MonsterStatusCount> Statuses{};
  tessera::Point P;
  tessera::Point LastKnownPos;
  tessera::Point Target;
  std::vector<tessera::Point> Path;
  bool FireReady = false;
  bool Seen = false;
  PointMap<bool> LOS;
  monsterState LastKnownState = Resting;
  bool Swapped = false;
  int32_t Watching = 0;
  bool Left = false;
  tessera::Point Search;
  bool Alerted = false;
  int32_t Waiting = 0;
};

struct game;

// Whether the band row is a group, whose members move together.
constexpr bool IsGroupBand(monsterBand b) { return b >= 21 && b <= 35; }

// A new monster's fields: position, memories and search unset; its turning side drawn.
void Init(game& g, monster& m);
// Wandering; a satowalga plant watches instead.
void MakeWander(monster& m);
// Wandering toward t; a satowalga plant hunts instead, which makes it face t.
void MakeWanderAt(monster& m, tessera::Point t);
void StartWatching(monster& m);

// Whether the monster can step onto p: walkable terrain, or a door, chasm, water or holed wall
// that its kind can pass.
bool CanPass(const game& g, const monster& m, tessera::Point p);
// Whether the monster leaves the player alone now: a peaceful kind, a disguise that fools it, a
// tiny harpy with nothing to steal.
bool Peaceful(const game& g, const monster& m);

// The monster's turn; it queues its next turn one turn later while it lives.
void HandleTurn(game& g, monster& m);
// Keeps the monster's path to its target, or finds a new one.
void ComputePath(game& g, monster& m);
// One step along the path, dealing with a creature in the way.
void HandleMove(game& g, monster& m);
// The path is walked: a lost hunt ends in watching.
void HandleEndPath(game& g, monster& m);
// Turns around while watching, until it sets off again.
void HandleWatching(game& g, monster& m);
// A 45° turn to the preferred side, sometimes to the other one.
void Alternate(monster& m);
// The monster's next goal by its band's behaviour.
tessera::Point NextTarget(game& g, monster& m);
// A random position within radius steps of centre that the monster can reach; (-1, -1) when none.
tessera::Point SearchAround(game& g, const monster& m, tessera::Point centre, int32_t radius);
// A walkable neighbour, mostly the first in the view cone; the monster's own position when none.
tessera::Point RandomFreeNeighbor(game& g, const monster& m);
// Habits of some kinds; true when they used the turn.
bool HandleMonsSpecifics(game& g, monster& m);
// A farmer worm turns the cave ground it leaves into foliage and back.
void InvertFoliage(game& g, monster& m);

// Noticing the player in view.
void MakeAware(game& g, monster& m);
// Starts a hunt of the player; true when the monster was not hunting already.
bool MakeHunt(game& g, monster& m);
void NaturalAwake(game& g, monster& m);
// The monster's group band takes up its target.
void GatherBand(game& g, monster& m);
void Exhaust(game& g, monster& m);

// The player's memory of m follows it to p, in its present state.
void RememberAt(game& g, monster& m, tessera::Point p);
// Every move of a monster: the player's memory of it, announcements, doors and terrain deaths.
void MoveTo(game& g, monster& m, tessera::Point p);
// Moves the monster to p, exchanging places with a living monster standing there.
void PlaceAt(game& g, monster& m, tessera::Point p);
// The monster's first position, facing a free neighbour.
void PlaceAtStart(game& g, monster& m, tessera::Point p);
// Teleport-other magic: the monster reappears at least 15 steps away.
void TeleportAway(game& g, monster& m);
// TeleportAway, after which a kind that reflects such magic sends the player away too; true
// when it reflected.
bool TeleportAwayReflected(game& g, monster& m);

// A magical sleep: the monster rests, facing nowhere, exhausted for 4 or 5 turns.
void PutToSleep(game& g, monster& m);

// The monster becomes confused; true when it took effect.
bool EnterConfusion(game& g, monster& m);
// Gives the monster status s for n turns, unless it is running already; true when it took effect.
bool PutStatus(game& g, monster& m, monsterStatus s, int32_t n);

// The monster at p, dead or alive, through the position cache; null when none.
monster* MonsterAt(game& g, tessera::Point p);
// One of the four neighbours: east and west twice as likely as south and north.
tessera::Point randomNeighbor(tessera::Point p);
// Records the death of m, whose Dead the caller has set.
void HandleKill(game& g, monster& m);
// Every living monster that the player sees becomes aware of the player.
void MakeMonstersAware(game& g);

}  // namespace sundrelin
