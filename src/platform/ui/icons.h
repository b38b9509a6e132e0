// Icons and cursors from module resources: RT_GROUP_ICON / RT_GROUP_CURSOR
// directories naming RT_ICON / RT_CURSOR images (a DIB whose height counts
// the colour and the mask rows, or a PNG). Headless: an icon keeps its image
// bytes and sizes for whoever draws or inspects it.
#pragma once
#include <vector>

#include "platform/modules/resources.h"
#include "platform/types.h"

// Standard system icons for LoadIconW with a null instance.
#define IDI_APPLICATION (::plat::IntResource{32512})
#define IDI_HAND (::plat::IntResource{32513})
#define IDI_QUESTION (::plat::IntResource{32514})
#define IDI_EXCLAMATION (::plat::IntResource{32515})
#define IDI_ASTERISK (::plat::IntResource{32516})
#define IDI_WINLOGO (::plat::IntResource{32517})
#define IDI_WARNING IDI_EXCLAMATION
#define IDI_ERROR IDI_HAND
#define IDI_INFORMATION IDI_ASTERISK

inline constexpr UINT LR_DEFAULTCOLOR = 0x0000, LR_MONOCHROME = 0x0001, LR_DEFAULTSIZE = 0x0040,
                      LR_SHARED = 0x8000;

extern "C" {
// The icon group `name` of the module in the system's icon size (SM_CXICON),
// the image that fits it best; a shared icon, the same handle on every call,
// never destroyed. A null instance loads the standard icons (IDI_*).
HICON LoadIconW(HINSTANCE instance, LPCWSTR name);
// The image id of a group directory (RT_GROUP_ICON or RT_GROUP_CURSOR
// bytes) that fits cx x cy best (0: the system size with LR_DEFAULTSIZE or
// the system size anyway); 0 when the directory is unreadable.
int LookupIconIdFromDirectoryEx(PBYTE dir, BOOL icon, int cx, int cy, UINT flags);
// An icon or cursor from RT_ICON / RT_CURSOR bytes (a cursor's start with its
// hot spot); version must be 0x00030000. With LR_SHARED the icon is never
// destroyed.
HICON CreateIconFromResourceEx(PBYTE bits, DWORD size, BOOL icon, DWORD version, int cx, int cy, UINT flags);
// Destroys an icon made without LR_SHARED; TRUE for shared icons (kept).
BOOL DestroyIcon(HICON icon);
}

namespace plat::ui {

struct IconData {
  bool icon = true;
  int width = 0;   // pixels of the image
  int height = 0;  // without the mask rows
  POINT hotSpot{};
  bool png = false;
  std::vector<BYTE> image;  // the DIB (BITMAPINFOHEADER first) or the PNG
};
// What an icon handle holds; false for a handle that is not a live icon.
bool IconDataOf(HICON icon, IconData& out);

}  // namespace plat::ui
