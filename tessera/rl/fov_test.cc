/*
 * Exercises the field-of-view workspace by running its three kinds of computation (light from one
 * source, light from several, and shadow casting) on small text maps. Results are checked against
 * hand-worked cells, or against slow reference versions written here, which restate the same rules
 * with no tuning. Several tests use one workspace repeatedly, because it carries costs,
 * visibility, the last source and a cached ray from call to call. A light computation must
 * therefore come before the queries for costs, parents and rays that read it. Later tests cover
 * range changes, encoding, and reuse compared with a fresh workspace.
 */
#include "tessera/rl/fov.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <limits>
#include <string>
#include <type_traits>
#include <vector>

#include "tessera/encoding.h"
#include "tessera/rand.h"

namespace tessera::rl {
namespace {

// A map drawn in text: '#' blocks, anything else lets sight and light through.
struct asciiMap {
  // Must hold at least one row, and all rows must have the same length, because Bounds takes the
  // width from the first row alone.
  std::vector<std::string> Rows;

  Range Bounds() const {
    return {{0, 0}, {static_cast<int32_t>(Rows[0].size()), static_cast<int32_t>(Rows.size())}};
  }
  // There is no bounds check, so the point must lie inside Bounds, whose corner is always the
  // origin.
  bool Passable(Point p) const { return Rows[p.Y][p.X] != '#'; }
  auto Predicate() const {
    // The closure keeps a pointer to this map, so the map must outlive every use of the predicate.
    return [this](Point p) { return Passable(p); };
  }
};

asciiMap randomMap(uint64_t seed, int32_t w, int32_t h, int wallPercent) {
  Rand rng(seed);
  asciiMap m;
  for (int32_t y = 0; y < h; ++y) {
    std::string row;
    // One draw is made per cell, row by row, so a seed and a size fix the map. A wallPercent of 0
    // gives open ground, since no draw is below 0.
    for (int32_t x = 0; x < w; ++x) row += rng.IntN(100) < wallPercent ? '#' : '.';
    m.Rows.push_back(row);
  }
  return m;
}

int manhattan(Point a, Point b) { return std::abs(a.X - b.X) + std::abs(a.Y - b.Y); }
int chebyshev(Point a, Point b) { return std::max(std::abs(a.X - b.X), std::abs(a.Y - b.Y)); }

// Steps cost their Manhattan length, so that open ground gives Manhattan distances.
class stepLighter : public Lighter {
 public:
  explicit stepLighter(int radius) : radius(radius) {}
  // A straight step costs 1 and a diagonal one 2, whatever the source.
  int Cost(Point, Point from, Point to) const override { return manhattan(from, to); }
  int MaxCost(Point) const override { return radius; }

 private:
  int radius;
};

// Light leaving a wall costs extra, so that walls are lit but cast shadows.
class wallLighter : public Lighter {
 public:
  wallLighter(const asciiMap& m, int radius) : m(m), radius(radius) {}
  // Only the cell being left counts: stepping into a wall costs 1 and stepping out of it 10. A
  // wall is therefore reached as cheaply as floor, while the cells behind it become dear.
  int Cost(Point, Point from, Point) const override { return m.Passable(from) ? 1 : 10; }
  int MaxCost(Point) const override { return radius; }

 private:
  // Held by reference, so the map must outlive the lighter.
  const asciiMap& m;
  int radius;
};

class constLighter : public Lighter {
 public:
  constLighter(int cost, int radius) : cost(cost), radius(radius) {}
  int Cost(Point, Point, Point) const override { return cost; }
  int MaxCost(Point) const override { return radius; }

