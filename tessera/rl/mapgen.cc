#include "tessera/rl/mapgen.h"

#include <algorithm>
#include <vector>

#include "fmt/format.h"

namespace tessera::rl {
namespace {

// The automaton on a mask of walls framed by two cells of what lies outside the grid, so that
// the walls of the squares of radius 1 and 2 around a cell are counted without clamping: a row
// at a time, from the column sums of its three and five rows.
class wallMask {
 public:
  wallMask(const Grid& gd, Cell wall)
      : w(gd.Size().X),
        h(gd.Size().Y),
        stride(static_cast<size_t>(w) + 4),
        cells(stride * (static_cast<size_t>(h) + 4)),
        next(cells.size()),
        column3(stride),
        column5(stride) {
    for (int32_t y = 0; y < h; ++y) {
      uint8_t* row = rowAt(cells, y);
      for (int32_t x = 0; x < w; ++x) row[x] = gd.AtU({x, y}) == wall ? 1 : 0;
    }
  }

  bool IsWall(Point p) { return rowAt(cells, p.Y)[p.X] != 0; }

  // Sets the frame of both buffers to what positions outside the grid count as.
  void Frame(bool outsideIsWall) {
    const uint8_t v = outsideIsWall ? 1 : 0;
    for (std::vector<uint8_t>* buf : {&cells, &next}) {
      for (int32_t y = -2; y < h + 2; ++y) {
        uint8_t* row = rowAt(*buf, y);
        if (y < 0 || y >= h) {
          std::fill(row - 2, row + w + 2, v);
        } else {
          row[-2] = row[-1] = row[w] = row[w + 1] = v;
        }
      }
    }
  }

  void Step(const CellularAutomataRule& rule) {
    // A cell becomes wall when walls1 >= least1 or walls2 < below2; the bounds switch a test off
    // by lying beyond the counts (at most 9 and 25), so that the loop over a row has no branch.
    constexpr int highestCutoff2 = 24;
    const bool test2 = rule.WCutoff2 <= highestCutoff2;
    const bool test1 = !test2 || rule.WCutoff1 > 0;
    const auto least1 = static_cast<uint8_t>(test1 ? std::clamp(rule.WCutoff1, 0, 10) : 10);
    const auto below2 = static_cast<uint8_t>(test2 ? std::clamp(rule.WCutoff2 + 1, 0, 26) : 0);
    for (int32_t y = 0; y < h; ++y) {
      columnSums(rowAt(cells, y - 2) - 2, rowAt(cells, y - 1) - 2, rowAt(cells, y) - 2,
                 rowAt(cells, y + 1) - 2, rowAt(cells, y + 2) - 2, column3.data(), column5.data(),
                 stride);
      nextRow(column3.data(), column5.data(), rowAt(next, y), w, least1, below2);
    }
    cells.swap(next);
  }

 private:
  // Byte stores may alias anything: the rows are passed as unaliased, so that the loops over them
  // are vectorised.
  static void columnSums(const uint8_t* __restrict r0, const uint8_t* __restrict r1,
                         const uint8_t* __restrict r2, const uint8_t* __restrict r3,
                         const uint8_t* __restrict r4, uint8_t* __restrict c3,
                         uint8_t* __restrict c5, size_t n) {
    for (size_t i = 0; i < n; ++i) {
      c3[i] = static_cast<uint8_t>(r1[i] + r2[i] + r3[i]);
      c5[i] = static_cast<uint8_t>(c3[i] + r0[i] + r4[i]);
    }
  }

  static void nextRow(const uint8_t* __restrict c3, const uint8_t* __restrict c5,
                      uint8_t* __restrict out, int32_t w, uint8_t least1, uint8_t below2) {
    for (int32_t x = 0; x < w; ++x) {
      const auto i = static_cast<size_t>(x) + 2;
      const auto walls1 = static_cast<uint8_t>(c3[i - 1] + c3[i] + c3[i + 1]);
      const auto walls2 =
          static_cast<uint8_t>(c5[i - 2] + c5[i - 1] + c5[i] + c5[i + 1] + c5[i + 2]);
      out[x] = static_cast<uint8_t>((walls1 >= least1) | (walls2 < below2));
    }
  }

  // The cell (0, y) of buf; the frame lies at x and y of -2, -1, w, w + 1 and h, h + 1.
  uint8_t* rowAt(std::vector<uint8_t>& buf, int32_t y) {
    return buf.data() + static_cast<size_t>(y + 2) * stride + 2;
  }

  int32_t w;
  int32_t h;
  size_t stride;
  std::vector<uint8_t> cells;
  std::vector<uint8_t> next;
  std::vector<uint8_t> column3;
  std::vector<uint8_t> column5;
};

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

int MapGen::CellularAutomataCave(Cell wall, Cell ground, double winit,
                                 std::span<const CellularAutomataRule> rules) {
  winit = std::max(std::min(winit, 0.9), 0.1);
  Grid.FillFunc([&] { return winit > Rand->Float64() ? wall : ground; });
  bool stepped = false;
  wallMask mask(Grid, wall);
  for (const CellularAutomataRule& rule : rules) {
    mask.Frame(rule.WallsOutOfRange);
    for (int rep = 0; rep < rule.Reps; ++rep) {
      mask.Step(rule);
      stepped = true;
    }
  }
  if (stepped) Grid.Map([&](Point p, Cell) { return mask.IsWall(p) ? wall : ground; });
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
