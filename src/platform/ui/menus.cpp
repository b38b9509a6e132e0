// Menu objects: the handle table, items and their states, and menus loaded
// from RT_MENU resources.
#include <algorithm>
#include <map>
#include <memory>
#include <mutex>

#include "platform/lasterror.h"
#include "platform/modules/resources.h"
#include "platform/ui/menu_internal.h"
#include "platform/ui/menu_template.h"

namespace plat::ui {
namespace {

// Items sit in display order, so an item's index is its MF_BYPOSITION position. A submenu is held
// by handle, not by pointer, so it may already be gone from the table when its parent is read.
struct Menu {
  bool popup = false;
  std::vector<MenuItem> items;
};

struct MenuTable {
  // Not recursive: code that holds it must not call NewMenu, IsMenu, MenuItems or DestroyTree,
  // which lock it themselves.
  std::mutex mutex;
  std::map<HMENU, std::shared_ptr<Menu>> menus;
  ULONG_PTR next = 0x00A00000;  // handle values, stepped by 4 and never reused
};
MenuTable& Table() {
  static MenuTable table;
  return table;
}

using MenuLock = std::lock_guard<std::mutex>;

// Callers hold the table's lock.
Menu* FindMenu(HMENU menu) {
  auto it = Table().menus.find(menu);
  return it == Table().menus.end() ? nullptr : it->second.get();
}

HMENU NewMenu(bool popup) {
  MenuLock lock(Table().mutex);
  // Stepped before use, so the first handle is 0x00A00004.
  Table().next += 4;
  auto h = reinterpret_cast<HMENU>(Table().next);
  Table().menus[h] = std::make_shared<Menu>(Menu{popup, {}});
  return h;
}

// The item an MF_BYPOSITION / MF_BYCOMMAND reference names; by command the
// submenus are searched depth first. Callers hold the lock.
MenuItem* FindItem(HMENU menu, UINT item, UINT flags, int depth = 0) {
  Menu* m = FindMenu(menu);
  // The depth limit also ends the search when a menu has been appended to itself.
  if (!m || depth > kMaxMenuDepth) return nullptr;
  if (flags & MF_BYPOSITION) return item < m->items.size() ? &m->items[item] : nullptr;
  for (MenuItem& it : m->items) {
    // A popup item's own id is not compared; only its submenu is searched. With duplicate ids the
    // first in depth-first order wins.
    if (it.subMenu) {
      if (MenuItem* found = FindItem(it.subMenu, item, flags, depth + 1)) return found;
    } else if (it.id == item) {
      return &it;
    }
  }
  return nullptr;
}

// Must be called without the lock, since each level takes it. The entry is erased before its
// submenus are visited, so a menu that contains itself is not found a second time and the
// recursion ends.
void DestroyTree(HMENU menu, int depth) {
  std::shared_ptr<Menu> m;
  {
    MenuLock lock(Table().mutex);
    auto it = Table().menus.find(menu);
    if (it == Table().menus.end()) return;
    // This reference keeps the items alive for the loop below, which runs after the entry is
    // erased and the lock released.
    m = it->second;
    Table().menus.erase(it);
  }
  if (depth < kMaxMenuDepth)
    for (const MenuItem& item : m->items)
      if (item.subMenu) DestroyTree(item.subMenu, depth + 1);
}

// The item an Insert/Append call describes.
bool MakeItem(UINT flags, UINT_PTR idOrSubMenu, LPCWSTR text, MenuItem& out) {
  out.state = flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_HILITE | MF_DEFAULT);
  // MF_POPUP is left out of the type; StateFlags derives it from subMenu.
  out.type = flags & (MF_BITMAP | MF_MENUBARBREAK | MF_MENUBREAK | MF_OWNERDRAW | MF_SEPARATOR | MF_HELP);
  if (flags & MF_POPUP) {
    out.subMenu = reinterpret_cast<HMENU>(idOrSubMenu);
    if (!IsMenu(out.subMenu)) return false;
  } else {
    out.id = static_cast<UINT>(idOrSubMenu);
  }
  // Here the pointer value itself is kept as the item's data and nothing is read through it;
  // ordinary text is copied.
  if (flags & (MF_OWNERDRAW | MF_BITMAP))
    out.data = reinterpret_cast<ULONG_PTR>(text);
  else if (!(flags & MF_SEPARATOR) && text)
    out.text = text;
  return true;
}

// Makes one menu per template level, recursing for popups, and returns the handle of the
// outermost.
HMENU Build(const std::vector<MenuTemplateItem>& items, bool popup) {
  HMENU menu = NewMenu(popup);
  for (const MenuTemplateItem& t : items) {
    MenuItem item;
    item.type = t.type & ~MF_POPUP;
    item.state = t.state;
    item.id = t.id;
    item.text = t.text;
    if (t.popup) item.subMenu = Build(t.items, true);
    // Taken only after the nested Build has returned, since that call locks the table in NewMenu.
    MenuLock lock(Table().mutex);
    FindMenu(menu)->items.push_back(std::move(item));
  }
  return menu;
}

// Callers hold the lock. A grayed popup item with 3 subitems gives 0x0001 | 0x0010 | 0x0300 =
// 0x0311. The count is capped at 255 to fit its byte, and is left out if the submenu no longer
// exists.
UINT StateFlags(const MenuItem& item) {
  UINT flags = item.state | item.type;
  if (item.subMenu) {
    flags |= MF_POPUP;
    if (Menu* sub = FindMenu(item.subMenu)) flags |= static_cast<UINT>(std::min<std::size_t>(sub->items.size(), 255)) << 8;
  }
  return flags;
}

}  // namespace

