// Level positions: the size of a level, the test that a position lies on it, the game's maps and
// sets keyed by position, and the clipped square around a position that vision workspaces cover.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <vector>

#include "tessera/error.h"
#include "tessera/grid.h"

namespace sundrelin {

inline constexpr int32_t DungeonWidth = 80;
inline constexpr int32_t DungeonHeight = 21;
inline constexpr int32_t DungeonNCells = DungeonWidth * DungeonHeight;

// Whether p lies on the level.
constexpr bool valid(tessera::Point p) {
  return p.X >= 0 && p.X < DungeonWidth && p.Y >= 0 && p.Y < DungeonHeight;
}

// The row-major index of an on-level position.
constexpr int32_t idx(tessera::Point p) { return p.X + DungeonWidth * p.Y; }

template <class V>
class PointMap;
class PointSet;

namespace posdetail {

// Every on-level position at its index, so that a set can hand out references to its keys.
inline constexpr std::array<tessera::Point, DungeonNCells> levelPoints = [] {
  std::array<tessera::Point, DungeonNCells> ps{};
  for (int32_t i = 0; i < DungeonNCells; ++i) {
    ps[static_cast<size_t>(i)] = {i % DungeonWidth, i / DungeonWidth};
  }
  return ps;
}();

// One mark per level position and their count: size and emptiness are immediate, and clearing
// or walking the marks costs one step per word of 64 positions.
class positionMarks {
 public:
  static constexpr int32_t End = DungeonNCells;

  bool Test(int32_t i) const { return (words[word(i)] & bit(i)) != 0; }
  // Whether i was unmarked.
  bool Set(int32_t i) {
    if (Test(i)) return false;
    words[word(i)] |= bit(i);
    ++n;
    return true;
  }
  // Whether i was marked.
  bool Reset(int32_t i) {
    if (!Test(i)) return false;
    words[word(i)] &= ~bit(i);
    --n;
    return true;
  }
  // The first marked index from i on, or End.
  int32_t Next(int32_t i) const {
    if (i >= End) return End;
    size_t w = word(i);
    uint64_t rest = words[w] & (~uint64_t{0} << (i & 63));
    while (rest == 0) {
      if (++w == words.size()) return End;
      rest = words[w];
    }
    return static_cast<int32_t>(w * 64) + std::countr_zero(rest);
  }
  int32_t Count() const { return n; }
  void Clear() {
    if (n == 0) return;
    words.fill(0);
    n = 0;
  }
  friend bool operator==(const positionMarks&, const positionMarks&) = default;

 private:
  static size_t word(int32_t i) { return static_cast<size_t>(i) >> 6; }
  static uint64_t bit(int32_t i) { return uint64_t{1} << (i & 63); }

  std::array<uint64_t, (DungeonNCells + 63) / 64> words{};
  int32_t n = 0;
};

// Walks the marked positions of a container in row-major order; the container hands out the
// entry of an index.
template <class Container, class Entry>
class positionIterator {
 public:
  using iterator_category = std::forward_iterator_tag;
  using value_type = std::remove_const_t<Entry>;
  using difference_type = std::ptrdiff_t;
  using pointer = Entry*;
  using reference = Entry&;

  positionIterator() = default;
  // A mutable iterator converts to a read-only one.
  template <class C, class E, class = std::enable_if_t<std::is_same_v<const C, Container>>>
  positionIterator(const positionIterator<C, E>& it) : c(it.c), i(it.i) {}

  reference operator*() const { return c->entryAt(i); }
  pointer operator->() const { return &c->entryAt(i); }
  positionIterator& operator++() {
    i = c->marks.Next(i + 1);
    return *this;
  }
  positionIterator operator++(int) {
    positionIterator old = *this;
    ++*this;
    return old;
  }
  friend bool operator==(const positionIterator& a, const positionIterator& b) {
    return a.i == b.i;
  }

 private:
  template <class, class>
  friend class positionIterator;
  template <class>
  friend class sundrelin::PointMap;
  friend class sundrelin::PointSet;

  positionIterator(Container& c, int32_t i) : c(&c), i(i) {}

  Container* c = nullptr;
  int32_t i = positionMarks::End;
};

[[noreturn]] inline void offLevel(tessera::Point p) {
  tessera::Panic("position off the level: " + p.String());
}

// What a position map and a position set share: the marks and the questions they answer alone.
class markedPositions {
 public:
  size_t size() const { return static_cast<size_t>(marks.Count()); }
  bool empty() const { return marks.Count() == 0; }
  void clear() { marks.Clear(); }
  bool contains(tessera::Point p) const { return valid(p) && marks.Test(idx(p)); }
  size_t count(tessera::Point p) const { return contains(p) ? 1 : 0; }
  size_t erase(tessera::Point p) { return contains(p) && marks.Reset(idx(p)) ? 1 : 0; }

  friend bool operator==(const markedPositions&, const markedPositions&) = default;

 protected:
  positionMarks marks;
};

}  // namespace posdetail

// A map keyed by on-level position: one slot per position with a presence mark, so that lookups
// are an index, entries cost no allocation once the map holds its first one, and iteration runs in
// row-major order (y, then x). It answers the part of the std::unordered_map interface the game
// uses; keys off the level are never present, and inserting one is a programming error.
template <class V>
class PointMap : public posdetail::markedPositions {
 public:
  using key_type = tessera::Point;
  using mapped_type = V;
  using value_type = std::pair<const tessera::Point, V>;
  using size_type = size_t;
  using iterator = posdetail::positionIterator<PointMap, value_type>;
  using const_iterator = posdetail::positionIterator<const PointMap, const value_type>;

