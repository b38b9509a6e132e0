// Tracked popup menus: a topmost window of the menu class that lists the
// items in rows and runs the shared modal loop until an item is chosen or
// the menu is dismissed. Headless: the rows have sizes but no pixels.
//
// Row layout (pixels): items 18 high, separators 8, inside a 3-pixel
// border; the width is 7 per character of the longest text plus 40 (room
// for the check mark and the submenu arrow), at least 100. Submenus are
// listed as items but not opened.
#include <algorithm>
#include <mutex>

#include "platform/lasterror.h"
#include "platform/ui/cursors.h"
#include "platform/ui/menu_internal.h"
#include "platform/ui/modal.h"
#include "platform/ui/window_internal.h"

namespace plat::ui {
namespace {

constexpr const char16_t* kPopupClass = u"#32768";
constexpr int kItemHeight = 18;
constexpr int kSeparatorHeight = 8;
constexpr int kBorder = 3;
constexpr int kCharWidth = 7;
constexpr int kTextRoom = 40;
constexpr int kMinWidth = 100;
constexpr int kScreenWidth = 1024;
constexpr int kScreenHeight = 768;
// A chosen item's result carries this bit, so that the loop's own endings
// (IDCANCEL and 0) never read as a command id.
constexpr INT_PTR kChosen = INT_PTR{1} << 40;

struct PopupState : ControlState {
  HMENU menu = nullptr;
  UINT flags = 0;
  int highlight = -1;
};

thread_local bool t_tracking = false;

bool Usable(const MenuItem& item) {
  return !(item.state & (MF_GRAYED | MF_DISABLED)) && !(item.type & MF_SEPARATOR) && !item.subMenu;
}

// The rows of the items in client coordinates, in item order.
std::vector<RECT> Rows(const std::vector<MenuItem>& items, int width) {
  std::vector<RECT> rows;
  int y = 0;
  for (const MenuItem& item : items) {
    int h = (item.type & MF_SEPARATOR) ? kSeparatorHeight : kItemHeight;
    rows.push_back(RECT{0, y, width, y + h});
    y += h;
  }
  return rows;
}

SIZE PopupSize(const std::vector<MenuItem>& items) {
  std::size_t longest = 0;
  for (const MenuItem& item : items) longest = std::max(longest, item.text.size());
  int width = std::max(kMinWidth, static_cast<int>(std::min<std::size_t>(longest, 128)) * kCharWidth + kTextRoom);
  std::vector<RECT> rows = Rows(items, width);
  int height = rows.empty() ? 0 : static_cast<int>(rows.back().bottom);
  return SIZE{width + 2 * kBorder, height + 2 * kBorder};
}

// The popup's state and a copy of its menu's items with their rows.
struct Snapshot {
  std::shared_ptr<PopupState> state;
  std::vector<MenuItem> items;
  std::vector<RECT> rows;
};
bool Snap(HWND popup, Snapshot& s) {
  s.state = ControlOf<PopupState>(popup);
  if (!s.state || !MenuItems(s.state->menu, s.items)) return false;
  RECT client{};
  GetClientRect(popup, &client);
  s.rows = Rows(s.items, client.right);
  return true;
}

int RowAt(const Snapshot& s, POINT pt) {
  for (std::size_t i = 0; i < s.rows.size(); ++i) {
    const RECT& r = s.rows[i];
    if (pt.x >= r.left && pt.x < r.right && pt.y >= r.top && pt.y < r.bottom) return static_cast<int>(i);
  }
  return -1;
}

void Choose(HWND popup, const Snapshot& s, int row) {
  if (row >= 0 && static_cast<std::size_t>(row) < s.items.size() && Usable(s.items[row]))
    EndModal(popup, kChosen | s.items[row].id);
}

// Arrow keys move the highlight to the next item a user can choose.
void MoveHighlight(const Snapshot& s, int step) {
  int n = static_cast<int>(s.items.size());
  int at = s.state->highlight;
  for (int tries = 0; tries < n; ++tries) {
    at = at < 0 ? (step > 0 ? 0 : n - 1) : (at + step + n) % n;
    if (Usable(s.items[at])) {
      s.state->highlight = at;
      return;
    }
  }
}

LRESULT CALLBACK PopupProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_MOUSEMOVE:
    case WM_LBUTTONUP:
    case WM_RBUTTONUP: {
      Snapshot s;
      if (!Snap(hwnd, s)) return 0;
      POINT pt{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))};
      int row = RowAt(s, pt);
      if (msg == WM_MOUSEMOVE)
        s.state->highlight = row;
      else if (msg == WM_LBUTTONUP || (s.state->flags & TPM_RIGHTBUTTON))
        Choose(hwnd, s, row);
      return 0;
    }
    case WM_SETCURSOR: SetCursor(LoadCursorW(nullptr, IDC_ARROW)); return TRUE;
    default: return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

