#include "tessera/rl/mapgen.h"

#include <algorithm>
#include <vector>

#include "fmt/format.h"

namespace tessera::rl {
namespace {

// Walls in the square of radius d around p, p included, clipped to the grid; positions outside
// it count as walls when outsideIsWall.
int wallsAround(const Grid& gd, Point p, int d, Cell wall, bool outsideIsWall) {
  // Read cell by cell: this runs for every cell of every pass, and a slice per call would cost
  // more than the counting itself.
  const Point size = gd.Size();
  int n = 0;
  for (int32_t y = p.Y - d; y <= p.Y + d; ++y) {
    for (int32_t x = p.X - d; x <= p.X + d; ++x) {
      if (x < 0 || y < 0 || x >= size.X || y >= size.Y) {
        n += outsideIsWall ? 1 : 0;
      } else {
        n += gd.AtU({x, y}) == wall ? 1 : 0;
      }
    }
  }
  return n;
}

bool becomesWall(const CellularAutomataRule& rule, const Grid& gd, Point p, Cell wall) {
  // walls2 never exceeds 25, so a higher cutoff would wall every cell: it switches the test off.
  constexpr int highestCutoff2 = 24;
  const auto walls1 = [&] { return wallsAround(gd, p, 1, wall, rule.WallsOutOfRange); };
  const auto walls2 = [&] { return wallsAround(gd, p, 2, wall, rule.WallsOutOfRange); };
  if (rule.WCutoff2 > highestCutoff2) return walls1() >= rule.WCutoff1;
  if (rule.WCutoff1 > 0) return walls1() >= rule.WCutoff1 || walls2() <= rule.WCutoff2;
  return walls2() <= rule.WCutoff2;
}

std::string_view trimSpace(std::string_view s) {
  constexpr std::string_view space = " \t\n\v\f\r";
  const size_t first = s.find_first_not_of(space);
  if (first == std::string_view::npos) return {};
  return s.substr(first, s.find_last_not_of(space) - first + 1);
}

std::vector<int32_t> decodeAll(std::string_view s) {
  std::vector<int32_t> out;
  while (!s.empty()) {
    const DecodedRune d = DecodeUTF8(s);
    out.push_back(d.Rune);
    s.remove_prefix(d.Size);
  }
  return out;
}

std::string encodeAll(const std::vector<int32_t>& runes) {
  std::string out;
  for (int32_t r : runes) AppendUTF8(out, r);
  return out;
}

}  // namespace

int MapGen::RandomWalkCave(RandomWalker& walker, Cell c, double fillp, int walks) {
  fillp = std::max(std::min(fillp, 0.9), 0.01);
  const Point size = Grid.Size();
  int count = Grid.Count(c);
  const int start = count;
  const int fill = static_cast<int>(static_cast<double>(size.X * size.Y) * fillp);
  int maxWalk = fill - count;
  if (walks > 0) maxWalk /= walks;
  // A walk out of the grid is pulled back after this many steps outside at most.
  constexpr int maxOuts = 150;
  while (count < fill) {
    Point pos;
    pos.X = Rand->IntN(size.X);
    pos.Y = Rand->IntN(size.Y);
    if (Grid.AtU(pos) == c) continue;
    Grid.Set(pos, c);
    ++count;
    Point last = pos;  // the last position inside the grid
    int steps = 1;
    int outs = 0;
    while (count < fill && steps <= maxWalk) {
      const Point next = walker.Neighbor(pos);
      const bool nextIn = Grid.Contains(next);
      // A walker outside may come back only through a cell already dug.
      if (!Grid.Contains(pos) && nextIn && Grid.AtU(next) != c) {
        pos = last;
        continue;
      }
      if (nextIn) {
        if (Grid.AtU(next) != c) {
          Grid.Set(next, c);
          ++count;
          ++steps;
        }
        last = next;
      } else {
        ++outs;
      }
      if (outs > maxWalk || outs > maxOuts) {
        outs = 0;
        pos = last;
      } else {
        pos = next;
      }
    }
  }
  return count - start;
}

int MapGen::CellularAutomataCave(Cell wall, Cell ground, double winit,
                                 std::span<const CellularAutomataRule> rules) {
  winit = std::max(std::min(winit, 0.9), 0.1);
  Grid.FillFunc([&] { return winit > Rand->Float64() ? wall : ground; });
  const Point size = Grid.Size();
  rl::Grid scratch = NewGrid(size.X, size.Y);
  for (const CellularAutomataRule& rule : rules) {
    for (int rep = 0; rep < rule.Reps; ++rep) {
      const rl::Grid& current = Grid;
      scratch.Map(
          [&](Point p, Cell) { return becomesWall(rule, current, p, wall) ? wall : ground; });
      Grid.Copy(scratch);
    }
  }
  return Grid.Count(ground);
}

Error Vault::Parse(std::string_view s) {
  const std::string_view text = trimSpace(s);
  const std::vector<int32_t> allowed = decodeAll(runes);
  int32_t x = 0;
  int32_t y = 0;
  int32_t width = -1;  // unknown until the first line ends
  // Every line must be as long as the first: turning a ragged template would read past the end
  // of its short lines.
  const auto lineFits = [&] {
    if (width < 0) width = x;
    return x == width;
  };
  const auto inconsistent = [&] {
    return Error(fmt::format("vault: inconsistent size:\n{}", text));
  };
  std::string_view rest = text;
  while (!rest.empty()) {
    const DecodedRune d = DecodeUTF8(rest);
    rest.remove_prefix(d.Size);
    if (d.Rune == '\n') {
      if (!lineFits()) return inconsistent();
      x = 0;
      ++y;
      continue;
    }
    if (!allowed.empty() && std::find(allowed.begin(), allowed.end(), d.Rune) == allowed.end()) {
      return Error(fmt::format("vault contains invalid rune “{}” at {}:\n{}", EncodeUTF8(d.Rune),
                               Point{x, y}.String(), text));
    }
    ++x;
  }
  if (!lineFits()) return inconsistent();
  content = text;
  size = text.empty() ? Point{} : Point{x, y + 1};
  return {};
}

void Vault::Reflect() {
  std::vector<int32_t> all = decodeAll(content);
  auto lineStart = all.begin();
  while (lineStart != all.end()) {
    const auto lineEnd = std::find(lineStart, all.end(), int32_t{'\n'});
    std::reverse(lineStart, lineEnd);
    lineStart = lineEnd == all.end() ? lineEnd : lineEnd + 1;
  }
  content = encodeAll(all);
}

void Vault::Rotate(int n) {
  n %= 4;
  if (n < 0) n += 4;
  if (n >= 2) halfTurn();
  if (n % 2 == 1) quarterTurn();
}

void Vault::quarterTurn() {
  std::vector<int32_t> cells = decodeAll(content);
  std::erase(cells, int32_t{'\n'});
  const int32_t w = size.X;
  const int32_t h = size.Y;
  std::vector<int32_t> turned;
  turned.reserve(cells.size() + static_cast<size_t>(w));
  for (int32_t i = 0; i < w; ++i) {
    if (i > 0) turned.push_back('\n');
    const int32_t column = w - 1 - i;
    for (int32_t y = 0; y < h; ++y) turned.push_back(cells[static_cast<size_t>(y * w + column)]);
  }
  content = encodeAll(turned);
  size = {h, w};
}

void Vault::halfTurn() {
  std::vector<int32_t> all = decodeAll(content);
  std::reverse(all.begin(), all.end());
  content = encodeAll(all);
}

}  // namespace tessera::rl