 private:
  int cost;
  int radius;
};

// Copying gives vectors that compare with == and that stay valid whatever later calls do to the
// workspace.
std::vector<LightNode> nodes(std::span<const LightNode> s) { return {s.begin(), s.end()}; }

TEST(FOVVisionMap, RingOrderAndCosts) {
  struct testCase {
    const char* name;
    Range rg;
    Point src;
    int radius;
    std::vector<LightNode> want;
  };
  // The expected lists fix the order as well as the costs. Y grows downwards, so for source (2, 2)
  // the bottom row of ring 1 is y = 3. The rows include the ring's corners and the columns leave
  // them out, so no corner is listed twice.
  const std::vector<testCase> cases = {
      {"radius 0 gives the source alone", NewRange(0, 0, 5, 5), {2, 2}, 0, {{{2, 2}, 0}}},
      {"bottom row, top row, right column, left column",
       NewRange(0, 0, 5, 5),
       {2, 2},
       1,
       {{{2, 2}, 0},
        {{1, 3}, 2},
        {{2, 3}, 1},
        {{3, 3}, 2},
        {{1, 1}, 2},
        {{2, 1}, 1},
        {{3, 1}, 2},
        {{3, 2}, 1},
        {{1, 2}, 1}}},
      {"corner source sees the clipped rings",
       NewRange(0, 0, 3, 2),
       {0, 0},
       5,
       {{{0, 0}, 0}, {{0, 1}, 1}, {{1, 1}, 2}, {{1, 0}, 1}, {{2, 0}, 2}, {{2, 1}, 3}}},
      {"range away from the origin",
       NewRange(10, 20, 12, 22),
       {11, 21},
       1,
       {{{11, 21}, 0}, {{10, 20}, 2}, {{11, 20}, 1}, {{10, 21}, 1}}},
  };
  for (const testCase& tc : cases) {
    SCOPED_TRACE(tc.name);
    FOV fov = NewFOV(tc.rg);
    EXPECT_EQ(nodes(fov.VisionMap(stepLighter(tc.radius), tc.src)), tc.want);
    EXPECT_EQ(fov.At(tc.src), std::make_pair(0, true));
    EXPECT_EQ(fov.Src(), tc.src);
  }
}

TEST(FOVVisionMap, OpenGroundGivesManhattanDistances) {
  const Range rg = NewRange(0, 0, 15, 11);
  FOV fov = NewFOV(rg);
  for (const Point src : {Point{7, 5}, Point{0, 0}, Point{14, 3}}) {
    const int radius = 6;
    const auto lighted = fov.VisionMap(stepLighter(radius), src);
    size_t inDiamond = 0;
    // The radius counts rings, not cost: with radius 6 an open corner of the square is lit at cost
    // 12. Cells within the cost are therefore counted apart and compared with the full diamond
    // below, which shows up a missing or repeated node that At alone would not.
    for (const LightNode& n : lighted) {
      EXPECT_EQ(n.Cost, manhattan(n.P, src)) << n.P.String();
      if (n.Cost <= radius) ++inDiamond;
    }
    rg.Iter([&](Point p) {
      const auto [cost, ok] = fov.At(p);
      EXPECT_EQ(ok, chebyshev(p, src) <= radius) << p.String();
      if (ok) {
        EXPECT_EQ(cost, manhattan(p, src));
      }
    });
    size_t diamond = 0;
    rg.Iter([&](Point p) { diamond += manhattan(p, src) <= radius; });
    EXPECT_EQ(inDiamond, diamond);
  }
}

TEST(FOVVisionMap, WallsCastShadows) {
  const asciiMap m{{
      ".....",
      "..#..",
      ".....",
      "..@..",
  }};
  FOV fov = NewFOV(m.Bounds());
  fov.VisionMap(wallLighter(m, 5), {2, 3});
  struct want {
    Point p;
    int cost;
  };
  // From (2, 3) the wall at (2, 1) is reached at 2, and the cell behind it has that wall as its
  // only parent, so it costs 2 + 10 = 12. The cell (1, 0) can also come straight down its own
  // column through (1, 1), which costs 2, and so gets 3 instead of 12.
  for (const want w : {want{{2, 1}, 2}, want{{2, 0}, 12}, want{{1, 0}, 3}, want{{3, 0}, 3}}) {
    EXPECT_EQ(fov.At(w.p), std::make_pair(w.cost, true)) << w.p.String();
  }
}

TEST(FOVVisionMap, UnreachedAndOutsideQueries) {
  FOV fov = NewFOV(NewRange(0, 0, 6, 6));
  EXPECT_EQ(fov.At({1, 1}), std::make_pair(0, false)) << "before any computation";
  EXPECT_FALSE(fov.From(stepLighter(1), {1, 1}).second);
  EXPECT_TRUE(fov.Ray(stepLighter(1), {1, 1}).empty());

  fov.VisionMap(stepLighter(1), {1, 1});
  EXPECT_EQ(fov.At({4, 4}), std::make_pair(0, false)) << "beyond the radius";
  EXPECT_EQ(fov.At({-1, 1}), std::make_pair(0, false)) << "outside the range";

  // X = 6 is already outside, as the range's maximum is exclusive. A refused source must leave the
  // earlier source and costs alone, which the next two checks read back.
  EXPECT_TRUE(fov.VisionMap(stepLighter(1), {6, 1}).empty()) << "source outside";
  EXPECT_EQ(fov.Src(), (Point{1, 1}));
  EXPECT_EQ(fov.At({2, 2}), std::make_pair(2, true)) << "costs kept";
}

TEST(FOVVisionMap, HugeRadiusStopsAtTheRangeEdge) {
  FOV fov = NewFOV(NewRange(0, 0, 4, 3));
  // All 4 * 3 = 12 cells are lit, and the rings must end at the range's edge instead of counting
  // up to INT_MAX.
  EXPECT_EQ(fov.VisionMap(stepLighter(INT_MAX), {1, 1}).size(), 12u);
}

TEST(FOVVisionMap, CostsSaturateInsteadOfOverflowing) {
  FOV fov = NewFOV(NewRange(0, 0, 4, 1));
  const auto lighted = fov.VisionMap(constLighter(INT_MAX, 10), {0, 0});
  ASSERT_EQ(lighted.size(), 4u);
  // The largest cost reported is INT_MAX - 1, because a value one above the cost has to fit as
  // well, 0 being kept for unlit cells (see plainLightMap). Here 1 + INT_MAX is clamped to
  // INT_MAX, which reads back as INT_MAX - 1, and further steps stay there.
  for (size_t i = 1; i < lighted.size(); ++i) EXPECT_EQ(lighted[i].Cost, INT_MAX - 1);
}

TEST(FOVVisionMap, NegativeCostsLeaveCellsUnreached) {
  FOV fov = NewFOV(NewRange(0, 0, 4, 4));
  // With the source held as 1, a step of -1 gives 0, which is the mark of an unlit cell, so
  // nothing past the source is lit.
  EXPECT_EQ(fov.VisionMap(constLighter(-1, 3), {0, 0}).size(), 1u);
  EXPECT_FALSE(fov.At({1, 0}).second);
}

TEST(FOVRay, FollowsTheBestParent) {
  const asciiMap m{{
      ".#...",
      ".....",
  }};
  struct testCase {
    const char* name;
    // A reference, so the lighters are declared before the cases and outlive them.
    const Lighter& lt;
    std::vector<LightNode> want;
  };
  const stepLighter steps(4);
  const wallLighter walls(m, 4);
  // The target (2, 1) has the diagonal parent (1, 0) and the straight parent (1, 1). With
  // Manhattan steps both give 3, as 1 + 2 and 2 + 1, and the diagonal wins the tie. With walls,
  // (1, 0) is a wall and gives 1 + 10 = 11 against 1 + 1 = 2 through (1, 1).
  const std::vector<testCase> cases = {
      {"tie goes to the diagonal parent", steps, {{{0, 0}, 0}, {{1, 0}, 1}, {{2, 1}, 3}}},
      {"cheaper straight parent wins", walls, {{{0, 0}, 0}, {{1, 1}, 1}, {{2, 1}, 2}}},
  };
  for (const testCase& tc : cases) {
    SCOPED_TRACE(tc.name);
    FOV fov = NewFOV(m.Bounds());
    fov.VisionMap(tc.lt, {0, 0});
    EXPECT_EQ(nodes(fov.Ray(tc.lt, {2, 1})), tc.want);
    const auto [from, ok] = fov.From(tc.lt, {2, 1});
    ASSERT_TRUE(ok);
    // The rays have three nodes, so the middle one is the target's parent, and From must return it
    // with its own cost.
    EXPECT_EQ(from, tc.want[1]);
  }
}

TEST(FOVRay, RaysRetraceTheCostsOnRandomMaps) {
  for (uint64_t seed = 1; seed <= 6; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    const asciiMap m = randomMap(seed, 17, 11, 30);
    const wallLighter lt(m, 7);
    FOV fov = NewFOV(m.Bounds());
    for (const Point src : {Point{8, 5}, Point{0, 0}, Point{16, 3}}) {
      // The list is copied first, since Ray is called on the same workspace while the loop is
      // still walking it.
      for (const LightNode& n : nodes(fov.VisionMap(lt, src))) {
        const auto ray = nodes(fov.Ray(lt, n.P));
        ASSERT_FALSE(ray.empty()) << n.P.String();
        EXPECT_EQ(ray.front(), (LightNode{src, 0}));
        EXPECT_EQ(ray.back(), n);
        // Each node must carry the cost the map holds for its cell, and each must be one king's
        // move from the node before, so that a ray can neither skip a cell nor invent a cost.
        for (size_t i = 0; i < ray.size(); ++i) {
          EXPECT_EQ(fov.At(ray[i].P), std::make_pair(ray[i].Cost, true));
          if (i > 0) {
            EXPECT_EQ(chebyshev(ray[i - 1].P, ray[i].P), 1);
          }
        }
      }
    }
  }
}

TEST(FOVRay, SourceUnreachedAndKeptCache) {
  FOV fov = NewFOV(NewRange(0, 0, 8, 8));
  const stepLighter lt(2);
  fov.VisionMap(lt, {3, 3});
  EXPECT_EQ(nodes(fov.Ray(lt, {3, 3})), (std::vector<LightNode>{{{3, 3}, 0}}));
  EXPECT_FALSE(fov.From(lt, {3, 3}).second) << "the source has no parent";

  ASSERT_EQ(fov.Ray(lt, {5, 5}).size(), 3u);
  // The copy is taken while the ray to (5, 5) is cached, so a failed request that cleared or
  // overwrote it would make the two workspaces differ.
  const FOV before = fov;
  EXPECT_TRUE(fov.Ray(lt, {7, 7}).empty());
  EXPECT_TRUE(fov == before) << "an unreached target leaves the cached ray";
}

TEST(FOVRay, NoWayBackToTheSourceGivesNothing) {
  const stepLighter lt(1);
  {
    SCOPED_TRACE("cell lit only by an earlier source of a light map");
    FOV fov = NewFOV(NewRange(0, 0, 7, 1));
    const std::vector<Point> srcs = {{0, 0}, {6, 0}};
    fov.LightMap(lt, srcs);
    // Asserted so that the empty ray below comes from the missing way back and not from an unlit
    // target. The last source is (6, 0), and the step from (1, 0) towards it is (2, 0), which
    // neither source lights with radius 1.
    ASSERT_TRUE(fov.At({1, 0}).second);
    EXPECT_TRUE(fov.Ray(lt, {1, 0}).empty());
  }
  {
    SCOPED_TRACE("range moved away from the source");
    FOV fov = NewFOV(NewRange(0, 0, 10, 10));
    fov.VisionMap(stepLighter(9), {8, 8});
    // Shrinking keeps the costs of the cells still inside, but the source (8, 8) is now outside,
    // so a walk back would leave the range before it got there.
    fov.SetRange(NewRange(0, 0, 5, 5));
    ASSERT_TRUE(fov.At({1, 1}).second);
    EXPECT_TRUE(fov.Ray(lt, {1, 1}).empty());
    EXPECT_FALSE(fov.From(lt, {1, 1}).second);
  }
}

TEST(FOVLightMap, CheapestOverSourcesInRowMajorOrder) {
  const Range rg = NewRange(0, 0, 9, 6);
  // The second and fourth sources are outside the range and must be skipped, while the squares of
  // the other two overlap in columns 3 and 4. The last one is outside on purpose, so that Src
  // shows which source was really used.
  const std::vector<Point> srcs = {{2, 2}, {-3, 2}, {5, 3}, {20, 20}};
  const int radius = 2;
  FOV fov = NewFOV(rg);
  fov.VisionMap(stepLighter(8), {8, 0});  // stale costs must not survive
  // Unit steps make every cost the Chebyshev distance, so overlapping squares compare simply.
  const auto lighted = nodes(fov.LightMap(constLighter(1, radius), srcs));

  std::vector<LightNode> want;
  rg.Iter([&](Point p) {
    int best = INT_MAX;
    for (const Point s : srcs) {
      if (s.In(rg) && chebyshev(p, s) <= radius) best = std::min(best, chebyshev(p, s));
    }
    if (best != INT_MAX) want.push_back({p, best});
  });
  // Whole lists are compared, so each lit cell must appear once, in the order in which Iter visits
  // the range and not ring by ring.
  EXPECT_EQ(lighted, want);
  EXPECT_EQ(fov.Src(), (Point{5, 3})) << "the last source inside the range";
}

TEST(FOVLightMap, NoSourceInsideLightsNothing) {
  FOV fov = NewFOV(NewRange(0, 0, 4, 4));
  const std::vector<Point> srcs = {{-1, 0}, {4, 4}};
  EXPECT_TRUE(fov.LightMap(stepLighter(3), srcs).empty());
  EXPECT_FALSE(fov.At({0, 0}).second);
}

// A hash of h and p, for lighters of made-up costs.
uint64_t mix(uint64_t h, Point p) {
  // The casts to uint32_t make negative coordinates wrap in a defined way before the 64-bit
  // arithmetic, so points left of or above the origin hash as well.
  h ^= static_cast<uint32_t>(p.X) * 0x9E3779B97F4A7C15ULL + static_cast<uint32_t>(p.Y);
  h *= 0xBF58476D1CE4E5B9ULL;
  // A product's low bits depend only on the low bits of its factors, so the high half is folded
  // down for callers that take h % 16 or h % 64.
  return h ^ (h >> 31);
}

// Costs drawn from a hash of the step and radii from a hash of the source, including zero,
// negative and huge costs and radius 0; final, so that LightMap calls it directly.
class hashLighter final : public Lighter {
 public:
  explicit hashLighter(uint64_t seed) : seed(seed) {}
  int Cost(Point src, Point from, Point to) const override {
    const uint64_t h = mix(mix(mix(seed, src), from), to);
    // Three of the sixteen remainders give the awkward costs 0, -2 and INT_MAX, and the rest give
    // 1 to 4 from other bits of the hash. The source is hashed in too, so the same step can cost
    // differently for each source.
    switch (h % 16) {
      case 0:
        return 0;
      case 1:
        return -2;
      case 2:
        return INT_MAX;
      default:
        return 1 + static_cast<int>(h >> 8 & 3);
    }
  }
  int MaxCost(Point src) const override {
    const uint64_t h = mix(seed, src);
    // One source in about eight has no practical radius, and the others get 0 to 7, where 0 lights
    // the source alone.
    return h % 8 == 0 ? INT_MAX : static_cast<int>(h >> 8 & 7);
  }

