#include "tessera/rl/grid.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>

#include "fmt/format.h"
#include "tessera/encoding.h"

namespace tessera::rl {

Grid NewGrid(int32_t w, int32_t h) {
  if (w < 0 || h < 0) Panic(fmt::format("negative dimensions: NewGrid({},{})", w, h));
  Grid gd;
  gd.Ug = std::make_shared<grid>();
  gd.Ug->Cells.assign(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
  gd.Ug->Width = w;
  gd.Ug->Height = h;
  gd.Rg = {{0, 0}, {w, h}};
  return gd;
}

Grid Grid::Slice(const tessera::Range& rg) const {
  const Point size = Size();
  const Point min = Rg.Min.Add({std::max(rg.Min.X, 0), std::max(rg.Min.Y, 0)});
  Point max = Rg.Min.Add({std::min(rg.Max.X, size.X), std::min(rg.Max.Y, size.Y)});
  // A maximum left of or above the minimum gives an empty view, never a negative size.
  max = {std::max(max.X, min.X), std::max(max.Y, min.Y)};
  Grid gd = *this;
  gd.Rg = {min, max};
  return gd;
}

void Grid::Fill(Cell c) {
  if (!Ug || Rg.Empty()) return;
  const Point size = Size();
  Cell* cells = Ug->Cells.data();
  const size_t w = static_cast<size_t>(Ug->Width);
  const size_t first = index({0, 0});
  if (size.X > 8) {
    std::fill_n(cells + first, size.X, c);
    for (int32_t y = 1; y < size.Y; ++y) {
      std::memcpy(cells + first + y * w, cells + first, sizeof(Cell) * size.X);
    }
  } else if (size.X == 1) {
    for (int32_t y = 0; y < size.Y; ++y) cells[first + y * w] = c;
  } else {
    for (int32_t y = 0; y < size.Y; ++y) {
      for (int32_t x = 0; x < size.X; ++x) cells[first + y * w + x] = c;
    }
  }
}

int Grid::Count(Cell c) const {
  if (!Ug || Rg.Empty()) return 0;
  const Point size = Size();
  int n = 0;
  for (int32_t y = 0; y < size.Y; ++y) {
    const Cell* row = Ug->Cells.data() + index({0, y});
    n += static_cast<int>(std::count(row, row + size.X, c));
  }
  return n;
}

Point Grid::Copy(const Grid& src) {
  if (!Ug || !src.Ug) return {};
  const Point dsize = Size();
  const Point ssize = src.Size();
  const int32_t w = std::min(dsize.X, ssize.X);
  const int32_t h = std::min(dsize.Y, ssize.Y);
  if (w < 1 || h < 1) return {};
  const bool shared = Ug == src.Ug;
  if (shared && Rg == src.Rg) return {w, h};
  Cell* dst = Ug->Cells.data();
  const Cell* from = src.Ug->Cells.data();
  const size_t dw = static_cast<size_t>(Ug->Width);
  const size_t sw = static_cast<size_t>(src.Ug->Width);
  const size_t d0 = index({0, 0});
  const size_t s0 = src.index({0, 0});
  if (!shared && ssize.X <= 4) {
    for (int32_t y = 0; y < h; ++y) {
      for (int32_t x = 0; x < w; ++x) dst[d0 + y * dw + x] = from[s0 + y * sw + x];
    }
    return {w, h};
  }
  // Rows may overlap within shared storage: memmove handles one row, and the order of rows
  // keeps a source row from being overwritten before it is read.
  const size_t rowBytes = sizeof(Cell) * static_cast<size_t>(w);
  if (shared && Rg.Overlaps(src.Rg) && src.Rg.Min.Y < Rg.Min.Y) {
    for (int32_t y = h - 1; y >= 0; --y) {
      std::memmove(dst + d0 + y * dw, from + s0 + y * sw, rowBytes);
    }
  } else {
    for (int32_t y = 0; y < h; ++y) std::memmove(dst + d0 + y * dw, from + s0 + y * sw, rowBytes);
  }
  return {w, h};
}

GridIterator Grid::Iterator() const {
  GridIterator it;
  if (!Ug) return it;
  it.cells = Ug->Cells.data();
  it.w = Ug->Width;
  it.rg = Rg;
  // An empty view keeps max at (-1,-1) so that Next never leaves the start.
  it.max = Rg.Empty() ? Point{-1, -1} : Size().Shift(-1, -1);
  it.nlstep = Ug->Width - Size().X + 1;
  it.Reset();
  return it;
}

bool GridIterator::Next() {
  if (!cells) return false;
  if (p.X < max.X) {
    ++p.X;
    ++i;
    return true;
  }
  if (p.Y < max.Y) {
    p.X = 0;
    ++p.Y;
    i += nlstep;
    return true;
  }
  return false;
}

void GridIterator::Reset() {
  p = {-1, 0};
  i = static_cast<std::ptrdiff_t>(rg.Min.Y) * w + rg.Min.X - 1;
}

namespace {

// Reads an integer in lo..hi; floats, texts and out-of-range values fail.
bool readInt(const json& j, int64_t lo, int64_t hi, int64_t& out) {
  if (j.is_number_unsigned()) {
    const uint64_t u = j.get<uint64_t>();
    if (u > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return false;
    out = static_cast<int64_t>(u);
  } else if (j.is_number_integer()) {
    out = j.get<int64_t>();
  } else {
    return false;
  }
  return out >= lo && out <= hi;
}

constexpr int64_t int32Min = std::numeric_limits<int32_t>::min();
constexpr int64_t int32Max = std::numeric_limits<int32_t>::max();

// Reads field name of object j as an int32 (left as it is when missing).
bool readField(const json& j, const char* name, int32_t& out) {
  const auto it = j.find(name);
  if (it == j.end()) return true;
  int64_t v = 0;
  if (!readInt(*it, int32Min, int32Max, v)) return false;
  out = static_cast<int32_t>(v);
  return true;
}

bool readPoint(const json& j, const char* name, Point& out) {
  const auto it = j.find(name);
  if (it == j.end()) return true;
  return it->is_object() && readField(*it, "X", out.X) && readField(*it, "Y", out.Y);
}

Error decodeStorage(const json& j, std::shared_ptr<grid>& out) {
  if (j.is_null()) return {};
  if (!j.is_object()) return Error("grid decoding: storage is not a record");
  auto st = std::make_shared<grid>();
  if (!readField(j, "Width", st->Width) || !readField(j, "Height", st->Height) || st->Width < 0 ||
      st->Height < 0) {
    return Error("grid decoding: invalid size");
  }
  const uint64_t n = static_cast<uint64_t>(st->Width) * static_cast<uint64_t>(st->Height);
  const auto cells = j.find("Cells");
  const size_t stored = cells == j.end() ? 0 : cells->is_array() ? cells->size() : SIZE_MAX;
  if (stored != n) return Error("grid decoding: cells do not match the size");
  st->Cells.reserve(stored);
  if (stored > 0) {
    for (const json& c : *cells) {
      int64_t v = 0;
      if (!readInt(c, int32Min, int32Max, v)) return Error("grid decoding: invalid cell");
      st->Cells.push_back(static_cast<Cell>(v));
    }
  }
  out = std::move(st);
  return {};
}

}  // namespace

std::vector<uint8_t> Grid::Encode() const {
  json ug = nullptr;
  if (Ug) ug = json{{"Cells", Ug->Cells}, {"Width", Ug->Width}, {"Height", Ug->Height}};
  return json::to_cbor(json{{"Ug", std::move(ug)}, {"Rg", Rg}});
}

Error Grid::Decode(std::span<const uint8_t> bytes) {
  json j;
  if (Error err = ParseCBOR(bytes, j)) return Error("grid decoding: " + err.Text());
  if (!j.is_object()) return Error("grid decoding: not a record");
  std::shared_ptr<grid> st;
  if (const auto it = j.find("Ug"); it != j.end()) {
    if (Error err = decodeStorage(*it, st)) return err;
  }
  tessera::Range rg;
  if (const auto it = j.find("Rg"); it != j.end()) {
    if (!it->is_object() || !readPoint(*it, "Min", rg.Min) || !readPoint(*it, "Max", rg.Max)) {
      return Error("grid decoding: invalid range");
    }
  }
  const Point size = st ? Point{st->Width, st->Height} : Point{};
  if (rg.Min.X < 0 || rg.Min.Y < 0 || rg.Min.X > rg.Max.X || rg.Min.Y > rg.Max.Y ||
      rg.Max.X > size.X || rg.Max.Y > size.Y) {
    return Error("grid decoding: range outside the storage");
  }
  Ug = std::move(st);
  Rg = rg;
  return {};
}

}  // namespace tessera::rl
