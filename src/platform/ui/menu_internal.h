// Inside the menus: the items as the menu table keeps them, and what the
// modal loop and the driving script need of a tracked popup.
#pragma once
#include <string>
#include <vector>

#include "platform/ui/menus.h"

namespace plat::ui {

struct MenuItem {
  UINT type = 0;   // MF_/MFT_ type bits
  UINT state = 0;  // MF_GRAYED, MF_DISABLED, MF_CHECKED, MF_HILITE, MF_DEFAULT
  UINT id = 0;
  HMENU subMenu = nullptr;
  std::u16string text;
  ULONG_PTR data = 0;  // owner-drawn and bitmap items
};

// A copy of a menu's items; false for an invalid menu.
bool MenuItems(HMENU menu, std::vector<MenuItem>& out);

// The popup-menu window's share of the modal loop: keys and clicks outside
// the popup go to the menu first, as in the Windows menu loop. True when
// the message was taken.
bool PopupMenuMessage(HWND popup, const MSG& m);
// The screen point at the centre of the item with this command id in a
// tracked popup, and whether a user can choose it (neither grayed nor
// disabled nor a separator); false when the popup has no such item.
bool PopupMenuItemPoint(HWND popup, UINT id, POINT* screen, bool* usable);

}  // namespace plat::ui