 private:
  uint64_t seed;
};

// Costs of leaving a cell drawn from a hash of the cell alone, so that light maps spread them
// line by line, of type C: as ints mostly small, sometimes zero, negative or huge (which the fast
// spread must give up for the general rule); as bytes anything from 0 to 255. Radii from a hash
// of the source.
template <class C>
class cellHashLighter final : public Lighter {
 public:
  explicit cellHashLighter(uint64_t seed, bool extremes) : seed(seed), extremes(extremes) {}
  // Forwards to CellCost, so that the general rule and any code that asks for the cost of a cell
  // see the same number.
  int Cost(Point, Point from, Point) const override { return CellCost(from); }
  C CellCost(Point from) const {
    const uint64_t h = mix(seed, from);
    if constexpr (std::is_same_v<C, uint8_t>) {
      // With extremes the cast keeps the low eight bits, giving 0 to 255; without them the cost is
      // 0 to 3.
      return static_cast<uint8_t>(extremes ? h >> 8 : h >> 8 & 3);
    } else {
      if (extremes && h % 64 == 0) return -3;
      // Two such steps still fit: 1 + 2 * (INT_MAX / 2) is exactly INT_MAX. A third goes past it
      // and has to saturate.
      if (extremes && h % 64 == 1) return INT_MAX / 2;
      return static_cast<int>(h >> 8 & 7) == 0 ? 0 : 1 + static_cast<int>(h >> 12 & 3);
    }
  }
  int MaxCost(Point src) const override { return 1 + static_cast<int>(mix(seed, src) >> 8 & 7); }

