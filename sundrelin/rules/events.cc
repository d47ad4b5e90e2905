/*
 * Moves the game through time with a queue of events whose rank is the turn they are due. EndTurn
 * queues a marker one turn ahead and handles whatever comes out before it; many handlers queue
 * their own successor, which keeps statuses, clouds and recurring effects going. CleanEvents thins
 * out the queue when a level begins. The terrain effects share the maps of clouds, barriers and
 * remembered terrain, and recompute the player's sight where their changes can affect it.
 */
#include "sundrelin/rules/events.h"

#include <array>
#include <cstdlib>
#include <type_traits>
#include <utility>
#include <vector>

#include "sundrelin/dungeon/cells.h"
#include "sundrelin/perception/los.h"
#include "sundrelin/perception/neighbors.h"
#include "sundrelin/perception/noise.h"
#include "sundrelin/perception/path.h"
#include "sundrelin/rules/game.h"
#include "sundrelin/rules/log.h"
#include "sundrelin/rules/player.h"
#include "sundrelin/rules/settings.h"
#include "sundrelin/rules/utils.h"
#include "tessera/error.h"

namespace sundrelin {

namespace {

// Night fog tries to put creatures to sleep for this many turns after it was laid.
constexpr int32_t nightFogTurns = 15;

int manhattan(tessera::Point a, tessera::Point b) {
  return std::abs(a.X - b.X) + std::abs(a.Y - b.Y);
}

bool seen(const game& g, tessera::Point p) { return Sees(g.Player, p); }

// What the player last saw at p before an unseen change, unless something is remembered already.
void rememberUnseen(game& g, tessera::Point p, cell old) {
  if (!seen(g, p) && !g.TerrainKnowledge.contains(p)) g.TerrainKnowledge[p] = terrain(old);
}

bool isBlastable(cell c) {
  const cell k = terrain(c);
  return k == WallCell || k == HoledWallCell || k == WindowCell;
}

std::string_view endMessage(status s) {
  switch (s) {
    case StatusExhaustion:
      return "You no longer feel exhausted.";
    case StatusSwiftness:
      return "You no longer feel speedy.";
    case StatusLignification:
      return "You no longer feel attached to the ground.";
    case StatusConfusion:
      return "You no longer feel confused.";
    case StatusDig:
      return "You no longer feel like an earth dragon.";
    case StatusLevitation:
      return "You no longer levitate.";
    case StatusShadows:
      return "You are no longer surrounded by shadows.";
    case StatusIllumination:
      return "You are no longer illuminated.";
    case StatusTransparency:
      return "You are no longer transparent.";
    case StatusDisguise:
      return "You are no longer disguised.";
    case StatusDispersal:
      return "You are no longer unstable.";
    // An empty text means the status ends without a message; the caller tests for it.
    default:
      return {};
  }
}

std::string_view burnMessage(cell kind) {
  switch (kind) {
    case DoorCell:
      return "The door vanishes in magical flames.";
    case BarrelCell:
      return "The barrel vanishes in magical flames.";
    case TableCell:
      return "The table vanishes in magical flames.";
    case TreeCell:
      return "The tree vanishes in magical flames.";
    default:
      return {};
  }
}

bool onChasm(const game& g) { return terrain(g.Dungeon.Cell(g.Player.P)) == ChasmCell; }

// Null for an index outside the list. The pointer goes into g.Monsters and holds only as long as
// that vector does not grow.
monster* monsterOf(game& g, int32_t index) {
  if (index < 0 || static_cast<size_t>(index) >= g.Monsters.size()) return nullptr;
  return &g.Monsters[static_cast<size_t>(index)];
}

void fireProgression(game& g, tessera::Point p) {
  // The cloud can be gone before its event is due, for instance when a barrier was laid over it;
  // the fire then ends without spreading.
  if (!g.Clouds.contains(p)) return;
  // Burning a neighbour lists neighbours again, which would overwrite the lister's buffer.
  std::array<tessera::Point, 8> around{};
  size_t n = 0;
  for (tessera::Point q : playerPassableNeighbors(g, p)) around[n++] = q;
  for (size_t i = 0; i < n; ++i) {
    // Each neighbour is tried with a chance of nine in ten. Burn itself turns away what is not
    // flammable or already lies under a cloud.
    if (ProcessRand().IntN(10) != 0) Burn(g, around[i]);
  }
  // The fire has to go first: NightFog skips cells that hold a cloud, so p would otherwise get no
  // fog.
  g.Clouds.erase(p);
  // NightFog ends by recomputing the player's sight, which a second computation would not change.
  NightFog(g, p, 1);
}

// Takes the event by value to count its timer down and queue it again. Fog laid on turn 100 gets
// its first event on turn 101 with timer 15, tries to put creatures to sleep on turns 101 to 115
// and lifts on turn 116.
void nightProgression(game& g, posEvent ev) {
  if (!g.Clouds.contains(ev.P)) return;
  if (ev.Timer > 0) {
    MakeCreatureSleep(g, ev.P);
    --ev.Timer;
    PushEventD(g, ev, 1);
    return;
  }
  g.Clouds.erase(ev.P);
  ComputeLOS(g);
}

void obstructionEnd(game& g, tessera::Point p) {
  const auto it = g.MagicalBarriers.find(p);
  // The old terrain is copied out before the entry may be erased below. Without an entry, a wall
  // takes the barrier's place.
  const cell old = it != g.MagicalBarriers.end() ? it->second : WallCell;
  const bool barrier = terrain(g.Dungeon.Cell(p)) == BarrierCell;
  if (barrier && !g.TerrainKnowledge.contains(p) && !seen(g, p)) {
    // The player keeps remembering a barrier that vanishes unseen.
    g.TerrainKnowledge[p] = BarrierCell;
  }
  // Out of sight, both the entry and the memory of the barrier are kept.
  if (seen(g, p)) {
    g.MagicalBarriers.erase(p);
    g.TerrainKnowledge.erase(p);
  }
  // The cell is restored only if it is still a barrier, so a later change of terrain is not
  // undone.
  if (barrier) g.Dungeon.SetCell(p, old);
}

void obstructionProgression(game& g) {
  const tessera::Point q = FreePassableCell(g);
  MagicalBarrierAt(g, q);
  if (seen(g, q)) {
    Print(g, "You see an oric barrier appear out of thin air.");
    StopAuto(g);
  }
  // Queues its own successor 15 to 17 turns ahead, so barriers keep appearing for as long as the
  // queue keeps the event.
  PushEvent(g, posEvent{.P = {}, .Action = ObstructionProgression},
            g.Turn + 15 + ProcessRand().IntN(3));
}

void mistProgression(game& g) {
  Fog(g, FreePassableCell(g), 1);
  // The next patch follows 12 to 14 turns later.
  PushEvent(g, posEvent{.P = {}, .Action = MistProgression}, g.Turn + 12 + ProcessRand().IntN(3));
}

void earthquake(game& g, tessera::Point center) {
  PrintStyled(g, "The earth suddenly shakes with force!", logSpecial);
  PrintStyled(g, "Craack!", logSpecial);
  StoryPrint(g, "Special event: earthquake!");
  MakeNoise(g, 35, center);
  g.NoiseIllusion[center] = true;
  for (int32_t y = 0; y < DungeonHeight; ++y) {
    for (int32_t x = 0; x < DungeonWidth; ++x) {
      const tessera::Point p{x, y};
      const cell old = g.Dungeon.Cell(p);
      // Walls buried in solid rock are left alone; only those next to a free cell can crumble.
      if (!isBlastable(old) || !g.Dungeon.HasFreeNeighbor(g.nbs, p)) continue;
      // The chance falls with distance: at distance 7 a wall passes this test 28 times in 35 and
      // the coin toss below half the time, which makes 40 percent. From distance 35 on nothing
      // crumbles.
      if (ProcessRand().IntN(35) < manhattan(p, center)) continue;
      if (ProcessRand().IntN(2) == 0) continue;
      g.Dungeon.SetCell(p, RubbleCell);
      rememberUnseen(g, p, old);
      Fog(g, p, 1);
    }
  }
}

// The countdown of a delayed magara, shown as the player's Delay status; true when it is over.
bool delayOver(game& g, posEvent ev) {
  // A timer of 3 shows 2 on its first event and 1 on its second, each time queueing the next turn,
  // and is over on the third.
  if (ev.Timer > 1) {
    --ev.Timer;
    g.Player.Statuses[StatusDelay] = ev.Timer;
    PushEventD(g, ev, 1);
    return false;
  }
  g.Player.Statuses[StatusDelay] = 0;
  return true;
}

void delayedNoise(game& g, const posEvent& ev) {
  // Until the countdown is over, delayOver has already queued the next step and nothing else
  // happens.
  if (!delayOver(g, ev)) return;
  Print(g, "Pop!");
  g.NoiseIllusion[ev.P] = true;
  MakeNoise(g, 25, ev.P);
}

void delayedOricExplosion(game& g, const posEvent& ev) {
  if (!delayOver(g, ev)) return;
  Print(g, CrackSound());
  g.NoiseIllusion[ev.P] = true;
  MakeNoise(g, 20, ev.P);
  struct blasted {
    tessera::Point p;
    cell old;
  };
  // Fog computes distance maps of its own, so the blast is collected before any is laid.
  std::vector<blasted> destroyed;
  gridPath gp(g.Dungeon);
  const std::array<tessera::Point, 1> sources = {ev.P};
  for (const tessera::paths::Node& n : g.PR.DijkstraMap(gp, sources, 7)) {
    // The old cell is kept with its position, because the player's memory is updated only after
    // the terrain has changed.
    const cell old = g.Dungeon.Cell(n.P);
    if (!isBlastable(old)) continue;
    g.Dungeon.SetCell(n.P, RubbleCell);
    ++g.Stats.Digs;
    if (seen(g, n.P)) UI(g).WallExplosionAnimation(n.P);
    destroyed.push_back({n.P, old});
  }
  for (const blasted& b : destroyed) Fog(g, b.p, 1);
  ComputeLOS(g);
  // Comes after the sight is recomputed, so cells the blast has just opened to view are not
  // remembered as the walls they were.
  for (const blasted& b : destroyed) rememberUnseen(g, b.p, b.old);
}

void handle(game& g, const event& ev) {
  std::visit(
      [&g](const auto& e) {
        // The marker has no handler, and the compile-time test keeps the visit from asking for
        // one. EndTurn and CleanEvents take markers out before calling this.
        if constexpr (!std::is_same_v<std::decay_t<decltype(e)>, endTurnEvent>) Handle(g, e);
      },
      ev);
}

}  // namespace

void PushEvent(game& g, event ev, int32_t rank) { g.Events.Push(std::move(ev), rank); }

void PushEventD(game& g, event ev, int32_t delay) { g.Events.Push(std::move(ev), g.Turn + delay); }

void PushEventFirst(game& g, event ev, int32_t rank) { g.Events.PushFirst(std::move(ev), rank); }

void EndTurn(game& g) {
  // Queued before anything is handled, so the loop below has a point at which to stop.
  PushEvent(g, endTurnEvent{}, g.Turn + 1);
  // If the player dies, the loop ends early and the marker stays in the queue.
  while (!Died(g) && !g.Events.Empty()) {
    auto [ev, rank] = g.Events.PopR();
    // Time moves to the turn of the event before it is handled, as handlers queue their successors
    // relative to g.Turn.
    g.Turn = rank;
    if (std::holds_alternative<endTurnEvent>(ev)) return;
    handle(g, ev);
  }
}

void CleanEvents(game& g) {
  // Monsters, clouds and places belong to the level being left, while the player's statuses go on.
  g.Events.Filter([](const event& ev) {
    return std::holds_alternative<statusEvent>(ev) || std::holds_alternative<endTurnEvent>(ev);
  });
  // A level can begin inside EndTurn (a fall when levitation runs out over a chasm): the marker
  // of the player's turn is then due now, and dropping it would leave the turn loop running the
  // new level's monsters without end.
  bool playersTurn = false;
  while (!g.Events.Empty()) {
    auto [ev, rank] = g.Events.PopR();
    // Only what is due on the current turn is handled. The first later event was popped just to
    // read its rank, so it goes back to the front and ends the loop.
    if (rank != g.Turn) {
      g.Events.PushFirst(std::move(ev), rank);
      break;
    }
    if (std::holds_alternative<endTurnEvent>(ev)) {
      playersTurn = true;
      continue;
    }
    handle(g, ev);
  }
  // A status handled on turn 40 has queued itself for 41, which now becomes the current turn. The
  // marker is put in front of it, so the player's turn comes before the status is counted down
  // again.
  ++g.Turn;
  if (playersTurn) PushEventFirst(g, endTurnEvent{}, g.Turn);
}

void Handle(game& g, const playerEvent& ev) {
  switch (ev.Action) {
    case StorySequence:
      ComputeLOS(g);
      UI(g).Story();
      break;
    case AbyssFall:
      // Tested when the event is handled, since the player may have left the chasm after it was
      // queued.
      if (onChasm(g)) FallAbyss(g, FallInvoluntary);
      break;
  }
}

void Handle(game& g, const statusEvent& ev) {
  // A reference into the player's statuses, so the countdown is stored directly. With 3 turns left
  // the event queues itself at 2 and at 1, and ends the status at 0.
  int32_t& turns = g.Player.Statuses[ev.Status];
  --turns;
  if (turns > 0) {
    PushEventD(g, ev, 1);
    return;
  }
  // A status that was already at 0 has just become -1, so it is set back.
  turns = 0;
  if (const std::string_view msg = endMessage(ev.Status); !msg.empty()) {
    PrintStyled(g, msg, logStatus);
  }
  UI(g).StatusEndAnimation();
  if (ev.Status == StatusLignification) {
    // Takes back up to 4 bonus points without going below zero: 6 becomes 2, and 3 becomes 0.
    g.Player.HPbonus = std::max(0, g.Player.HPbonus - 4);
  } else if (ev.Status == StatusLevitation && onChasm(g)) {
    // The fall can begin a new level from inside this handler, which is why it is the last step.
    FallAbyss(g, FallInvoluntary);
  }
}

void Handle(game& g, const monsterTurnEvent& ev) {
  monster* m = monsterOf(g, ev.Index);
  // For a missing or dead monster the event is dropped, and nothing is queued in its place.
  if (m && !m->Dead) HandleTurn(g, *m);
}

void Handle(game& g, const monsterStatusEvent& ev) {
  monster* m = monsterOf(g, ev.Index);
  // A dead monster's statuses end silently with it.
  if (!m || m->Dead) return;
  int32_t& turns = m->Statuses[static_cast<size_t>(ev.Status)];
  const int32_t before = turns;
  turns = before - 1;
  // A count of 2 drops to 1 and queues another turn; a count of 1, or one already at 0, ends the
  // status now.
  if (before >= 2) {
    PushEventD(g, monsterStatusEvent{ev.Index, ev.Status}, 1);
    return;
  }
  turns = 0;
  if (seen(g, m->P)) Printf(g, "%s is no longer %s.", Definite(m->Kind, true), String(ev.Status));
  if (ev.Status == MonsConfused || ev.Status == MonsLignified) ComputePath(g, *m);
}

void Handle(game& g, const posEvent& ev) {
  switch (ev.Action) {
    case CloudEnd:
      g.Clouds.erase(ev.P);
      ComputeLOS(g);
      break;
    case ObstructionEnd:
      obstructionEnd(g, ev.P);
      break;
    case ObstructionProgression:
      obstructionProgression(g);
      break;
    case FireProgression:
      fireProgression(g, ev.P);
      break;
    case NightProgression:
      nightProgression(g, ev);
      break;
    case MistProgression:
      mistProgression(g);
      break;
    case Earthquake:
      earthquake(g, ev.P);
      break;
    case DelayedNoiseEvent:
      delayedNoise(g, ev);
      break;
    case DelayedOricExplosionEvent:
      delayedOricExplosion(g, ev);
      break;
  }
}

void Burn(game& g, tessera::Point p) {
  // Any cloud keeps a cell from burning. This also stops a fire from being lit twice and queueing
  // two events for one cell.
  if (g.Clouds.contains(p)) return;
  const cell old = g.Dungeon.Cell(p);
  const cell kind = terrain(old);
  if (!Flammable(kind)) return;
  ++g.Stats.Burns;
  if (const std::string_view msg = burnMessage(kind); !msg.empty()) Print(g, msg);
  // The barrel's entry goes with its cell, or the objects would still list one on bare ground.
  if (kind == BarrelCell) g.Objects.Barrels.erase(p);
  g.Dungeon.SetCell(p, GroundCell);
  g.Clouds[p] = CloudFire;
  // The cell and its cloud are already changed here, so the new sight takes both into account. An
  // unseen fire leaves the player remembering the old terrain.
  if (seen(g, p)) {
    ComputeLOS(g);
  } else if (!g.TerrainKnowledge.contains(p)) {
    g.TerrainKnowledge[p] = kind;
  }
  PushEventD(g, posEvent{.P = p, .Action = FireProgression}, 1);
}

void NightFog(game& g, tessera::Point p, int32_t radius) {
  noisePath np(g);
  const std::array<tessera::Point, 1> sources = {p};
  // The map stays valid through the loop: nothing in it computes another distance map.
  for (const tessera::paths::Node& n : g.PR.DijkstraMap(np, sources, radius)) {
    // Clouds already there keep their kind and their own events, and the creature under them is
    // left alone.
    if (g.Clouds.contains(n.P)) continue;
    g.Clouds[n.P] = CloudNight;
    PushEventD(g, posEvent{.P = n.P, .Action = NightProgression, .Timer = nightFogTurns}, 1);
    MakeCreatureSleep(g, n.P);
  }
  ComputeLOS(g);
}

void MakeCreatureSleep(game& g, tessera::Point p) {
  if (p == g.Player.P) {
    // The player is confused instead of put to sleep, and told so only if the status was accepted.
    if (PutStatus(g, StatusConfusion, 5)) Print(g, "The clouds of night confuse you.");
    return;
  }
  monster* m = livingMonsterAt(g, p);
  if (!m) return;
  const bool exhausted = m->Statuses[MonsExhausted] > 0;
  // An exhausted monster resists half the time. The number is drawn first, so one is used up
  // whether or not the monster is exhausted.
  if (ProcessRand().IntN(2) == 0 && exhausted) return;
  // Read before the two calls below can change the state, so a monster already at rest is not
  // reported as falling asleep.
  const bool wasResting = m->State == Resting;
  EnterConfusion(g, *m);
  if (!wasResting && seen(g, m->P)) Printf(g, "%s falls asleep.", Definite(m->Kind, true));
  PutToSleep(g, *m);
}

tessera::Point FreePassableCell(game& g) {
  // Draws random cells until one fits. After 1000 misses it panics, so callers need not handle a
  // failure.
  for (int i = 0; i < 1000; ++i) {
    const int32_t x = ProcessRand().IntN(DungeonWidth);
    const int32_t y = ProcessRand().IntN(DungeonHeight);
    const tessera::Point p{x, y};
    switch (terrain(g.Dungeon.Cell(p))) {
      case WallCell:
      case DoorCell:
      case BarrelCell:
      case TableCell:
      case TreeCell:
      case HoledWallCell:
      case StoryCell:
      case BarrierCell:
      case WindowCell:
      case ChasmCell:
      case WaterCell:
        // This continues the outer loop with a new draw, while the break below leaves only the
        // switch.
        continue;
      default:
        break;
    }
    if (p == g.Player.P || livingMonsterAt(g, p)) continue;
    return p;
  }
  tessera::Panic("FreePassableCell");
}

void Fog(game& g, tessera::Point p, int32_t radius) {
  noisePath np(g);
  const std::array<tessera::Point, 1> sources = {p};
  for (const tessera::paths::Node& n : g.PR.DijkstraMap(np, sources, radius)) {
    if (g.Clouds.contains(n.P) || !AllowsFog(g.Dungeon.Cell(n.P))) continue;
    g.Clouds[n.P] = CloudFog;
    // Each cell draws its own end, 15 to 21 turns ahead, so a patch of fog thins out cell by cell.
    PushEvent(g, posEvent{.P = n.P, .Action = CloudEnd}, g.Turn + 15 + ProcessRand().IntN(7));
  }
  ComputeLOS(g);
}

void MagicalBarrierAt(game& g, tessera::Point p) {
  const cell old = g.Dungeon.Cell(p);
  // A barrier on a barrier would be recorded as its own old terrain, and obstructionEnd would then
  // put a barrier back instead of removing it.
  if (terrain(old) == WallCell || terrain(old) == BarrierCell) return;
  rememberUnseen(g, p, old);
  CreateMagicalBarrierAt(g, p);
  ComputeLOS(g);
}

void CreateMagicalBarrierAt(game& g, tessera::Point p) {
  // Must come before the cell is overwritten, as this entry is the only source for restoring the
  // terrain. The function does not check what stands at p; MagicalBarrierAt does that first.
  g.MagicalBarriers[p] = terrain(g.Dungeon.Cell(p));
  g.Dungeon.SetCell(p, BarrierCell);
  // Fire and night events still queued for this cell find no cloud and end there.
  g.Clouds.erase(p);
  PushEvent(g, posEvent{.P = p, .Action = ObstructionEnd}, g.Turn + 15 + ProcessRand().IntN(7));
}

}  // namespace sundrelin
