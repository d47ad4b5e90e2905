/*
 * Carries out what the player does and suffers on the level. PlayerBump is the entry for a step:
 * it refuses, or passes on to WallJump, stepTo or Jump according to the terrain and the creature
 * at the target. Position changes go through PlacePlayerAt, which moves a creature standing there
 * out of the way, then runs CollectGround, ComputeLOS and MakeMonstersAware in that order.
 * Refusals come back as an Error before the game state changes, and an empty Error means that
 * nothing was refused. Teleportation, fog, falls and status effects act directly on the game.
 */
#include "sundrelin/rules/player.h"

#include <algorithm>
#include <string>
#include <vector>

#include "fmt/format.h"
#include "sundrelin/magic/stones.h"
#include "sundrelin/perception/los.h"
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

using tessera::Error;
using tessera::Point;
using tessera::paths::DistanceManhattan;

cell kindAt(const game& g, Point p) { return terrain(g.Dungeon.Cell(p)); }

// Whether fog can lie at p: no cloud there yet and a kind that allows it.
bool fogFits(const game& g, Point p) {
  return !g.Clouds.contains(p) && AllowsFog(g.Dungeon.Cell(p));
}

bool seenByMonsters(const game& g) {
  const auto it = g.MonsterLOS.find(g.Player.P);
  return it != g.MonsterLOS.end() && it->second;
}

// Jumps are free while swift or wearing the cloak of acrobatics.
void tireFromJump(game& g) {
  if (!playerHas(g, StatusSwiftness) && g.Player.Inventory.Body != CloakAcrobat) {
    PutStatus(g, StatusExhaustion, 5);
  }
}

void destructorAchievements(game& g) {
  // The cases match exact counts, so this has to run after each single increase of DestructionUse:
  // a counter going from 19 to 21 between calls would skip the first achievement.
  switch (g.Stats.DestructionUse) {
    case 20:
      Get(g, DestructorNovice);
      break;
    case 40:
      Get(g, DestructorInitiate);
      break;
    case 60:
      Get(g, DestructorMaster);
      break;
    default:
      break;
  }
}

void acrobatAchievement(game& g) {
  if (g.Stats.Jumps + g.Stats.WallJumps >= 15) Get(g, Acrobat);
}

void dig(game& g, Point p) {
  g.Dungeon.SetCell(p, RubbleCell);
  MakeNoise(g, 10, p);
  Print(g, CrackSound());
  Fog(g, p, 1);
  ++g.Stats.Digs;
  ++g.Stats.DestructionUse;
  destructorAchievements(g);
}

// The smoke that the cloak of smoking leaves behind.
void leaveSmoke(game& g) {
  const Point p = g.Player.P;
  // Must run while g.Player.P is still the cell being left. The cloud and the event that ends it
  // two turns later are made together; where a cloud already lies, neither is.
  if (g.Player.Inventory.Body != CloakSmoke || !fogFits(g, p)) return;
  g.Clouds[p] = CloudFog;
  PushEvent(g, posEvent{.P = p, .Action = CloudEnd}, g.Turn + 2);
}

void hideMessage(game& g, cell c) {
  switch (c) {
    case BarrelCell:
      Print(g, "You hide yourself inside the barrel.");
      break;
    case TableCell:
      Print(g, "You hide yourself under the table.");
      break;
    case TreeCell:
      Print(g, "You climb to the top.");
      break;
    case HoledWallCell:
      Print(g, "You crawl under the wall.");
      break;
    default:
      break;
  }
}

// A move of the player onto the free cell p of kind c.
void stepTo(game& g, Point p, cell c) {
  hideMessage(g, c);
  // Digging comes before the move, so that PlacePlayerAt finds rubble under the player rather than
  // a wall. This test goes by c, the kind from before the dig.
  if (c == WallCell || c == WindowCell) dig(g, p);
  leaveSmoke(g);
  ++g.Stats.Moves;
  PlacePlayerAt(g, p);
}

std::string withIndefiniteArticle(const std::string& name) {
  const bool vowel = !name.empty() && std::string_view("aeiou").find(name[0]) != name.npos;
  return (vowel ? "an " : "a ") + name;
}

