// The game's statistics record, counted level by level and saved with the game, the names of the
// achievements it leads to, and the counting done at the end of a turn, on leaving a level and
// on the first visit of a notable cell.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "sundrelin/magic/magaras.h"
#include "sundrelin/monsters/monster.h"
#include "sundrelin/rules/pos.h"
#include "sundrelin/rules/status.h"

namespace sundrelin {

// Per-depth counters, indexed by depth 0..11.
using depthCounts = std::array<int32_t, 12>;

struct stats {
  std::vector<std::string> Story;  // the timeline
  int32_t Killed = 0;
  std::map<monsterKind, int32_t> KilledMons;
  int32_t Moves = 0;
  int32_t Waits = 0;
  int32_t Jumps = 0;
  int32_t WallJumps = 0;
  int32_t ReceivedHits = 0;
  int32_t Dodges = 0;
  int32_t MagarasUsed = 0;
  depthCounts DMagaraUses{};
  int32_t UsedStones = 0;
  std::map<magaraKind, int32_t> UsedMagaras;
  int32_t Damage = 0;
  depthCounts DDamage{};
  depthCounts DExplPerc{};
  depthCounts DSleepingPerc{};
  depthCounts DKilledPerc{};
  int32_t Burns = 0;
  int32_t Digs = 0;
  int32_t Rest = 0;
  depthCounts DRests{};
  int32_t Turns = 0;
  int32_t TWounded = 0;
  int32_t TMWounded = 0;
  int32_t TMonsLOS = 0;
  int32_t NSpotted = 0;
  int32_t NUSpotted = 0;
  depthCounts DSpotted{};
  depthCounts DUSpotted{};
  depthCounts DUSpottedPerc{};
  std::map<std::string, int32_t> Achievements;  // name → turn of the award
  PointSet AtNotablePos;
  int32_t HarmonicMagUse = 0;
  int32_t OricMagUse = 0;
  int32_t FireUse = 0;
  int32_t DestructionUse = 0;
  int32_t OricTelUse = 0;
  int32_t ClimbedTree = 0;
  int32_t TableHides = 0;
  int32_t HoledWallsCrawled = 0;
  int32_t DoorsOpened = 0;
  int32_t BarrelHides = 0;
  int32_t Extinguishments = 0;
  std::set<int32_t> Lore;              // lore texts read
  std::map<status, int32_t> Statuses;  // times received
  int32_t StolenBananas = 0;
  int32_t TimesPushed = 0;
  int32_t TimesBlinked = 0;
  int32_t TimesBlocked = 0;
};

// An achievement is known by its name.
using achievement = std::string_view;

inline constexpr achievement NoviceExplorer = "Novice Explorer";
inline constexpr achievement InitiateExplorer = "Initiate Explorer";
inline constexpr achievement MasterExplorer = "Master Explorer";
inline constexpr achievement DoorOpener = "Door Opener";
inline constexpr achievement BarrelEnthousiast = "Barrel Enthousiast";
inline constexpr achievement UnderTableGawalt = "Under Table Gawalt";
inline constexpr achievement TreeClimber = "Tree Climber";
inline constexpr achievement HoleCrawler = "Hole Crawler";
inline constexpr achievement DressedGawalt = "Dressed Gawalt";
inline constexpr achievement ProtectiveCharm = "Protective Charm";
inline constexpr achievement StealthNovice = "Stealth Novice";
inline constexpr achievement StealthInitiate = "Stealth Initiate";
inline constexpr achievement StealthMaster = "Stealth Master";
inline constexpr achievement InsomniaNovice = "Insomnia Novice";
inline constexpr achievement InsomniaInitiate = "Insomnia Initiate";
inline constexpr achievement InsomniaMaster = "Insomnia Master";
inline constexpr achievement AntimagicNovice = "Antimagic Novice";
inline constexpr achievement AntimagicInitiate = "Antimagic Initiate";
inline constexpr achievement AntimagicMaster = "Antimagic Master";
inline constexpr achievement SleepyGawalt = "Sleepy Gawalt";
inline constexpr achievement Acrobat = "Acrobat";
inline constexpr achievement BananaCollector = "Banana Collector";
inline constexpr achievement DestructorNovice = "Destructor Novice";
inline constexpr achievement DestructorInitiate = "Destructor Initiate";
inline constexpr achievement DestructorMaster = "Destructor Master";
inline constexpr achievement LightExtinguisher = "Light Extinguisher";
inline constexpr achievement Assassin = "Assassin";
inline constexpr achievement UnstealthyGawalt = "Unstealthy Gawalt";
inline constexpr achievement OricCelmistNovice = "Oric Celmist Novice";
inline constexpr achievement OricCelmistInitiate = "Oric Celmist Initiate";
inline constexpr achievement OricCelmistMaster = "Oric Celmist Master";
inline constexpr achievement PyromancerNovice = "Pyromancer Novice";
inline constexpr achievement PyromancerInitiate = "Pyromancer Initiate";
inline constexpr achievement PyromancerMaster = "Pyromancer Master";
inline constexpr achievement SundrelinNovice = "Sundrelin Novice";
inline constexpr achievement SundrelinInitiate = "Sundrelin Initiate";
inline constexpr achievement SundrelinMaster = "Sundrelin Master";
inline constexpr achievement OricTeleportManiac = "Oric Teleport Maniac";
inline constexpr achievement LoreStudent = "Lore student";
inline constexpr achievement Loremaster = "Loremaster";
inline constexpr achievement PitifulDeath = "Pitiful Death";
inline constexpr achievement RescuedRudurad = "Rescued Rudurad";
inline constexpr achievement RecoveredArtifact = "Recovered Gem Portal Artifact";

struct game;

// Counts one player turn: turns at all and at this depth, and those spent wounded, with monsters
// in sight, or both.
void TurnStats(game& g);
// Fixes the percentages of the level being left (explored cells, sleeping, killed and alerted
// monsters) and awards the explorer achievements.
void LevelStats(game& g);
// Counts the first visit of the notable cell p on this level, with its achievement.
void Reach(game& g, tessera::Point p);
// The stealth, insomnia and antimagic achievements of the levels just left, checked on descending.
void DescentAchievements(game& g);

}  // namespace sundrelin
