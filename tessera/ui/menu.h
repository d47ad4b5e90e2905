// A list of selectable entries laid out in a column, a line or a table, split into pages when
// they do not fit, optionally boxed, and driven by keys and the mouse like a small model.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "tessera/grid.h"
#include "tessera/messages.h"
#include "tessera/ui/box.h"
#include "tessera/ui/styledtext.h"

namespace tessera::ui {

struct MenuEntry {
  StyledText Text{};      // its default style is the entry's style
  bool Disabled = false;  // can be pointed at, but not invoked by Enter or a click
  std::vector<Key> Keys{};
};

struct MenuStyle {
  Point Layout{};  // wanted columns X and lines Y; 0 means as many as needed
  Style Active{};  // its non-zero fields replace those of the active entry's style
  Style PageNum{};
};

// An empty list stands for the default keys.
struct MenuKeys {
  std::vector<Key> Up{};
  std::vector<Key> Down{};
  std::vector<Key> Left{};
  std::vector<Key> Right{};
  std::vector<Key> PageDown{};
  std::vector<Key> PageUp{};
  std::vector<Key> Invoke{};
  std::vector<Key> Quit{};
};

enum MenuAction : int {
  MenuPass,    // nothing happened
  MenuMove,    // the active entry changed
  MenuInvoke,  // the active entry was invoked
  MenuQuit,    // the menu was dismissed
};

class Menu {
 public:
  Menu() = default;

  // Places the entries again; when the active position lost its entry, the last enabled entry
  // becomes active.
  void SetEntries(std::vector<MenuEntry> entries);
  void SetBox(std::optional<ui::Box> box);

  // Handles keys and the mouse (positions in the coordinates of the menu's grid); the outcome
  // is read with Action(). The effect is always null.
  Effect Update(const Msg& msg);
  MenuAction Action() const { return action; }
  // The index of the active entry, -1 when there is none.
  int Active() const;

  // The current page's view and the active entry's view, in the coordinates of the menu's grid.
  Range Bounds() const;
  Range ActiveBounds() const;

  // The current page, drawn; the view drawn last time while nothing changed.
  Grid Draw();

 private:
  friend Menu NewMenu(Grid grid, std::vector<MenuEntry> entries, std::optional<ui::Box> box,
                      MenuStyle style, MenuKeys keys);

  // One placed entry.
  struct item {
    Grid grid;  // where the entry is drawn
    int i = 0;
    Point page;
  };
  struct pointCompare {
    bool operator()(Point a, Point b) const { return a.Y != b.Y ? a.Y < b.Y : a.X < b.X; }
  };

  void place();
  void placeColumn(const Grid& area);
  void placeLine(const Grid& area);
  void placeTable(const Grid& area, int32_t lines, int32_t columns);
  void moveTo(Point step);
  // The entry after (down, right) or before (up, left) the active one on another page.
  const item* otherPage(Point step) const;
  void pageDown();
  void pageUp();
  void handleKey(const Key& key);
  void handleMouse(const MsgMouse& mouse);
  const item* activeItem() const;
  const item* itemAt(Point p) const;
  const item* activePageItemUnder(Point p) const;
  Point activePage() const;
  Range inner(Range r) const;
  Range relative(const Grid& gd) const;
  void setActive(Point p);

  Grid grid;
  std::vector<MenuEntry> entries;
  std::map<Point, item, pointCompare> table;
  std::vector<Point> points;
  Point pages;
  Point size;
  std::optional<ui::Box> box;
  MenuStyle style;
  Point active;
  MenuAction action = MenuPass;
  MenuKeys keys;
  Point layout;
  bool dirty = false;
  Grid drawn;
};

// A menu in grid; absent key lists get the defaults, the first enabled entry is active.
Menu NewMenu(Grid grid, std::vector<MenuEntry> entries, std::optional<ui::Box> box, MenuStyle style,
             MenuKeys keys = {});

}  // namespace tessera::ui