void collectMagara(game& g) {
  const Point p = g.Player.P;
  const auto it = g.Objects.Magaras.find(p);
  if (it == g.Objects.Magaras.end()) return;
  const std::string name = it->second.String();
  std::vector<magara>& slots = g.Player.Magaras;
  const auto empty =
      std::find_if(slots.begin(), slots.end(), [](const magara& m) { return m.Kind == NoMagara; });
  // With no slot of kind NoMagara left, the object stays on the level and its cell keeps its kind,
  // so it can be taken later.
  if (empty == slots.end()) {
    Print(g, fmt::format("You stand over {}.", withIndefiniteArticle(name)));
    return;
  }
  *empty = it->second;
  g.Objects.Magaras.erase(it);
  g.Dungeon.SetCell(p, GroundCell);
  Print(g, fmt::format("You take the {}.", name));
  StoryPrint(g, fmt::format("Took {}", name));
}

void collectBanana(game& g) {
  player& pl = g.Player;
  if (pl.Bananas >= MaxBananas) {
    Print(g, "There is a banana, but your pack is already full.");
    return;
  }
  Print(g, "You take a banana.");
  ++pl.Bananas;
  StoryPrint(g, fmt::format("Found banana (bananas: {})", pl.Bananas));
  g.Objects.Bananas.erase(pl.P);
  g.Dungeon.SetCell(pl.P, GroundCell);
  if (pl.Bananas == MaxBananas) Get(g, BananaCollector);
}

void collectFakeStairs(game& g) {
  g.Dungeon.SetCell(g.Player.P, GroundCell);
  Print(g, "You stand over fake stairs.");
  PrintStyled(g, "Harmonic illusions!", logSpecial);
  StoryPrint(g, "Found harmonic fake stairs!");
  UI(g).FoundFakeStairsAnimation();
}

}  // namespace

bool PlayerCanPass(const game& g, Point p) {
  if (!valid(p)) return false;
  const cell c = kindAt(g, p);
  if (IsPlayerPassable(c)) return true;
  if (playerHas(g, StatusLevitation) && (c == BarrierCell || c == ChasmCell)) return true;
  return playerHas(g, StatusDig) && (c == WallCell || c == HoledWallCell || c == WindowCell);
}

bool PlayerCanJumpPass(const game& g, Point p) {
  if (!valid(p)) return false;
  switch (kindAt(g, p)) {
    case BarrierCell:
      return playerHas(g, StatusLevitation);
    case WallCell:
    case DoorCell:
    case BarrelCell:
    case TreeCell:
    case HoledWallCell:
    case WindowCell:
      return false;
    // This includes chasms: a jump can cross one without levitation, while PlayerCanPass decides
    // whether it may land there.
    default:
      return true;
  }
}

bumpResult PlayerBump(game& g, Point p) {
  if (!valid(p)) return {true, Error("You cannot move there.")};
  const cell c = kindAt(g, p);
  if (c == BarrierCell && !playerHas(g, StatusLevitation)) {
    return {true, Error("You cannot move into a magical barrier.")};
  }
  if (c == WindowCell && !playerHas(g, StatusDig)) {
    return {true, Error("You cannot pass through the closed window.")};
  }
  if (c == BarrelCell && seenByMonsters(g)) {
    return {true, Error("You cannot enter a barrel while seen.")};
  }
  // Only a wall that the player cannot dig leads to a wall jump; with StatusDig the same wall goes
  // on to the branches below and is entered by stepTo.
  if (c == WallCell && !playerHas(g, StatusDig)) {
    if (Error err = WallJump(g, p)) return {true, err};
  } else if (livingMonsterAt(g, p) == nullptr) {
    if (playerHas(g, StatusLignification)) {
      return {true, Error("You cannot move while lignified.")};
    }
    // The jump itself waits for the player's confirmation.
    if (c == ChasmCell && !playerHas(g, StatusLevitation)) return {true, AbyssJump(g)};
    stepTo(g, p, c);
  } else {
    const bumpResult jumped = Jump(g, *livingMonsterAt(g, p));
    if (jumped.err || jumped.again) return jumped;
  }
  // Reached only after an action that succeeded. While swift, it costs a point of swiftness
  // instead of the turn: with 1 left this action is still free, and the message follows at once.
  int32_t& swift = g.Player.Statuses[StatusSwiftness];
  if (swift > 0) {
    if (--swift == 0) Print(g, "You no longer feel swift.");
    UI(g).UpdateMapInfo();
    return {true, {}};
  }
  return {};
}

