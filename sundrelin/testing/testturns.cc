/*
 * Builds small games from drawn rows and reads back what a test wants to check. exploredLevel asks
 * kindOf for the cell under each character and adds the player, barrels and guards itself, while
 * openLevel only generates a drawing for it. The two readers take a finished game as const and
 * return copies.
 */
#include "sundrelin/testing/testturns.h"

#include "sundrelin/perception/los.h"
#include "tessera/paths/pathrange.h"
#include "tessera/rl/fov.h"

namespace sundrelin {

namespace {

cell kindOf(char c) {
  switch (c) {
    case '#':
      return WallCell;
    case '"':
      return FoliageCell;
    case '+':
      return DoorCell;
    case 'B':
      return BarrelCell;
    case 'T':
      return TableCell;
    case '&':
      return TreeCell;
    case 'W':
      return WindowCell;
    case 'H':
      return HoledWallCell;
    case ':':
      return ChasmCell;
    case '~':
      return WaterCell;
    default:  // '.', '@' the player, 'g' a guard
      return GroundCell;
  }
}

}  // namespace

game exploredLevel(const std::vector<std::string>& rows) {
  game g;
  g.Dungeon = NewDungeon();
  g.PR = tessera::paths::NewPathRange(LevelRange);
  g.MonstersPosCache.assign(DungeonNCells, 0);
  g.Depth = 1;
  g.Player.HP = DefaultHealth;
  int32_t y = 0;
  for (const std::string& row : rows) {
    for (int32_t x = 0; x < static_cast<int32_t>(row.size()); ++x) {
      const tessera::Point p{x, y};
      const char glyph = row[static_cast<size_t>(x)];
      g.Dungeon.SetCell(p, kindOf(glyph));
      if (glyph == '@') g.Player.P = p;
      if (glyph == 'B') g.Objects.Barrels[p] = true;
      if (glyph == 'g') {
        monster m;
        m.Index = static_cast<int32_t>(g.Monsters.size());
        m.P = p;
        m.State = Wandering;
        g.Monsters.push_back(m);
        // The cache holds the index plus one because 0, its initial value, means no monster: the
        // first guard has index 0 and is stored as 1.
        g.MonstersPosCache[static_cast<size_t>(idx(p))] = m.Index + 1;
      }
    }
    ++y;
  }
  for (int32_t i = 0; i < DungeonNCells; ++i) {
    g.Dungeon.SetExplored({i % DungeonWidth, i / DungeonWidth});
  }
  // The range is centred on the player, so this has to follow the loop that places '@', and
  // ComputeLOS comes after both.
  g.Player.FOV = tessera::rl::NewFOV(visionRange(g.Player.P, VisionRadius));
  ComputeLOS(g);
  g.Log.clear();
  g.LogIndex = 0;
  return g;
}

game openLevel() {
  std::vector<std::string> rows(DungeonHeight, std::string(DungeonWidth, '.'));
  // Rows are indexed by y first, so this is the point {40, 10}.
  rows[10][40] = '@';
  return exploredLevel(rows);
}

std::vector<std::string> logTexts(const game& g) {
  std::vector<std::string> out;
  for (const logEntry& e : g.Log) out.push_back(e.Text);
  return out;
}

std::vector<std::pair<event, int>> queuedEvents(const game& g) {
  // PopR removes what it returns, so draining the copy leaves the game's own events waiting.
  tessera::rl::EventQueue<event> q = g.Events;
  std::vector<std::pair<event, int>> out;
  while (!q.Empty()) out.push_back(q.PopR());
  return out;
}

}  // namespace sundrelin
