/*
 * Checks the whole room catalogue against a table of expected sizes and characters, digs each
 * template in all eight orientations, and floods each one from its entries. The steps build on
 * each other: a template is parsed into a vault, dig turns the vault into characters and terrain,
 * and reachable walks that terrain as it stands once doors are in place. The tests that loop over
 * the catalogue take their rows from groups, which pairs sizes with templates by index, so adding,
 * removing or moving a template needs the same change there.
 */
#include "sundrelin/dungeon/rooms_catalogue.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <map>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "sundrelin/dungeon/cells.h"
#include "tessera/paths/neighbors.h"
#include "tessera/rl/grid.h"
#include "tessera/rl/mapgen.h"
#include "tessera/utf8.h"

namespace sundrelin {
namespace {

using tessera::Point;
using tessera::paths::CardinalOffsets;

// Decodes rune by rune, because π and Δ take two bytes each in UTF-8 and a loop over bytes would
// split them.
std::set<int32_t> runesOf(std::string_view s) {
  std::set<int32_t> out;
  while (!s.empty()) {
    const tessera::DecodedRune d = tessera::DecodeUTF8(s);
    out.insert(d.Rune);
    s.remove_prefix(d.Size);
  }
  return out;
}

std::string text(int32_t r) { return tessera::EncodeUTF8(r); }

// The terrain each template character digs, with B at its most obstructive (a wall); '?' keeps
// what lies below and is absent.
const std::map<int32_t, cell>& terrainOf() {
  // An entry '+' digs as wall and an inner door '|' as ground, so neither is a door yet;
  // finalTerrain makes that change. With every B a wall, a path found across a room never depends
  // on an obstacle turning out passable.
  static const std::map<int32_t, cell> table = {
      {'#', WallCell},     {'+', WallCell},   {'-', GroundCell},    {'.', GroundCell},
      {'P', GroundCell},   {'_', GroundCell}, {'>', GroundCell},    {'!', GroundCell},
      {'G', GroundCell},   {'|', GroundCell}, {'T', TreeCell},      {'W', WindowCell},
      {'l', CampfireCell}, {U'π', TableCell}, {'"', FoliageCell},   {',', CavernCell},
      {'~', WaterCell},    {'c', ChasmCell},  {'q', QueenRockCell}, {'B', WallCell},
      {'S', StoryCell},    {'M', StoryCell},  {'A', StoryCell},     {U'Δ', StoryCell},
  };
  return table;
}

// A template turned into rows of characters, with what digging it makes of each cell.
struct dugRoom {
  Point size;
  std::vector<std::vector<int32_t>> chars;  // [y][x]
  tessera::rl::Grid terrain;