Error WallJump(game& g, Point p) {
  const Point from = g.Player.P;
  const cell here = kindAt(g, from);
  if (here == BarrelCell || here == TableCell || here == HoledWallCell) {
    return Error(fmt::format("You cannot jump from {}.", CellShortDesc(g, from)));
  }
  if (playerHas(g, StatusExhaustion)) return Error("You cannot jump while exhausted.");
  // The direction points from the wall to the player, so the path leads away from the wall.
  const Point d = dirnorm(p, from);
  std::vector<Point> path = {from};
  for (Point q = from.Add(d); PlayerCanJumpPass(g, q); q = q.Add(d)) {
    path.push_back(q);
    const size_t k = path.size() - 1;
    // A monster on the third cell makes the jump look one cell further.
    if (k == 4 || (k == 3 && livingMonsterAt(g, q) == nullptr)) break;
  }
  // The number of cells crossed, fixed before the pop below. With the player at x 10 and the wall
  // at 9, free cells 11 to 13 give a landing on 13. If 13 can be jumped over but not stood on, the
  // pop gives 12; if 13 is a wall, k is 2 and the landing is 12 as well. A single free cell is too
  // little.
  const size_t k = path.size() - 1;
  const bool monsterOnThird = k >= 3 && livingMonsterAt(g, path[3]) != nullptr;
  if (k == 3 && !monsterOnThird && !PlayerCanPass(g, path.back())) path.pop_back();
  const Point landing = path.back();
  // A monster in between is jumped over, but one on the third cell or at the landing refuses the
  // jump.
  if (monsterOnThird || (k != 2 && k != 3) || livingMonsterAt(g, landing) != nullptr ||
      !PlayerCanPass(g, landing)) {
    return Error("There's not enough room to jump.");
  }
  tireFromJump(g);
  UI(g).PushAnimation(path);
  PlacePlayerAt(g, landing);
  ++g.Stats.WallJumps;
  Print(g, "You jump by propelling yourself against the wall.");
  acrobatAchievement(g);
  return {};
}

namespace {

// Among the cells within 10 steps of m by the pather that fit, the nearest to m, the first found
// on ties; none is the player's or m's cell or holds a living monster. (-1, -1) when none fits.
template <class Fits>
Point nearestFreeCell(game& g, tessera::paths::Dijkstra& pather, const monster& m, Fits&& fits) {
  Point best{-1, -1};
  int bestDistance = 0;
  for (const tessera::paths::Node& n : g.PR.DijkstraMap(pather, {&m.P, 1}, 10)) {
    const Point q = n.P;
    if (q == g.Player.P || q == m.P || !fits(q) || livingMonsterAt(g, q) != nullptr) continue;
    const int d = DistanceManhattan(q, m.P);
    // The pather limits the cells by steps, but they are compared by Manhattan distance from m: a
    // cell 6 steps away round a corner at distance 2 beats one 3 steps away at distance 3.
    if (!valid(best) || d < bestDistance) {
      best = q;
      bestDistance = d;
    }
  }
  return best;
}

// Changing places with a peaceful creature.
bumpResult swapWith(game& g, monster& m) {
  if (kindAt(g, m.P) == ChasmCell && !playerHas(g, StatusLevitation)) return {true, AbyssJump(g)};
  // Copied first, because moving the creature changes where it stands. One that cannot stand on
  // the player's cell goes to a free cell nearby, which leaves this one empty for PlacePlayerAt;
  // otherwise PlacePlayerAt itself does the exchange.
  const Point there = m.P;
  if (!CanPass(g, m, g.Player.P)) {
    if (const Point q = LeaveRoomForPlayer(g, m); valid(q)) {
      MoveTo(g, m, q);
      m.Swapped = true;
    }
  }
  PlacePlayerAt(g, there);
  return {};
}

}  // namespace

