/*
 * Counts cells in a view and turns a grid into CBOR bytes and back. Encode writes the whole
 * storage next to the view's range, so cells outside the view survive a round trip. Decode builds
 * everything in locals, checks the storage first and then the range against its size, and assigns
 * the members last, which is how a failed decode leaves the grid as it was.
 */
#include "tessera/rl/grid.h"

#include <algorithm>
#include <limits>

#include "tessera/encoding.h"

namespace tessera::rl {

Grid NewGrid(int32_t w, int32_t h) { return Grid::make(w, h, 0); }

int Grid::Count(Cell c) const {
  if (!Ug || Rg.Empty()) return 0;
  const Point size = Size();
  int n = 0;
  for (int32_t y = 0; y < size.Y; ++y) {
    // Cells are contiguous only within a row of the view, so each row start is computed afresh.
    const Cell* row = Ug->Cells.data() + index({0, y});
    n += static_cast<int>(std::count(row, row + size.X, c));
  }
  return n;
}

namespace {

constexpr int64_t int32Min = std::numeric_limits<int32_t>::min();
constexpr int64_t int32Max = std::numeric_limits<int32_t>::max();

// Reads field name of object j as an int32 (left as it is when missing).
bool readField(const json& j, const char* name, int32_t& out) {
  const auto it = j.find(name);
  if (it == j.end()) return true;
  int64_t v = 0;
  // The bounds are checked before the cast below, so narrowing can't change the value.
  if (!ReadInt(*it, int32Min, int32Max, v)) return false;
  out = static_cast<int32_t>(v);
  return true;
}

bool readPoint(const json& j, const char* name, Point& out) {
  const auto it = j.find(name);
  if (it == j.end()) return true;
  // On failure out may already hold a new X, so callers should pass a local.
  return it->is_object() && readField(*it, "X", out.X) && readField(*it, "Y", out.Y);
}

Error decodeStorage(const json& j, std::shared_ptr<gridStorage<Cell>>& out) {
  if (j.is_null()) return {};
  if (!j.is_object()) return Error("grid decoding: storage is not a record");
  auto st = std::make_shared<gridStorage<Cell>>();
  if (!readField(j, "Width", st->Width) || !readField(j, "Height", st->Height) || st->Width < 0 ||
      st->Height < 0) {
    return Error("grid decoding: invalid size");
  }
  // Both sizes are non-negative int32 values, so the 64-bit product can't wrap; 65536 x 65536
  // gives 2^32, not 0.
  const uint64_t n = static_cast<uint64_t>(st->Width) * static_cast<uint64_t>(st->Height);
  const auto cells = j.find("Cells");
  // A missing array counts as zero cells, which suits an empty storage.
  const size_t stored = cells == j.end() ? 0 : cells->is_array() ? cells->size() : SIZE_MAX;
  if (stored != n) return Error("grid decoding: cells do not match the size");
  st->Cells.reserve(stored);
  // With zero cells the iterator may be end(), which must not be dereferenced.
  if (stored > 0) {
    for (const json& c : *cells) {
      int64_t v = 0;
      if (!ReadInt(c, int32Min, int32Max, v)) return Error("grid decoding: invalid cell");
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
  std::shared_ptr<gridStorage<Cell>> st;
  if (const auto it = j.find("Ug"); it != j.end()) {
    if (Error err = decodeStorage(*it, st)) return err;
  }
  tessera::Range rg;
  if (const auto it = j.find("Rg"); it != j.end()) {
    if (!it->is_object() || !readPoint(*it, "Min", rg.Min) || !readPoint(*it, "Max", rg.Max)) {
      return Error("grid decoding: invalid range");
    }
  }
  // Without storage the size is 0 x 0, so a range reaching any cell is refused.
  const Point size = st ? Point{st->Width, st->Height} : Point{};
  // Max is exclusive and may equal the size.
  if (rg.Min.X < 0 || rg.Min.Y < 0 || rg.Min.X > rg.Max.X || rg.Min.Y > rg.Max.Y ||
      rg.Max.X > size.X || rg.Max.Y > size.Y) {
    return Error("grid decoding: range outside the storage");
  }
  // Other grids sharing the old storage keep it.
  Ug = std::move(st);
  Rg = rg;
  return {};
}

}  // namespace tessera::rl
