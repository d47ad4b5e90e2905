// A styled text drawn in an optional box, over a cleared background.
#pragma once

#include <optional>
#include <string>
#include <utility>

#include "tessera/grid.h"
#include "tessera/ui/box.h"
#include "tessera/ui/styledtext.h"

namespace tessera::ui {

struct Label {
  StyledText Content{};
  std::optional<ui::Box> Box{};
  // True: as wide as the text (plus the frame); false: as wide as the grid drawn into.
  bool AdjustWidth = true;

  void SetText(std::string s) { Content = Content.WithText(std::move(s)); }
  // Draws into the top-left part of gd and returns the part used.
  Grid Draw(Grid gd) const;
};

// A label without a box that adjusts its width to the text.
Label NewLabel(StyledText content);

}  // namespace tessera::ui