void RegisterPopupClass() {
  static std::once_flag once;
  std::call_once(once, [] { RegisterSystemClass(kPopupClass, PopupProc, 0); });
}

// Where the popup goes: the point is its left, centre or right edge and its
// top, middle or bottom as the flags say; it stays on the screen.
POINT PopupOrigin(UINT flags, int x, int y, SIZE size) {
  if (flags & TPM_RIGHTALIGN)
    x -= size.cx;
  else if (flags & TPM_CENTERALIGN)
    x -= size.cx / 2;
  if (flags & TPM_BOTTOMALIGN)
    y -= size.cy;
  else if (flags & TPM_VCENTERALIGN)
    y -= size.cy / 2;
  x = std::clamp(x, 0, std::max(0, kScreenWidth - static_cast<int>(size.cx)));
  y = std::clamp(y, 0, std::max(0, kScreenHeight - static_cast<int>(size.cy)));
  return POINT{x, y};
}

}  // namespace

bool PopupMenuMessage(HWND popup, const MSG& m) {
  switch (m.message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: {
      Snapshot s;
      if (!Snap(popup, s)) return false;
      if (m.wParam == VK_ESCAPE)
        EndModal(popup, 0);
      else if (m.wParam == VK_DOWN || m.wParam == VK_UP)
        MoveHighlight(s, m.wParam == VK_DOWN ? 1 : -1);
      else if (m.wParam == VK_RETURN)
        Choose(popup, s, s.state->highlight);
      return true;
    }
    case WM_KEYUP:
    case WM_SYSKEYUP:
    case WM_CHAR: return true;
    // A press elsewhere dismisses the menu and is not passed on.
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
      if (m.hwnd == popup) return false;
      EndModal(popup, 0);
      return true;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP: return m.hwnd != popup;
    default: return false;
  }
}

bool PopupMenuItemPoint(HWND popup, UINT id, POINT* screen, bool* usable) {
  Snapshot s;
  if (!Snap(popup, s)) return false;
  for (std::size_t i = 0; i < s.items.size(); ++i) {
    if (s.items[i].subMenu || s.items[i].id != id || (s.items[i].type & MF_SEPARATOR)) continue;
    const RECT& r = s.rows[i];
    *screen = POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    ClientToScreen(popup, screen);
    *usable = Usable(s.items[i]);
    return true;
  }
  return false;
}

}  // namespace plat::ui

using namespace plat::ui;

extern "C" BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int, HWND owner, const RECT*) {
  if (!IsMenu(menu)) return plat::Fail(ERROR_INVALID_MENU_HANDLE);
  if (!IsWindow(owner)) return plat::Fail(ERROR_INVALID_WINDOW_HANDLE);
  if (t_tracking) return plat::Fail(ERROR_POPUP_ALREADY_ACTIVE);
  t_tracking = true;
  struct Reset {
    ~Reset() { t_tracking = false; }
  } reset;
  RegisterPopupClass();
  bool notify = !(flags & TPM_NONOTIFY);
  auto menuParam = reinterpret_cast<WPARAM>(menu);
  if (notify) {
    SendMessageW(owner, WM_ENTERMENULOOP, TRUE, 0);
    SendMessageW(owner, WM_INITMENUPOPUP, menuParam, MAKELONG(0, FALSE));
  }
  // The layout follows what the owner made of the items on WM_INITMENUPOPUP.
  std::vector<MenuItem> items;
  MenuItems(menu, items);
  SIZE size = PopupSize(items);
  POINT at = PopupOrigin(flags, x, y, size);
  HWND popup = CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, kPopupClass, u"", WS_POPUP | WS_BORDER, at.x,
                               at.y, size.cx, size.cy, nullptr, nullptr, nullptr, nullptr);
  INT_PTR result = 0;
  if (popup) {
    if (auto state = ControlOf<PopupState>(popup)) {
      state->menu = menu;
      state->flags = flags;
    }
    ShowWindow(popup, SW_SHOWNA);
    result = RunModalLoop(popup, ModalKind::PopupMenu, 0);
  }
  if (notify) {
    SendMessageW(owner, WM_UNINITMENUPOPUP, menuParam, 0);
    SendMessageW(owner, WM_EXITMENULOOP, TRUE, 0);
  }
  if (!popup) return FALSE;
  UINT id = (result & kChosen) ? static_cast<UINT>(result & 0xFFFFFFFF) : 0;
  if (flags & TPM_RETURNCMD) return static_cast<BOOL>(id);
  if (id) PostMessageW(owner, WM_COMMAND, MAKELONG(id, 0), 0);
  return TRUE;
}