// Hands out a copy, so the caller can use the items without the lock. On false, out is unchanged.
bool MenuItems(HMENU menu, std::vector<MenuItem>& out) {
  MenuLock lock(Table().mutex);
  Menu* m = FindMenu(menu);
  if (!m) return false;
  out = m->items;
  return true;
}

}  // namespace plat::ui

using namespace plat::ui;

extern "C" HMENU CreateMenu() { return NewMenu(false); }
extern "C" HMENU CreatePopupMenu() { return NewMenu(true); }

extern "C" BOOL IsMenu(HMENU menu) {
  MenuLock lock(Table().mutex);
  return FindMenu(menu) != nullptr;
}

extern "C" BOOL DestroyMenu(HMENU menu) {
  if (!IsMenu(menu)) return plat::Fail(ERROR_INVALID_MENU_HANDLE);
  DestroyTree(menu, 0);
  return TRUE;
}

extern "C" HMENU LoadMenuW(HINSTANCE instance, LPCWSTR name) {
  HRSRC res = FindResourceW(instance, name, RT_MENU);
  if (!res) return nullptr;
  const auto* bytes = static_cast<const BYTE*>(LockResource(LoadResource(instance, res)));
  MenuTemplate t;
  // The whole template is read before Build makes any menu, so a refused one leaves nothing in the
  // table.
  if (!bytes || !ReadMenuTemplate(bytes, SizeofResource(instance, res), t))
    return plat::FailWith(ERROR_INVALID_DATA, HMENU{});
  return Build(t.items, false);
}

extern "C" BOOL AppendMenuW(HMENU menu, UINT flags, UINT_PTR idOrSubMenu, LPCWSTR text) {
  MenuItem item;
  // Done before the lock is taken, as MakeItem locks through IsMenu.
  if (!MakeItem(flags, idOrSubMenu, text, item)) return plat::Fail(ERROR_INVALID_MENU_HANDLE);
  MenuLock lock(Table().mutex);
  Menu* m = FindMenu(menu);
  if (!m) return plat::Fail(ERROR_INVALID_MENU_HANDLE);
  m->items.push_back(std::move(item));
  return TRUE;
}

extern "C" int GetMenuItemCount(HMENU menu) {
  MenuLock lock(Table().mutex);
  Menu* m = FindMenu(menu);
  if (!m) return plat::FailWith(ERROR_INVALID_MENU_HANDLE, -1);
  return static_cast<int>(m->items.size());
}

extern "C" UINT GetMenuItemID(HMENU menu, int position) {
  MenuLock lock(Table().mutex);
  MenuItem* item = position < 0 ? nullptr : FindItem(menu, static_cast<UINT>(position), MF_BYPOSITION);
  // Position and popup failures share one answer, 0xFFFFFFFF as a UINT.
  return item && !item->subMenu ? item->id : static_cast<UINT>(-1);
}

extern "C" HMENU GetSubMenu(HMENU menu, int position) {
  MenuLock lock(Table().mutex);
  MenuItem* item = position < 0 ? nullptr : FindItem(menu, static_cast<UINT>(position), MF_BYPOSITION);
  return item ? item->subMenu : nullptr;
}

extern "C" UINT GetMenuState(HMENU menu, UINT item, UINT flags) {
  MenuLock lock(Table().mutex);
  MenuItem* it = FindItem(menu, item, flags);
  return it ? StateFlags(*it) : static_cast<UINT>(-1);
}

extern "C" int GetMenuStringW(HMENU menu, UINT item, LPWSTR text, int capacity, UINT flags) {
  MenuLock lock(Table().mutex);
  MenuItem* it = FindItem(menu, item, flags);
  if (!it) return 0;
  // Without a buffer the answer is the full length, not counting the terminator.
  if (!text) return static_cast<int>(it->text.size());
  if (capacity <= 0) return 0;
  // One unit is reserved for the terminator: "Open file" with capacity 5 copies "Open" and returns
  // 4. Capacity 1 stores just the terminator.
  auto n = std::min(it->text.size(), static_cast<std::size_t>(capacity - 1));
  std::copy_n(it->text.data(), n, text);
  text[n] = 0;
  return static_cast<int>(n);
}

extern "C" DWORD CheckMenuItem(HMENU menu, UINT item, UINT check) {
  MenuLock lock(Table().mutex);
  // The check argument carries both the lookup mode and the new state: 0x0408 checks the item at a
  // position, 0x0400 unchecks it.
  MenuItem* it = FindItem(menu, item, check);
  if (!it) return static_cast<DWORD>(-1);
  DWORD previous = it->state & MF_CHECKED;
  it->state = (it->state & ~MF_CHECKED) | (check & MF_CHECKED);
  return previous;
}

extern "C" BOOL EnableMenuItem(HMENU menu, UINT item, UINT enable) {
  MenuLock lock(Table().mutex);
  MenuItem* it = FindItem(menu, item, enable);
  if (!it) return -1;
  BOOL previous = static_cast<BOOL>(it->state & (MF_GRAYED | MF_DISABLED));
  // Both bits are replaced together, so passing neither enables the item. State 0x0009 with
  // MF_DISABLED becomes 0x000A, and the call returns 1, the old MF_GRAYED.
  it->state = (it->state & ~(MF_GRAYED | MF_DISABLED)) | (enable & (MF_GRAYED | MF_DISABLED));
  return previous;
}
