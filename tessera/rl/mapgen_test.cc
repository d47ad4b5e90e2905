/*
 * Checks the cave generators and the text template against results worked out independently:
 * counts done by hand, a second generator with the same seed that replays the expected draws, and
 * a slow cell-by-cell automaton. Small helpers turn rows of '#' and '.' into grids and back, so
 * expected maps can be read as text. Scripted or random walkers drive the digger, and a pather
 * over open cells supplies the labels that the pruner reads. Since a seed fixes the whole run, the
 * replays hold only while the code under test draws in the same order and number.
 */
#include "tessera/rl/mapgen.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tessera/paths/neighbors.h"
#include "tessera/paths/pathrange.h"

namespace tessera::rl {
namespace {

using paths::CardinalOffsets;

// The tests that dig rely on a new grid holding this value throughout, so that it starts with no
// ground.
constexpr Cell wallCell = 0;
constexpr Cell groundCell = 1;

// Returns the scripted positions in turn and records where the walker stood when asked.
class scriptedWalker : public RandomWalker {
 public:
  explicit scriptedWalker(std::vector<Point> script) : script(std::move(script)) {}

  // The position is recorded before the script is read. Running past the script's end throws from
  // at(), so a walker asked once too often fails the test.
  Point Neighbor(Point p) override {
    asked.push_back(p);
    return script.at(next++);
  }

  std::vector<Point> asked;

 private:
  std::vector<Point> script;
  size_t next = 0;
};

// One cardinal step at random, as a cave digger walks.
class stepWalker : public RandomWalker {
 public:
  // Keeps a reference to the generator that the MapGen also draws from, so walker steps and
  // starting cells come from one sequence; the generator must outlive the walker.
  explicit stepWalker(Rand& rng) : rng(rng) {}
  // The step is not checked against the grid; RandomWalkCave has to cope with positions outside.
  Point Neighbor(Point p) override { return p.Add(CardinalOffsets[rng.IntN(4)]); }

 private:
  Rand& rng;
};

// Steps between cardinal neighbours that are not walls; a wall is a component of its own.
class openPather : public paths::Pather {
 public:
  // Refers to the caller's grid instead of copying it, so labelling must be done before KeepCC
  // overwrites the cells.
  explicit openPather(const Grid& gd) : gd(gd) {}
  std::span<const Point> Neighbors(Point p) override {
    if (gd.At(p) == wallCell) return {};
    // Contains comes first, so At is not asked about a neighbour beyond the edge.
    return nbs.Cardinal(p, [this](Point q) { return gd.Contains(q) && gd.At(q) != wallCell; });
  }

