// The seed catalogue: what every depth of three fixed games holds, as text, compared with the
// files in testdata/, so that unintended changes to generation show. After an intended change,
// SUNDRELIN_UPDATE_GOLDEN=1 rewrites the files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "fmt/format.h"
#include "sundrelin/dungeon/levelgen.h"
#include "sundrelin/dungeon/levelgen_builder.h"
#include "sundrelin/rules/game.h"
#include "sundrelin/rules/settings.h"
#include "sundrelin/testing/testlevel.h"
#include "tessera/log.h"

namespace sundrelin {
namespace {

using tessera::Point;

std::filesystem::path testdata() {
  const char* root = std::getenv("SUNDRELIN_SOURCE_DIR");
  const std::filesystem::path dir = root != nullptr
                                        ? std::filesystem::path(root) / "sundrelin" / "dungeon"
                                        : std::filesystem::path(__FILE__).parent_path();
  return dir / "testdata";
}

bool rowOrder(Point a, Point b) { return a.Y != b.Y ? a.Y < b.Y : a.X < b.X; }

// The positions of a map in row order, each with the text of its value.
template <class Map, class Fn>
std::string listed(const char* name, const Map& m, Fn&& text) {
  std::vector<Point> ps;
  for (const auto& entry : m) ps.push_back(entry.first);
  std::sort(ps.begin(), ps.end(), rowOrder);
  std::string out = fmt::format("{} {}:", name, ps.size());
  for (Point p : ps) out += fmt::format(" {}{}", p.String(), text(m.at(p)));
  out += '\n';
  return out;
}

// Each band with its row, behaviour and path, then its monsters with their kind, cell and state.
std::string describeMonsters(const game& g) {
  std::string out = fmt::format("bands {}, monsters {}\n", g.Bands.size(), g.Monsters.size());
  for (size_t i = 0; i < g.Bands.size(); ++i) {
    const bandInfo& b = g.Bands[i];
    out += fmt::format("  band {} row {} beh {}:", i, b.Kind, static_cast<int>(b.Beh));
    for (Point p : b.Path) out += fmt::format(" {}", p.String());
    out += " ->";
    for (const monster& m : g.Monsters) {
      if (m.Band != static_cast<int32_t>(i)) continue;
      out += fmt::format(" {}{} {}", Letter(m.Kind), m.P.String(), String(m.State));
    }
    out += '\n';
  }
  return out;
}

std::string describe(const game& g, const dgen& b) {
  std::string out = fmt::format("depth {}: layout {}, {} rooms\n", g.Depth,
                                static_cast<int>(b.layout), b.rooms.size());
  for (const room& r : b.rooms) {
    out += fmt::format("  room {} {}x{}{}\n", r.p.String(), r.w, r.h, r.special ? " special" : "");
  }
  const objects& o = g.Objects;
  const auto none = [](const auto&) { return std::string(); };
  const auto number = [](const auto& v) { return fmt::format("={}", static_cast<int>(v)); };
  out += fmt::format("player {}\n", g.Player.P.String());
  out += listed("stairs", o.Stairs, number);
  out += listed("fake stairs", o.FakeStairs, none);
  out += listed("barrels", o.Barrels, none);
  out += listed("bananas", o.Bananas, none);
  out += listed("lights", o.Lights, none);
  out += listed("stones", o.Stones, number);
  out +=
      listed("magaras", o.Magaras, [](const magara& m) { return fmt::format("={}", m.String()); });
  out += listed("items", o.Items, number);
  out += listed("potions", o.Potions, number);
  out += listed("scrolls", o.Scrolls, number);
  out += listed("lore", o.Lore, number);
  if (g.Depth == WinDepth || g.Depth == ArtifactDepth) out += listed("story", o.Story, number);
  out += describeMonsters(g);
  out += TestLevelPicture(g);
  return out;
}

// A whole game: every depth built as GenDungeon builds it, with the builder kept for the text.
std::string catalogue(uint64_t seed) {
  // Monsters draw from the process-wide generator itself, as in a game.
  tessera::Rand& processRand = ProcessRand();
  processRand.Seed(seed);
  game g;
  InitFirstLevel(g, processRand);
  g.rand.emplace(seed);
  std::string out;
  for (int32_t depth = 1; depth <= MaxDepth; ++depth) {
    g.Depth = depth;
    InitLevelStructures(g);
    const maplayout layout = LayoutForDepth(depth, processRand);
    for (uint64_t levelSeed = seed * 100 + static_cast<uint64_t>(depth);;
         levelSeed = tessera::Rand(levelSeed).Uint64()) {
      dgen b(layout, processRand, levelSeed);
      try {
        b.Build(g);
      } catch (const levelGenError& e) {
        out += fmt::format("depth {}: internal error {}, started over\n", depth, e.what());
        continue;
      }
      out += describe(g, b);
      break;
    }
  }
  return out;
}

TEST(LevelCatalogueTest, FixedSeedsBuildTheSameLevels) {
  tessera::LogDiscard();
  const bool update = std::getenv("SUNDRELIN_UPDATE_GOLDEN") != nullptr;
  for (uint64_t seed : {1, 2026, 777777}) {
    const std::string text = catalogue(seed);
    const std::filesystem::path file = testdata() / fmt::format("levelgen_seed_{}.txt", seed);
    if (update) {
      std::filesystem::create_directories(file.parent_path());
      std::ofstream(file) << text;
      continue;
    }
    std::ifstream in(file);
    ASSERT_TRUE(in) << "missing " << file << "; SUNDRELIN_UPDATE_GOLDEN=1 writes it";
    std::stringstream want;
    want << in.rdbuf();
    EXPECT_EQ(text, want.str()) << "seed " << seed;
  }
  tessera::LogToStderr();
}

}  // namespace
}  // namespace sundrelin