 private:
  uint64_t seed;
  bool extremes;
};

// The light map as defined: ring by ring, every cell from its parents by the general rule, the
// cheaper value kept where sources overlap.
std::vector<LightNode> plainLightMap(const Range& rg, const Lighter& lt,
                                     std::span<const Point> srcs) {
  const int32_t w = rg.Max.X - rg.Min.X;
  // An entry holds the cost plus one, so that 0 can mean unlit and a source, at cost 0, is stored
  // as 1.
  std::vector<int> costs(static_cast<size_t>(w * (rg.Max.Y - rg.Min.Y)), 0);
  auto at = [&](Point p) -> int& {
    return costs[static_cast<size_t>((p.Y - rg.Min.Y) * w + (p.X - rg.Min.X))];
  };
  auto sign = [](int32_t v) { return (v > 0) - (v < 0); };
  for (const Point src : srcs) {
    if (!src.In(rg)) continue;
    at(src) = 1;
    // MaxCost may be INT_MAX, so the second bound ends the loop: no cell of the range is further
    // from the source than its width plus its height.
    for (int d = 1; d <= lt.MaxCost(src) && d <= w + rg.Max.Y - rg.Min.Y; ++d) {
      rg.Iter([&](Point p) {
        // Both possible parents lie on ring d - 1, which is finished by now, so the order of cells
        // within a ring does not matter. They also lie in the box spanned by the cell and the
        // source, so they are never outside the range.
        if (chebyshev(p, src) != d) return;
        const int32_t dx = src.X - p.X, dy = src.Y - p.Y;
        std::vector<Point> parents = {p.Shift(sign(dx), sign(dy))};
        // Cells on an axis or an exact diagonal have one parent. Others add the step along the
        // longer axis: for source (0, 0), the cell (2, 1) has the parents (1, 0) and (1, 1).
        if (dx != 0 && dy != 0 && std::abs(dx) != std::abs(dy)) {
          parents.push_back(std::abs(dy) < std::abs(dx) ? p.Shift(sign(dx), 0)
                                                        : p.Shift(0, sign(dy)));
        }
        // Summed in 64 bits, because a stored INT_MAX plus a huge step would overflow an int. The
        // sum is clamped only after the minimum is taken.
        int64_t best = INT64_MAX;
        for (const Point q : parents) {
          // A parent may hold a cheaper value left by an earlier source, and the light then
          // spreads from that value, with step costs asked for the current source.
          if (at(q) > 0) best = std::min(best, int64_t{at(q)} + lt.Cost(src, q, p));
        }
        if (best == INT64_MAX) return;
        const int value = static_cast<int>(std::min<int64_t>(best, INT_MAX));
        // The cheaper parent is chosen before this test, so a negative sum discards the cell's
        // update even if the other parent would have given a valid one. Light from an earlier
        // source then stays as it was.
        if (value >= 1 && (at(p) == 0 || value < at(p))) at(p) = value;
      });
    }
  }
  std::vector<LightNode> out;
  rg.Iter([&](Point p) {
    if (at(p) > 0) out.push_back({p, at(p) - 1});
  });
  return out;
}

TEST(FOVLightMap, SameAsThePlainDefinitionOnRandomMaps) {
  Rand rng(7);
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const Point corner{rng.IntN(5) - 2, rng.IntN(5) - 2};
    const Range area{corner, corner.Shift(1 + rng.IntN(24), 1 + rng.IntN(16))};
    const asciiMap m =
        randomMap(rng.Uint64(), area.Max.X - area.Min.X, area.Max.Y - area.Min.Y, rng.IntN(60));
    // Sources anywhere, on the edges, repeated, and outside the range.
    std::vector<Point> srcs;
    for (int i = rng.IntN(12); i > 0; --i) {
      Point p =
          area.Min.Shift(rng.IntN(area.Max.X - area.Min.X), rng.IntN(area.Max.Y - area.Min.Y));
      // Cases 0 and 1 move the source to the left column or the bottom row, 2 repeats the previous
      // one, and 3 puts it one past the right edge, where it must be ignored.
      switch (rng.IntN(6)) {
        case 0:
          p.X = area.Min.X;
          break;
        case 1:
          p.Y = area.Max.Y - 1;
          break;
        case 2:
          if (!srcs.empty()) p = srcs.back();
          break;
        case 3:
          p.X = area.Max.X;
          break;
        default:
          break;
      }
      srcs.push_back(p);
    }
    // The walls' lighter reads the map from its origin.
    const wallLighter walls(m, 1 + rng.IntN(7));
    std::vector<Point> fromOrigin;
    // The map has its corner at the origin while the area does not, so the sources are moved by
    // the same offset to keep their place relative to it.
    for (const Point p : srcs) fromOrigin.push_back(p.Shift(-corner.X, -corner.Y));
    FOV atOrigin = NewFOV(m.Bounds());
    EXPECT_EQ(nodes(atOrigin.LightMap(walls, fromOrigin)),
              plainLightMap(m.Bounds(), walls, fromOrigin));

    const hashLighter hashed(rng.Uint64());
    FOV fov = NewFOV(area);
    EXPECT_EQ(nodes(fov.LightMap(hashed, srcs)), plainLightMap(area, hashed, srcs));
    // The same costs are passed once more through the base class, so that a call made directly and
    // one made through the virtual interface must agree.
    EXPECT_EQ(nodes(fov.LightMap(static_cast<const Lighter&>(hashed), srcs)),
              plainLightMap(area, hashed, srcs));
    for (const bool extremes : {false, true}) {
      const cellHashLighter<int> cells(rng.Uint64(), extremes);
      EXPECT_EQ(nodes(fov.LightMap(cells, srcs)), plainLightMap(area, cells, srcs));
      const cellHashLighter<uint8_t> bytes(rng.Uint64(), extremes);
      EXPECT_EQ(nodes(fov.LightMap(bytes, srcs)), plainLightMap(area, bytes, srcs));
    }
  }
}

// On a large range the windows of a few sources cover little of it, and those that share no
// cell with an earlier one are spread without a filled window: one workspace for every round, so
// that each finds the last one's costs, with sources on the edges, repeated and close together.
TEST(FOVLightMap, SourcesApartOnALargeRange) {
  Rand rng(17);
  const Range area{{-5, 3}, {75, 63}};
  FOV fov = NewFOV(area);
  for (int round = 0; round < 60; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    std::vector<Point> srcs;
    for (int i = 1 + rng.IntN(9); i > 0; --i) {
      Point p = area.Min.Shift(rng.IntN(80), rng.IntN(60));
      if (rng.IntN(5) == 0) p.X = area.Min.X;
      if (rng.IntN(5) == 0) p.Y = area.Max.Y - 1;
      // Stays within three columns of the previous source, so that windows overlap. Near a side
      // edge this can also fall outside the range.
      if (!srcs.empty() && rng.IntN(4) == 0) p = srcs.back().Shift(rng.IntN(7) - 3, 0);
      srcs.push_back(p);
    }
    const cellHashLighter<uint8_t> bytes(rng.Uint64(), rng.IntN(2) == 0);
    ASSERT_EQ(nodes(fov.LightMap(bytes, srcs)), plainLightMap(area, bytes, srcs));
  }
}

TEST(FOVLightMap, NodesWrittenFourAtATimeAreTheFieldsWrittenOneByOne) {
  const std::vector<std::vector<int>> costs = {
      {0, 1, 2, 3}, {-1, 7, INT_MAX - 1, 0}, {5, 5, 5, 5}, {INT_MIN, -2, 65536, 255}};
  for (const std::vector<int>& c : costs) {
    std::vector<costEntry> entries;
    for (const int v : c) entries.push_back(costEntry{v});
    // X = INT_MAX - 3 is the largest start for which the fourth node's X, INT_MAX, still fits.
    for (const Point at : {Point{0, 0}, Point{-3, 17}, Point{INT_MAX - 3, INT_MIN}}) {
      // The fifth node is a sentinel: a write past the four would change it.
      std::vector<LightNode> fields(5, {{9, 9}, 9});
      std::vector<LightNode> fours = fields;
      lightnodes::PutFour<false>(fields.data(), at.X, at.Y, entries.data());
      lightnodes::PutFour(fours.data(), at.X, at.Y, entries.data());
      EXPECT_EQ(fours, fields) << at.String();
      for (int i = 0; i < 4; ++i) EXPECT_EQ(fields[i], (LightNode{at.Shift(i, 0), c[i]}));
      EXPECT_EQ(fields[4], (LightNode{{9, 9}, 9}));
    }
  }
}

// Unit steps (none from `cheap`) but for one step of its own cost: a lighter for the costs at
// which a light map leaves its fast spread for the general rule.
class oneStepLighter final : public Lighter {
 public:
  oneStepLighter(int unit, Point cheap, Point from, Point to, int step)
      : unit(unit), cheap(cheap), from(from), to(to), step(step) {}
  int Cost(Point src, Point f, Point t) const override {
    // Tested before `cheap`, so the one special step keeps its cost for both sources.
    if (f == from && t == to) return step;
    return src == cheap ? 0 : unit;
  }
  int MaxCost(Point) const override { return 3; }