  // A position outside the room reads as '?', so the tests can look one step past the edge and see
  // the same thing as a corner left to the cave.
  int32_t at(Point p) const { return p.In({{0, 0}, size}) ? chars[p.Y][p.X] : int32_t{'?'}; }
  bool isEntry(Point p) const { return at(p) == '+' || at(p) == '-'; }
  // The terrain once the level builder is done: tunnels open the entries and '|' becomes a door.
  cell finalTerrain(Point p) const {
    // '-' is left out on purpose: it is an opening without a door, and the ground it digs stays
    // ground.
    if (at(p) == '+' || at(p) == '|') return DoorCell;
    return static_cast<cell>(terrain.At(p));
  }
};

// No template character digs rubble, so a cell that still holds it after digging was not written
// to.
constexpr cell belowRoom = RubbleCell;

// The character is recorded before the '?' test, so chars covers the whole rectangle while the
// terrain of '?' cells keeps the fill. The assertions sit inside a lambda and leave only that one
// call: a bad cell is reported and skipped, and the room is still returned.
dugRoom dig(const tessera::rl::Vault& v) {
  dugRoom room{v.Size(), {}, tessera::rl::NewGrid(v.Size().X, v.Size().Y)};
  room.terrain.Fill(belowRoom);
  room.chars.assign(room.size.Y, std::vector<int32_t>(room.size.X, 0));
  v.Iter([&](Point p, int32_t r) {
    ASSERT_TRUE(p.In({{0, 0}, room.size})) << p.String();
    room.chars[p.Y][p.X] = r;
    if (r == '?') return;
    const auto it = terrainOf().find(r);
    ASSERT_NE(it, terrainOf().end()) << "no terrain for " << text(r);
    room.terrain.Set(p, it->second);
  });
  return room;
}

// The cells reachable from the entries through cells where pass holds.
std::set<std::pair<int, int>> reachable(const dugRoom& room,
                                        const std::function<bool(cell)>& pass) {
  // Breadth-first search in the four cardinal directions. All entries start in the queue together
  // and are not tested with pass, so a cell counts as reached when at least one entry leads to it.
  std::set<std::pair<int, int>> seen;
  std::deque<Point> queue;
  room.terrain.Range().Iter([&](Point p) {
    if (room.isEntry(p)) {
      seen.insert({p.X, p.Y});
      queue.push_back(p);
    }
  });
  while (!queue.empty()) {
    const Point p = queue.front();
    queue.pop_front();
    for (Point d : CardinalOffsets) {
      const Point q = p.Add(d);
      // '?' cells stop the flood, since what lies there belongs to the cave and no path inside the
      // room may rely on it. Cells are marked as seen when queued, which keeps them from being
      // queued twice.
      if (!q.In(room.terrain.Range()) || room.at(q) == '?' || seen.contains({q.X, q.Y})) continue;
      if (!pass(room.finalTerrain(q))) continue;
      seen.insert({q.X, q.Y});
      queue.push_back(q);
    }
  }
  return seen;
}

struct group {
  std::string name{};
  std::span<const std::string_view> templates{};
  // Width and height of each template in list order, before any turning.
  std::vector<Point> sizes{};
  std::string allowed{};      // characters the group may use
  std::string required{};     // characters every template of the group holds
  std::string exactlyOnce{};  // story marks each template holds once
  bool guards = false;        // needs a guard post
  bool walkers = true;        // every mark is reachable without swimming
};

std::vector<group> groups() {
  // The characters shared by most special families. Story marks are missing here and added only to
  // the prison row (S, M, Δ) and the artifact row (A, M, Δ), so a story mark in another family
  // fails as a character that is not allowed.
  const std::string special = "#+-.P_>!|GBTWlπ\"~cq?";
  return {
      {"big",
       BigRoomTemplates(),
       {{16, 7},  {16, 7},  {10, 6},  {11, 7}, {11, 7},  {17, 5},  {15, 5},  {13, 7},  {12, 8},
        {12, 8},  {15, 10}, {14, 8},  {15, 8}, {9, 9},   {11, 8},  {8, 7},   {11, 7},  {17, 6},
        {12, 13}, {13, 13}, {16, 7},  {14, 9}, {13, 11}, {13, 12}, {13, 12}, {14, 12}, {14, 9},
        {12, 11}, {11, 12}, {13, 11}, {13, 9}, {14, 7},  {8, 8},   {12, 9},  {16, 11}},
       "#+-.P_>!|BTWlqπ~\"?",
       ""},
      {"small",
       SmallRoomTemplates(),
       {{9, 5}, {9, 5}, {7, 7}, {5, 5}, {7, 5}, {7, 5}, {11, 7}, {7, 5}, {11, 7}},
       "#+.P_!|B\"?",
       ""},
      {"chasm", SpecialRoomTemplates(1), {{13, 9}, {12, 9}}, special, "c", "", true},
      {"island", SpecialRoomTemplates(2), {{10, 10}}, special, "~B", "", true, false},
      {"queen rock", SpecialRoomTemplates(3), {{13, 10}}, special, "#q~", "", true},
      {"inner doors", SpecialRoomTemplates(4), {{13, 9}, {13, 10}}, special, "#|", "", true},
      {"windows", SpecialRoomTemplates(5), {{17, 8}, {14, 9}, {16, 10}}, special, "#W|", "", true},
      {"open", SpecialRoomTemplates(6), {{14, 9}, {12, 8}}, special, "#?-", "", true},
      {"garden", SpecialRoomTemplates(7), {{15, 8}, {13, 10}}, "-.P_>!GBTlπ\"~q?", "T\"", "", true},
      {"barrels", SpecialRoomTemplates(8), {{17, 9}, {13, 11}}, special, "#Wq>", "", true},
      {"prison",
       SpecialRoomTemplates(9),
       {{9, 9}, {9, 9}, {9, 9}, {11, 11}},
       special + "SMΔ",
       "#|",
       "SMΔ",
       true},
      {"artifact",
       SpecialRoomTemplates(10),
       {{9, 9}, {8, 9}, {9, 9}},
       special + "AMΔ",
       "c|",
       "AMΔ",
       true},
  };
}

TEST(RoomsCatalogueTest, UnknownSpecialKindsHaveNoTemplates) {
  // Tries the two numbers next to the valid range: 0, which stands for no special room, and 11,
  // one past the last family.
  EXPECT_TRUE(SpecialRoomTemplates(0).empty());
  EXPECT_TRUE(SpecialRoomTemplates(SpecialRoomKinds + 1).empty());
}

// Compares a few templates in full and by index, so a changed list order shows up as well as a
// changed drawing. The newlines at both ends belong to the stored text.
TEST(RoomsCatalogueTest, QuotedTemplates) {
  EXPECT_EQ(SmallRoomTemplates()[3], "\n?#+#?\n#_._#\n+.P.+\n#_.!#\n?#+#?\n");
  EXPECT_EQ(BigRoomTemplates()[2],
            "\n###+##+###\n+..P..P..+\n#.#>B#!#.#\n#.#!##>B.#\n+..P..P..+\n###+##+###\n");
  EXPECT_EQ(SpecialRoomTemplates(9)[0],
            "\n?#?#?#?#?\n#########\n#SMΔ#_!_#\n##|###|##\n+.G.P.G.+\n##|###|##\n#_!_#_!_#\n"
            "#########\n?#?#?#?#?\n");
  EXPECT_EQ(SpecialRoomTemplates(10)[0],
            "\n????#????\n???#c#???\n??#cAc#??\n?##.MΔ##?\n####|####\n#!_#.#_!#\n+P.G.G.P+\n"
            "#>..P..>#\n?###+###?\n");
}

TEST(RoomsCatalogueTest, EveryTemplateParsesAndHasItsMarks) {
  for (const group& g : groups()) {
    // Must hold before the loop, which reads sizes[i] for every template index.
    ASSERT_EQ(g.templates.size(), g.sizes.size()) << g.name;
    const std::set<int32_t> allowed = runesOf(g.allowed);
    for (size_t i = 0; i < g.templates.size(); ++i) {
      const std::string name = g.name + " " + std::to_string(i);
      EXPECT_EQ(g.templates[i].front(), '\n') << name;
      tessera::rl::Vault v;
      const tessera::Error err = v.Parse(g.templates[i]);
      ASSERT_FALSE(err) << name << ": " << err.Text();
      // Also shows that the leading newline is trimmed: small template 3 has five rows after it
      // and must measure 5 by 5, not 5 by 6.
      EXPECT_EQ(v.Size(), g.sizes[i]) << name;

      std::map<int32_t, int> counts;
      v.Iter([&](Point, int32_t r) { ++counts[r]; });
      // This loop comes before the lookups below because counts[r] inserts a zero entry for an
      // absent character. Looking up '-' first, for example, would make a small room seem to use a
      // character its group does not allow.
      for (const auto& [r, n] : counts) {
        EXPECT_TRUE(allowed.contains(r)) << name << " uses " << text(r);
      }
      for (int32_t r : runesOf(g.required)) EXPECT_GT(counts[r], 0) << name << " lacks " << text(r);
      for (int32_t r : runesOf(g.exactlyOnce)) EXPECT_EQ(counts[r], 1) << name << " " << text(r);
      EXPECT_GT(counts['P'], 0) << name;
      EXPECT_GT(counts['+'] + counts['-'], 0) << name;
      // The equality works both ways: a group with guards needs at least one G, and a group
      // without them must have none.
      EXPECT_EQ(counts['G'] > 0, g.guards) << name;
    }
  }
}

TEST(RoomsCatalogueTest, EveryTemplateDigsInEveryOrientation) {
  for (const group& g : groups()) {
    for (size_t i = 0; i < g.templates.size(); ++i) {
      for (int turns = 0; turns < 4; ++turns) {
        for (bool mirrored : {false, true}) {
          const std::string name = g.name + " " + std::to_string(i) + " turned " +
                                   std::to_string(turns) + (mirrored ? " mirrored" : "");
          // Reflect and Rotate change the vault in place, so each of the four turns, plain and
          // mirrored, starts from a fresh parse.
          tessera::rl::Vault v;
          ASSERT_FALSE(v.Parse(g.templates[i])) << name;
          if (mirrored) v.Reflect();
          v.Rotate(turns);
          // An odd number of quarter turns swaps the sides: the 10 by 6 big room must become 6 by
          // 10 after one or three turns. Mirroring leaves the size alone.
          const Point want = turns % 2 == 0 ? g.sizes[i] : Point{g.sizes[i].Y, g.sizes[i].X};
          EXPECT_EQ(v.Size(), want) << name;
          const dugRoom room = dig(v);
          int cells = 0;
          room.terrain.Range().Iter([&](Point p) {
            if (room.at(p) == '?') {
              EXPECT_EQ(room.terrain.At(p), belowRoom) << name << " " << p.String();
            } else {
              ++cells;
            }
          });
          EXPECT_GT(cells, 0) << name;
        }
      }
    }
  }
}

// Entries face the outside, inner doors stand in walls, and every floor cell and mark can be
// reached from them: by the player, and, where the room is not meant to be swum to, by creatures
// that open doors.
TEST(RoomsCatalogueTest, EveryTemplateIsReachableFromItsEntries) {
  const std::string marks = "P_>!G|SMAΔ";
  for (const group& g : groups()) {
    for (size_t i = 0; i < g.templates.size(); ++i) {
      const std::string name = g.name + " " + std::to_string(i);
      tessera::rl::Vault v;
      ASSERT_FALSE(v.Parse(g.templates[i])) << name;
      const dugRoom room = dig(v);
      room.terrain.Range().Iter([&](Point p) {
        if (!room.isEntry(p)) return;
        bool outside = false;
        bool inside = false;
        for (Point d : CardinalOffsets) {
          const Point q = p.Add(d);
          // Both a '?' cell and a position beyond the rectangle count as outside, so an entry may
          // sit on the edge or beside a cut corner.
          outside = outside || room.at(q) == '?';
          // A neighbouring entry does not count as inside. The paired '++' in the last window room
          // therefore needs floor behind each of its two cells.
          inside = inside || (!room.isEntry(q) && room.at(q) != '?' &&
                              IsPlayerPassable(room.finalTerrain(q)));
        }
        EXPECT_TRUE(outside && inside) << name << " entry " << p.String();
      });
      // A door keeps the walls of its own template beside it: a '?' there would leave it to the
      // cave, which may be open floor.
      const auto closed = [&](Point q) {
        // Doors count as closed, so two adjacent entries hold each other up: in '#++#' the left
        // one has a wall on one side and a door on the other.
        const cell c = room.finalTerrain(q);
        return room.at(q) != '?' && (c == WallCell || c == WindowCell || c == DoorCell);
      };
      room.terrain.Range().Iter([&](Point p) {
        // Only '+' becomes a door, so '-' openings, as in the gardens, need no walls beside them.
        if (room.at(p) != '+') return;
        EXPECT_TRUE((closed(p.Shift(-1, 0)) && closed(p.Shift(1, 0))) ||
                    (closed(p.Shift(0, -1)) && closed(p.Shift(0, 1))))
            << name << " entry " << p.String() << " between walls";
      });
      // An inner door stands in a wall line between two open cells.
      room.terrain.Range().Iter([&](Point p) {
        if (room.at(p) != '|') return;
        const auto open = [&](Point q) {
          return room.at(q) != '?' && IsPlayerPassable(room.finalTerrain(q));
        };
        const Point w = p.Shift(-1, 0), e = p.Shift(1, 0), n = p.Shift(0, -1), s = p.Shift(0, 1);
        // Either orientation will do, but both pairs must fit it. In the small room with a closet,
        // the '|' has floor to the west and east and walls to the north and south.
        EXPECT_TRUE((open(w) && open(e) && closed(n) && closed(s)) ||
                    (open(n) && open(s) && closed(w) && closed(e)))
            << name << " door " << p.String();
      });
      // The two floods differ only in their passability test, so a cell may be within the player's
      // reach and still fail for walkers.
      const auto byPlayer = reachable(room, IsPlayerPassable);
      const auto byWalker = reachable(room, IsDoorPassable);
      room.terrain.Range().Iter([&](Point p) {
        const int32_t r = room.at(p);
        if (r == '?' || r == 'B') return;
        if (IsPlayerPassable(room.finalTerrain(p))) {
          EXPECT_TRUE(byPlayer.contains({p.X, p.Y})) << name << " " << text(r) << p.String();
        }
        // Story positions are exempt from the walker check; the player check above still applies
        // to them when their terrain is passable.
        const bool story = r == 'S' || r == 'M' || r == 'A' || r == U'Δ';
        if (g.walkers && !story && marks.find(text(r)) != std::string::npos) {
          EXPECT_TRUE(byWalker.contains({p.X, p.Y})) << name << " " << text(r) << p.String();
        }
      });
    }
  }
}

}  // namespace
}  // namespace sundrelin
