#include "tessera/rl/mapgen.h"

#include <algorithm>
#include <vector>

#include "fmt/format.h"

namespace tessera::rl {
namespace {

// Counts walls in squares of the grid in constant time: prefix sums of the walls, rebuilt once
// per pass of the automaton, since every cell of a pass asks for one or two squares.
class wallCounter {
 public:
  void Build(const Grid& gd, Cell wall) {
    size = gd.Size();
    const size_t stride = static_cast<size_t>(size.X) + 1;
    sums.assign(stride * (static_cast<size_t>(size.Y) + 1), 0);
    for (int32_t y = 0; y < size.Y; ++y) {
      int row = 0;
      for (int32_t x = 0; x < size.X; ++x) {
        row += gd.AtU({x, y}) == wall ? 1 : 0;
        sums[(y + 1) * stride + x + 1] = sums[y * stride + x + 1] + row;
      }
    }
  }

  // Walls in the square of radius d around p (p on the grid), p included; positions outside the
  // grid count as walls when outsideIsWall.
  int Around(Point p, int d, bool outsideIsWall) const {
    const int32_t x0 = std::max(p.X - d, 0);
    const int32_t y0 = std::max(p.Y - d, 0);
    const int32_t x1 = std::min(p.X + d + 1, size.X);
    const int32_t y1 = std::min(p.Y + d + 1, size.Y);
    int n = at(x1, y1) - at(x0, y1) - at(x1, y0) + at(x0, y0);
    if (outsideIsWall) n += (2 * d + 1) * (2 * d + 1) - (x1 - x0) * (y1 - y0);
    return n;
  }

 private:
  int at(int32_t x, int32_t y) const {
    return sums[static_cast<size_t>(y) * (static_cast<size_t>(size.X) + 1) +
                static_cast<size_t>(x)];
  }

  Point size;
  std::vector<int> sums;
};

bool becomesWall(const CellularAutomataRule& rule, const wallCounter& walls, Point p) {
  // walls2 never exceeds 25, so a higher cutoff would wall every cell: it switches the test off.
  constexpr int highestCutoff2 = 24;
  const auto walls1 = [&] { return walls.Around(p, 1, rule.WallsOutOfRange); };
  const auto walls2 = [&] { return walls.Around(p, 2, rule.WallsOutOfRange); };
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
  wallCounter walls;
  for (const CellularAutomataRule& rule : rules) {
    for (int rep = 0; rep < rule.Reps; ++rep) {
      walls.Build(Grid, wall);
      scratch.Map([&](Point p, Cell) { return becomesWall(rule, walls, p) ? wall : ground; });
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
