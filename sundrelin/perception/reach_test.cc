/*
 * Checks that answering from components cannot be told from searching. The step kinds must agree
 * with the pather's own test for each monster and cell kind, a refused goal must leave the
 * generator where a full A* leaves it, and a terrain edit must show in the very next query. The
 * levels are small drawn maps, and the monster under test is the first in the list.
 */
#include "sundrelin/perception/reach.h"

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "sundrelin/dungeon/cells.h"
#include "sundrelin/perception/path.h"
#include "sundrelin/rules/game.h"
#include "sundrelin/testing/testgame.h"

namespace sundrelin {
namespace {

using tessera::Point;

TEST(MonsterReachTest, StepKindsAreWhatTheMonstersSearchesStepOnto) {
  game g = levelOf({"g."});
  monster& m = g.Monsters[0];
  const Point p{1, 0};
  for (int32_t k = 0; k < MonsterKindCount; ++k) {
    m.Kind = static_cast<monsterKind>(k);
    for (int32_t c = 0; c < CellKinds; ++c) {
      g.Dungeon.SetCell(p, static_cast<cell>(c));
      // Equality fails both for a kind wrongly included and for one left out.
      EXPECT_EQ(cellkinds::inSet(MonsterStepKinds(m), static_cast<cell>(c)),
                (monsterPassable{g, m}(p)))
          << String(m.Kind) << " onto kind " << c;
    }
  }
}

// Two rooms joined by nothing a guard passes, with pools and a chasm the searches fan out over.
const std::vector<std::string_view> twoRooms = {
    "##########", "#g...#...#", "#.≈..#.◊.#", "#....#...#", "##########",
};

// The generator of a game after a plain A* from `from` to `to`, the search APath stands for.
uint64_t afterPlainSearch(Point from, Point to, void (*setup)(game&)) {
  // A game of its own, from the same map and setup, so the comparison rests on both generators
  // starting alike.
  game g = levelOf(twoRooms);
  setup(g);
  monPath mp(g, g.Monsters[0]);
  EXPECT_TRUE(g.PR.AstarPath(mp, from, to).empty());
  // The next number drawn stands for the generator's position.
  return g.rand->Uint64();
}

TEST(MonsterReachTest, AGoalOutOfReachDrawsWhatTheSearchWouldHave) {
  struct tc {
    std::string name;
    Point from, to;
    void (*setup)(game&);
  };
  const auto none = [](game&) {};
  // The guard's starts at {2, 2} and {7, 2} are cells it cannot stand on, so the draws are
  // gathered from the components beside them.
  const tc cases[] = {
      {"the other room", {1, 1}, {7, 1}, none},
      {"a wall", {1, 1}, {5, 2}, none},
      {"from a pool the guard cannot swim", {2, 2}, {7, 3}, none},
      {"from a chasm", {7, 2}, {3, 3}, none},
      {"a dog from its pool", {2, 2}, {7, 3}, [](game& g) { g.Monsters[0].Kind = MonsDog; }},
  };
  for (const tc& c : cases) {
    game g = levelOf(twoRooms);
    c.setup(g);
    g.Player.P = {8, 3};
    EXPECT_TRUE(APath(g, g.Monsters[0], c.from, c.to).empty()) << c.name;
    // A failed search would return an empty path too; only a filled cache shows that the labels
    // were asked.
    EXPECT_FALSE(g.reach.byKinds.empty()) << c.name << ": answered by the components";
    EXPECT_EQ(g.rand->Uint64(), afterPlainSearch(c.from, c.to, c.setup)) << c.name;
  }
}

TEST(MonsterReachTest, TerrainChangesAreSeenByTheNextSearch) {
  game g = levelOf(twoRooms);
  monster& m = g.Monsters[0];
  g.Player.P = {8, 3};
  const Point door{5, 1};
  const Point goal{7, 1};
  ASSERT_TRUE(APath(g, m, m.P, goal).empty());
  g.Dungeon.SetCell(door, DoorCell);
  // Seven cells from {1, 1} to {7, 1}, both ends counted, straight through the opening at {5, 1}.
  EXPECT_EQ(APath(g, m, m.P, goal).size(), 7u) << "a door opens the way for a guard";
  // The terrain stays and only the kinds change, so a labelling made for the guard must not answer
  // for the dog.
  m.Kind = MonsDog;
  EXPECT_TRUE(APath(g, m, m.P, goal).empty()) << "not for a dog";
  g.Dungeon.SetCell(door, RubbleCell);
  EXPECT_EQ(APath(g, m, m.P, goal).size(), 7u) << "rubble for everyone";
  g.Dungeon.SetCell(door, WallCell);
  EXPECT_TRUE(APath(g, m, m.P, goal).empty()) << "walled again";
}

}  // namespace
}  // namespace sundrelin