  PointMap() = default;
  PointMap(std::initializer_list<value_type> entries) {
    for (const value_type& e : entries) insert(e);
  }
  PointMap(const PointMap& o) : markedPositions(o), slots(o.slots) {}
  PointMap(PointMap&& o) noexcept : markedPositions(o), slots(std::move(o.slots)) { o.clear(); }
  // Assignment keeps this map's slots: copying into a warm map allocates nothing.
  PointMap& operator=(const PointMap& o) {
    if (this == &o) return *this;
    clear();
    for (const value_type& e : o) (*this)[e.first] = e.second;
    return *this;
  }
  PointMap& operator=(PointMap&& o) noexcept {
    marks = o.marks;
    slots.swap(o.slots);
    o.clear();
    return *this;
  }

  iterator begin() { return {*this, marks.Next(0)}; }
  iterator end() { return {*this, posdetail::positionMarks::End}; }
  const_iterator begin() const { return {*this, marks.Next(0)}; }
  const_iterator end() const { return {*this, posdetail::positionMarks::End}; }
  const_iterator cbegin() const { return begin(); }
  const_iterator cend() const { return end(); }

  iterator find(tessera::Point p) { return contains(p) ? iterator{*this, idx(p)} : end(); }
  const_iterator find(tessera::Point p) const {
    return contains(p) ? const_iterator{*this, idx(p)} : end();
  }
  V& at(tessera::Point p) { return const_cast<V&>(std::as_const(*this).at(p)); }
  const V& at(tessera::Point p) const {
    if (!contains(p)) throw std::out_of_range("no entry at " + p.String());
    return slots[static_cast<size_t>(idx(p))].second;
  }

  V& operator[](tessera::Point p) { return try_emplace(p).first->second; }
  template <class... Args>
  std::pair<iterator, bool> try_emplace(tessera::Point p, Args&&... args) {
    const int32_t i = slotFor(p);
    const bool added = marks.Set(i);
    if (added) slots[static_cast<size_t>(i)].second = V(std::forward<Args>(args)...);
    return {iterator{*this, i}, added};
  }
  template <class... Args>
  std::pair<iterator, bool> emplace(tessera::Point p, Args&&... args) {
    return try_emplace(p, std::forward<Args>(args)...);
  }
  std::pair<iterator, bool> insert(const value_type& e) { return try_emplace(e.first, e.second); }

  using markedPositions::erase;
  iterator erase(const_iterator it) {
    marks.Reset(it.i);
    return {*this, marks.Next(it.i + 1)};
  }
  iterator erase(iterator it) { return erase(const_iterator(it)); }
  template <class Pred>
  friend size_t erase_if(PointMap& m, Pred pred) {
    const size_t before = m.size();
    for (auto it = m.begin(); it != m.end();) it = pred(*it) ? m.erase(it) : std::next(it);
    return before - m.size();
  }

  friend bool operator==(const PointMap& a, const PointMap& b) {
    return a.marks == b.marks && std::equal(a.begin(), a.end(), b.begin());
  }

 private:
  friend iterator;
  friend const_iterator;

  value_type& entryAt(int32_t i) { return slots[static_cast<size_t>(i)]; }
  const value_type& entryAt(int32_t i) const { return slots[static_cast<size_t>(i)]; }

  // The index of an on-level key, with the slots made on first use. An unmarked slot holds
  // whatever it held last; a new entry overwrites it.
  int32_t slotFor(tessera::Point p) {
    if (!valid(p)) posdetail::offLevel(p);
    if (slots.empty()) {
      slots.reserve(static_cast<size_t>(DungeonNCells));
      for (const tessera::Point q : posdetail::levelPoints) slots.emplace_back(q, V{});
    }
    return idx(p);
  }

  std::vector<value_type> slots;
};

// A set of on-level positions: the presence marks alone, with nothing on the heap.
class PointSet : public posdetail::markedPositions {
 public:
  using key_type = tessera::Point;
  using value_type = tessera::Point;
  using size_type = size_t;
  using const_iterator = posdetail::positionIterator<const PointSet, const tessera::Point>;
  using iterator = const_iterator;

  PointSet() = default;
  PointSet(std::initializer_list<tessera::Point> ps) {
    for (const tessera::Point p : ps) insert(p);
  }

  const_iterator begin() const { return {*this, marks.Next(0)}; }
  const_iterator end() const { return {*this, posdetail::positionMarks::End}; }
  const_iterator cbegin() const { return begin(); }
  const_iterator cend() const { return end(); }

  const_iterator find(tessera::Point p) const {
    return contains(p) ? const_iterator{*this, idx(p)} : end();
  }

  std::pair<iterator, bool> insert(tessera::Point p) {
    if (!valid(p)) posdetail::offLevel(p);
    const bool added = marks.Set(idx(p));
    return {iterator{*this, idx(p)}, added};
  }
  std::pair<iterator, bool> emplace(tessera::Point p) { return insert(p); }
  using markedPositions::erase;
  iterator erase(const_iterator it) {
    marks.Reset(it.i);
    return {*this, marks.Next(it.i + 1)};
  }

  friend bool operator==(const PointSet&, const PointSet&) = default;

 private:
  friend const_iterator;

  const tessera::Point& entryAt(int32_t i) const {
    return posdetail::levelPoints[static_cast<size_t>(i)];
  }
};

// The square of radius r around p, clipped to the level; an empty result is the empty range at
// (0, 0).
inline tessera::Range visionRange(tessera::Point p, int32_t r) {
  const tessera::Range rg{
      {std::max(p.X - r, 0), std::max(p.Y - r, 0)},
      {std::min(p.X + r + 1, DungeonWidth), std::min(p.Y + r + 1, DungeonHeight)}};
  return rg.Empty() ? tessera::Range{} : rg;
}

}  // namespace sundrelin
