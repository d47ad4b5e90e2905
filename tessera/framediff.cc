/*
 * Lists the cells to redraw by comparing the given grid with a retained copy, which is brought up
 * to date as differences are found. A full refresh skips the comparison and lists the whole
 * storage.
 */
#include "tessera/framediff.h"

#include <chrono>
#include <cstring>
#include <span>

namespace tessera {

const Frame& frameDiff::computeFrame(const Grid& gd, bool full) {
  frame.Cells.clear();
  if (!gd.HasStorage() || (gd.Bounds().Empty() && !full)) return frame;
  const Point storage = gd.StorageSize();
  if (!grid.HasStorage() || grid.Size() != storage) {
    // The copy has the size of the storage, not of the view, so the view's bounds select the same
    // cells in both.
    grid = grid.HasStorage() ? grid.Resize(storage.X, storage.Y) : NewGrid(storage.X, storage.Y);
    frame.Width = storage.X;
    frame.Height = storage.Y;
  }
  frame.Time = std::chrono::system_clock::now();
  if (full) {
    const Grid whole = gd.WholeStorage();
    grid.Copy(whole);
    for (int32_t y = 0; y < storage.Y; ++y) {
      const std::span<const Cell> row = whole.Row(y);
      for (int32_t x = 0; x < storage.X; ++x) frame.Cells.push_back({row[x], {x, y}});
    }
    return frame;
  }
  const Grid last = grid.Slice(gd.Bounds());
  const Point size = gd.Size();
  for (int32_t y = 0; y < size.Y; ++y) {
    const std::span<const Cell> row = gd.Row(y);
    const std::span<Cell> lastRow = last.Row(y);
    if (std::memcmp(row.data(), lastRow.data(), row.size_bytes()) == 0) continue;
    for (int32_t x = 0; x < size.X; ++x) {
      if (row[x] == lastRow[x]) continue;
      // The slice shares cells with the retained copy, so this write keeps an unchanged cell out
      // of the next frame.
      lastRow[x] = row[x];
      frame.Cells.push_back({row[x], {x, y}});
    }
  }
  return frame;
}

}  // namespace tessera
