/*
 * Shows a window of styled lines, starting at line index and column x, and moves it in answer to
 * keys and the mouse. Update clears the last outcome, lets the key or mouse handler change the
 * position, and marks the view dirty if anything came of it; Draw paints when dirty and otherwise
 * returns without painting. The position is kept so that index plus the visible lines never
 * exceeds the number of lines, which lets Draw index the list without further checks. MsgInit
 * switches from an embedded part to the program's model, which changes what Draw covers and what
 * quitting returns.
 */
#include "tessera/ui/pager.h"

#include <algorithm>
#include <initializer_list>
#include <string>
#include <typeinfo>
#include <utility>

#include "fmt/printf.h"
#include "tessera/ui/defaultkeys.h"

namespace tessera::ui {

namespace {

constexpr int32_t horizontalStep = 8;

}  // namespace

Pager NewPager(Grid grid, std::optional<ui::Box> box, std::vector<StyledText> lines,
               PagerStyle style, PagerKeys keys) {
  // These lists are filled in before they are moved into the pager, so the handlers never have to
  // deal with an absent list.
  DefaultKeys(keys.Down, {"ArrowDown", "j"});
  DefaultKeys(keys.Up, {"ArrowUp", "k"});
  DefaultKeys(keys.Left, {"ArrowLeft", "h"});
  DefaultKeys(keys.Right, {"ArrowRight", "l"});
  DefaultKeys(keys.Start, {"^", "0"});
  DefaultKeys(keys.PageDown, {"PageDown", "f"});
  DefaultKeys(keys.PageUp, {"PageUp", "b"});
  DefaultKeys(keys.HalfPageDown, {"Enter", "d"});
  DefaultKeys(keys.HalfPageUp, {"Backspace", "u"});
  DefaultKeys(keys.Top, {"Home", "g"});
  DefaultKeys(keys.Bottom, {"End", "G"});
  DefaultKeys(keys.Quit, {"Escape", "q", "Q"});
  Pager pg;
  pg.grid = std::move(grid);
  pg.box = std::move(box);
  pg.lines = std::move(lines);
  pg.style = style;
  pg.keys = std::move(keys);
  pg.dirty = true;
  return pg;
}

// The list takes only the rows it needs: with a box, 5 lines in a grid of 23 rows use 7, and 100
// lines use all 23.
int32_t Pager::height() const {
  return std::min(grid.Size().Y, static_cast<int32_t>(lines.size()) + frame());
}

// A grid too low for its box shows no line at all.
int32_t Pager::visible() const { return std::max(height() - frame(), 0); }

// Never negative: at most as many lines are visible as there are.
int32_t Pager::lastIndex() const { return static_cast<int32_t>(lines.size()) - visible(); }

void Pager::SetLines(std::vector<StyledText> list) {
  lines = std::move(list);
  // lastIndex() reads the new list, so the list must be replaced first. A position still in range
  // stays as it is.
  index = std::min(index, lastIndex());
  dirty = true;
}

void Pager::SetCursor(int32_t col, int32_t y) {
  x = std::max(col, 0);
  // The upper bound is never below 0, as clamp requires, even for an empty list.
  index = std::clamp(y, 0, lastIndex());
  dirty = true;
}

void Pager::SetBox(std::optional<ui::Box> b) {
  box = std::move(b);
  // Without its frame the view grows, and it must not grow past the last line.
  index = std::min(index, lastIndex());
  dirty = true;
}

void Pager::down(int32_t k) {
  // Cuts the step to what is left below. The outcome stays PagerPass when nothing moves, and a
  // step of -1, which a page key gives when no line is visible, is dropped too.
  k = std::min(k, lastIndex() - index);
  if (k <= 0) return;
  index += k;
  action = PagerMove;
}

void Pager::up(int32_t k) {
  k = std::min(k, index);
  if (k <= 0) return;
  index -= k;
  action = PagerMove;
}

void Pager::moveIndexTo(int32_t i) {
  if (i == index) return;
  index = i;
  action = PagerMove;
}

void Pager::handleKey(const Key& key) {
  const int32_t n = visible();
  if (key.In(keys.Down)) {
    down(1);
  } else if (key.In(keys.Up)) {
    up(1);
  } else if (key.In(keys.Left)) {
    if (x > 0) {
      x = std::max(x - horizontalStep, 0);
      action = PagerMove;
    }
  } else if (key.In(keys.Right)) {
    x += horizontalStep;
    action = PagerMove;
  } else if (key.In(keys.Start)) {
    if (x > 0) {
      x = 0;
      action = PagerMove;
    }
  } else if (key.In(keys.PageDown)) {
    down(n - 1);
  } else if (key.In(keys.HalfPageDown)) {
    down((n - 1) / 2);
  } else if (key.In(keys.PageUp)) {
    up(n - 1);
  } else if (key.In(keys.HalfPageUp)) {
    up((n - 1) / 2);
  } else if (key.In(keys.Top)) {
    moveIndexTo(0);
  } else if (key.In(keys.Bottom)) {
    moveIndexTo(lastIndex());
  } else if (key.In(keys.Quit)) {
    action = PagerQuit;
  }
}

void Pager::handleMouse(const MsgMouse& mouse) {
  const int32_t n = visible();
  // Only the rows in use count, box included, so a click below a short list is a click outside.
  const Range area{{0, 0}, {grid.Size().X, height()}};
  if (!mouse.P.In(area)) {
    if (mouse.Action == MouseMain) action = PagerQuit;
    return;
  }
  switch (mouse.Action) {
    case MouseWheelUp:
      up(1);
      break;
    case MouseWheelDown:
      down(1);
      break;
    case MouseMain:
      // Y counts from the top of the area, frame included. With five visible lines n / 2 is 2: row
      // 3 pages down and row 2 pages up.
      if (mouse.P.Y > n / 2) {
        down(n - 1);
      } else {
        up(n - 1);
      }
      break;
    default:
      break;
  }
}

Effect Pager::Update(const Msg& msg) {
  // Without this reset, a message that does nothing would report the outcome of the one before.
  action = PagerPass;
  if (msg.type() == typeid(MsgInit)) {
    init = true;
  } else if (const auto* key = std::any_cast<MsgKeyDown>(&msg)) {
    handleKey(key->Key);
  } else if (const auto* mouse = std::any_cast<MsgMouse>(&msg)) {
    handleMouse(*mouse);
  }
  if (action == PagerPass) return nullptr;
  dirty = true;
  // An embedded pager returns no effect here; its owner sees PagerQuit through Action() and
  // decides.
  if (action == PagerQuit && init) return End();
  return nullptr;
}

Grid Pager::Draw() {
  if (!dirty) return init ? grid.Slice({}) : drawn;
  const int32_t n = visible();
  Grid area = grid.Slice({{0, 0}, {grid.Size().X, height()}});
  // Must come before the frame and the lines are painted, since area shares its cells with grid.
  if (init) grid.Fill({' ', {}});
  Grid inner = area;
  if (box) {
    // A copy, because the footer written below is valid for this position alone. Stored in the
    // member, it would look like the caller's own footer on the next Draw and never change again.
    ui::Box frame = *box;
    // The position is shown when the area fills the grid and the caller gave no footer. Line
    // numbers count from zero: 0-20/99 for the first 21 of 100 lines, with +24 added after three
    // steps to the right.
    if (frame.Footer.Text().empty() && area.Size().Y == grid.Size().Y) {
      const int32_t last = static_cast<int32_t>(lines.size()) - 1;
      frame.Footer =
          NewStyledText(x > 0 ? fmt::sprintf("%d-%d/%d+%d", index, index + n - 1, last, x)
                              : fmt::sprintf("%d-%d/%d", index, index + n - 1, last),
                        style.LineNum);
    }
    frame.Draw(area);
    inner = area.Slice({{1, 1}, area.Size().Shift(-1, -1)});
  }
  const int32_t width = inner.Size().X;
  for (int32_t r = 0; r < n; ++r) {
    const StyledText& line = lines[index + r];
    Grid row = inner.Slice({{0, r}, {width, r + 1}});
    // Gives the whole row the line's style and removes old text, also where the line is short or
    // scrolled out of view.
    row.Fill({' ', line.Style()});
    // A line is one row: text after a newline in it is not shown.
    line.Iter([&](Point p, Cell c) {
      // With x = 24 the line's column 24 lands in column 0; cells left or right of the row are
      // dropped.
      const int32_t col = p.X - x;
      if (p.Y == 0 && col >= 0 && col < width) row.Set({col, 0}, c);
    });
  }
  dirty = false;
  drawn = init ? grid : area;
  return drawn;
}

}  // namespace tessera::ui
