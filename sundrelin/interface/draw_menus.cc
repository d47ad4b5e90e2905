// Drawing the menu modes: the general menu with the description of its active entry (and of the
// magara on the ground while equipping), or the key-bindings list with its footer.
#include <string>

#include "sundrelin/interface/model.h"

namespace sundrelin {

namespace {

constexpr int32_t menuColumns = 40;
constexpr int32_t menuRows = 23;
constexpr tessera::Color footerColor = 7;

}  // namespace

void model::drawMenu() {
  if (menuMode == menuKeyBindings || menuMode == menuNewKey) {
    const tessera::Grid drawn = keysMenu.Draw();
    gd.Copy(drawn);
    const int32_t bottom = drawn.Size().Y - 1;
    const std::string footer =
        menuMode == menuNewKey ? " Press new key... " : "(R) reset (Enter) change";
    tessera::ui::NewStyledText(footer, {.Fg = footerColor})
        .Draw(gd.Slice({{2, bottom}, {drawn.Size().X - 1, bottom + 1}}));
    return;
  }
  const tessera::Grid drawn = menu.Draw();
  gd.Copy(drawn);
  if (menuMode != menuInventory && menuMode != menuEvoke && menuMode != menuEquip) return;
  description.Draw(gd.Slice({{menuColumns, 0}, {gd.Size().X, menuRows}}));
  if (menuMode == menuEquip) {
    equipLabel.Draw(gd.Slice({{0, drawn.Size().Y}, {menuColumns, menuRows}}));
  }
}

}  // namespace sundrelin