 private:
  int unit;
  Point cheap, from, to;
  int step;
};

TEST(FOVLightMap, SameAsThePlainDefinitionAtTheLimitsOfCosts) {
  const Range rg = NewRange(0, 0, 9, 7);
  const std::vector<Point> srcs = {{0, 3}, {5, 3}};
  // A source is stored as 1, so three steps of this size reach 1 + 3 * 715827882 = 2147483647,
  // which is exactly INT_MAX. One more per step no longer fits and must be clamped.
  const int limit = (INT_MAX - 1) / 3;  // the largest step whose sums over 3 rings fit
  // Outside the range, so it equals no source and no cell, which turns off both the special step
  // and the free source.
  const Point none{-9, -9};
  struct limitCase {
    const char* Name;
    oneStepLighter Lighter;
  };
  const limitCase cases[] = {
      {"largest steps", {limit, none, none, none, 0}},
      {"one more", {limit + 1, none, none, none, 0}},
      // The second source would light (2, 2) at cost 0 through its straight parent; the negative
      // sum through the diagonal one leaves the first source's cost 2 there.
      {"negative step on the last ring over earlier light", {1, srcs[1], {3, 3}, {2, 2}, -5}},
  };
  for (const limitCase& c : cases) {
    SCOPED_TRACE(c.Name);
    FOV fov = NewFOV(rg);
    EXPECT_EQ(nodes(fov.LightMap(c.Lighter, srcs)), plainLightMap(rg, c.Lighter, srcs));
  }
}

// Draws what the last shadow casting saw: '#'/'.' when visible, ' ' when not.
std::string seen(const FOV& fov, const asciiMap& m) {
  std::string out;
  for (int32_t y = 0; y < static_cast<int32_t>(m.Rows.size()); ++y) {
    for (int32_t x = 0; x < static_cast<int32_t>(m.Rows[0].size()); ++x) {
      // A hidden wall and a hidden floor both come out as blanks, so a drawing tells only what was
      // seen.
      out += fov.Visible({x, y}) ? m.Rows[y][x] : ' ';
    }
    out += '\n';
  }
  return out;
}

TEST(FOVShadowCasting, PillarShadow) {
  const asciiMap m{{
      ".........",
      ".........",
      ".........",
      ".........",
      "....#....",
      "....@....",
  }};
  FOV fov = NewFOV(m.Bounds());
  const auto visibles = fov.SSCVisionMap({4, 5}, 100, m.Predicate(), true);
  // The pillar covers the slopes between -1/2 and 1/2, and a floor cell is seen if its centre is
  // on or outside them. Three rows up the edge is at 1.5 columns, so columns -1 to 1 are hidden;
  // five rows up it is at 2.5, so -2 to 2 are.
  EXPECT_EQ(seen(fov, m),
            "..     ..\n"
            "...   ...\n"
            "...   ...\n"
            ".... ....\n"
            "....#....\n"
            "....@....\n");
  ASSERT_FALSE(visibles.empty());
  EXPECT_EQ(visibles[0], (Point{4, 5}));
}

TEST(FOVShadowCasting, DiagonalGaps) {
  const asciiMap m{{
      ".#.",
      ".@#",
      "...",
  }};
  FOV fov = NewFOV(m.Bounds());
  fov.SSCVisionMap({1, 1}, 5, m.Predicate(), false);
  // The walls at (1, 0) and (2, 1) touch only at a corner, and (2, 0) lies behind that corner. (0,
  // 0) stays visible with gaps closed because its other neighbour, (0, 1), is open.
  EXPECT_FALSE(fov.Visible({2, 0})) << "closed gap";
  EXPECT_TRUE(fov.Visible({1, 0}));
  EXPECT_TRUE(fov.Visible({2, 1}));
  EXPECT_TRUE(fov.Visible({0, 0}));
  fov.SSCVisionMap({1, 1}, 5, m.Predicate(), true);
  EXPECT_TRUE(fov.Visible({2, 0})) << "open gap";
}

TEST(FOVShadowCasting, DepthAndRangeLimits) {
  const asciiMap open = randomMap(1, 12, 9, 0);
  FOV fov = NewFOV(open.Bounds());
  {
    SCOPED_TRACE("depth 0 reveals the source alone");
    const auto v = fov.SSCVisionMap({5, 4}, 0, open.Predicate(), false);
    EXPECT_EQ(std::vector<Point>(v.begin(), v.end()), (std::vector<Point>{{5, 4}}));
  }
  {
    SCOPED_TRACE("source outside: nothing, previous result kept");
    EXPECT_TRUE(fov.SSCVisionMap({12, 4}, 5, open.Predicate(), true).empty());
    EXPECT_TRUE(fov.Visible({5, 4}));
  }
  for (const bool diags : {true, false}) {
    SCOPED_TRACE(diags ? "open ground, diagonal gaps open" : "open ground, gaps closed");
    const Point src{3, 2};
    fov.SSCVisionMap(src, 4, open.Predicate(), diags);
    // Depth counts rows away from the source in each quadrant, so open ground shows a full square
    // and not a disc.
    open.Bounds().Iter([&](Point p) { EXPECT_EQ(fov.Visible(p), chebyshev(p, src) <= 4); });
  }
  EXPECT_FALSE(fov.Visible({-1, 0}));
}

TEST(FOVShadowCasting, AsksOnlyAboutCellsInsideTheRange) {
  const asciiMap m = randomMap(7, 30, 20, 25);
  // Lies well inside the map, so a question about a cell just beyond the range still indexes a
  // real row and shows up as a failed expectation.
  const Range inner = NewRange(5, 4, 17, 13);
  FOV fov = NewFOV(inner);
  for (const bool diags : {true, false}) {
    inner.Iter([&](Point src) {
      fov.SSCVisionMap(
          src, 50,
          [&](Point p) {
            EXPECT_TRUE(p.In(inner)) << p.String();
            return m.Passable(p);
          },
          diags);
    });
  }
}

// Visibility of every cell from every cell; also checks the shape of each result list.
std::vector<std::vector<bool>> allVisibility(FOV& fov, const asciiMap& m, int depth, bool diags) {
  const Range rg = m.Bounds();
  const auto w = rg.Max.X;
  std::vector<std::vector<bool>> sees;
  // One entry is added per source in the order Iter visits them, and callers turn an entry's index
  // back into a point, so the order must be row by row.
  rg.Iter([&](Point src) {
    const auto visibles = fov.SSCVisionMap(src, depth, m.Predicate(), diags);
    std::vector<bool> row(static_cast<size_t>(w * rg.Max.Y));
    EXPECT_EQ(visibles[0], src);
    for (const Point p : visibles) {
      EXPECT_TRUE(p.In(rg));
      EXPECT_FALSE(row[p.Y * w + p.X]) << "revealed twice: " << p.String();
      row[p.Y * w + p.X] = true;
    }
    rg.Iter([&](Point p) { EXPECT_EQ(fov.Visible(p), row[p.Y * w + p.X]); });
    sees.push_back(std::move(row));
  });
  return sees;
}

// The shadow casting as plainly as it can be written: one cell at a time, every slope and
// rounding computed afresh, cells outside the range blocking. The workspace's scan is tuned
// heavily, so it is checked against this cell for cell and in the same order.
std::vector<Point> plainShadowCasting(const asciiMap& m, Point src, int maxDepth, bool diags) {
  struct frac {
    // A slope in columns per row of depth. Every denominator built below is positive, which lets
    // slopes be compared by cross-multiplying without turning the inequality round.
    int64_t num, den;
  };
  struct row {
    int64_t depth;
    frac start, end;
  };
  const Range rg = m.Bounds();
  std::vector<Point> seen = {src};
  auto reveal = [&](Point p) {
    // Neighbouring quadrants share their diagonals, so a cell can come up twice. Only the first
    // time counts, which also fixes its place in the order being compared.
    if (std::find(seen.begin(), seen.end(), p) == seen.end()) seen.push_back(p);
  };
  // Division in C++ truncates towards zero, so negative numerators are handled apart: floorDiv(-1,
  // 4) is -((1 + 3) / 4) = -1. The divisor must be positive.
  auto floorDiv = [](int64_t a, int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); };
  const Point depthSteps[4] = {{0, -1}, {1, 0}, {0, 1}, {-1, 0}};
  // The number of rows between the source and the range's edge, in the same order as depthSteps.
  const int64_t edges[4] = {src.Y - rg.Min.Y, rg.Max.X - 1 - src.X, rg.Max.Y - 1 - src.Y,
                            src.X - rg.Min.X};
  for (int quadrant = 0; quadrant < 4; ++quadrant) {
    const Point ds = depthSteps[quadrant];
    const Point cs = ds.X == 0 ? Point{1, 0} : Point{0, 1};
    auto at = [&](int64_t d, int64_t c) {
      return Point{static_cast<int32_t>(src.X + d * ds.X + c * cs.X),
                   static_cast<int32_t>(src.Y + d * ds.Y + c * cs.Y)};
    };
    auto pass = [&](int64_t d, int64_t c) {
      const Point p = at(d, c);
      return p.In(rg) && m.Passable(p);
    };
    const int64_t limit = std::min<int64_t>(maxDepth, edges[quadrant]);
    if (limit <= 0) continue;
    std::vector<row> rows = {{1, {-1, 1}, {1, 1}}};
    while (!rows.empty()) {
      // Taken from the back, so the row pushed last is followed to its end first. This order shows
      // in the result, which the caller compares as a list.
      row r = rows.back();
      rows.pop_back();
      const int64_t d = r.depth;
      // The two bounds round to the nearest column, with halves going inwards: at depth 3, a start
      // of 1/2 gives 1.5 and rounds to 2, while an end of 1/2 rounds to 1.
      const int64_t lo = floorDiv(2 * d * r.start.num + r.start.den, 2 * r.start.den);
      const int64_t hi = -floorDiv(r.end.den - 2 * d * r.end.num, 2 * r.end.den);
      bool hasPrev = false, prevPass = false;
      for (int64_t c = lo; c <= hi; ++c) {
        if (!at(d, c).In(rg)) continue;
        const bool p = pass(d, c);
        // True when the cell's centre lies within the slopes. Floor needs this to be revealed and
        // walls do not, which is why sight is mutual only between floor cells.
        const bool symmetric = c * r.start.den >= d * r.start.num && c * r.end.den <= d * r.end.num;
        // With gaps closed, a cell shows only if a neighbour nearer the source is open: the one a
        // row back, or the one beside it towards the axis. At depth 1 the row back holds the
        // source itself, so just the axis cell passes outright, and a diagonal cell gets its other
        // chance from the adjacent quadrant.
        const bool gapFree = (d <= 1 && c == 0) || (d > 1 && pass(d - 1, c)) ||
                             (c >= 0 && pass(d, c - 1)) || (c <= 0 && pass(d, c + 1));
        if ((!p || symmetric) && (diags || gapFree)) reveal(at(d, c));
        if (hasPrev) {
          if (!prevPass && p) {
            // The view reopens at the cell's left edge, (c - 1/2) / d. With gaps closed, a wall
            // right behind the cell moves the slope to the same edge at depth d + 3/2, and a wall
            // right before it moves the slope to that wall's right edge, (c + 1/2) / (d - 1).
            r.start = {2 * c - 1, 2 * d};
            if (!diags && d < limit && !pass(d + 1, c)) {
              r.start = {2 * c - 1, 2 * d + 3};
            } else if (!diags && d > 1 && !pass(d - 1, c)) {
              r.start = {2 * c + 1, 2 * d - 2};
            }
          } else if (prevPass && !p && d < limit) {
            // The open run ends at the wall's left edge. The adjustments look at column c - 1, the
            // last open one, and the next row is pushed with the current start before the scan
            // goes on to later runs.
            frac e = {2 * c - 1, 2 * d};
            if (!diags && d < limit && !pass(d + 1, c - 1)) {
              e = {2 * c - 1, 2 * d + 3};
            } else if (!diags && d > 1 && !pass(d - 1, c - 1)) {
              e = {2 * (c - 1) - 1, 2 * d - 2};
            }
            rows.push_back({d + 1, r.start, e});
          }
        }
        hasPrev = true;
        prevPass = p;
      }
      // A row that ends in the open has one run left to follow, and it keeps the row's own end
      // slope.
      if (hasPrev && prevPass && d < limit) rows.push_back({d + 1, r.start, r.end});
    }
  }
  return seen;
}

