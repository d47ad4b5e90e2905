/*
 * Lays out entries as positions on pages, moves an active position over them and draws the page it
 * lies on. Placing rebuilds two linked indexes: points leads from an entry's index to its
 * position, and table from a position to the placed item. Update turns a key or mouse message into
 * a new active position and an action. The current page is not stored but follows from the active
 * position. Changes set dirty, and Draw renders again only when it is set.
 */
#include "tessera/ui/menu.h"

#include <algorithm>
#include <initializer_list>
#include <string>
#include <utility>

#include "fmt/printf.h"
#include "tessera/ui/defaultkeys.h"

namespace tessera::ui {

namespace {

// A zero field in over counts as unset: Fg 3 and Bg 4 under an overlay with only Bg 7 give Fg 3
// and Bg 7.
Style overlay(Style base, Style over) {
  if (over.Fg != 0) base.Fg = over.Fg;
  if (over.Bg != 0) base.Bg = over.Bg;
  if (over.Attrs != 0) base.Attrs = over.Attrs;
  return base;
}

constexpr Point stepUp{0, -1};
constexpr Point stepDown{0, 1};
constexpr Point stepLeft{-1, 0};
constexpr Point stepRight{1, 0};

}  // namespace

Menu NewMenu(Grid grid, std::vector<MenuEntry> entries, std::optional<ui::Box> box, MenuStyle style,
             MenuKeys keys) {
  DefaultKeys(keys.Up, {"ArrowUp", "k"});
  DefaultKeys(keys.Down, {"ArrowDown", "j"});
  DefaultKeys(keys.Left, {"ArrowLeft", "h"});
  DefaultKeys(keys.Right, {"ArrowRight", "l"});
  DefaultKeys(keys.PageDown, {"PageDown"});
  DefaultKeys(keys.PageUp, {"PageUp"});
  DefaultKeys(keys.Invoke, {"Enter"});
  DefaultKeys(keys.Quit, {"Escape", "q", "Q"});
  Menu m;
  m.grid = std::move(grid);
  m.entries = std::move(entries);
  m.box = std::move(box);
  m.style = style;
  m.keys = std::move(keys);
  // Must come before the search below, which reads the positions that place() fills in.
  m.place();
  for (size_t i = 0; i < m.entries.size(); ++i) {
    if (!m.entries[i].Disabled) {
      m.active = m.points[i];
      break;
    }
  }
  // Makes the first Draw render instead of returning the still unset drawn view.
  m.dirty = true;
  return m;
}

void Menu::SetEntries(std::vector<MenuEntry> list) {
  entries = std::move(list);
  place();
  // active is a position, not an index, so a new entry that lands on the same position becomes the
  // active one.
  if (!itemAt(active)) {
    // Testing i before the decrement lets the unsigned index reach 0 without wrapping around.
    for (size_t i = entries.size(); i-- > 0;) {
      if (!entries[i].Disabled) {
        active = points[i];
        break;
      }
    }
  }
  dirty = true;
}

void Menu::SetBox(std::optional<ui::Box> b) {
  box = std::move(b);
  // A frame takes two rows and two columns from the entries, so adding or removing it can shift
  // them to other pages.
  place();
  dirty = true;
}

// Rebuilds table, points and pages from the entries, the box and the style. Clearing table
// invalidates item pointers obtained earlier, so none may be kept across this call.
void Menu::place() {
  const auto n = static_cast<int32_t>(entries.size());
  const Point gridSize = grid.Size();
  layout = style.Layout;
  // Works on a copy of the wanted layout, so a limit imposed by a short list does not stick when a
  // longer one is set later. A 0 stays 0 and still means unset.
  layout.Y = std::min({layout.Y, gridSize.Y, n});
  layout.X = std::min(layout.X, n);

  const int32_t frame = box ? 2 : 0;
  const int32_t lines = layout.Y > 0 ? layout.Y : n;
  const Grid area = grid.Slice({{0, 0}, {gridSize.X, lines + frame}});
  const Grid entriesArea = box ? area.Slice({{1, 1}, area.Size().Shift(-1, -1)}) : area;
  size = entriesArea.Size();

  int32_t columns = layout.X;
  if (columns == 0) columns = lines == n ? 1 : n;
  // 6 entries on 2 lines with no wanted column count start with 6 columns; as 6 < 12, the count
  // drops to 6 / 2 = 3.
  if (n < lines * columns) columns = n / lines;

  table.clear();
  // The placing methods assign points by index, so it needs its full length first.
  points.assign(entries.size(), Point{});
  if (columns < 2) {
    placeColumn(entriesArea);
  } else if (lines < 2) {
    placeLine(entriesArea);
  } else {
    placeTable(entriesArea, lines, columns);
  }
  // Holds the highest page numbers, counted from 0, so a menu with a single page has 0 in both
  // fields.
  pages = {};
  for (const auto& [p, it] : table) {
    pages = {std::max(pages.X, it.page.X), std::max(pages.Y, it.page.Y)};
  }
}

// Positions keep counting across pages, so a step down passes from one page to the next by itself.
// With 3 rows, entry 4 is drawn on row 1 of page 1 but has position {0, 4}.
void Menu::placeColumn(const Grid& area) {
  // An area without rows still gets one entry per page, so that nothing divides by zero.
  const int32_t h = std::max(size.Y, 1);
  for (int32_t i = 0; i < static_cast<int32_t>(entries.size()); ++i) {
    const int32_t row = i % h;
    const Point p{0, i};
    points[i] = p;
    table[p] = {area.Slice({{0, row}, {size.X, row + 1}}), i, {0, i / h}};
  }
}

void Menu::placeLine(const Grid& area) {
  int32_t x = 0;
  int32_t page = 0;
  int32_t onPage = 0;
  for (int32_t i = 0; i < static_cast<int32_t>(entries.size()); ++i) {
    const int32_t width = entries[i].Text.Size().X;
    // With 10 columns and widths 4, 5 and 3, the third entry would end at 12 and opens a new page.
    // The onPage test lets an entry wider than the line stay on a page of its own without an empty
    // page before it.
    if (x + width > size.X && onPage > 0) {
      ++page;
      x = 0;
      onPage = 0;
    }
    const Point p{i, 0};
    points[i] = p;
    table[p] = {area.Slice({{x, 0}, {x + width, 1}}), i, {page, 0}};
    x += width;
    ++onPage;
  }
}

// Fills each column from top to bottom before the next. With 2 lines and 3 columns, entry 7 is on
// page 1 with r = 1, so c = 0 and l = 1; its position is {0, 3}, since adding lines * page keeps
// positions on different pages apart.
void Menu::placeTable(const Grid& area, int32_t lines, int32_t columns) {
  const int32_t perPage = lines * columns;
  const int32_t columnWidth = size.X / columns;
  for (int32_t i = 0; i < static_cast<int32_t>(entries.size()); ++i) {
    const int32_t page = i / perPage;
    const int32_t r = i % perPage;
    const int32_t c = r / lines;
    const int32_t l = r % lines;
    const Point p{c, l + lines * page};
    points[i] = p;
    table[p] = {area.Slice({{c * columnWidth, l}, {(c + 1) * columnWidth, l + 1}}), i, {0, page}};
  }
}

const Menu::item* Menu::itemAt(Point p) const {
  const auto it = table.find(p);
  return it == table.end() ? nullptr : &it->second;
}

const Menu::item* Menu::activeItem() const { return itemAt(active); }

Point Menu::activePage() const {
  const item* it = activeItem();
  return it ? it->page : Point{};
}

int Menu::Active() const {
  const item* it = activeItem();
  return it ? it->i : -1;
}

// Translates a view's bounds into the coordinates of the menu's grid, the ones mouse positions
// use.
Range Menu::relative(const Grid& gd) const { return gd.Bounds().Sub(grid.Bounds().Min); }

Range Menu::inner(Range r) const { return box ? r.Shift(1, 1, -1, -1) : r; }

Range Menu::Bounds() const {
  const Point page = activePage();
  const int32_t frame = box ? 1 : 0;
  Range view;
  if (layout.Y > 0 && layout.X == 0) {
    for (const auto& [p, it] : table) {
      if (it.page == page) view = view.Union(relative(it.grid));
    }
    // The entries stop short of the frame's right and bottom lines, so the far corner moves out by
    // one to take them in.
    view.Max = view.Max.Shift(frame, frame);
  } else {
    int32_t rows = 0;
    for (const auto& [p, it] : table) {
      // A table fills column 0 first, so its entries on this page give the number of rows in use;
      // 3 rows in a box make a height of 5.
      if (it.page == page && p.X == 0) ++rows;
    }
    view = {{0, 0}, {grid.Size().X, rows + 2 * frame}};
  }
  return view.Intersect(grid.Range());
}

Range Menu::ActiveBounds() const {
  const item* it = activeItem();
  return it ? relative(it->grid) : Range{};
}

// Staying on the same position leaves the action alone, so such a message causes no redraw.
void Menu::setActive(Point p) {
  if (p == active) return;
  active = p;
  action = MenuMove;
}

// Scans in entry order from the active entry, so going forward finds the first entry of a later
// page and going back finds the last entry of an earlier one. Only the axis of step is compared: a
// menu paged along Y has no other page to the left or right.
const Menu::item* Menu::otherPage(Point step) const {
  const item* current = activeItem();
  const int index = current ? current->i : -1;
  const Point page = activePage();
  const auto n = static_cast<int>(entries.size());
  const auto beyond = [&](int j) {
    const Point other = table.at(points[j]).page;
    if (step.Y > 0) return other.Y > page.Y;
    if (step.X > 0) return other.X > page.X;
    if (step.Y < 0) return other.Y < page.Y;
    return other.X < page.X;
  };
  if (step.X > 0 || step.Y > 0) {
    for (int j = index + 1; j < n; ++j) {
      if (beyond(j)) return itemAt(points[j]);
    }
  } else {
    for (int j = std::min(index, n) - 1; j >= 0; --j) {
      if (beyond(j)) return itemAt(points[j]);
    }
  }
  return nullptr;
}

// Tries three targets in turn: the next enabled entry along step, an entry on another page, and
// the first enabled entry, or the last when moving back. In a one-page column of 3 enabled
// entries, a step down from the last finds nothing at {0, 3} and wraps to the first. With every
// entry disabled, the last resort changes nothing.
void Menu::moveTo(Point step) {
  Point p = active.Add(step);
  const item* it = itemAt(p);
  while (it && entries[it->i].Disabled) {
    p = p.Add(step);
    it = itemAt(p);
  }
  if (it) {
    setActive(p);
    return;
  }
  if (const item* other = otherPage(step)) {
    setActive(points[other->i]);
    return;
  }
  const bool forward = step.X > 0 || step.Y > 0;
  const auto n = static_cast<int>(entries.size());
  for (int k = 0; k < n; ++k) {
    const int j = forward ? k : n - 1 - k;
    if (!entries[j].Disabled) {
      setActive(points[j]);
      return;
    }
  }
}

void Menu::pageDown() {
  // Column and table layouts number their pages along Y and the line layout along X, so pages
  // tells which step reaches another page.
  if (const item* other = otherPage(pages.Y > 0 ? stepDown : stepRight)) {
    setActive(points[other->i]);
  }
}

void Menu::pageUp() {
  if (const item* other = otherPage(pages.Y > 0 ? stepUp : stepLeft)) {
    setActive(points[other->i]);
  }
}

// The menu's own keys are tested first, so an entry key that is also bound to a menu command does
// not reach its entry.
void Menu::handleKey(const Key& key) {
  if (key.In(keys.Quit)) {
    action = MenuQuit;
  } else if (key.In(keys.Down)) {
    moveTo(stepDown);
  } else if (key.In(keys.Up)) {
    moveTo(stepUp);
  } else if (key.In(keys.Right)) {
    moveTo(stepRight);
  } else if (key.In(keys.Left)) {
    moveTo(stepLeft);
  } else if (key.In(keys.PageDown)) {
    pageDown();
  } else if (key.In(keys.PageUp)) {
    pageUp();
  } else if (key.In(keys.Invoke) && activeItem()) {
    if (!entries[activeItem()->i].Disabled) action = MenuInvoke;
  } else {
    for (size_t i = 0; i < entries.size(); ++i) {
      // The loop runs on after a match, so when entries share a key the last of them becomes
      // active.
      if (key.In(entries[i].Keys)) {
        active = points[i];
        action = MenuInvoke;
      }
    }
  }
}

const Menu::item* Menu::activePageItemUnder(Point p) const {
  const Point page = activePage();
  for (const auto& [pos, it] : table) {
    // Entries on different pages share the same cells, so the position alone would not identify
    // one.
    if (it.page == page && p.In(relative(it.grid))) return &it;
  }
  return nullptr;
}

void Menu::handleMouse(const MsgMouse& mouse) {
  const Range pageArea = Bounds();
  const bool inside = mouse.P.In(inner(pageArea));
  switch (mouse.Action) {
    case MouseMain:
      // A click outside the page dismisses the menu, while one on the frame is neither outside nor
      // inside and does nothing.
      if (!mouse.P.In(pageArea)) {
        action = MenuQuit;
      } else if (inside) {
        if (const item* it = activePageItemUnder(mouse.P)) {
          active = points[it->i];
          action = entries[it->i].Disabled ? MenuMove : MenuInvoke;
        }
      }
      break;
    case MouseWheelUp:
      if (inside) pageUp();
      break;
    case MouseWheelDown:
      if (inside) pageDown();
      break;
    case MouseMove:
      if (inside) {
        if (const item* it = activePageItemUnder(mouse.P)) setActive(points[it->i]);
      }
      break;
    default:
      break;
  }
}

Effect Menu::Update(const Msg& msg) {
  // Cleared for each message, so an outcome must be read with Action() before the next Update.
  action = MenuPass;
  if (const auto* key = std::any_cast<MsgKeyDown>(&msg)) {
    handleKey(key->Key);
  } else if (const auto* mouse = std::any_cast<MsgMouse>(&msg)) {
    handleMouse(*mouse);
  }
  if (action != MenuPass) dirty = true;
  return nullptr;
}

Grid Menu::Draw() {
  if (!dirty) return drawn;
  const Point page = activePage();
  Grid view = grid.Slice(Bounds());
  if (box) {
    // The page indicator goes into a copy, so the stored box keeps its empty footer and the next
    // page gets a fresh number. A footer set by the caller is left in place.
    ui::Box frame = *box;
    if ((pages.X > 0 || pages.Y > 0) && frame.Footer.Text().empty()) {
      std::string indicator;
      if (pages.X == 0) {
        // Pages are shown as counted, from 0: the first of three reads 0/2.
        indicator = fmt::sprintf("%d/%d", page.Y, pages.Y);
      } else if (pages.Y == 0) {
        indicator = fmt::sprintf("%d/%d", page.X, pages.X);
      } else {
        indicator = fmt::sprintf("%d,%d/%d,%d", page.X, page.Y, pages.X, pages.Y);
      }
      frame.Footer = NewStyledText(std::move(indicator), style.PageNum);
    }
    frame.Draw(view);
  }
  for (size_t i = 0; i < entries.size(); ++i) {
    const item& it = table.at(points[i]);
    if (it.page != page) continue;
    const MenuEntry& entry = entries[i];
    Style st = entry.Text.Style();
    if (points[i] == active && !entry.Disabled) st = overlay(st, style.Active);
    Grid cell = it.grid;
    // Fills the entry's whole cell range first, so the style also covers the space after a short
    // text.
    cell.Fill({' ', st});
    entry.Text.WithStyle(st).Draw(cell);
  }
  dirty = false;
  drawn = view;
  return view;
}

}  // namespace tessera::ui
