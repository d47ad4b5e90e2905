#include "sundrelin/dungeon/levelmask.h"

namespace sundrelin {

namespace {

constexpr levelRow levelRowBits = (levelRow{1} << DungeonWidth) - 1;

// The runs of within that hold a seed, for seeds inside within. Towards higher columns the carry
// of within + seeds runs through each such run; towards lower ones the seeds spread by doubling
// steps, each over the columns whose whole span is inside within.
levelRow seededRuns(levelRow seeds, levelRow within) {
  const levelRow up = (((within + seeds) ^ within) & within) | seeds;
  levelRow down = seeds;
  levelRow span = within;
  for (int shift = 1; shift < DungeonWidth; shift *= 2) {
    down |= span & (down >> shift);
    span &= span >> shift;
  }
  return up | down;
}

}  // namespace

bool levelMask::Intersects(const levelMask& other) const {
  levelRow any = 0;
  for (size_t y = 0; y < rows.size(); ++y) any |= rows[y] & other.rows[y];
  return any != 0;
}

levelMask& levelMask::operator|=(const levelMask& other) {
  for (size_t y = 0; y < rows.size(); ++y) rows[y] |= other.rows[y];
  return *this;
}

levelMask& levelMask::operator&=(const levelMask& other) {
  for (size_t y = 0; y < rows.size(); ++y) rows[y] &= other.rows[y];
  return *this;
}

levelMask& levelMask::operator-=(const levelMask& other) {
  for (size_t y = 0; y < rows.size(); ++y) rows[y] &= ~other.rows[y];
  return *this;
}

void levelMask::SetRow(int32_t y, levelRow r) { rows[static_cast<size_t>(y)] = r & levelRowBits; }

levelMask levelMask::OfKinds(const dungeon& d, cellkinds::kindSet kinds) {
  static_assert(CellKinds <= 32 && DungeonWidth > 64, "a kind is a bit of a word; a row two words");
  // A kind from CellKinds to 31 has a zero bit in kinds; one beyond, only from corrupted data, has
  // none at all.
  const auto bitOf = [kinds](tessera::rl::Cell c) -> uint64_t {
    const auto k = static_cast<uint32_t>(terrain(static_cast<cell>(c)));
    return k < 32 ? kinds >> k & 1 : 0;
  };
  levelMask m;
  for (int32_t y = 0; y < DungeonHeight; ++y) {
    uint64_t low = 0;
    uint64_t high = 0;
    for (int32_t x = 0; x < 64; ++x) low |= bitOf(d.Grid.AtU({x, y})) << x;
    for (int32_t x = 64; x < DungeonWidth; ++x) high |= bitOf(d.Grid.AtU({x, y})) << (x - 64);
    m.SetRow(y, levelRow{high} << 64 | low);
  }
  return m;
}

levelMask levelMask::Around() const {
  levelMask m;
  for (int32_t y = 0; y < DungeonHeight; ++y) {
    const levelRow r = Row(y);
    levelRow near = r << 1 | r >> 1;
    if (y > 0) near |= Row(y - 1);
    if (y + 1 < DungeonHeight) near |= Row(y + 1);
    m.SetRow(y, near);
  }
  return m;
}

levelMask FillWithin(const levelMask& seeds, const levelMask& within) {
  levelMask f;
  for (int32_t y = 0; y < DungeonHeight; ++y) {
    f.SetRow(y, seededRuns(seeds.Row(y) & within.Row(y), within.Row(y)));
  }
  // Sweeps down and up the rows until no row gains a position from the rows beside it.
  bool changed = true;
  const auto grow = [&](int32_t y) {
    levelRow near = 0;
    if (y > 0) near |= f.Row(y - 1);
    if (y + 1 < DungeonHeight) near |= f.Row(y + 1);
    const levelRow have = f.Row(y);
    const levelRow fresh = near & within.Row(y) & ~have;
    if (fresh == 0) return;
    f.SetRow(y, seededRuns(have | fresh, within.Row(y)));
    changed = true;
  };
  while (changed) {
    changed = false;
    for (int32_t y = 0; y < DungeonHeight; ++y) grow(y);
    for (int32_t y = DungeonHeight - 1; y >= 0; --y) grow(y);
  }
  return f;
}

}  // namespace sundrelin