Point FindJumpTarget(game& g, const monster& m) {
  jumpPath jp(g);
  return nearestFreeCell(g, jp, m, [&g](Point q) { return PlayerCanPass(g, q); });
}

Point LeaveRoomForPlayer(game& g, const monster& m) {
  monPath mp(g, m);
  return nearestFreeCell(g, mp, m, [&g, &m](Point q) { return CanPass(g, m, q); });
}

bumpResult Jump(game& g, monster& m) {
  if (Peaceful(g, m) && m.Kind != MonsEarthDragon) return swapWith(g, m);
  if (playerHas(g, StatusExhaustion)) return {false, Error("You cannot jump while exhausted.")};
  const Point d = dirnorm(g.Player.P, m.P);
  Point landing = g.Player.P.Add(d);
  // Skips a whole line of creatures: from x 5 with creatures on 6 and 7, the landing is 8. The
  // walk ends at the level's edge at the latest, as PlayerCanPass is false beyond it.
  while (PlayerCanPass(g, landing) && livingMonsterAt(g, landing) != nullptr) {
    landing = landing.Add(d);
  }
  if (!PlayerCanPass(g, landing)) {
    landing = FindJumpTarget(g, m);
    // The (-1, -1) of FindJumpTarget is off the level and fails this test too. The player is then
    // teleported, with no exhaustion and no jump counted.
    if (!PlayerCanPass(g, landing)) {
      Teleportation(g);
      return {};
    }
  }
  tireFromJump(g);
  if (m.Kind == MonsEarthDragon) Confusion(g);
  PlacePlayerAt(g, landing);
  ++g.Stats.Jumps;
  Print(g, "You jump over " + Definite(m.Kind, false));
  StoryPrint(g, fmt::format("Jumped over {}", String(m.Kind)));
  acrobatAchievement(g);
  return {};
}

void PlacePlayerAt(game& g, Point p) {
  player& pl = g.Player;
  if (p == pl.P) return;
  const Point from = pl.P;
  pl.Dir = dirnorm(from, p);
  pl.P = p;
  // The player has already left from, so the creature can take that cell; until it does, both
  // share p.
  if (monster* m = livingMonsterAt(g, p)) {
    MoveTo(g, *m, from);
    m->Swapped = true;
  }
  if (kindAt(g, p) == QueenRockCell && !playerHas(g, StatusLevitation)) {
    MakeNoise(g, 7, p);
    Print(g, "Tap-tap.");
  }
  CollectGround(g);
  ComputeLOS(g);
  MakeMonstersAware(g);
}

void CollectGround(game& g) {
  // Read once, because picking things up turns the cell into ground. The second switch and
  // ReachNotable still need the kind the player stepped on.
  const cell c = kindAt(g, g.Player.P);
  switch (c) {
    case DoorCell:
      Print(g, "You stand at the door.");
      break;
    case MagaraCell:
      collectMagara(g);
      break;
    case BananaCell:
      collectBanana(g);
      break;
    case FakeStairCell:
      collectFakeStairs(g);
      break;
    case PotionCell:
      DrinkPotion(g, g.Player.P);
      break;
    case StairCell:
    case StoneCell:
    case ScrollCell:
    case ItemCell:
      Print(g, fmt::format("You are standing over {}.", CellShortDesc(g, g.Player.P)));
      break;
    default:
      break;
  }
  switch (c) {
    case BarrelCell:
    case StairCell:
    case StoneCell:
    case MagaraCell:
    case BananaCell:
    case ScrollCell:
    case ItemCell:
    case FakeStairCell:
    case PotionCell:
      g.AutoexploreMapRebuild = true;
      break;
    default:
      break;
  }
  if (ReachNotable(c)) Reach(g, g.Player.P);
}

