/*
 * Draws a frame by filling the edge lines, laying the title and footer over them and setting the
 * corners, with text kept to the cells between the corners.
 */
#include "tessera/ui/box.h"

#include <algorithm>

namespace tessera::ui {

namespace {

constexpr int32_t horizontal = 0x2500;   // ─
constexpr int32_t vertical = 0x2502;     // │
constexpr int32_t topLeft = 0x250C;      // ┌
constexpr int32_t topRight = 0x2510;     // ┐
constexpr int32_t bottomLeft = 0x2514;   // └
constexpr int32_t bottomRight = 0x2518;  // ┘

// Draws text over line, a one-row grid, aligned as asked and cut at the line's end.
void drawOnLine(Grid line, const StyledText& text, Alignment align) {
  if (text.Text().empty()) return;
  const int32_t lineWidth = line.Size().X;
  const int32_t textWidth = text.Size().X;
  int32_t start = 0;
  if (align == AlignCenter) {
    // On a line of 10 cells, 4 characters start at 3, and so do 3 characters: the division drops
    // the half and leaves the spare cell on the right.
    start = (lineWidth - textWidth) / 2;
  } else if (align == AlignRight) {
    start = lineWidth - textWidth;
  }
  // Text wider than the line gives a negative start; raising it to 0 cuts the text's end and keeps
  // its beginning.
  text.Draw(line.Slice({{std::max(start, 0), 0}, {lineWidth, 1}}));
}

}  // namespace

Grid Box::Draw(Grid gd) const {
  const Point size = gd.Size();
  if (size.X < 2 || size.Y < 2) return gd.Slice({});
  const int32_t w = size.X;
  const int32_t h = size.Y;
  // Leaves out both corners; at width 2 it runs from 1 to 1 and is empty.
  Grid top = gd.Slice({{1, 0}, {w - 1, 1}});
  Grid bottom = gd.Slice({{1, h - 1}, {w - 1, h}});
  top.Fill({horizontal, Style});
  drawOnLine(top, Title, AlignTitle);
  bottom.Fill({horizontal, Style});
  drawOnLine(bottom, Footer, AlignFooter);
  gd.Set({0, 0}, {topLeft, Style});
  gd.Set({w - 1, 0}, {topRight, Style});
  gd.Set({0, h - 1}, {bottomLeft, Style});
  gd.Set({w - 1, h - 1}, {bottomRight, Style});
  gd.Slice({{0, 1}, {1, h - 1}}).Fill({vertical, Style});
  gd.Slice({{w - 1, 1}, {w, h - 1}}).Fill({vertical, Style});
  return gd;
}

}  // namespace tessera::ui