TEST(FOVShadowCasting, SameAsThePlainScanOnRandomMaps) {
  for (uint64_t seed = 1; seed <= 8; ++seed) {
    const asciiMap m = randomMap(seed, 23, 14, 10 + static_cast<int>(seed) * 5);
    FOV fov = NewFOV(m.Bounds());
    for (const bool diags : {true, false}) {
      // 100 exceeds the map, so there the range's edge ends the scan; 5 makes the depth limit do
      // it.
      for (const int depth : {100, 5}) {
        SCOPED_TRACE("seed " + std::to_string(seed) + (diags ? " gaps open" : " gaps closed") +
                     " depth " + std::to_string(depth));
        m.Bounds().Iter([&](Point src) {
          const auto got = fov.SSCVisionMap(src, depth, m.Predicate(), diags);
          // Compared as lists, so the order of discovery must match too. A failed ASSERT returns
          // from this lambda only, and the other sources are still checked.
          ASSERT_EQ(std::vector<Point>(got.begin(), got.end()),
                    plainShadowCasting(m, src, depth, diags))
              << "from " << src.String();
        });
      }
    }
  }
}

TEST(FOVShadowCasting, SymmetricOnRandomMaps) {
  for (uint64_t seed = 1; seed <= 12; ++seed) {
    const asciiMap m = randomMap(seed, 19, 13, 20 + static_cast<int>(seed) * 2);
    FOV fov = NewFOV(m.Bounds());
    for (const int depth : {100, 4}) {
      SCOPED_TRACE("seed " + std::to_string(seed) + " depth " + std::to_string(depth));
      const auto sees = allVisibility(fov, m, depth, true);
      const int n = static_cast<int>(sees.size());
      for (int a = 0; a < n; ++a) {
        for (int b = a + 1; b < n; ++b) {
          const Point pa{a % 19, a / 19};
          const Point pb{b % 19, b / 19};
          // Walls are revealed without the symmetry test, so only pairs of floor cells are held to
          // it.
          if (!m.Passable(pa) || !m.Passable(pb)) continue;
          ASSERT_EQ(sees[a][b], sees[b][a]) << pa.String() << " " << pb.String();
        }
      }
    }
    // With gaps closed symmetry is not asserted; the call is made for the checks inside the
    // helper, and its result is dropped.
    allVisibility(fov, m, 100, false);
  }
}

