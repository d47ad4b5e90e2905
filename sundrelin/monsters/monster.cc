// The monster record's own operations: its start, its state setters, what it can pass, where it
// stands and how it moves there, its statuses, and the game's lookups of monsters.
#include "sundrelin/monsters/monster.h"

#include <cstdlib>

#include "fmt/format.h"
#include "sundrelin/perception/harmless.h"
#include "sundrelin/perception/los.h"
#include "sundrelin/rules/events.h"
#include "sundrelin/rules/game.h"
#include "sundrelin/rules/log.h"
#include "sundrelin/rules/player.h"
#include "sundrelin/rules/settings.h"
#include "sundrelin/rules/utils.h"
#include "tessera/error.h"
#include "tessera/log.h"
#include "tessera/paths/distance.h"

namespace sundrelin {

namespace {

using tessera::Point;
using tessera::paths::DistanceManhattan;

// Keeps a monster's position, state and statuses consistent with the records the game holds about
// it. PlaceAt changes the true position and MonstersPosCache; MoveTo wraps it with what the player
// sees, remembers and is told, and ends with death by terrain. A monster goes through Init and
// then PlaceAtStart before it can be moved, since PlaceAt refuses one without a valid position.
// The cache stores index plus one, so 0 means an empty cell. LastMonsterKnownAt and LastKnownPos
// are a second pair, for what the player believes, and RememberAt updates both sides.
bool seen(const game& g, Point p) { return Sees(g.Player, p); }

bool isDoor(const game& g, Point p) { return terrain(g.Dungeon.Cell(p)) == DoorCell; }

// A monster that neither flies nor swims where it now stands dies there.
void terrainDeath(game& g, monster& m) {
  const cell c = terrain(g.Dungeon.Cell(m.P));
  const bool falls = c == ChasmCell && !CanFly(m.Kind);
  const bool drowns = c == WaterCell && !CanFly(m.Kind) && !CanSwim(m.Kind);
  if (!falls && !drowns) return;
  // Death applies whether or not the player sees it; the kill handling and the message need the
  // cell in sight.
  m.Dead = true;
  if (!seen(g, m.P)) return;
  HandleKill(g, m);
  Printf(g, falls ? "%s falls into the abyss." : "%s drowns.", Definite(m.Kind, true));
}

}  // namespace

void RememberAt(game& g, monster& m, Point p) {
  if (const auto it = g.LastMonsterKnownAt.find(p); it != g.LastMonsterKnownAt.end()) {
    const auto other = static_cast<size_t>(it->second);
    if (it->second != m.Index && other < g.Monsters.size() && !g.Monsters[other].Dead) {
      // Two monsters cannot be remembered on one cell, so the one noted here before loses its
      // remembered place.
      g.Monsters[other].LastKnownPos = noPosition;
    }
  }
  // The old entry goes before the new one is written. The other way round, a monster remembered at
  // p already would have its fresh entry erased.
  if (valid(m.LastKnownPos)) g.LastMonsterKnownAt.erase(m.LastKnownPos);
  g.LastMonsterKnownAt[p] = m.Index;
  m.LastKnownState = m.State;
  m.LastKnownPos = p;
}

// Leaves the monster off the map until PlaceAtStart gives it a cell. Plants start out watching and
// kerejats wandering; other kinds keep the state they came with.
void Init(game&, monster& m) {
  m.Attack = 1;
  m.P = noPosition;
  m.LastKnownPos = noPosition;
  m.Search = noPosition;
  m.LOS.clear();
  m.Left = ProcessRand().IntN(2) == 0;
  if (m.Kind == MonsSatowalgaPlant) {
    StartWatching(m);
  } else if (m.Kind == MonsKerejat) {
    MakeWander(m);
  }
}

void MakeWander(monster& m) {
  if (m.Kind == MonsSatowalgaPlant) {
    StartWatching(m);
    return;
  }
  m.State = Wandering;
}

void MakeWanderAt(monster& m, Point t) {
  m.Target = t;
  // A plant cannot walk to t, so it hunts instead, and its turn then makes it face the target.
  m.State = m.Kind == MonsSatowalgaPlant ? Hunting : Wandering;
}

void StartWatching(monster& m) {
  m.State = Watching;
  m.Watching = 0;
}

bool CanPass(const game& g, const monster& m, Point p) {
  // Must stay ahead of the cell lookup, which needs a position on the map.
  if (!valid(p)) return false;
  const cell c = g.Dungeon.Cell(p);
  if (IsPassable(c)) return true;
  switch (terrain(c)) {
    case DoorCell:
      return CanOpenDoors(m.Kind);
    case HoledWallCell:
      return Size(m.Kind) == MonsSmall;
    default:
      // Fliers cross water as well as cells passable by levitation; swimmers get the water alone.
      return (IsLevitatePassable(c) && CanFly(m.Kind)) ||
             (IsSwimPassable(c) && (CanSwim(m.Kind) || CanFly(m.Kind)));
  }
}

bool Peaceful(const game& g, const monster& m) {
  if (Peaceful(m.Kind)) return true;
  // The disguise is decided before the harpy's bananas, so a disguised player who carries some is
  // still left alone by a harpy that is not hunting, unless good flair applies within 3 steps.
  if (m.State != Hunting && playerHas(g, StatusDisguise)) {
    // A good nose is not fooled up close.
    return !(GoodFlair(m.Kind) && DistanceManhattan(m.P, g.Player.P) <= 3);
  }
  if (m.Kind == MonsTinyHarpy) return m.Statuses[MonsSatiated] > 0 || g.Player.Bananas <= 0;
  return false;
}

void Exhaust(game& g, monster& m) { PutStatus(g, m, MonsExhausted, 10 + ProcessRand().IntN(5)); }

void MoveTo(game& g, monster& m, Point p) {
  const Point from = m.P;
  // Both answers are taken before anything moves, because the memory, the messages and the sight
  // update below depend on them.
  const bool fromSeen = seen(g, from);
  const bool toSeen = seen(g, p);
  // A single step out of sight is remembered at its end, since the player saw which way it went. A
  // longer jump from a seen to an unseen cell, as in a teleport, drops the remembered place.
  if (toSeen || (fromSeen && DistanceManhattan(from, p) == 1)) {
    RememberAt(g, m, p);
  } else if (fromSeen) {
    g.LastMonsterKnownAt.erase(from);
    m.LastKnownPos = noPosition;
  }
  if (!fromSeen && toSeen) {
    if (!m.Seen) {
      m.Seen = true;
      Printf(g, "%s (%s) comes into view.", Indefinite(m.Kind, true), String(m.State));
    }
    if (HoldsUpAuto(g, m, p)) StopAuto(g);
  }
  PlaceAt(g, m, p);
  // A monster entering or leaving a doorway can change what the player sees. The update comes
  // before terrainDeath, which asks whether the new cell is in sight.
  if ((fromSeen && isDoor(g, from)) || (toSeen && isDoor(g, p))) ComputeLOS(g);
  terrainDeath(g, m);
}

void PlaceAt(game& g, monster& m, Point p) {
  if (!valid(m.P)) {
    tessera::LogLine("monster new place at invalid position");
    return;
  }
  if (!valid(p)) {
    tessera::LogLine(fmt::format("monster place at: bad position {}", p.String()));
    return;
  }
  if (p == m.P) {
    tessera::LogLine(fmt::format("monster place at: same position {}", p.String()));
    return;
  }
  if (p == g.Player.P) {
    tessera::LogLine(fmt::format("monster place at: player position {}", p.String()));
    return;
  }
  // Taken while m.P is still the old cell, from which the direction is measured.
  m.Dir = dirnorm(m.P, p);
  // Exchanging the two slots covers both cases: an empty target passes its 0 to the old cell, an
  // occupied one passes its occupant's number.
  std::swap(g.MonstersPosCache[static_cast<size_t>(idx(m.P))],
            g.MonstersPosCache[static_cast<size_t>(idx(p))]);
  if (monster* n = livingMonsterAt(g, m.P); n != nullptr && n != &m) {
    // The cache already names n at m's old cell.
    n->P = m.P;
    // The displaced monster pays for the exchange with its next turn.
    n->Swapped = true;
  }
  m.P = p;
  m.Waiting = 0;
}

void PlaceAtStart(game& g, monster& m, Point p) {
  if (g.MonstersPosCache[static_cast<size_t>(idx(p))] != 0) {
    tessera::LogLine(fmt::format("used monster starting position: {}", p.String()));
    return;
  }
  // Expects p on the map and refuses a taken cell, leaving the monster unplaced. Position and slot
  // are set before RandomFreeNeighbor, which looks around m.P; with no free neighbour it returns
  // p, and the monster faces east.
  m.P = p;
  g.MonstersPosCache[static_cast<size_t>(idx(p))] = m.Index + 1;
  const Point to = RandomFreeNeighbor(g, m);
  m.Dir = to == p ? Point{1, 0} : dirnorm(p, to);
}

void TeleportAway(game& g, monster& m) {
  const Point from = m.P;
  Point to = FreePassableCell(g);
  // Cells closer than 15 steps are drawn again. If the thousandth draw is still too close the
  // program panics rather than looping on.
  for (int draws = 1; DistanceManhattan(to, from) < 15; ++draws) {
    if (draws == 1000) tessera::Panic("TeleportOther");
    to = FreePassableCell(g);
  }
  // Sleepers and wanderers head back to where they were; a hunter or watcher keeps its state and
  // target.
  if (m.State == Resting || m.State == Wandering) {
    MakeWander(m);
    m.Target = from;
  }
  const bool fromSeen = seen(g, from);
  if (fromSeen) PrintfStyled(g, "%s teleports away.", logNotable, Definite(m.Kind, true));
  MoveTo(g, m, to);
  if (fromSeen) {
    UI(g).TeleportAnimation(from, to, false);
  }
}

void PutToSleep(game& g, monster& m) {
  m.State = Resting;
  m.Dir = {0, 0};
  // Four or five turns of exhaustion, during which GatherBand does not wake the sleeper. If it was
  // exhausted already, the running count stays.
  PutStatus(g, m, MonsExhausted, 4 + ProcessRand().IntN(2));
}

bool TeleportAwayReflected(game& g, monster& m) {
  TeleportAway(g, m);
  if (!ReflectsTeleport(m.Kind)) return false;
  PrintfStyled(g, "The %s reflected back some energies.", logNotable, String(m.Kind));
  Teleportation(g);
  return true;
}

bool PutStatus(game& g, monster& m, monsterStatus s, int32_t n) {
  int32_t& turns = m.Statuses[static_cast<size_t>(s)];
  // Statuses do not add up: while one runs, a new one is refused and its length ignored. Each
  // onset therefore queues one event, and the result tells callers whether anything began.
  if (turns > 0) return false;
  turns += n;
  PushEventD(g, monsterStatusEvent{m.Index, s}, 1);
  return true;
}

bool EnterConfusion(game& g, monster& m) {
  if (!PutStatus(g, m, MonsConfused, 12)) return false;
  // The old route is dropped, so the next move has to find one under confusion.
  m.Path.clear();
  if (seen(g, m.P)) Printf(g, "%s looks confused.", Definite(m.Kind, true));
  return true;
}

monster* MonsterAt(game& g, Point p) {
  if (!valid(p) || g.MonstersPosCache.size() != static_cast<size_t>(DungeonNCells)) {
    return nullptr;
  }
  const int32_t i = g.MonstersPosCache[static_cast<size_t>(idx(p))];
  if (i == 0) return nullptr;
  if (i < 0 || static_cast<size_t>(i) > g.Monsters.size()) {
    tessera::LogLine(fmt::format("monster at: bad index {} for pos {}", i, p.String()));
    return nullptr;
  }
  // Slot i stands for Monsters[i - 1]. Dead is not tested here, so a caller that needs a living
  // monster must check it.
  return &g.Monsters[static_cast<size_t>(i - 1)];
}

Point randomNeighbor(Point p) { return stepOfDraw(p, ProcessRand().IntN(6)); }

void MakeMonstersAware(game& g) {
  for (monster& m : g.Monsters) {
    if (m.Dead || !seen(g, m.P)) continue;
    MakeAware(g, m);
    // Runs for a visible monster that is awake after MakeAware, even if it was awake before, so a
    // hunter keeps passing the player's position to its group.
    if (m.State != Resting) GatherBand(g, m);
  }
}

}  // namespace sundrelin
