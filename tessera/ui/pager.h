// A scrollable list of styled lines, one per row, optionally boxed with the position in its
// footer; it can also run as a program's whole model.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "tessera/app.h"
#include "tessera/grid.h"
#include "tessera/messages.h"
#include "tessera/ui/box.h"
#include "tessera/ui/styledtext.h"

namespace tessera::ui {

struct PagerStyle {
  Style LineNum{};  // of the position indicator
};

// An empty list stands for the default keys.
struct PagerKeys {
  std::vector<Key> Down{};
  std::vector<Key> Up{};
  std::vector<Key> Left{};
  std::vector<Key> Right{};
  std::vector<Key> Start{};
  std::vector<Key> PageDown{};
  std::vector<Key> PageUp{};
  std::vector<Key> HalfPageDown{};
  std::vector<Key> HalfPageUp{};
  std::vector<Key> Top{};
  std::vector<Key> Bottom{};
  std::vector<Key> Quit{};
};

enum PagerAction : int {
  PagerPass,
  PagerMove,  // the view changed
  PagerQuit,  // dismissed
};

// Once it has received MsgInit the pager is the program's model: it clears its whole grid when
// drawing and ends the program when dismissed.
class Pager : public Model {
 public:
  Pager() = default;

  // Moves the view back when it would extend past the last line.
  void SetLines(std::vector<StyledText> lines);
  // Scrolls to column x and first line y, kept within the lines.
  void SetCursor(int32_t x, int32_t y);
  void SetBox(std::optional<ui::Box> box);

  // Handles MsgInit, keys and the mouse (positions in the coordinates of the pager's grid); the
  // outcome is read with Action().
  Effect Update(const Msg& msg) override;
  PagerAction Action() const { return action; }
  // The lines area, drawn; the view drawn last time while nothing changed (an empty view for a
  // standalone pager).
  Grid Draw() override;

 private:
  friend Pager NewPager(Grid grid, std::optional<ui::Box> box, std::vector<StyledText> lines,
                        PagerStyle style, PagerKeys keys);

  int32_t frame() const { return box ? 2 : 0; }
  // Rows of the lines area, box included.
  int32_t height() const;
  // Lines shown at once.
  int32_t visible() const;
  int32_t lastIndex() const;
  void down(int32_t k);
  void up(int32_t k);
  void moveIndexTo(int32_t i);
  void handleKey(const Key& key);
  void handleMouse(const MsgMouse& mouse);

  Grid grid;
  std::optional<ui::Box> box;
  std::vector<StyledText> lines;
  PagerStyle style;
  int32_t index = 0;
  int32_t x = 0;
  PagerAction action = PagerPass;
  bool init = false;
  PagerKeys keys;
  bool dirty = false;
  Grid drawn;
};

// A pager on grid showing lines from the first; absent key lists get the defaults.
Pager NewPager(Grid grid, std::optional<ui::Box> box, std::vector<StyledText> lines,
               PagerStyle style = {}, PagerKeys keys = {});

}  // namespace tessera::ui
