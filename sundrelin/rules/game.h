// The record of a running game with the records it owns (the player, the level's objects, the
// story places and the plan of the whole game), and the life of a game: the plan drawn once, the
// new player, the initialisation of each level, the descent, death, wizard mode, a completed rest
// and the step of automatic play.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "sundrelin/dungeon/cells.h"
#include "sundrelin/dungeon/dungeon.h"
#include "sundrelin/magic/magaras.h"
#include "sundrelin/magic/objects.h"
#include "sundrelin/monsters/monster.h"
#include "sundrelin/perception/reach.h"
#include "sundrelin/perception/sight.h"
#include "sundrelin/rules/events.h"
#include "sundrelin/rules/log.h"
#include "sundrelin/rules/player.h"
#include "sundrelin/rules/pos.h"
#include "sundrelin/rules/stats.h"
#include "sundrelin/rules/status.h"
#include "sundrelin/rules/ui.h"
#include "tessera/grid.h"
#include "tessera/paths/distancemap.h"
#include "tessera/paths/neighbors.h"
#include "tessera/paths/pathrange.h"
#include "tessera/rand.h"
#include "tessera/rl/events.h"
#include "tessera/rl/fov.h"

namespace sundrelin {

inline constexpr int32_t MaxDepth = 11;
inline constexpr int32_t WinDepth = 8;  // Rudurad's prison
inline constexpr int32_t ArtifactDepth = 11;

inline constexpr int32_t DefaultHealth = 5;
inline constexpr int32_t DefaultMPmax = 6;
inline constexpr int32_t MaxBananas = 4;
// The radius of the player's vision workspace.
inline constexpr int32_t VisionRadius = 50;

// The player's three equipment slots.
struct inventory {
  item Body = NoItem;  // a cloak
  item Neck = NoItem;  // an amulet
  item Misc = NoItem;

  friend bool operator==(const inventory&, const inventory&) = default;
};

struct player {
  int32_t HP = 0;
  int32_t HPbonus = 0;  // granted by lignification, never below 0
  int32_t MP = 0;
  int32_t Bananas = 0;
  std::vector<magara> Magaras;  // slots; kind 0 is an empty one
  tessera::Point Dir;
  std::map<status, int32_t> Statuses;  // turns left; active above 0
  std::map<status, int32_t> Expire;    // the turn at which a status set by PutStatus runs out
  tessera::Point P;
  tessera::Point Target;
  PointMap<bool> LOS;
  tessera::rl::FOV FOV;
  sightMemo sight;
  sundrelin::inventory Inventory;

  int32_t HPMax() const {
    return Inventory.Body == CloakVitality ? DefaultHealth + 2 : DefaultHealth;
  }
  int32_t MPMax() const { return Inventory.Body == CloakMagic ? DefaultMPmax + 2 : DefaultMPmax; }
};

// The objects lying on the current level, by position.
struct objects {
  PointMap<stair> Stairs;
  PointMap<stone> Stones;
  PointMap<magara> Magaras;
  PointMap<bool> Barrels;
  PointMap<bool> Bananas;
  PointMap<bool> Lights;  // campfire lit
  PointMap<scroll> Scrolls;
  PointMap<story> Story;
  PointMap<int32_t> Lore;  // lore text index
  PointMap<item> Items;
  PointMap<bool> FakeStairs;
  PointMap<potion> Potions;
};

// The positions that the story levels' generation fixes.
struct places {
  tessera::Point Rudurad;
  tessera::Point Monolith;  // where the escape portal appears
  tessera::Point Zurezod;
  tessera::Point Artifact;

  friend bool operator==(const places&, const places&) = default;
};

// Which kind of equipment item the level of a depth receives.
enum genFlavour : int32_t {
  GenNothing = 0,
  GenAmulet = 1,
  GenCloak = 2,
};

inline constexpr int32_t GenFlavourCount = 3;

enum specialEvent : int32_t {
  NoSpecialEvent = 0,
  UnstableLevel = 1,
  EarthquakeLevel = 2,
  MistLevel = 3,
};

inline constexpr int32_t SpecialEventCount = 4;

// A family of special vaults; 0 for none. Family 9 is Rudurad's prison, 10 the artifact chamber.
using specialRoom = int32_t;

inline constexpr specialRoom NoSpecialRoom = 0;
inline constexpr specialRoom RuduradPrisonRoom = 9;
inline constexpr specialRoom ArtifactChamberRoom = 10;
inline constexpr int32_t SpecialRoomCount = 11;

// Depth → flag.
using depthSet = std::map<int32_t, bool>;

// Whether depth is marked in m.
inline bool inSet(const depthSet& m, int32_t depth) {
  const auto it = m.find(depth);
  return it != m.end() && it->second;
}

// The plan of the whole game, drawn once at its start; maps are keyed by depth.
struct startParams {
  depthSet Lore;
  depthSet Blocked;  // sealed stairs and a seal stone
  std::array<specialRoom, MaxDepth + 1> Special{};
  std::map<int32_t, specialEvent> Event;
  depthSet Windows;
  depthSet Trees;
  depthSet Holes;
  depthSet Stones;
  depthSet Tables;
  depthSet NoMagara;
  depthSet FakeStair;
  std::map<int32_t, int32_t> ExtraBanana;  // may be negative
  depthSet HealthPotion;
  depthSet MappingStone;
  int32_t CrazyImp = 0;  // the depth of the Crazy Imp