TEST(FOVSetRange, GrowingDropsResultsShrinkingKeepsCapacity) {
  FOV fov = NewFOV(NewRange(0, 0, 6, 5));
  EXPECT_EQ(fov.Capacity(), 30);
  fov.VisionMap(stepLighter(3), {2, 2});
  fov.SSCVisionMap(
      {2, 2}, 3, [](Point) { return true; }, true);

  fov.SetRange(NewRange(1, 1, 6, 4));
  // A 5 by 3 range needs 15 cells, but the 30 already held are kept. The 8 by 8 range below needs
  // 64, so the storage grows and the old results go.
  EXPECT_EQ(fov.Capacity(), 30);
  EXPECT_EQ(fov.Rg(), NewRange(1, 1, 6, 4));

  fov.SetRange(NewRange(0, 0, 8, 8));
  EXPECT_EQ(fov.Capacity(), 64);
  fov.Rg().Iter([&](Point p) {
    EXPECT_FALSE(fov.At(p).second);
    EXPECT_FALSE(fov.Visible(p));
  });
  EXPECT_TRUE(fov == NewFOV(NewRange(0, 0, 8, 8)));
}

// Leaves a workspace with costs, a ray and visibility all filled in. It depends on the seed alone,
// and even seeds open the diagonal gaps.
FOV computedFOV(uint64_t seed) {
  const asciiMap m = randomMap(seed, 14, 9, 30);
  FOV fov = NewFOV(m.Bounds());
  const wallLighter lt(m, 6);
  fov.VisionMap(lt, {7, 4});
  fov.Ray(lt, {10, 6});
  fov.SSCVisionMap({3, 3}, 8, m.Predicate(), seed % 2 == 0);
  return fov;
}