Error Rest(game& g) {
  player& pl = g.Player;
  if (kindAt(g, pl.P) != BarrelCell) return Error("This place is not safe for sleeping.");
  if (const auto it = g.Clouds.find(pl.P); it != g.Clouds.end() && it->second == CloudFire) {
    return Error("You cannot rest on flames.");
  }
  if (pl.HP >= pl.HPMax() && pl.MP >= pl.MPMax() && !StatusRest(g)) {
    return Error("You do not need to rest.");
  }
  if (pl.Bananas <= 0) return Error("You cannot sleep without eating for dinner a banana first.");
  g.Resting = true;
  // Gives 0 to 4. The banana is spent here, at the start of the rest, once every refusal has been
  // ruled out.
  g.RestingTurns = ProcessRand().IntN(5);
  --pl.Bananas;
  return {};
}

void Teleportation(game& g) {
  const Point from = g.Player.P;
  Point to = FreePassableCell(g);
  // Redraws until the cell is at least 15 away in Manhattan distance; 1000 draws that are all too
  // near end in a panic rather than an endless loop.
  for (int draws = 1; DistanceManhattan(to, from) < 15; ++draws) {
    if (draws == 1000) tessera::Panic("Teleportation");
    to = FreePassableCell(g);
  }
  if (!valid(to)) {
    Print(g, "Something went wrong with the teleportation.");
    return;
  }
  Print(g, "You teleport away.");
  UI(g).TeleportAnimation(from, to, false);
  PlacePlayerAt(g, to);
}

void SwiftFog(game& g) {
  noisePath np(g);
  const Point src = g.Player.P;
  for (const tessera::paths::Node& n : g.PR.DijkstraMap(np, {&src, 1}, 2)) {
    if (!fogFits(g, n.P)) continue;
    g.Clouds[n.P] = CloudFog;
    // Each cloud gets its own draw, 15 to 21 turns, so the smoke need not vanish all at once.
    PushEvent(g, posEvent{.P = n.P, .Action = CloudEnd}, g.Turn + 15 + ProcessRand().IntN(7));
  }
  PutStatus(g, StatusSwiftness, 3);
  ComputeLOS(g);
  Print(g, "You feel an energy burst and smoke comes out from you.");
}

void Confusion(game& g) {
  if (PutStatus(g, StatusConfusion, 5)) Print(g, "You feel confused.");
}

void EnterLignification(game& g) {
  // The bonus below goes with a status that PutStatus accepted, so calls it turns down do not add
  // up.
  if (!PutStatus(g, StatusLignification, 4)) return;
  Print(g, "You feel rooted to the ground.");
  g.Player.HPbonus += 4;
}

void FallAbyss(game& g, fallCause how) {
  if (playerHas(g, StatusLevitation)) return;
  // In numbers, HP 5 becomes 3, 2 becomes 1, and 1 and 0 stay as they are.
  player& pl = g.Player;
  // The fall hurts but never kills by itself, nor heals a player already at death's door.
  pl.HP = std::max(pl.HP - 2, std::min(pl.HP, 1));
  pl.MP = std::max(pl.MP - 2, 0);
  if (pl.Bananas > 0) --pl.Bananas;
  // At WinDepth either cause is fatal, at ArtifactDepth only an involuntary fall; with FallJumped
  // the player still descends from there.
  if (g.Depth == WinDepth || (g.Depth == ArtifactDepth && how == FallInvoluntary)) {
    pl.HP = 0;
    return;
  }
  Descend(g, true);
}

Error AbyssJump(game& g) {
  if (g.Depth == WinDepth || g.Depth == ArtifactDepth) {
    return Error("You cannot jump into deep chasm.");
  }
  // The empty Error returned after this means that the question was asked, not that the player
  // fell.
  AbyssJumpConfirmation(g);
  return {};
}

void AbyssJumpConfirmation(game& g) {
  PrintStyled(g, "Do you really want to jump into the abyss? (DANGEROUS) [y/N]", logConfirm);
  UI(g).JumpConfirmation();
}

Error ExtinguishFire(game& g) {
  const Point p = g.Player.P;
  if (kindAt(g, p) != CampfireCell) return Error("There is no campfire here.");
  g.Dungeon.SetCell(p, ExtinguishedCampfireCell);
  g.Objects.Lights[p] = false;
  ++g.Stats.Extinguishments;
  if (g.Stats.Extinguishments >= 15) Get(g, LightExtinguisher);
  Print(g, "You extinguish the fire.");
  return {};
}

}  // namespace sundrelin