 private:
  const Grid& gd;
  paths::Neighbors nbs;
};

// Needs at least one row, and no row shorter than the first, which sets the width; any character
// but '#' becomes ground.
Grid fromRows(const std::vector<std::string>& rows) {
  Grid gd = NewGrid(static_cast<int32_t>(rows[0].size()), static_cast<int32_t>(rows.size()));
  gd.Map([&](Point p, Cell) { return rows[p.Y][p.X] == '#' ? wallCell : groundCell; });
  return gd;
}

// The inverse of fromRows for these two values. The last line ends in a newline too, so expected
// texts must.
std::string rowsOf(const Grid& gd) {
  std::string out;
  for (int32_t y = 0; y < gd.Size().Y; ++y) {
    for (int32_t x = 0; x < gd.Size().X; ++x) out += gd.At({x, y}) == wallCell ? '#' : '.';
    out += '\n';
  }
  return out;
}

TEST(RandomWalkCaveTest, FillShareIsClamped) {
  struct testCase {
    double fillp;
    int want;  // cells holding the value at the end, on a 20×10 grid
  };
  // The grid has 200 cells: 0.95 is cut to 0.9, giving 180, while 0.0 and -3.0 are raised to 0.01,
  // giving 2. With 2 cells for 4 walks the walk length is 2 / 4 = 0, so only starting cells are
  // dug.
  for (const testCase& tc : {testCase{0.95, 180}, {0.0, 2}, {-3.0, 2}, {0.5, 100}}) {
    Rand rng(7);
    stepWalker walker(rng);
    MapGen mg{&rng, NewGrid(20, 10)};
    EXPECT_EQ(mg.RandomWalkCave(walker, groundCell, tc.fillp, 4), tc.want) << tc.fillp;
    EXPECT_EQ(mg.Grid.Count(groundCell), tc.want) << tc.fillp;
  }
}

TEST(RandomWalkCaveTest, CountsOnlyNewCellsAndDrawsXThenY) {
  Rand rng(11);
  Rand replay(11);
  stepWalker walker(rng);
  MapGen mg{&rng, NewGrid(20, 5)};
  mg.Grid.Set({3, 3}, groundCell);
  // 100 cells at 0.02 make 2: the one already dug and one more, the first drawn, with no walk.
  EXPECT_EQ(mg.RandomWalkCave(walker, groundCell, 0.02, 1), 1);
  // Braces evaluate their parts from left to right, so X is drawn before Y, as the digger does.
  const Point first{replay.IntN(20), replay.IntN(5)};
  // Had the first draw hit the cell already dug, the digger would have drawn another pair and the
  // replay would lag behind.
  ASSERT_NE(first, (Point{3, 3}));
  EXPECT_EQ(mg.Grid.At(first), groundCell);
  // Equal next numbers show that nothing more was drawn; a single walker step would have moved rng
  // ahead.
  EXPECT_EQ(rng.Uint64(), replay.Uint64());
}

TEST(RandomWalkCaveTest, ManyWalksDigOnlyTheirStartCells) {
  Rand rng(3);
  // With an empty script the first request would throw. The walk length is 50 / 60 = 0, and the
  // step count starts at 1, so the inner loop is not entered.
  scriptedWalker walker({});
  MapGen mg{&rng, NewGrid(10, 10)};
  // 50 cells to dig in 60 walks: each walk digs its starting cell and asks nothing.
  EXPECT_EQ(mg.RandomWalkCave(walker, groundCell, 0.5, 60), 50);
  EXPECT_TRUE(walker.asked.empty());
}

TEST(RandomWalkCaveTest, FullEnoughOrEmptyGridDrawsNothing) {
  Rand rng(5);
  Rand untouched(5);
  scriptedWalker walker({});
  MapGen full{&rng, NewGrid(4, 4)};
  full.Grid.Fill(groundCell);
  // The target is 8 of 16 cells and all 16 hold ground, so the digging loop does not start.
  EXPECT_EQ(full.RandomWalkCave(walker, groundCell, 0.5, 2), 0);
  // With no cells the target is 0, which ends the call before a coordinate is drawn from a width
  // of 0.
  MapGen empty{&rng, NewGrid(0, 5)};
  EXPECT_EQ(empty.RandomWalkCave(walker, groundCell, 0.5, 2), 0);
  EXPECT_EQ(rng.Uint64(), untouched.Uint64());
}

TEST(RandomWalkCaveTest, WalkerOutsideReturnsOnlyThroughDugCells) {
  // A 4×4 grid at 0.25 fills 4 cells in one walk of at most 4 dug cells.
  const auto start = [] {
    Rand replay(9);
    const int32_t x = replay.IntN(4);
    return Point{x, replay.IntN(4)};
  }();
  // Three cells other than the start, in a fixed order.
  std::vector<Point> others;
  // Scans the top row from the left and skips the start, so at most four positions are looked at.
  for (int32_t i = 0; others.size() < 3; ++i) {
    const Point q{i % 4, i / 4};
    if (q != start) others.push_back(q);
  }
  const Point out{-1, 0};
  struct testCase {
    std::string name;
    std::vector<Point> script;
    std::vector<Point> asked;  // where the walker stood at each call
  };
  // Each script entry answers one request, so asked is as long as the script. A refused return
  // uses up an entry but digs nothing. In the second case the count of steps outside reaches 5,
  // above the walk length of 4, and the walker is next asked at the start again.
  const std::vector<testCase> cases = {
      // Out, then straight back into an undug cell: refused, the walk resumes at the start.
      {"back through undug",
       {out, others[0], others[0], others[1], others[2]},
       {start, out, start, others[0], others[1]}},
      // Five steps out exceed the walk length of 4: pulled back to the last cell inside.
      {"too long outside",
       {out, out, out, out, out, others[0], others[1], others[2]},
       {start, out, out, out, out, start, others[0], others[1]}},
  };
  for (const testCase& tc : cases) {
    Rand rng(9);
    scriptedWalker walker(tc.script);
    MapGen mg{&rng, NewGrid(4, 4)};
    EXPECT_EQ(mg.RandomWalkCave(walker, groundCell, 0.25, 1), 4) << tc.name;
    EXPECT_EQ(walker.asked, tc.asked) << tc.name;
    // Together with the returned 4, this shows that exactly these cells were dug.
    for (Point q : {start, others[0], others[1], others[2]}) {
      EXPECT_EQ(mg.Grid.At(q), groundCell) << tc.name << " " << q.String();
    }
  }
}

// The automaton written out cell by cell with range tests, to check the sliced counting.
Grid referenceAutomaton(Grid gd, const std::vector<CellularAutomataRule>& rules) {
  const Point size = gd.Size();
  // Counts the square of side 2d + 1 with p itself included, so the largest counts are 9 and 25.
  const auto walls = [&](const Grid& src, Point p, int d, bool outside) {
    int n = 0;
    for (int32_t y = p.Y - d; y <= p.Y + d; ++y) {
      for (int32_t x = p.X - d; x <= p.X + d; ++x) {
        if (!src.Contains({x, y})) {
          n += outside ? 1 : 0;
        } else if (src.At({x, y}) == wallCell) {
          ++n;
        }
      }
    }
    return n;
  };
  for (const CellularAutomataRule& r : rules) {
    for (int rep = 0; rep < r.Reps; ++rep) {
      // Each generation goes into a new grid, so the counts for later cells still see the old
      // state of earlier ones.
      Grid next = NewGrid(size.X, size.Y);
      next.Map([&](Point p, Cell) {
        const int w1 = walls(gd, p, 1, r.WallsOutOfRange);
        const int w2 = walls(gd, p, 2, r.WallsOutOfRange);
        bool wall = false;
        // This test must come first: with the distance-2 test off, the distance-1 test applies
        // even for a cutoff of 0 or less, and then every cell becomes wall.
        if (r.WCutoff2 > 24) {
          wall = w1 >= r.WCutoff1;
        } else if (r.WCutoff1 > 0) {
          wall = w1 >= r.WCutoff1 || w2 <= r.WCutoff2;
        } else {
          wall = w2 <= r.WCutoff2;
        }
        return wall ? wallCell : groundCell;
      });
      gd = next;
    }
  }
  return gd;
}

// The random fill that the automaton starts from, drawn row by row.
Grid referenceFill(uint64_t seed, Point size, double winit) {
  Rand rng(seed);
  Grid gd = NewGrid(size.X, size.Y);
  // The comparison is strict, as in the generator: a draw equal to winit gives ground. The cells
  // must be visited in the generator's order for the draws to match.
  gd.Map([&](Point, Cell) { return winit > rng.Float64() ? wallCell : groundCell; });
  return gd;
}

TEST(CellularAutomataCaveTest, MatchesCellByCellRules) {
  using rules = std::vector<CellularAutomataRule>;
  struct testCase {
    std::string name;
    double winit;
    // The share after limiting to 0.1..0.9, handed to the reference, which does no limiting
    // itself.
    double clamped;
    rules rs;
  };
  // In the last case the cutoffs 12 and -2 can match no count, so the first step leaves only
  // ground. The next rule then builds wall just where no wall lies within distance 2, positions
  // outside included.
  const std::vector<testCase> cases = {
      {"no rules", 0.45, 0.45, {}},
      {"low share clamped", 0.05, 0.1, {}},
      {"high share clamped", 0.97, 0.9, {}},
      {"cave rules", 0.45, 0.45, {{5, 2, true, 4}, {5, 25, true, 3}}},
      {"distance 2 only, inside walls", 0.5, 0.5, {{0, 5, false, 2}}},
      {"distance 1 only", 0.4, 0.4, {{4, 30, false, 3}}},
      {"cutoffs beyond the counts",
       0.5,
       0.5,
       {{12, -2, true, 1}, {-1, 0, true, 2}, {3, 26, false, 1}}},
  };
  // Width and height differ, so that swapped axes would show.
  const Point size{23, 11};
  for (const testCase& tc : cases) {
    Rand rng(42);
    MapGen mg{&rng, NewGrid(size.X, size.Y)};
    const int ground = mg.CellularAutomataCave(wallCell, groundCell, tc.winit, tc.rs);
    const Grid want = referenceAutomaton(referenceFill(42, size, tc.clamped), tc.rs);
    EXPECT_EQ(rowsOf(mg.Grid), rowsOf(want)) << tc.name;
    EXPECT_EQ(ground, want.Count(groundCell)) << tc.name;
  }
}

TEST(CellularAutomataCaveTest, EdgeRules) {
  Rand rng(1);
  MapGen mg{&rng, NewGrid(9, 6)};
  // A corner's 3×3 square has 5 positions outside the grid, enough for the distance-1 test alone.
  const CellularAutomataRule cornersWall[] = {{5, 25, true, 1}};
  // The lowest share of walls makes it unlikely that the corners are walls by the fill alone.
  mg.CellularAutomataCave(wallCell, groundCell, 0.1, cornersWall);
  for (Point corner : {Point{0, 0}, Point{8, 0}, Point{0, 5}, Point{8, 5}}) {
    EXPECT_EQ(mg.Grid.At(corner), wallCell) << corner.String();
  }
  // A cutoff of 25 leaves only the distance-1 test, and at least 0 walls holds everywhere, so no
  // ground remains.
  const CellularAutomataRule allWall[] = {{0, 25, false, 1}};
  EXPECT_EQ(mg.CellularAutomataCave(wallCell, groundCell, 0.5, allWall), 0);
  MapGen empty{&rng, NewGrid(0, 4)};
  EXPECT_EQ(empty.CellularAutomataCave(wallCell, groundCell, 0.5, cornersWall), 0);
}

TEST(KeepCCTest, KeepsTheLabelledComponent) {
  const std::vector<std::string> rows = {
      "..#.#.",
      "..#.#.",
      "###.#.",
      "....#.",
  };
  struct testCase {
    Point p;
    Point labelled;  // where CCMap labelled a component
    int want;
    std::string grid;
  };
  // The second case counts 3 cells down column 3 and 4 along the bottom row, 7 in all. Position
  // (0,3) in the fourth is open ground, but only the component of (0,0) was labelled.
  const std::vector<testCase> cases = {
      {{0, 0}, {1, 1}, 4, "..####\n..####\n######\n######\n"},
      {{3, 0}, {3, 0}, 7, "###.##\n###.##\n###.##\n....##\n"},
      {{5, 3}, {5, 0}, 4, "#####.\n#####.\n#####.\n#####.\n"},
      // Outside the labelled component, on a wall and outside the area: all wall.
      {{0, 3}, {0, 0}, 0, "######\n######\n######\n######\n"},
      {{2, 0}, {0, 0}, 0, "######\n######\n######\n######\n"},
      {{6, 0}, {0, 0}, 0, "######\n######\n######\n######\n"},
  };
  for (const testCase& tc : cases) {
    Rand rng(1);
    // KeepCC writes into the grid, so each case builds its own.
    MapGen mg{&rng, fromRows(rows)};
    paths::PathRange pr = paths::NewPathRange(mg.Grid.Range());
    openPather pather(mg.Grid);
    pr.CCMap(pather, tc.labelled);
    EXPECT_EQ(mg.KeepCC(pr, tc.p, wallCell), tc.want) << tc.p.String();
    EXPECT_EQ(rowsOf(mg.Grid), tc.grid) << tc.p.String();
  }
}

TEST(KeepCCTest, UsesAllComponentLabels) {
  Rand rng(1);
  MapGen mg{&rng, fromRows({"..#..", "..#..", "#####", "....."})};
  paths::PathRange pr = paths::NewPathRange(mg.Grid.Range());
  openPather pather(mg.Grid);
  pr.CCMapAll(pather);
  // Other components have labels here as well, so they are walled for having a different label,
  // not for lacking one.
  EXPECT_EQ(mg.KeepCC(pr, {4, 0}, wallCell), 4);
  EXPECT_EQ(rowsOf(mg.Grid), "###..\n###..\n#####\n#####\n");
}

TEST(VaultTest, Parse) {
  struct testCase {
    std::string name;
    std::string runes;
    std::string text;
    std::string err;  // empty on success
    std::string content;
    Point size;
  };
  // Positions in errors are (column, line) in the trimmed text and count characters, not bytes: in
  // " #πΔ" the Δ is at column 2. A blank text gives size (0,0), not one empty line.
  const std::vector<testCase> cases = {
      {"two lines", "", "ab\ncd", "", "ab\ncd", {2, 2}},
      {"surrounding space", "", "  \n\tab\ncd\n\n ", "", "ab\ncd", {2, 2}},
      {"empty", "", " \n ", "", "", {0, 0}},
      {"one line", "", "abc", "", "abc", {3, 1}},
      {"longer last line", "", "ab\ncde", "vault: inconsistent size:\nab\ncde", "", {}},
      {"longer middle line", "", "ab\ncde\nfg", "vault: inconsistent size:\nab\ncde\nfg", "", {}},
      {"shorter last line", "", "abc\nde", "vault: inconsistent size:\nabc\nde", "", {}},
      {"empty middle line", "", "ab\n\ncd", "vault: inconsistent size:\nab\n\ncd", "", {}},
      {"allowed runes", "#.π", "#π\n.#", "", "#π\n.#", {2, 2}},
      {"invalid rune",
       "abc",
       "ab\ncx",
       "vault contains invalid rune “x” at (1,1):\nab\ncx",
       "",
       {}},
      {"invalid wide rune", "#π", " #πΔ", "vault contains invalid rune “Δ” at (2,0):\n#πΔ", "", {}},
  };
  for (const testCase& tc : cases) {
    Vault v;
    v.SetRunes(tc.runes);
    EXPECT_EQ(v.Runes(), tc.runes);
    const Error err = v.Parse(tc.text);
    EXPECT_EQ(err.Text(), tc.err) << tc.name;
    // An Error converts to true when it reports a failure, so ASSERT_FALSE around Parse elsewhere
    // means that parsing succeeded.
    EXPECT_EQ(static_cast<bool>(err), !tc.err.empty()) << tc.name;
    EXPECT_EQ(v.Content(), tc.content) << tc.name;
    EXPECT_EQ(v.Size(), tc.size) << tc.name;
  }
}

TEST(VaultTest, FailedParseKeepsTheVault) {
  Vault v;
  v.SetRunes("abcd");
  ASSERT_FALSE(v.Parse("ab\ncd"));
  // One text fails by its size and one by its character, both after a valid first line, so a
  // partial update would be noticed.
  for (const char* bad : {"ab\ncde", "ab\ncz"}) {
    EXPECT_TRUE(v.Parse(bad)) << bad;
    EXPECT_EQ(v.Content(), "ab\ncd") << bad;
    EXPECT_EQ(v.Size(), (Point{2, 2})) << bad;
  }
}

TEST(VaultTest, IterWalksLinesLeftToRight) {
  Vault v;
  ASSERT_FALSE(v.Parse("aπ\nbc"));
  std::vector<std::pair<Point, int32_t>> got;
  v.Iter([&](Point p, int32_t r) { got.emplace_back(p, r); });
  // The π takes two bytes in UTF-8 but advances the column by one.
  const std::vector<std::pair<Point, int32_t>> want = {
      {{0, 0}, 'a'}, {{1, 0}, U'π'}, {{0, 1}, 'b'}, {{1, 1}, 'c'}};
  EXPECT_EQ(got, want);
}

TEST(VaultTest, TurnsAndMirrors) {
  struct testCase {
    std::string text;
    int turns;
    bool reflect;
    std::string want;
    Point size;
  };
  // Turns are reduced modulo 4: -1 acts as 3 and -6 as 2. One turn makes the last column the first
  // line, so "abc" over "def" starts with "cf" and its size goes from (3,2) to (2,3).
  const std::vector<testCase> cases = {
      {"ab\ncd", 0, false, "ab\ncd", {2, 2}},
      {"ab\ncd", 1, false, "bd\nac", {2, 2}},
      {"ab\ncd", 2, false, "dc\nba", {2, 2}},
      {"ab\ncd", 3, false, "ca\ndb", {2, 2}},
      {"ab\ncd", -1, false, "ca\ndb", {2, 2}},
      {"ab\ncd", 4, false, "ab\ncd", {2, 2}},
      {"ab\ncd", -6, false, "dc\nba", {2, 2}},
      {"ab\ncd", 0, true, "ba\ndc", {2, 2}},
      {"abc\ndef", 1, false, "cf\nbe\nad", {2, 3}},
      {"abc\ndef", 3, false, "da\neb\nfc", {2, 3}},
      {"#π\nΔ.", 1, false, "π.\n#Δ", {2, 2}},
      {"#π\nΔ.", 0, true, "π#\n.Δ", {2, 2}},
      {"", 1, false, "", {0, 0}},
  };
  for (const testCase& tc : cases) {
    Vault v;
    ASSERT_FALSE(v.Parse(tc.text));
    if (tc.reflect) v.Reflect();
    v.Rotate(tc.turns);
    EXPECT_EQ(v.Content(), tc.want) << tc.text << " " << tc.turns;
    EXPECT_EQ(v.Size(), tc.size) << tc.text << " " << tc.turns;
  }
}

TEST(VaultTest, QuarterTurnMovesEveryCell) {
  const std::string text = "abcde\nfghij\nklmno";
  Vault before;
  ASSERT_FALSE(before.Parse(text));
  Vault after = before;
  after.Rotate(1);
  const Point size = before.Size();
  // Indexed by line, then column, of the turned text, whose 5 lines have 3 cells each. Cells start
  // at 0, so one that is not filled differs from every letter.
  std::vector<std::vector<int32_t>> turned(size.X, std::vector<int32_t>(size.Y));
  after.Iter([&](Point p, int32_t r) { turned.at(p.Y).at(p.X) = r; });
  before.Iter([&](Point p, int32_t r) { EXPECT_EQ(turned[size.X - 1 - p.X][p.Y], r); });
  // The turned text parses again to the turned size.
  Vault reparsed;
  ASSERT_FALSE(reparsed.Parse(after.Content()));
  EXPECT_EQ(reparsed.Size(), after.Size());
}

}  // namespace
}  // namespace tessera::rl