TEST(FOVEncoding, RoundTrip) {
  std::vector<FOV> samples = {NewFOV(NewRange(2, 3, 9, 7)), computedFOV(1), computedFOV(2)};
  // Makes the last sample's range smaller than its capacity, so the record has to carry both.
  samples.back().SetRange(NewRange(1, 1, 5, 5));
  for (const FOV& x : samples) {
    FOV y = NewFOV(NewRange(0, 0, 1, 1));
    // Decode returns something that tests true on failure, hence the inverted checks here and in
    // the next test.
    ASSERT_FALSE(y.Decode(x.Encode()));
    EXPECT_TRUE(y == x);
    EXPECT_EQ(y.Encode(), x.Encode());
  }
  FOV decoded;
  ASSERT_FALSE(decoded.Decode(computedFOV(3).Encode()));
  const asciiMap m = randomMap(3, 14, 9, 30);
  // Gaps are closed to match computedFOV(3), whose seed is odd.
  decoded.SSCVisionMap({3, 3}, 8, m.Predicate(), false);
  decoded.VisionMap(wallLighter(m, 6), {7, 4});
  EXPECT_TRUE(decoded == computedFOV(3)) << "a decoded workspace computes as before";
}

TEST(FOVEncoding, BadRecordsLeaveTheWorkspaceUnchanged) {
  const std::vector<uint8_t> good = computedFOV(4).Encode();
  json record = json::from_cbor(good);
  auto with = [&](const char* key, json value) {
    // Only one key differs from a good record, so a refusal can be put down to that key.
    json j = record;
    j[key] = std::move(value);
    return json::to_cbor(j);
  };
  // The stored costs, one of them replaced.
  auto costsWith = [&](json value) {
    json costs = record["Costs"];
    costs[0] = std::move(value);
    return with("Costs", costs);
  };
  struct testCase {
    const char* name;
    std::vector<uint8_t> bytes;
  };
  const std::vector<testCase> cases = {
      {"empty", {}},
      {"garbage", {0xff, 0x00, 0x13}},
      {"array longer than any container", {0x9b, 0x7f, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff}},
      {"truncated", {good.begin(), good.begin() + static_cast<ptrdiff_t>(good.size() / 2)}},
      {"not a record", json::to_cbor(json::array({1, 2}))},
      {"costs of the wrong type", with("Costs", "many")},
      {"lighted node of the wrong type", with("Lighted", json::array({json::array({1})}))},
      {"costs shorter than the capacity", with("Costs", json::array({1, 2, 3}))},
      {"cost not a number", costsWith(std::numeric_limits<double>::quiet_NaN())},
      {"cost a fraction", costsWith(1.5)},
      {"cost beyond an int", costsWith(int64_t{1} << 40)},
      {"shadow casting longer than the capacity",
       with("ShadowCasting", std::vector<bool>(1000, true))},
      {"negative capacity", with("Capacity", -1)},
      {"range larger than the capacity",
       with("Rg", json{{"Min", {{"X", 0}, {"Y", 0}}}, {"Max", {{"X", 100}, {"Y", 9}}}})},
  };
  for (const testCase& tc : cases) {
    SCOPED_TRACE(tc.name);
    // Filled from a different seed than the record, so fields taken over before an error was found
    // would show in the comparison.
    FOV fov = computedFOV(5);
    const FOV before = fov;
    EXPECT_TRUE(fov.Decode(tc.bytes));
    EXPECT_TRUE(fov == before);
  }
}

// One workspace used for a run of computations of every kind and radius, and of ranges that
// shrink and grow back, answers every cell as a fresh workspace does after the last one alone:
// what an earlier computation wrote outside the window of the next is cleared.
TEST(FOVReuse, EarlierComputationsLeaveNothingBehind) {
  const asciiMap m = randomMap(11, 60, 50, 25);
  const Range whole = m.Bounds();
  Rand rng(5);
  FOV reused = NewFOV(whole);
  std::vector<Point> lastSources;
  for (int round = 0; round < 300; ++round) {
    const Range rg =
        rng.IntN(5) == 0 ? Range{{3, 4}, {3 + rng.IntN(57) + 1, 4 + rng.IntN(46) + 1}} : whole;
    if (rg != reused.Rg()) reused.SetRange(rg);
    FOV fresh = NewFOV(rg);
    const Point src{rg.Min.X + rng.IntN(rg.Max.X - rg.Min.X),
                    rg.Min.Y + rng.IntN(rg.Max.Y - rg.Min.Y)};
    const int radius = rng.IntN(4) == 0 ? 100 : rng.IntN(9);
    const int kind = rng.IntN(3);
    SCOPED_TRACE(testing::Message() << "round " << round << " kind " << kind << " from "
                                    << src.String() << " radius " << radius);
    if (kind == 0) {
      const wallLighter lt(m, radius);
      reused.VisionMap(lt, src);
      fresh.VisionMap(lt, src);
    } else if (kind == 1) {
      const wallLighter lt(m, radius);
      // Sources often stay, so that windows of the last map lie in those of the next one.
      if (lastSources.empty() || rng.IntN(2) == 0) {
        // The second source is drawn from the whole map, and sources kept from earlier rounds may
        // lie outside a range that has since shrunk, so skipped sources are covered too.
        lastSources = {src, {rng.IntN(60), rng.IntN(50)}};
        if (rng.IntN(3) == 0) lastSources.push_back(lastSources.front().Shift(1, 0));
      }
      reused.LightMap(lt, lastSources);
      fresh.LightMap(lt, lastSources);
    } else {
      const auto pass = [&](Point p) { return m.Passable(p); };
      const bool diags = rng.IntN(2) == 0;
      reused.SSCVisionMap(src, radius, pass, diags);
      fresh.SSCVisionMap(src, radius, pass, diags);
    }
    for (int32_t y = rg.Min.Y; y < rg.Max.Y; ++y) {
      for (int32_t x = rg.Min.X; x < rg.Max.X; ++x) {
        // Only the state computed in this round is compared, since the fresh workspace has nothing
        // else: visibility after shadow casting, costs after either kind of light.
        if (kind == 2) {
          ASSERT_EQ(reused.Visible({x, y}), fresh.Visible({x, y})) << x << "," << y;
        } else {
          ASSERT_EQ(reused.At({x, y}), fresh.At({x, y})) << x << "," << y;
        }
      }
    }
  }
}

}  // namespace
}  // namespace tessera::rl
