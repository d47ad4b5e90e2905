// Integer geometry: points and half-open ranges, x to the right and y downwards.
#pragma once

#include <cstdint>
#include <string>

namespace tessera {

struct Range;

struct Point {
  int32_t X = 0;
  int32_t Y = 0;

  constexpr Point Add(Point q) const { return {X + q.X, Y + q.Y}; }
  constexpr Point Sub(Point q) const { return {X - q.X, Y - q.Y}; }
  constexpr Point Shift(int32_t x, int32_t y) const { return {X + x, Y + y}; }
  constexpr bool In(const Range& rg) const;
  std::string String() const;

  friend constexpr bool operator==(Point, Point) = default;
};

struct Range {
  Point Min;
  Point Max;

  constexpr Point Size() const { return Max.Sub(Min); }
  constexpr bool Empty() const { return Min.X >= Max.X || Min.Y >= Max.Y; }
  constexpr Range Add(Point p) const { return {Min.Add(p), Max.Add(p)}; }
  constexpr Range Sub(Point p) const { return {Min.Sub(p), Max.Sub(p)}; }
  Range Shift(int32_t x0, int32_t y0, int32_t x1, int32_t y1) const;
  Range Intersect(const Range& r) const;
  Range Union(const Range& r) const;
  bool Overlaps(const Range& r) const { return !Intersect(r).Empty(); }
  Range Line(int32_t y) const;
  Range Lines(int32_t y0, int32_t y1) const;
  Range Column(int32_t x) const;
  Range Columns(int32_t x0, int32_t x1) const;
  std::string String() const;

  // Calls fn(p) for every point, row by row, x fastest.
  template <class Fn>
  void Iter(Fn&& fn) const {
    for (int32_t y = Min.Y; y < Max.Y; ++y) {
      for (int32_t x = Min.X; x < Max.X; ++x) fn(Point{x, y});
    }
  }

  friend constexpr bool operator==(const Range&, const Range&) = default;
};

constexpr bool Point::In(const Range& rg) const {
  return X >= rg.Min.X && X < rg.Max.X && Y >= rg.Min.Y && Y < rg.Max.Y;
}

// The range with corners (x0, y0) and (x1, y1), in either order.
Range NewRange(int32_t x0, int32_t y0, int32_t x1, int32_t y1);

}  // namespace tessera
