/*
 * Sizes a label from its text, its box's title and the frame, then draws the box, clears the
 * inside and draws the text there.
 */
#include "tessera/ui/label.h"

#include <algorithm>
#include <utility>

namespace tessera::ui {

Label NewLabel(StyledText content) { return Label{std::move(content), std::nullopt, true}; }

Grid Label::Draw(Grid gd) const {
  Point textSize = Content.Size();
  const int32_t frame = Box ? 2 : 0;
  if (Box) textSize.X = std::max(textSize.X, Box->Title.Size().X);
  const int32_t width = AdjustWidth ? textSize.X + frame : gd.Size().X;
  const Grid label = gd.Slice({{0, 0}, {width, textSize.Y + frame}});
  Grid inner = label;
  if (Box) {
    Box->Draw(label);
    inner = label.Slice({{1, 1}, label.Size().Shift(-1, -1)});
  }
  // Without this, old cells could show through beside lines shorter than the label.
  inner.Fill({' ', Content.Style()});
  Content.Draw(inner);
  return label;
}

}  // namespace tessera::ui
