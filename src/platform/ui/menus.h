// Menus of the window system: menu objects made in code or loaded from
// RT_MENU resources (the Windows binary formats, plain and extended), their
// item states, and popup menus tracked as a modal window that the driving
// script can choose an item from or dismiss.
#pragma once
#include "platform/ui/user.h"

// Error codes of the menu calls, with their documented numbers.
enum : DWORD {
  ERROR_INVALID_MENU_HANDLE = 1401,
  ERROR_POPUP_ALREADY_ACTIVE = 1446,
};

// Item flags of AppendMenuW and friends (MF_END marks the last item of a
// level in a plain template and shares its bit with MF_HILITE).
inline constexpr UINT MF_STRING = 0x0000, MF_ENABLED = 0x0000, MF_UNCHECKED = 0x0000, MF_BYCOMMAND = 0x0000,
                      MF_GRAYED = 0x0001, MF_DISABLED = 0x0002, MF_BITMAP = 0x0004, MF_CHECKED = 0x0008,
                      MF_POPUP = 0x0010, MF_MENUBARBREAK = 0x0020, MF_MENUBREAK = 0x0040, MF_HILITE = 0x0080,
                      MF_END = 0x0080, MF_OWNERDRAW = 0x0100, MF_BYPOSITION = 0x0400, MF_SEPARATOR = 0x0800,
                      MF_DEFAULT = 0x1000, MF_HELP = 0x4000;
// Types and states of extended templates (MENUEX).
inline constexpr UINT MFT_STRING = 0x0000, MFT_BITMAP = 0x0004, MFT_MENUBARBREAK = 0x0020, MFT_MENUBREAK = 0x0040,
                      MFT_OWNERDRAW = 0x0100, MFT_RADIOCHECK = 0x0200, MFT_SEPARATOR = 0x0800,
                      MFT_RIGHTORDER = 0x2000, MFT_RIGHTJUSTIFY = 0x4000;
inline constexpr UINT MFS_ENABLED = 0x0000, MFS_UNCHECKED = 0x0000, MFS_GRAYED = 0x0003, MFS_DISABLED = 0x0003,
                      MFS_CHECKED = 0x0008, MFS_HILITE = 0x0080, MFS_DEFAULT = 0x1000;

// TrackPopupMenu flags.
inline constexpr UINT TPM_LEFTBUTTON = 0x0000, TPM_RIGHTBUTTON = 0x0002, TPM_LEFTALIGN = 0x0000,
                      TPM_CENTERALIGN = 0x0004, TPM_RIGHTALIGN = 0x0008, TPM_TOPALIGN = 0x0000,
                      TPM_VCENTERALIGN = 0x0010, TPM_BOTTOMALIGN = 0x0020, TPM_NONOTIFY = 0x0080,
                      TPM_RETURNCMD = 0x0100;

// Menu messages to the owner of a tracked popup.
enum : UINT {
  WM_INITMENUPOPUP = 0x0117,
  WM_UNINITMENUPOPUP = 0x0125,
  WM_ENTERMENULOOP = 0x0211,
  WM_EXITMENULOOP = 0x0212,
};

extern "C" {
// Menus. Handles are never reused; DestroyMenu destroys the submenus too.
HMENU CreateMenu();
HMENU CreatePopupMenu();
BOOL DestroyMenu(HMENU menu);
BOOL IsMenu(HMENU menu);
// The menu resource of a module (RT_MENU): a menu bar whose popups are its
// submenus. Null with ERROR_INVALID_DATA for a template it cannot read whole.
HMENU LoadMenuW(HINSTANCE instance, LPCWSTR name);

// Appends an item. With MF_POPUP the id is the submenu's handle; with
// MF_SEPARATOR the text is ignored; with MF_OWNERDRAW or MF_BITMAP it is
// the item's data.
BOOL AppendMenuW(HMENU menu, UINT flags, UINT_PTR idOrSubMenu, LPCWSTR text);
// -1 for an invalid menu.
int GetMenuItemCount(HMENU menu);
// -1 for a popup item or no item.
UINT GetMenuItemID(HMENU menu, int position);
HMENU GetSubMenu(HMENU menu, int position);
// The item's MF_ flags; for a popup item the submenu's item count is in the
// high byte. -1 when there is no such item.
UINT GetMenuState(HMENU menu, UINT item, UINT flags);
int GetMenuStringW(HMENU menu, UINT item, LPWSTR text, int capacity, UINT flags);
// The previous MF_CHECKED / MF_UNCHECKED, or -1 when there is no such item.
// By command, submenus are searched too.
DWORD CheckMenuItem(HMENU menu, UINT item, UINT check);
// The previous MF_ENABLED / MF_GRAYED / MF_DISABLED, or -1.
BOOL EnableMenuItem(HMENU menu, UINT item, UINT enable);

// Shows the popup at a screen point and runs a modal loop until the user
// chooses an item or dismisses it (Escape, a click elsewhere). With
// TPM_RETURNCMD the chosen id is returned (0: none); otherwise the choice is
// posted to the owner as WM_COMMAND and the call returns TRUE. The owner is
// told WM_ENTERMENULOOP, WM_INITMENUPOPUP, WM_UNINITMENUPOPUP and
// WM_EXITMENULOOP unless TPM_NONOTIFY is given. One popup per thread.
BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int reserved, HWND owner, const RECT* rect);
}
