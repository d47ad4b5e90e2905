/*
 * Resolves what a monster does when its turn goes against the player. AttackAction turns the
 * monster and then explodes it, blinks it away or calls HitPlayer, which goes on from damage to
 * the side effect of the kind and, near death, to the amulet. RangedAttack and SmitingAttack share
 * the aiming step in aimed, then dispatch by kind to functions that return whether the turn was
 * spent. State lives in the game and in the monster's FireReady flag and status counters, with
 * exhaustion as the pause between special attacks. Random choices made here go through draw and
 * the process-wide generator, so a seed and the order of draws decide the outcome.
 */
#include "sundrelin/monsters/attacks.h"

#include <algorithm>
#include <span>
#include <string>
#include <utility>

#include "sundrelin/magic/blink.h"
#include "sundrelin/monsters/monster.h"
#include "sundrelin/perception/los.h"
#include "sundrelin/perception/noise.h"
#include "sundrelin/rules/combat.h"
#include "sundrelin/rules/events.h"
#include "sundrelin/rules/game.h"
#include "sundrelin/rules/log.h"
#include "sundrelin/rules/player.h"
#include "sundrelin/rules/settings.h"
#include "sundrelin/rules/utils.h"
#include "tessera/paths/distance.h"

namespace sundrelin {

using tessera::Point;
using tessera::paths::DistanceManhattan;

namespace {

constexpr int32_t acidColour = 3;

std::string the(const monster& m) { return Definite(m.Kind, true); }
// The bare kind without an article, for story lines and for messages that supply their own "The".
std::string name(const monster& m) { return std::string(String(m.Kind)); }

// Gives 0 to n - 1, so 10 + draw(5) is 10 to 14. An added or reordered draw shifts the results
// that follow for the same seed.
int draw(int n) { return ProcessRand().IntN(n); }

bool playerDead(const game& g) { return g.Player.HP < 1; }
// Manhattan distance 1 leaves out diagonals: a monster at (1,1) is at distance 2 from a player at
// (0,0).
bool adjacent(const game& g, const monster& m) { return DistanceManhattan(m.P, g.Player.P) == 1; }
bool has(const monster& m, monsterStatus s) { return m.Statuses[static_cast<size_t>(s)] > 0; }
bool onChasm(const game& g) { return terrain(g.Dungeon.Cell(g.Player.P)) == ChasmCell; }

// The fall from a chasm the player was thrown onto happens at the start of the coming events.
void queueFallIfOverChasm(game& g) {
  if (onChasm(g)) PushEventFirst(g, playerEvent{.Action = AbyssFall}, g.Turn);
}

// The " Smash!" of a strong hit, and its louder noise.
struct smash {
  // Rolled once when the object is made, so the text and the noise of one attack agree; one chance
  // in four.
  bool hit = draw(4) == 0;
  const char* text() const { return hit ? " Smash!" : ""; }
  int32_t noise() const { return hit ? 7 : 2; }
};

// Called by HitPlayer after the side effect of the hit, so the monster or the player may already
// have moved by now.
void amuletReaction(game& g, monster& m) {
  switch (g.Player.Inventory.Neck) {
    case AmuletTeleport:
      PrintStyled(g, "Your amulet shines.", logNotable);
      TeleportAwayReflected(g, m);
      break;
    case AmuletConfusion:
      EnterConfusion(g, m);
      PrintStyled(g, "Your amulet releases confusing harmonies.", logNotable);
      break;
    case AmuletFog:
      PrintStyled(g, "Your amulet feels warm.", logNotable);
      SwiftFog(g);
      break;
    case AmuletLignification:
      PrintStyled(g, "Your amulet glows.", logNotable);
      if (!ResistsLignification(m.Kind)) EnterLignification(g, m);
      break;
    // The barrier goes on the cell the monster stood on, so the monster must leave it first: to
    // the cell LeaveRoomForPlayer finds or, when that is not valid, by a blink.
    case AmuletObstruction: {
      const Point from = m.P;
      const Point to = LeaveRoomForPlayer(g, m);
      if (valid(to)) {
        MoveTo(g, m, to);
      } else {
        Blink(g, m);
      }
      // Blink returns nothing and may leave the monster in place, so the position is compared. If
      // it did not move, no barrier rises and it is not exhausted.
      if (m.P != from) {
        MagicalBarrierAt(g, from);
        PrintStyled(g, "The amulet releases an oric wind.", logNotable);
        Exhaust(g, m);
      }
      break;
    }
    default:
      break;
  }
}

void stealBanana(game& g, monster& m) {
  // A satiated harpy does not steal again until the status runs out, and the count of bananas
  // cannot drop below zero.
  if (has(m, MonsSatiated) || g.Player.Bananas <= 0) return;
  --g.Player.Bananas;
  PutStatus(g, m, MonsSatiated, 40);
  PrintStyled(g, "The tiny harpy steals a banana from you.", logNotable);
  StoryPrintf(g, "Banana stolen by %s (bananas: %d)", name(m), g.Player.Bananas);
  ++g.Stats.StolenBananas;
  m.Target = NextTarget(g, m);
  MakeWander(m);
}

void swapPositions(game& g, monster& m) {
  if (has(m, MonsExhausted) || playerHas(g, StatusLignification)) return;
  const cell c = g.Dungeon.Cell(g.Player.P);
  // This is the cell the monster will take over. Doors and chasms are accepted as well as passable
  // cells, since the milfid flies.
  if (!IsPassable(c) && terrain(c) != DoorCell && terrain(c) != ChasmCell) return;
  // Placing the player on the monster's cell also sends the monster to the cell the player left;
  // no separate MoveTo is needed.
  PlacePlayerAt(g, m.P);
  PrintStyled(g, "The flying milfid makes you swap positions.", logNotable);
  StoryPrintf(g, "Position swap by %s", name(m));
  PutStatus(g, m, MonsExhausted, 5 + draw(5));
  // Checked after the swap, because it is the player's new cell that counts.
  queueFallIfOverChasm(g);
}

// Aiming takes the first turn in mutual sight; it counts as the turn's action only up close.
// Returns whether the attack may go on this turn, with used telling whether the turn went.
bool aimed(game& g, monster& m, bool& used) {
  used = false;
  if (!Sees(g, m, g.Player.P) || !Sees(g.Player, m.P)) {
    // Losing sight in either direction throws the aim away, so the next sighting starts with a new
    // aiming turn.
    m.FireReady = false;
    return false;
  }
  if (!m.FireReady) {
    m.FireReady = true;
    // At distance 5 the aim is taken but the monster may still move this turn; at distance 3
    // aiming uses the turn up.
    used = DistanceManhattan(m.P, g.Player.P) <= 3;
    return false;
  }
  // The aim is kept while exhausted, so the monster can fire without aiming again once the status
  // ends, if sight held.
  return !has(m, MonsExhausted);
}

bool tooConfused(game& g, const monster& m) {
  if (!has(m, MonsConfused)) return false;
  Printf(g, "%s appears too confused to attack.", the(m));
  return true;
}

void destroyByExplosion(game& g, Point p) {
  const cell old = g.Dungeon.Cell(p);
  const cell k = terrain(old);
  g.Dungeon.SetCell(
      p, k == WallCell || k == HoledWallCell || k == WindowCell ? RubbleCell : GroundCell);
  // The barrel's entry in the object table goes together with its cell, so the two stay in step.
  if (k == BarrelCell) g.Objects.Barrels.erase(p);
  ++g.Stats.Digs;
  if (Sees(g.Player, p)) {
    UI(g).WallExplosionAnimation(p);
  } else {
    // The old cell is passed on, since the map already holds the new terrain at this point.
    RememberTerrain(g, p, old);
  }
  MakeNoise(g, 10, p);
  Fog(g, p, 1);
}

}  // namespace

// The direction is set before the kinds part ways, so an exploding or blinking monster has turned
// to the player too.
bool AttackAction(game& g, monster& m) {
  m.Dir = dirnorm(m.P, g.Player.P);
  if (m.Kind == MonsExplosiveNadre) {
    StoryPrint(g, "Nadre explosion");
    Explode(g, m);
    return false;
  }
  // Under dispersal the monster blinks instead of hitting, and the turn is spent even when the
  // blink finds no cell.
  if (playerHas(g, StatusDispersal)) {
    Blink(g, m);
  } else {
    HitPlayer(g, m);
  }
  return true;
}

void HitPlayer(game& g, monster& m) {
  // Checked here as well as by callers: a hit on a dead player or across a diagonal does nothing,
  // not even noise.
  if (playerDead(g) || !adjacent(g, m)) return;
  const int32_t d = m.Attack;
  const smash s;
  MakeNoise(g, s.noise(), g.Player.P);
  PrintfStyled(g, "%s hits you (%d dmg).%s", logDamage, the(m), d, s.text());
  InflictDamage(g, m, d, d);
  // A killing hit stops here, so a dead player is not pushed, robbed or confused.
  if (playerDead(g)) return;
  HitSideEffects(g, m);
  // With an attack of 1, a hit from 3 leaves 2 and the amulet stays quiet; a hit from 2 leaves 1
  // and it answers.
  if (g.Player.HP > 1) return;
  amuletReaction(g, m);
}

void HitSideEffects(game& g, monster& m) {
  switch (m.Kind) {
    case MonsYack:
      PushPlayer(g, m, 5);
      break;
    case MonsBlinkingFrog:
      // The overload without a monster blinks the player; its result tells whether the player
      // moved, and only then is it counted.
      if (Blink(g)) {
        StoryPrintf(g, "Blinked away by %s", name(m));
        ++g.Stats.TimesBlinked;
      }
      break;
    case MonsTinyHarpy:
      stealBanana(g, m);
      break;
    case MonsSpider:
      Confusion(g);
      break;
    case MonsWingedMilfid:
      swapPositions(g, m);
      break;
    case MonsEarthDragon:
      PushPlayer(g, m, has(m, MonsConfused) ? 3 : 6);
      Confusion(g);
      break;
    case MonsAcidMound:
      Corrode(g, m);
      break;
    default:
      break;
  }
}

void PushPlayer(game& g, monster& m, int32_t count) {
  if (playerHas(g, StatusLignification)) return;
  const Point d = dirnorm(m.P, g.Player.P);
  std::vector<Point> path = {g.Player.P};
  // Index in path of the last cell free of creatures. Zero is the player's own cell and means
  // there is nowhere to land.
  size_t landing = 0;
  for (int32_t i = 1;; ++i) {
    const Point next = path.back().Add(d);
    if (!valid(next) || BlocksRange(g.Dungeon.Cell(next))) break;
    path.push_back(next);
    // An occupied cell is flown over, and the count is not tested there. If the last counted cell
    // is occupied, the flight goes on to the next free cell or to an obstacle. With count 5,
    // player at 1, a creature at 3 and a wall at 6, landing ends on cell 5.
    if (livingMonsterAt(g, next) != nullptr) continue;
    landing = path.size() - 1;
    if (i >= count) break;
  }
  if (landing == 0) return;
  // Cells beyond the landing place, occupied ones before an obstacle, are cut off so that the
  // animation ends where the player does.
  path.resize(landing + 1);
  ++g.Stats.TimesPushed;
  UI(g).PushAnimation(path);
  PlacePlayerAt(g, path.back());
  const char* how = "";
  if (m.Kind == MonsEarthDragon) {
    how = has(m, MonsConfused) ? " out of confusion" : " inadvertently";
  }
  Printf(g, "%s pushes you%s.", the(m), how);
  StoryPrintf(g, "Pushed by %s%s", the(m), how);
  queueFallIfOverChasm(g);
}

// The tests run from cheap refusals to aiming. A confused or adjacent monster returns before
// aimed, so its FireReady flag is left as it was.
bool RangedAttack(game& g, monster& m) {
  if (!Ranged(m.Kind)) return false;
  if (tooConfused(g, m)) return false;
  if (adjacent(g, m) && m.Kind != MonsSatowalgaPlant) return false;
  bool used = false;
  if (!aimed(g, m, used)) return used;
  switch (m.Kind) {
    case MonsSatowalgaPlant:
      return ThrowAcid(g, m);
    case MonsMadNixe:
      return NixeAttraction(g, m);
    case MonsHighGuard:
      return ThrowJavelin(g, m);
    case MonsVampire:
      return VampireSpit(g, m);
    // Any ranged kind without a case above lands here, so a new one needs its own case.
    default:
      return ThrowSpores(g, m);
  }
}

bool RangeBlocked(game& g, const monster& m) {
  const std::vector<Point> ray = Ray(g, m.P);
  if (ray.empty()) return true;
  // The ray starts at the monster's own cell, which is skipped; otherwise the shooter would block
  // its own shot.
  return std::any_of(ray.begin() + 1, ray.end(), [&g](Point p) {
    return BlocksRange(g.Dungeon.Cell(p)) || livingMonsterAt(g, p) != nullptr;
  });
}

bool ThrowAcid(game& g, monster& m) {
  if (RangeBlocked(g, m)) return false;
  Printf(g, "%s throws acid at you (%d dmg).", the(m), 1);
  UI(g).MonsterProjectileAnimation(Ray(g, m.P), U'*', acidColour);
  MakeNoise(g, 2, g.Player.P);
  InflictDamage(g, m, 1, 1);
  Corrode(g, m);
  PutStatus(g, m, MonsExhausted, 2);
  return true;
}

bool NixeAttraction(game& g, monster& m) {
  if (RangeBlocked(g, m)) return false;
  const std::vector<Point> ray = Ray(g, m.P);
  // The next step reads ray[1], so a ray of one cell must be refused first.
  if (ray.size() <= 1) return false;
  // The cell beside the nixe on the line to the player. RangeBlocked has already ruled out a
  // creature there, but the terrain must also let the player stand on it.
  const Point q = ray[1];
  if (!IsPlayerPassable(g.Dungeon.Cell(q))) return false;
  MakeNoise(g, 5, m.P);
  PrintfStyled(g, "%s lures you to her.", logDamage, the(m));
  StoryPrintf(g, "Lured by %s", name(m));
  UI(g).TeleportAnimation(g.Player.P, q, false);
  PlacePlayerAt(g, q);
  Exhaust(g, m);
  return true;
}

bool ThrowJavelin(game& g, monster& m) {
  if (RangeBlocked(g, m)) return false;
  const smash s;
  Printf(g, "%s throws a javelin at you (%d dmg).%s", the(m), 1, s.text());
  StoryPrintf(g, "Targeted by %s javelin", name(m));
  UI(g).MonsterJavelinAnimation(Ray(g, m.P));
  MakeNoise(g, s.noise(), g.Player.P);
  InflictDamage(g, m, 1, 1);
  PutStatus(g, m, MonsExhausted, 10 + draw(5));
  return true;
}

bool VampireSpit(game& g, monster& m) {
  // Refused before anything is printed or exhausted, so the vampire keeps its turn when the player
  // is already confused.
  if (RangeBlocked(g, m) || playerHas(g, StatusConfusion)) return false;
  PrintStyled(g, "The vampire spits at you.", logNotable);
  StoryPrint(g, "A vampire spitted at you.");
  Confusion(g);
  Exhaust(g, m);
  return true;
}

bool ThrowSpores(game& g, monster& m) {
  if (RangeBlocked(g, m) || playerHas(g, StatusLignification)) return false;
  PrintStyled(g, "The tree mushroom releases spores.", logNotable);
  StoryPrintf(g, "Lignified by %s", name(m));
  EnterLignification(g);
  Exhaust(g, m);
  return true;
}

bool SmitingAttack(game& g, monster& m) {
  if (!Smiting(m.Kind)) return false;
  if (tooConfused(g, m)) return false;
  bool used = false;
  if (!aimed(g, m, used)) return used;
  switch (m.Kind) {
    case MonsMirrorSpecter:
      return AbsorbMana(g, m);
    case MonsOricCelmist:
      return CreateBarrier(g, m);
    default:
      return Illuminate(g, m);
  }
}

bool AbsorbMana(game& g, monster& m) {
  if (g.Player.MP <= 0) return false;
  --g.Player.MP;
  Printf(g, "%s absorbs your mana.", the(m));
  StoryPrintf(g, "Mana absorbed by %s (MP: %d)", name(m), g.Player.MP);
  PutStatus(g, m, MonsExhausted, 1 + draw(2));
  return true;
}

// Takes the first usable candidate, so the order given by BarrierCandidates is the preference.
// With no usable cell the celmist is not exhausted and the turn is not spent.
bool CreateBarrier(game& g, monster& m) {
  for (const Point p : BarrierCandidates(g, g.Player.P, dirnorm(m.P, g.Player.P))) {
    if (terrain(g.Dungeon.Cell(p)) == WallCell || livingMonsterAt(g, p) != nullptr) continue;
    MagicalBarrierAt(g, p);
    PrintStyled(g, "The oric celmist creates a magical barrier.", logNotable);
    StoryPrintf(g, "Blocked by %s barrier", name(m));
    ++g.Stats.TimesBlocked;
    Exhaust(g, m);
    return true;
  }
  return false;
}

bool Illuminate(game& g, monster& m) {
  // PutStatus doubles as the test: it fails while an illumination runs, and then there is no
  // message, noise or exhaustion.
  if (!PutStatus(g, StatusIllumination, 7)) return false;
  PrintStyled(g, "The harmonic celmist casts magical harmonies on you.", logNotable);
  StoryPrintf(g, "Illuminated by %s", name(m));
  MakeNoise(g, 7, g.Player.P);
  Exhaust(g, m);
  return true;
}

std::vector<Point> BarrierCandidates(game& g, Point p, Point d) {
  const std::span<const Point> nbs = g.nbs.Cardinal(p, [](Point q) { return valid(q); });
  std::vector<Point> ps(nbs.begin(), nbs.end());
  const Point q = p.Add(d);
  if (d.X != 0 && d.Y != 0) {
    // On a diagonal the two cells touching q are behind the player. For p (2,2) and d (1,1), q is
    // (3,3), leaving (3,2) and (2,3).
    std::erase_if(ps, [q](Point n) { return DistanceManhattan(n, q) != 1; });
    if (ps.size() > 2) ps.resize(2);
    return ps;
  }
  if (const auto it = std::find(ps.begin(), ps.end(), q); it != ps.end()) {
    // Moves the cell behind the player to the front and keeps the order of the others.
    std::rotate(ps.begin(), it, it + 1);
  }
  if (const auto it = std::find(ps.begin(), ps.end(), p.Sub(d)); it != ps.end()) {
    // Moves the cell facing the celmist to the end, making it the last choice.
    std::rotate(it, it + 1, ps.end());
  }
  // With four neighbours the facing cell is dropped and a coin decides which side comes first. At
  // the edge of the map there are fewer, and the facing cell stays as a last resort.
  if (ps.size() == 4) {
    if (draw(2) == 0) std::swap(ps[1], ps[2]);
    ps.resize(3);
  }
  return ps;
}

void Corrode(game& g, const monster& m) {
  int32_t lost = 0;
  for (magara& mg : g.Player.Magaras) {
    const int32_t n = draw(2);
    // A magara without charges that draws 1 is skipped, which keeps charges at zero or above.
    if (mg.Charges - n < 0) continue;
    mg.Charges -= n;
    lost += n;
  }
  if (lost < 1) return;
  Printf(g, "You lose %d magara charges by corrosion.", lost);
  StoryPrintf(g, "Corroded by %s (lost %d magara charges)", name(m), lost);
}

void Explode(game& g, monster& m) {
  // Marked dead before the loop below looks for living creatures, since the nadre's own cell is
  // among the affected ones.
  m.Dead = true;
  const Point at = m.P;
  const std::span<const Point> nbs = g.nbs.Cardinal(at, [](Point q) { return valid(q); });
  std::vector<Point> affected(nbs.begin(), nbs.end());
  affected.push_back(at);
  const std::string_view sound = ExplosionSound();
  Printf(g, "%s %s explodes with a loud boom.", sound, the(m));
  UI(g).ExplosionAnimation(0, at);
  MakeNoise(g, 14, at);
  for (const Point p : affected) {
    if (Flammable(g.Dungeon.Cell(p))) Burn(g, p);
    // An already confused creature fails this test and drops to the later branches, so the terrain
    // under it may still break.
    if (monster* n = livingMonsterAt(g, p); n != nullptr && !has(*n, MonsConfused)) {
      EnterConfusion(g, *n);
      if (n->State != Hunting && n->State != Watching) StartWatching(*n);
    } else if (p == g.Player.P) {
      InflictDamage(g, m, 1, 1);
    } else if (IsDestructible(g.Dungeon.Cell(p)) && draw(3) > 0) {
      destroyByExplosion(g, p);
    }
  }
}

void Blink(game& g, monster& m) {
  const Point to = BlinkPos(g, true);
  // Without a usable cell the monster stays and nothing is printed; callers that care must compare
  // its position.
  if (!valid(to) || to == g.Player.P || to == m.P) return;
  Printf(g, "The %s blinks away.", name(m));
  UI(g).TeleportAnimation(m.P, to, false);
  MoveTo(g, m, to);
}

void EnterLignification(game& g, monster& m) {
  // A monster already rooted is left alone: the 15 is not renewed and no second message appears.
  if (!PutStatus(g, m, MonsLignified, 15)) return;
  // The planned route is dropped so that a rooted monster does not keep following it.
  m.Path.clear();
  if (Sees(g.Player, m.P)) Printf(g, "%s is rooted to the ground.", the(m));
}

}  // namespace sundrelin
