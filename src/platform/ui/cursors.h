// Cursors: the system's shared cursors (IDC_*) and cursor resources of a
// module in the Windows binary formats (RT_GROUP_CURSOR naming RT_CURSOR
// images), the cursor shown and its display count. Headless: a cursor is its
// size and hot spot; the shape set with SetCursor is what tests read.
#pragma once
#include "platform/modules/resources.h"
#include "platform/ui/user.h"

// The system cursors (LoadCursorW with a null instance).
inline constexpr plat::IntResource IDC_ARROW{32512};
inline constexpr plat::IntResource IDC_IBEAM{32513};
inline constexpr plat::IntResource IDC_WAIT{32514};
inline constexpr plat::IntResource IDC_CROSS{32515};
inline constexpr plat::IntResource IDC_UPARROW{32516};
inline constexpr plat::IntResource IDC_SIZENWSE{32642};
inline constexpr plat::IntResource IDC_SIZENESW{32643};
inline constexpr plat::IntResource IDC_SIZEWE{32644};
inline constexpr plat::IntResource IDC_SIZENS{32645};
inline constexpr plat::IntResource IDC_SIZEALL{32646};
inline constexpr plat::IntResource IDC_NO{32648};
inline constexpr plat::IntResource IDC_HAND{32649};
inline constexpr plat::IntResource IDC_APPSTARTING{32650};
inline constexpr plat::IntResource IDC_HELP{32651};

inline constexpr DWORD CURSOR_SHOWING = 0x00000001;

struct CURSORINFO {
  DWORD cbSize;
  DWORD flags;
  HCURSOR hCursor;
  POINT ptScreenPos;
};

extern "C" {
// A system cursor (null instance) or a module's cursor resource. Cursors are
// shared: loading the same one again gives the same handle. Null with
// ERROR_RESOURCE_NAME_NOT_FOUND when there is none, ERROR_INVALID_DATA when
// the resource cannot be read whole.
HCURSOR LoadCursorW(HINSTANCE instance, LPCWSTR name);
// The display count: the cursor shows while it is 0 or more (it starts at 0,
// a mouse being installed). Returns the new count.
int ShowCursor(BOOL show);
BOOL GetCursorInfo(CURSORINFO* info);
}

namespace plat::ui {

// What a cursor handle stands for.
struct CursorFacts {
  WORD systemId = 0;  // IDC_* number of a system cursor, else 0
  HMODULE module = nullptr;
  int width = 0, height = 0;
  POINT hotspot{};
  WORD bitCount = 0;
};
bool CursorFactsOf(HCURSOR cursor, CursorFacts& out);

}  // namespace plat::ui
