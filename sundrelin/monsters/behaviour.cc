// What a monster does on its turn: noticing the player, waking, the way to its goal and the
// creatures in it, the goals of each band behaviour, looking around while watching, and the
// habits of some kinds.
#include <array>
#include <cstddef>

#include "sundrelin/monsters/attacks.h"
#include "sundrelin/monsters/monster.h"
#include "sundrelin/perception/los.h"
#include "sundrelin/perception/neighbors.h"
#include "sundrelin/perception/noise.h"
#include "sundrelin/perception/path.h"
#include "sundrelin/rules/achievements.h"
#include "sundrelin/rules/events.h"
#include "sundrelin/rules/game.h"
#include "sundrelin/rules/log.h"
#include "sundrelin/rules/settings.h"
#include "sundrelin/rules/utils.h"
#include "tessera/paths/distance.h"

namespace sundrelin {

namespace {

using tessera::Point;
using tessera::paths::DistanceManhattan;

// Takes a monster through one turn, from noticing the player to its last step. HandleTurn runs
// handleTurn, where MakeAware settles the state before attacks, kind habits, watching and movement
// get their chance in that order, and then queues the next turn. State, Target, Search and Path
// carry the plan between turns: NextTarget picks a goal from the band's behaviour, ComputePath
// turns Target into Path, and HandleMove or HandleEndPath acts on it. GatherBand passes one
// member's Target on to the others. The random choices draw from the process-wide generator, so an
// added or reordered draw changes what follows from a given seed.
tessera::Rand& rnd() { return ProcessRand(); }

// The monster sees the player, and the player sees it.
bool facesPlayer(const game& g, const monster& m) {
  return Sees(g, m, g.Player.P) && Sees(g.Player, m.P);
}

// Gives null when Band is no index into g.Bands, so callers test the result first: NextTarget then
// answers the monster's own cell, and GatherBand does nothing.
const bandInfo* bandOf(const game& g, const monster& m) {
  if (m.Band < 0 || static_cast<size_t>(m.Band) >= g.Bands.size()) return nullptr;
  return &g.Bands[static_cast<size_t>(m.Band)];
}

void setPath(monster& m, std::span<const Point> path) { m.Path.assign(path.begin(), path.end()); }

void recomputePath(game& g, monster& m) { setPath(m, APath(g, m, m.P, m.Target)); }

void dropFirst(monster& m) {
  if (!m.Path.empty()) m.Path.erase(m.Path.begin());
}

bool adjacent(Point a, Point b) { return DistanceManhattan(a, b) == 1; }

// Another monster n stands on m's next step.
void handleBlocked(game& g, monster& m, monster& n) {
  // Copied before MoveTo, because an exchange of places changes n.P.
  const Point next = n.P;
  // Path[0] is the cell a monster stands on and Path[1] its next step, so this holds when n is
  // about to walk onto m. Failing that, patience decides: 5 or 6 must be below m.Waiting, so an
  // exchange is impossible up to 5, an even chance at 6 and certain from 7. PlaceAt sets Waiting
  // back to 0 and marks n as swapped, which costs n its next turn.
  const bool intoEachOther = n.Path.size() > 1 && n.Path[1] == m.P;
  // Each must be able to stand where the other stood: a swimmer never hands its water over, and
  // an earth dragon does not take over a doorway that it would have to dig.
  if ((intoEachOther || rnd().IntN(2) + 5 < m.Waiting) && n.Statuses[MonsLignified] == 0 &&
      CanPass(g, n, m.P) && CanPass(g, m, next)) {
    MoveTo(g, m, next);
    dropFirst(m);
    dropFirst(n);
    return;
  }
  // With m not hunting, or both hunting, m gives way at first. It looks for another route while
  // Waiting is 0 or 1, has an even chance of that at 2, and from 3 sends n to a neighbouring cell
  // instead. A plant, a hunter or a monster facing the player is not sent off, so m goes on
  // searching.
  if (m.State != Hunting || n.State == Hunting) {
    if (n.State == Hunting || facesPlayer(g, n)) {
      recomputePath(g, m);
    } else if (rnd().IntN(2) + 1 >= m.Waiting || n.Kind == MonsSatowalgaPlant) {
      recomputePath(g, m);
    } else {
      MakeWanderAt(n, RandomFreeNeighbor(g, n));
    }
  } else if (rnd().IntN(3) + 2 < m.Waiting) {
    // A hunter pushes the creature in its way along.
    if (Peaceful(g, n)) {
      MakeWander(n);
    } else {
      // n gets the hunter's goal before GatherBand runs, since that call copies n.Target to the
      // rest of n's band. The push needs Waiting above 2, 3 or 4: one chance in three at 3, two in
      // three at 4, certain from 5.
      MakeWanderAt(n, m.Target);
      GatherBand(g, n);
    }
  } else {
    recomputePath(g, m);
  }
  ++m.Waiting;
}

// Terrain, barrel list and statistics are settled before MoveTo, so the dragon steps onto rubble.
// The noise and the fog start from m.P, which is still the cell it digs from. Within 11 steps of
// the player automatic actions stop, even for terrain that has no message of its own.
void dragonDig(game& g, monster& m, Point next) {
  const cell old = terrain(g.Dungeon.Cell(next));
  g.Dungeon.SetCell(next, RubbleCell);
  if (old == BarrelCell) g.Objects.Barrels.erase(next);
  ++g.Stats.Digs;
  RememberTerrain(g, next, old);
  MakeNoise(g, 10, m.P);
  Fog(g, m.P, 1);
  if (DistanceManhattan(g.Player.P, next) <= 11) {
    if (old == WallCell) {
      Printf(g, "%s You hear an earth-splitting noise.", CrackSound());
    } else if (old == DoorCell || old == BarrelCell || old == TableCell) {
      Printf(g, "%s You hear an wood-splitting noise.", CrackSound());
    }
    StopAuto(g);
  }
  MoveTo(g, m, next);
  dropFirst(m);
}

// The turn of m without its rescheduling.
void handleTurn(game& g, monster& m) {
  // Paralysis is tested before Swapped, so a paralysed monster that was swapped still owes its
  // skipped turn afterwards.
  if (m.Statuses[MonsParalysed] > 0) return;
  if (m.Swapped) {
    m.Swapped = false;
    return;
  }
  MakeAware(g, m);
  if (m.State == Resting) {
    // A sleeper has one chance in 3000 per turn to wake by itself; a kind with shallow sleep gets
    // a further draw of one in ten. Either way the turn ends here, and it acts from the next one.
    if (rnd().IntN(3000) == 0) {
      NaturalAwake(g, m);
    } else if (ShallowSleep(m.Kind) && rnd().IntN(10) == 0) {
      NaturalAwake(g, m);
    }
    return;
  }
  if (m.State == Hunting) {
    if (RangedAttack(g, m)) return;
    // State is read again because the ranged attempt just made may have changed it.
    if (m.State == Hunting && SmitingAttack(g, m)) return;
  }
  // Habits come before melee: a true result uses up the turn, so a guard that relights a fire does
  // not strike, and a plant gets no further than this call.
  if (HandleMonsSpecifics(g, m)) return;
  const Point pp = g.Player.P;
  if (adjacent(m.P, pp) && terrain(g.Dungeon.Cell(pp)) != BarrelCell && !Peaceful(g, m)) {
    if (m.Statuses[MonsConfused] > 0) {
      Printf(g, "%s appears too confused to attack.", Definite(m.Kind, true));
    } else if (terrain(g.Dungeon.Cell(pp)) == TreeCell && !CanAttackOnTree(m.Kind)) {
      Printf(g, "%s watches you from below.", Definite(m.Kind, true));
    } else {
      AttackAction(g, m);
    }
    return;
  }
  // Placed after the melee branch, so a lignified monster can still hit a player beside it but
  // goes nowhere.
  if (m.Statuses[MonsLignified] > 0) return;
  if (m.State == Watching) {
    HandleWatching(g, m);
    return;
  }
  ComputePath(g, m);
  if (m.Path.size() > 1) {
    HandleMove(g, m);
  } else {
    HandleEndPath(g, m);
  }
}

// A guard relights the campfire it stands on, and heads for the extinguished ones it sees, near or
// far (as it last looked around): a dark fire within 12 steps only makes it look around afresh.
bool relightFires(game& g, monster& m) {
  if (m.State != Wandering && m.State != Watching) return false;
  bool darkNear = false;
  for (const auto& [p, lit] : g.Objects.Lights) {
    if (!lit && DistanceManhattan(p, m.P) <= 12) darkNear = true;
  }
  // The refresh happens before SeesLight is asked below. With no dark fire within 12 steps, the
  // sight from an earlier look is used as it is.
  if (darkNear) ComputeLOS(g, m);
  // The terrain cell and the entry in Lights describe the same fire and must change together.
  // Returning true makes the relighting cost the whole turn.
  if (const auto it = g.Objects.Lights.find(m.P); it != g.Objects.Lights.end() && !it->second) {
    RememberTerrain(g, m.P, ExtinguishedCampfireCell);
    g.Dungeon.SetCell(m.P, CampfireCell);
    it->second = true;
    if (Sees(g.Player, m.P)) Printf(g, "%s makes a new fire.", Definite(m.Kind, true));
    return true;
  }
  for (const auto& [p, lit] : g.Objects.Lights) {
    // With several dark fires in sight the last one in the map's order wins. The function still
    // returns false, so the guard can start walking this very turn.
    if (!lit && SeesLight(g, m, p)) m.Target = p;
  }
  return false;
}

// Returning true in every case keeps a plant out of the movement code. A hunting plant turns to
// its target and falls back to watching once it and the player no longer see each other; otherwise
// it looks around on three turns in four.
bool plantTurn(game& g, monster& m) {
  if (m.State == Hunting) {
    if (valid(m.Target) && m.Target != m.P) m.Dir = dirnorm(m.P, m.Target);
    if (!facesPlayer(g, m)) StartWatching(m);
  } else if (rnd().IntN(4) != 0) {
    Alternate(m);
  }
  return true;
}

// The song needs the player to see the imp and then succeeds on one draw in two. Exhaust at the
// end blocks a repeat until the status has run out.
void crazyImpSong(game& g, monster& m) {
  if (!Sees(g.Player, m.P) || rnd().IntN(2) != 0) return;
  if (m.Statuses[MonsConfused] > 0 || m.Statuses[MonsExhausted] > 0) return;
  PrintStyled(g, "Crazy Imp: \u201c\u266b larilon, larila \u266b \u266a\u201d", logSpecial);
  MakeNoise(g, 12, m.P);
  Exhaust(g, m);
}

// With a valid Search, three draws in four look within 7 of it; otherwise the patrol alternates
// between the first two points of the band's path. Coming from neither end, it takes the nearer
// one three times in four. At equal distance the second point counts as nearer.
Point patrolTarget(game& g, const monster& m, const bandInfo& b) {
  if (valid(m.Search) && rnd().IntN(4) != 0) {
    const Point s = SearchAround(g, m, m.Search, 7);
    if (valid(s) && s != m.P) return s;
  }
  if (b.Path.size() < 2) return b.Path.empty() ? m.P : b.Path[0];
  const Point a = b.Path[0];
  const Point z = b.Path[1];
  if (m.Target == a) return z;
  if (m.Target == z) return a;
  const int da = DistanceManhattan(m.P, a);
  const int dz = DistanceManhattan(m.P, z);
  const Point nearer = da < dz ? a : z;
  const Point farther = da < dz ? z : a;
  return rnd().IntN(4) != 0 ? nearer : farther;
}

// A guard strays from its post, Path[0], on one draw in two, and then just around a Search at most
// 4 steps away. Otherwise it is sent back to the post.
Point guardTarget(game& g, const monster& m, const bandInfo& b) {
  if (valid(m.Search) && DistanceManhattan(m.Search, m.P) <= 4 && rnd().IntN(2) == 0) {
    if (const Point s = SearchAround(g, m, m.Search, 3); valid(s)) return s;
  }
  return b.Path.empty() ? m.P : b.Path[0];
}

Point wanderTarget(game& g, const monster& m, const bandInfo& b) {
  const Point centre = b.Path.empty() ? m.P : b.Path[0];
  // The limit is drawn from 8 to 15 steps. Closer than 8 to the centre it roams around itself,
  // from 15 on it does not, and at 11 the chance is even, since draws of 4 to 7 out of 0 to 7
  // allow it.
  if (DistanceManhattan(centre, m.P) < 8 + rnd().IntN(8)) {
    if (const Point s = SearchAround(g, m, m.P, 4); valid(s)) return s;
  }
  if (valid(m.Search) && rnd().IntN(2) == 0) {
    if (const Point s = SearchAround(g, m, m.Search, 7); valid(s)) return s;
  }
  if (const Point s = SearchAround(g, m, centre, 7); valid(s)) return s;
  return centre;
}

// Kinds that open doors pick a cell near themselves, or with a valid Search one time in four a
// cell near that. The others, and a search that finds nothing, fall back to a random point of the
// band's path; the empty test must come before the draw from its size.
Point exploreTarget(game& g, const monster& m, const bandInfo& b) {
  if (CanOpenDoors(m.Kind)) {
    Point s = noPosition;
    if (!valid(m.Search) || rnd().IntN(4) != 0) {
      s = SearchAround(g, m, m.P, 5);
    } else {
      s = SearchAround(g, m, m.Search, 7);
    }
    if (valid(s)) return s;
  }
  if (b.Path.empty()) return m.P;
  return b.Path[static_cast<size_t>(rnd().IntN(static_cast<int>(b.Path.size())))];
}

}  // namespace

void HandleTurn(game& g, monster& m) {
  handleTurn(g, m);
  // The event names the monster by index. A monster that died during its turn gets no further
  // event, which ends its chain of turns.
  if (!m.Dead) PushEventD(g, monsterTurnEvent{m.Index}, 1);
}

void MakeAware(game& g, monster& m) {
  // A peaceful or satiated monster does not start hunting here; the player's step beside it merely
  // wakes it.
  if (Peaceful(g, m) || m.Statuses[MonsSatiated] > 0) {
    if (m.State == Resting && adjacent(m.P, g.Player.P)) {
      Printf(g, "%s awakens.", Definite(m.Kind, true));
      MakeWander(m);
    }
    return;
  }
  if (!facesPlayer(g, m)) return;
  if (m.State == Resting) {
    Printf(g, "%s awakens.", Definite(m.Kind, true));
  } else if (m.State == Wandering || m.State == Watching) {
    Printf(g, "%s notices you.", Definite(m.Kind, true));
  }
  // The messages above come first because MakeHunt overwrites the state they depend on. It returns
  // true just on the change to Hunting, so a dog barks once per hunt, not on each turn of it.
  if (MakeHunt(g, m) && m.Kind == MonsDog) {
    Printf(g, "%s barks.", Definite(m.Kind, true));
    StoryPrintf(g, "Barked at by %s", String(m.Kind));
    MakeNoise(g, 10, m.P);
  }
}

bool MakeHunt(game& g, monster& m) {
  const bool started = m.State != Hunting;
  if (started) {
    m.State = Hunting;
    stats& st = g.Stats;
    const auto depth = static_cast<size_t>(std::clamp(g.Depth, 0, MaxDepth));
    ++st.NSpotted;
    ++st.DSpotted[depth];
    if (!m.Alerted) {
      ++st.NUSpotted;
      ++st.DUSpotted[depth];
      // Alerted lets a monster count once towards this total. The division rounds down: 12
      // monsters need 12 * 90 / 100 = 10 alerted, and a single one needs 0, so its first alert is
      // enough.
      if (st.DUSpotted[depth] >= static_cast<int32_t>(g.Monsters.size()) * 90 / 100) {
        Get(g, UnstealthyGawalt);
      }
    }
    m.Alerted = true;
  }
  m.Search = g.Player.P;
  m.Target = g.Player.P;
  return started;
}

void NaturalAwake(game& g, monster& m) {
  // The target is chosen before GatherBand, which copies it to the band.
  m.Target = NextTarget(g, m);
  const bandInfo* b = bandOf(g, m);
  if (b != nullptr && b->Beh == BehGuard) {
    StartWatching(m);
  } else {
    MakeWander(m);
  }
  GatherBand(g, m);
}

void GatherBand(game& g, monster& m) {
  const bandInfo* b = bandOf(g, m);
  if (b == nullptr || !IsGroupBand(b->Kind)) return;
  noisePath np(g);
  const std::array<Point, 1> sources = {m.P};
  g.PR.BreadthFirstMap(np, sources, 4);
  for (monster& n : g.Monsters) {
    // Members within 4 steps by the noise map are reached. A hunter is not called away by one that
    // is not hunting, and an exhausted sleeper, as PutToSleep leaves it, sleeps on.
    if (n.Dead || n.Band != m.Band || g.PR.BreadthFirstMapAt(n.P) >= 5) continue;
    if (n.State == Hunting && m.State != Hunting) continue;
    if (n.State == Resting && n.Statuses[MonsExhausted] > 0) continue;
    n.Target = m.Target;
    if (n.State == Resting) MakeWander(n);
  }
}

void HandleWatching(game& g, monster& m) {
  const int limit = m.Kind == MonsHazeCat ? 3 : 4;
  // Watching counts the looks so far. With limit 4, counts 0 to 2 look again, 3 does so on an even
  // draw and 4 sets off, which makes three or four looks; a haze cat makes two or three.
  if (rnd().IntN(2) + m.Watching < limit) {
    Alternate(m);
    ++m.Watching;
    if (m.Kind == MonsDog) {
      monPath mp(g, m);
      const std::array<Point, 1> sources = {m.P};
      g.PR.DijkstraMap(mp, sources, 5);
      if (g.PR.DijkstraMapAt(g.Player.P) <= 5) {
        m.Target = g.Player.P;
        MakeWander(m);
      }
    }
    return;
  }
  m.Target = NextTarget(g, m);
  const bandInfo* b = bandOf(g, m);
  if (b != nullptr && b->Beh == BehGuard) {
    Alternate(m);
    // A guard whose new target is its own cell stays in Watching. The count is not reset, so it
    // keeps asking for a target on later turns.
    if (m.Target == m.P) return;
  }
  MakeWander(m);
  GatherBand(g, m);
}

// Turns Dir by 45 degrees. From {1, 0} left is {1, -1}; from there left gives {0, -2}, halved to
// {0, -1}, so components stay within -1 and 1. The side tends to persist: left changes over one
// time in four, right one in three.
void Alternate(monster& m) {
  const int32_t x = m.Dir.X;
  const int32_t y = m.Dir.Y;
  Point left{x + y, y - x};
  Point right{x - y, x + y};
  if (x != 0 && y != 0) {
    left = {left.X / 2, left.Y / 2};
    right = {right.X / 2, right.Y / 2};
  }
  if (m.Left) {
    if (rnd().IntN(4) == 0) {
      m.Dir = right;
      m.Left = false;
    } else {
      m.Dir = left;
    }
  } else if (rnd().IntN(3) == 0) {
    m.Dir = left;
    m.Left = true;
  } else {
    m.Dir = right;
  }
}

void ComputePath(game& g, monster& m) {
  // A path is reused while it still starts at the monster and ends at its target, so whoever
  // changes Target or moves the monster need not clear it.
  if (!m.Path.empty() && m.Path.front() == m.P && m.Path.back() == m.Target) return;
  recomputePath(g, m);
  if (!m.Path.empty() || m.Statuses[MonsConfused] > 0) return;
  // The target itself may be out of reach: a cell beside it will do.
  std::array<Point, 8> around{};
  size_t n = 0;
  for (Point q : playerPassableNeighbors(g, m.Target)) around[n++] = q;
  for (size_t i = 0; i < n; ++i) {
    const std::span<const Point> path = APath(g, m, m.P, around[i]);
    if (path.empty()) continue;
    setPath(m, path);
    // Target moves to the cell that was reached, or the test at the top would reject this path on
    // the next turn.
    m.Target = around[i];
    return;
  }
}

// Needs a path of at least two cells. The occupant is dealt with before terrain, and digging
// before CanPass, which could refuse a cell the dragon is able to break through.
void HandleMove(game& g, monster& m) {
  const Point next = m.Path[1];
  if (Peaceful(g, m) && next == g.Player.P) {
    if (m.Kind == MonsEarthDragon) {
      AttackAction(g, m);
    } else {
      recomputePath(g, m);
    }
    return;
  }
  if (monster* n = livingMonsterAt(g, next)) {
    handleBlocked(g, m, *n);
    return;
  }
  if (m.Kind == MonsEarthDragon && IsDestructible(g.Dungeon.Cell(next))) {
    dragonDig(g, m, next);
    return;
  }
  if (!CanPass(g, m, next)) {
    recomputePath(g, m);
    return;
  }
  // Must run before MoveTo, as it changes the cell the worm is leaving. After the move m.Dead
  // matters, since MoveTo can end in a fall or drowning.
  InvertFoliage(g, m);
  MoveTo(g, m, next);
  if ((Ranged(m.Kind) || Smiting(m.Kind)) && !m.FireReady && !m.Dead && facesPlayer(g, m)) {
    m.FireReady = true;
  }
  dropFirst(m);
}

void HandleEndPath(game& g, monster& m) {
  // No path to a target within 9 steps of Search means that spot is given up, so later goals are
  // not drawn around it.
  if (m.Path.empty() && valid(m.Search) && DistanceManhattan(m.Target, m.Search) <= 9 &&
      m.Target != m.P) {
    m.Search = noPosition;
  }
  if (m.State != Hunting && m.State != Wandering) return;
  if (Peaceful(g, m)) {
    m.Target = NextTarget(g, m);
  } else if (!facesPlayer(g, m)) {
    // A lost hunt ends in watching.
    StartWatching(m);
    Alternate(m);
  }
}

Point NextTarget(game& g, monster& m) {
  const bandInfo* b = bandOf(g, m);
  if (b == nullptr) return m.P;
  switch (b->Beh) {
    case BehPatrol:
      return patrolTarget(g, m, *b);
    case BehGuard:
      return guardTarget(g, m, *b);
    case BehWander:
      return wanderTarget(g, m, *b);
    case BehExplore:
      return exploreTarget(g, m, *b);
    case BehCrazyImp:
      if (!APath(g, m, m.P, g.Player.P).empty()) return g.Player.P;
      return SearchAround(g, m, m.P, 3);
  }
  return m.P;
}

Point SearchAround(game& g, const monster& m, Point centre, int32_t radius) {
  monPath mp(g, m);
  const std::array<Point, 1> sources = {centre};
  const std::span<const tessera::paths::Node> nodes = g.PR.DijkstraMap(mp, sources, radius);
  // An empty search yields noPosition, which callers in this group test with valid before they
  // fall back to the band's path.
  if (nodes.empty()) return noPosition;
  return nodes[static_cast<size_t>(rnd().IntN(static_cast<int>(nodes.size())))].P;
}

Point RandomFreeNeighbor(game& g, const monster& m) {
  std::array<Point, 4> cands{};
  size_t n = 0;
  for (Point d : {Point{1, 0}, Point{-1, 0}, Point{0, -1}, Point{0, 1}}) {
    const Point q = m.P.Add(d);
    if (valid(q) && IsPassable(g.Dungeon.Cell(q))) cands[n++] = q;
  }
  if (n == 0) return m.P;
  const int count = static_cast<int>(n);
  Point c = cands[static_cast<size_t>(rnd().IntN(count))];
  // The first free neighbour inside the view cone replaces the random pick. It is kept three times
  // in four; the last draw may choose any free neighbour. With none free the monster's own cell is
  // returned.
  for (size_t i = 0; i < n; ++i) {
    if (inViewCone(m.Dir, m.P, cands[i])) {
      c = cands[i];
      break;
    }
  }
  if (rnd().IntN(4) != 0) return c;
  return cands[static_cast<size_t>(rnd().IntN(count))];
}

bool HandleMonsSpecifics(game& g, monster& m) {
  switch (m.Kind) {
    case MonsGuard:
    case MonsHighGuard:
      return relightFires(g, m);
    case MonsSatowalgaPlant:
      return plantTurn(g, m);
    case MonsCrazyImp:
      crazyImpSong(g, m);
      return false;
    default:
      return false;
  }
}

void InvertFoliage(game& g, monster& m) {
  if (m.Kind != MonsFarmerWorm) return;
  const cell old = terrain(g.Dungeon.Cell(m.P));
  if (old != CavernCell && old != FoliageCell) return;
  g.Dungeon.SetCell(m.P, old == CavernCell ? FoliageCell : CavernCell);
  if (Sees(g.Player, m.P)) {
    ComputeLOS(g);
  } else {
    RememberTerrain(g, m.P, old);
  }
}

}  // namespace sundrelin
