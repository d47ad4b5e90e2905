// Sets of level positions as one word per row, bit x standing for column x: the level builder
// tests rectangles, builds masks of terrain kinds and grows areas a row at a time instead of cell
// by cell.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>

#include "sundrelin/dungeon/cells.h"
#include "sundrelin/dungeon/dungeon.h"
#include "sundrelin/rules/pos.h"
#include "tessera/grid.h"

namespace sundrelin {

__extension__ using levelRow = unsigned __int128;

// A set of level positions; positions off the level are never members.
class levelMask {
 public:
  static_assert(DungeonWidth <= 126, "a row and the carry out of it fit in one word");

  bool Has(tessera::Point p) const { return valid(p) && (Row(p.Y) >> p.X & 1) != 0; }
  void Add(tessera::Point p) {
    if (valid(p)) rows[static_cast<size_t>(p.Y)] |= levelRow{1} << p.X;
  }
  void Remove(tessera::Point p) {
    if (valid(p)) rows[static_cast<size_t>(p.Y)] &= ~(levelRow{1} << p.X);
  }
  // Whether a member lies in r. Inline: room placement asks it at every try.
  bool AnyIn(tessera::Range r) const {
    const int32_t x0 = std::max(r.Min.X, 0);
    const int32_t x1 = std::min(r.Max.X, DungeonWidth);
    if (x0 >= x1) return false;
    const levelRow columns = ((levelRow{1} << (x1 - x0)) - 1) << x0;
    for (int32_t y = std::max(r.Min.Y, 0); y < std::min(r.Max.Y, DungeonHeight); ++y) {
      if ((Row(y) & columns) != 0) return true;
    }
    return false;
  }
  // Whether a position is a member of both.
  bool Intersects(const levelMask& other) const;
  levelMask& operator|=(const levelMask& other);
  levelMask& operator&=(const levelMask& other);
  levelMask& operator-=(const levelMask& other);
  // Row y as bits 0..DungeonWidth-1, for 0 <= y < DungeonHeight.
  levelRow Row(int32_t y) const { return rows[static_cast<size_t>(y)]; }
  // Sets row y; bits from DungeonWidth on are dropped.
  void SetRow(int32_t y, levelRow r);

  // The positions of d whose terrain is of one of the kinds.
  static levelMask OfKinds(const dungeon& d, cellkinds::kindSet kinds);
  // The positions one orthogonal step from a member.
  levelMask Around() const;
  // The members, row by row, x fastest.
  template <class Fn>
  void ForEach(Fn&& fn) const {
    for (int32_t y = 0; y < DungeonHeight; ++y) {
      for (levelRow r = Row(y); r != 0; r &= r - 1) fn(tessera::Point{lowestBit(r), y});
    }
  }

 private:
  static int32_t lowestBit(levelRow r) {
    const auto low = static_cast<uint64_t>(r);
    return low != 0 ? __builtin_ctzll(low) : 64 + __builtin_ctzll(static_cast<uint64_t>(r >> 64));
  }

  std::array<levelRow, DungeonHeight> rows{};
};

// The positions of within that orthogonal steps inside within lead to from a seed in it: the
// area that a flood fill from the seeds reaches, in any order.
levelMask FillWithin(const levelMask& seeds, const levelMask& within);

}  // namespace sundrelin