  friend bool operator==(const startParams&, const startParams&) = default;
};

// The wizard map display.
enum wizardMode : int32_t {
  WizardNormal = 0,
  WizardMap = 1,
  WizardSeeAll = 2,
};

inline constexpr int32_t WizardModeCount = 3;

// One per running game. Fields in lower case are transient: they are not saved and are rebuilt
// after loading.
struct game {
  game() = default;
  // A game owns views on shared level storage; copies would alias it.
  game(const game&) = delete;
  game& operator=(const game&) = delete;
  game(game&&) = default;
  game& operator=(game&&) = default;

  dungeon Dungeon;
  player Player;
  std::vector<monster> Monsters;  // a monster's Index is its place; dead ones stay
  // One entry per map cell, row-major: 0 for no monster, else the monster's Index + 1.
  std::vector<int32_t> MonstersPosCache;
  std::vector<bandInfo> Bands;
  tessera::rl::EventQueue<event> Events;
  int32_t Depth = 0;           // 0 before the first level, -1 after the escape
  int32_t ExploredLevels = 0;  // the depth the player escaped from
  int32_t DepthPlayerTurn = 0;
  int32_t Turn = 0;
  std::optional<PointMap<bool>> Highlight;
  objects Objects;
  PointMap<cloud> Clouds;
  PointMap<cell> MagicalBarriers;  // the terrain each barrier replaced
  std::map<int32_t, bool> GeneratedLore;
  std::vector<magaraKind> GeneratedMagaras;  // the starting magara first
  std::vector<item> GeneratedCloaks;
  std::vector<item> GeneratedAmulets;
  std::array<genFlavour, MaxDepth + 1> GenPlan{};  // by depth; index 0 unused
  // The terrain the player remembers where it differs from the present one.
  PointMap<cell> TerrainKnowledge;
  PointMap<bool> ExclusionsMap;
  PointMap<bool> Noise;
  PointMap<bool> NoiseIllusion;
  PointMap<int32_t> LastMonsterKnownAt;
  PointMap<bool> MonsterLOS;
  std::optional<PointMap<bool>> MonsterTargLOS;
  tessera::rl::FOV LightFOV;
  lightMemo lights;  // what LightFOV was last made from
  bool Resting = false;
  int32_t RestingTurns = 0;
  bool Autoexploring = false;
  bool AutoexploreMapRebuild = false;
  tessera::Point AutoTarget;  // (-1, -1) when none
  tessera::Point AutoDir;     // (0, 0) when none
  int32_t autoDirNeighbors = 0;
  bool autoDirChanged = false;
  // From the configuration: peaceful or immobile monsters out of reach let automatic movement on.
  bool autoAmongHarmless = false;
  bool AutoHalt = false;
  std::vector<logEntry> Log;
  int32_t LogIndex = 0;
  int32_t LogNextTick = 0;
  std::string InfoEntry;
  stats Stats;
  bool Wizard = false;
  wizardMode WizardMode = WizardNormal;
  std::string Version;
  uint64_t Seed = 0;  // the run's seed when the game began; 0 in saves made before seeds were kept
  places Places;
  startParams Params;
  gameUI* md = nullptr;
  bool LiberatedRudurad = false;
  bool LiberatedArtifact = false;
  tessera::rl::FOV mfov;
  std::vector<monsterSightMemo> msight;  // by monster index
  tessera::paths::PathRange PR;
  tessera::paths::PathRange PRauto;  // reserved for automatic exploration
  // For rules that read distances only, not the order of settling; not saved.
  tessera::paths::DistanceMap Distances =
      tessera::paths::NewDistanceMap({{0, 0}, {DungeonWidth, DungeonHeight}});
  std::vector<tessera::Point> autosources;
  std::vector<tessera::Point> mpath;  // the buffer of the monsters' jump-point paths
  tessera::paths::Neighbors nbs;
  std::optional<tessera::Rand> rand;  // shuffles lists of positions
  reachCache reach;                   // which positions the monsters' searches can reach
};

// The range that the game's path workspaces cover: the whole level.
inline constexpr tessera::Range LevelRange = {{0, 0}, {DungeonWidth, DungeonHeight}};

// Marks n distinct depths among 1..11 in m, drawing 1 + (a draw in 0..10) again whenever the depth
// is already marked. Stops early once every depth is marked.
void PutRandomLevels(depthSet& m, int n, tessera::Rand& rd);

// The new player: start values, four magara slots with the starting magara (drawn from rd) in
// the first, the Moon Portal Artifact, and the vision workspace.
void InitPlayer(game& g, tessera::Rand& rd);

// The start of a new game: the new player and the plan of the whole game, every draw from rd in
// its fixed order.
void InitFirstLevel(game& g, tessera::Rand& rd);

// Fresh per-level containers.
void InitLevelStructures(game& g);

// Prepares the level at the current depth, starting a new game first at depth 0. The level
// builder's generator is seeded from the run's seed; process-wide draws come from ProcessRand().
void InitLevel(game& g);
// The same with the level builder's generator seeded with levelSeed.
void InitLevel(game& g, uint64_t levelSeed);

// Leaves the level by the stairs under the player, or by a fall into a chasm when fell; true
// when the player escaped through the monolith portal, which wins the game.
bool Descend(game& g, bool fell);
// Descend with the next level's builder seeded with levelSeed.
bool Descend(game& g, bool fell, uint64_t levelSeed);

// True when the game is lost. In wizard mode death only restores the player's health.
bool Died(game& g);

void EnterWizardMode(game& g);

// Completes a rest in a barrel: health and magic are restored in full.
void ApplyRest(game& g);

// One step of automatic play after an ended turn, or after an automatic step that cost no turn.
autoMove AutoPlayer(game& g);

// The explored stairs and fake stairs of the level, row by row.
std::vector<tessera::Point> StairsSlice(const game& g);

}  // namespace sundrelin
