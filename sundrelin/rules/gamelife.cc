/*
 * Carries a game from level to level and decides when it ends. Both forms of InitLevel and of
 * Descend lead to one internal function each, which differ only in whether the level builder gets
 * a given seed. descend settles the level being left, moves the depth on and calls initLevel,
 * which builds the level, queues its events and computes sight. Died and AutoPlayer work on the
 * same game record between descents.
 */
#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "sundrelin/dungeon/levelgen.h"
#include "sundrelin/perception/los.h"
#include "sundrelin/persist/io.h"
#include "sundrelin/rules/achievements.h"
#include "sundrelin/rules/events.h"
#include "sundrelin/rules/game.h"
#include "sundrelin/rules/log.h"
#include "sundrelin/rules/settings.h"
#include "sundrelin/rules/travel.h"

namespace sundrelin {

namespace {

// A rest in a barrel is complete when its counter reaches this.
constexpr int32_t restEnd = 25;

// Each monster acts once a turn, in an order drawn once per level.
void pushMonsterTurns(game& g, tessera::Rand& rd) {
  std::vector<int32_t> order;
  order.reserve(g.Monsters.size());
  for (const monster& m : g.Monsters) order.push_back(m.Index);
  const int n = static_cast<int>(order.size());
  for (int i = 0; i < n; ++i) {
    // Swaps place i with a random place from i to the end, so each order is equally likely. With n
    // = 3 and i = 1 the partner is place 1 or 2.
    std::swap(order[static_cast<size_t>(i)], order[static_cast<size_t>(i + rd.IntN(n - i))]);
  }
  // The turns share the rank g.Turn, so the shuffled order is carried by the order of the pushes
  // alone.
  for (int32_t index : order) PushEvent(g, monsterTurnEvent{index}, g.Turn);
}

void startSpecialEvent(game& g, tessera::Rand& rd) {
  // Uses find because operator[] would add an entry to the saved plan for a depth that has none.
  const auto it = g.Params.Event.find(g.Depth);
  switch (it == g.Params.Event.end() ? NoSpecialEvent : it->second) {
    case UnstableLevel:
      PrintStyled(g, "Uncontrolled oric magic fills the air on this level.", logSpecial);
      StoryPrint(g, "Special event: magically unstable level");
      for (int i = 0; i < 7; ++i) {
        // The ranks fall 15 to 21 turns from now, each drawn on its own, so several may coincide.
        PushEvent(g, posEvent{.P = {}, .Action = ObstructionProgression}, g.Turn + 15 + rd.IntN(7));
      }
      break;
    case EarthquakeLevel: {
      // The centre lies in columns 25..54 and rows 5..14. Unlike the other two events, this one is
      // not announced.
      const int32_t x = rd.IntN(30);
      const int32_t y = rd.IntN(10);
      PushEvent(g, posEvent{.P = {25 + x, 5 + y}, .Action = Earthquake}, g.Turn + 10 + rd.IntN(50));
      break;
    }
    case MistLevel:
      PrintStyled(g, "The air seems dense on this level.", logSpecial);
      StoryPrint(g, "Special event: mist level");
      for (int i = 0; i < 20; ++i) {
        PushEvent(g, posEvent{.P = {}, .Action = MistProgression}, g.Turn + 12 + rd.IntN(6));
      }
      break;
    case NoSpecialEvent:
      break;
  }
}

void printArrival(game& g) {
  switch (g.Depth) {
    case 1:
      PrintStyled(g, "► Press ? for help on keys or use the mouse and [buttons].", logSpecial);
      break;
    case WinDepth:
      PrintStyled(g, "Finally! Rudurad should be imprisoned somewhere around here.", logSpecial);
      break;
    case MaxDepth:
      PrintStyled(g, "This the bottom floor, you now have to look for the artifact.", logSpecial);
      break;
    default:
      break;
  }
}

void initLevel(game& g, std::optional<uint64_t> levelSeed) {
  tessera::Rand& rd = ProcessRand();
  // Made once and then kept across levels; a game that arrives here without one gets it now.
  if (!g.rand) g.rand.emplace(NextSeed());
  // InitFirstLevel sets the depth to 1, so the test for depth 1 below recognises a game that has
  // just begun.
  if (g.Depth == 0) {
    g.Seed = RunSeed();
    InitFirstLevel(g, rd);
  }
  InitLevelStructures(g);
  if (levelSeed) {
    GenDungeon(g, rd, *levelSeed);
  } else {
    GenDungeon(g);
  }
  if (g.Depth == 1) {
    StoryPrintf(g, "Started with %s", g.Player.Magaras[0].String());
    g.Events = tessera::rl::NewEventQueue<event>();
  } else {
    CleanEvents(g);
    // A delayed noise or explosion of the previous level was dropped with its event.
    g.Player.Statuses[StatusDelay] = 0;
  }
  // Needs the monsters of the finished level, so it has to come after GenDungeon.
  pushMonsterTurns(g, rd);
  startSpecialEvent(g, rd);
  printArrival(g);
  ComputeLOS(g);
  MakeMonstersAware(g);
  ComputeMonsterLOS(g);
  UI(g).updateStatusInfo();
}

// Stair terrain alone is not enough, since ordinary stairs share it; the stair object at the
// position must be WinStair.
bool onMonolithPortal(const game& g) {
  const tessera::Point p = g.Player.P;
  if (terrain(g.Dungeon.Cell(p)) != StairCell) return false;
  const auto it = g.Objects.Stairs.find(p);
  return it != g.Objects.Stairs.end() && it->second == WinStair;
}

bool descend(game& g, bool fell, std::optional<uint64_t> levelSeed) {
  // Both calls must run while g.Depth still names the level being left.
  LevelStats(g);
  DescentAchievements(g);
  // Tested before fell, so the portal wins however the descent was reported.
  if (onMonolithPortal(g)) {
    StoryPrint(g, "Escaped!");
    // Saves the depth before -1 overwrites it.
    g.ExploredLevels = g.Depth;
    g.Depth = -1;
    return true;
  }
  if (fell) {
    UI(g).AbyssFallAnimation();
    PrintStyled(g, "You fall into the abyss. It hurts!", logDamage);
    StoryPrint(g, "Fell into the abyss");
  } else {
    Print(g, "You descend deeper in the dungeon.");
    StoryPrint(g, "Descended stairs");
  }
  // Raised only after the story lines above, which record the depth being left.
  ++g.Depth;
  g.DepthPlayerTurn = 0;
  initLevel(g, levelSeed);
  // A failed save is already in the message log; the game goes on.
  Save(g);
  return false;
}

}  // namespace

void InitLevel(game& g) { initLevel(g, std::nullopt); }

void InitLevel(game& g, uint64_t levelSeed) { initLevel(g, levelSeed); }

bool Descend(game& g, bool fell) { return descend(g, fell, std::nullopt); }

bool Descend(game& g, bool fell, uint64_t levelSeed) { return descend(g, fell, levelSeed); }

// A loss settles the last level's statistics here, because no descent will do it. A wizard gets
// HPMax() back, so -3 health becomes 5, or 7 with CloakVitality.
bool Died(game& g) {
  if (g.Player.HP >= 1) return false;
  if (!g.Wizard) {
    LevelStats(g);
    return true;
  }
  g.Player.HP = g.Player.HPMax();
  PrintStyled(g, "You died.", logSpecial);
  StoryPrint(g, "You died (wizard mode)");
  return false;
}

void EnterWizardMode(game& g) {
  g.Wizard = true;
  PrintStyled(g, "Wizard mode activated: winner status disabled.", logSpecial);
  StoryPrint(g, "Entered wizard mode.");
}

void ApplyRest(game& g) {
  player& p = g.Player;
  p.HP = p.HPMax();
  p.HPbonus = 0;
  p.MP = p.MPMax();
  ++g.Stats.Rest;
  // The depth is -1 after the escape, so it is checked before it serves as an index.
  if (g.Depth >= 0 && static_cast<size_t>(g.Depth) < g.Stats.DRests.size()) {
    ++g.Stats.DRests[static_cast<size_t>(g.Depth)];
  }
  PrintStyled(g, "You feel fresh again after eating banana and sleeping.", logStatus);
  StoryPrintf(g, "Rested in barrel (bananas: %d)", p.Bananas);
  // Equality, not >=, so the achievement is asked for once, at the tenth rest.
  if (g.Stats.Rest == 10) Get(g, SleepyGawalt);
}

// A rest takes precedence over travel. At counter 24 the call raises it to 25 and still spends a
// turn; the next call completes the rest and stops.
autoMove AutoPlayer(game& g) {
  if (!g.Resting) return AutoTravel(g);
  if (g.RestingTurns < restEnd) {
    ++g.RestingTurns;
    return AutoTurn;
  }
  ApplyRest(g);
  g.Resting = false;
  return AutoStopped;
}

}  // namespace sundrelin
