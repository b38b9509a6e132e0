// The control classes' registration table and the helpers they share.
#include <algorithm>
#include <array>
#include <mutex>

#include "platform/ui/control_common.h"
#include "platform/ui/driving.h"

namespace plat::ui {
namespace {

// Registers the standard control classes and gives the controls their shared ways to reach a
// parent, read a style and paint. Registration walks one table, tying each class name to its
// window procedure and, where there is one, to the hooks that select or scroll in it. The parent
// helpers use SendMessageW, so the parent's handler has finished before they return. The
// background brush is shared state: AskBackground stores it in the control's state and
// ControlBackground reads it back, both under Lock. AskBackground takes that lock only after the
// parent has answered.
struct ControlClassRow {
  const char16_t* name;
  WNDPROC proc;
  InputAdapter adapter;
  WORD cursorId = IDC_ARROW.id;
};

// Adapter slots are {select, scroll}. A row with {} makes no SetInputAdapter call, and one filled
// slot is enough to make it. A row without a cursor gets the arrow.
const std::array kControlClasses{
    ControlClassRow{WC_BUTTONW, ButtonProc, {}},
    ControlClassRow{WC_STATICW, StaticProc, {}},
    ControlClassRow{WC_EDITW, EditProc, {}, IDC_IBEAM.id},
    ControlClassRow{WC_LISTBOXW, ListBoxProc, {ListBoxSelect, WindowBarScroll}},
    ControlClassRow{WC_COMBOBOXW, ComboBoxProc, {ComboBoxSelect, nullptr}},
    ControlClassRow{WC_SCROLLBARW, ScrollBarProc, {nullptr, ScrollBarScroll}},
    ControlClassRow{TRACKBAR_CLASSW, TrackbarProc, {TrackbarSelect, TrackbarScroll}},
    ControlClassRow{WC_TABCONTROLW, TabProc, {TabSelect, nullptr}},
    ControlClassRow{WC_LISTVIEWW, ListViewProc, {ListViewSelect, nullptr}},
    ControlClassRow{WC_TREEVIEWW, TreeViewProc, {}},
};

}  // namespace

void RegisterControlClasses() {
  static std::once_flag once;
  // Callers that arrive during the first run wait for it, so on return the whole table is
  // registered.
  std::call_once(once, [] {
    for (const ControlClassRow& row : kControlClasses) {
      RegisterSystemClass(row.name, row.proc, 0, 0, row.cursorId);
      if (row.adapter.select || row.adapter.scroll) SetInputAdapter(row.name, row.adapter);
    }
  });
}

// The id goes in the low word and the code in the high word: id 5 with EN_CHANGE (0x0300) gives
// 0x03000005. Without a parent nothing is sent.
void NotifyCommand(HWND control, WORD code) {
  HWND parent = GetParent(control);
  if (parent)
    SendMessageW(parent, WM_COMMAND, MAKELONG(GetDlgCtrlID(control), code), reinterpret_cast<LPARAM>(control));
}

// The parent gets the caller's own header, so the caller can read back what the handler wrote. A
// result of 0 can also mean that there is no parent.
LRESULT NotifyParent(HWND control, NMHDR* header, UINT code) {
  header->hwndFrom = control;
  header->idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(control));
  header->code = code;
  HWND parent = GetParent(control);
  return parent ? SendMessageW(parent, WM_NOTIFY, header->idFrom, reinterpret_cast<LPARAM>(header)) : 0;
}

HBRUSH AskBackground(HWND control, UINT colorMessage, int sysColor) {
  HWND parent = GetParent(control);
  HDC dc = GetDC(control);
  auto brush = parent ? reinterpret_cast<HBRUSH>(SendMessageW(parent, colorMessage, reinterpret_cast<WPARAM>(dc),
                                                               reinterpret_cast<LPARAM>(control)))
                      : nullptr;
  ReleaseDC(control, dc);
  // The +1 keeps colour index 0 distinct from a null brush. The result is then not a GDI handle
  // and suits only calls such as FillRect that accept this form.
  if (!brush) brush = reinterpret_cast<HBRUSH>(static_cast<ULONG_PTR>(sysColor + 1));
  if (auto w = FindQuiet(control)) {
    Guard g(Lock());
    if (w->control) w->control->background = brush;
  }
  return brush;
}

void SendDrawItem(HWND control, UINT type, UINT item, UINT action, UINT state, RECT rect, ULONG_PTR data) {
  HWND parent = GetParent(control);
  if (!parent) return;
  HDC dc = GetDC(control);
  // The owner draws with the control's font, as the control itself would.
  HGDIOBJ oldFont = nullptr;
  if (auto font = reinterpret_cast<HGDIOBJ>(SendMessageW(control, WM_GETFONT, 0, 0))) oldFont = SelectObject(dc, font);
  DRAWITEMSTRUCT dis{type, static_cast<UINT>(GetDlgCtrlID(control)), item, action, state, control, dc, rect, data};
  // Added here from the window itself, so callers need not pass the disabled state.
  if (!IsWindowEnabled(control)) dis.itemState |= ODS_DISABLED;
  SendMessageW(parent, WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
  if (oldFont) SelectObject(dc, oldFont);
  ReleaseDC(control, dc);
}

// The parent may overwrite the proposed height. With 16 proposed, an answer of 24 gives 24, and an
// answer of 0 or no parent gives 16.
UINT SendMeasureItem(HWND control, UINT type, UINT item, UINT height, ULONG_PTR data) {
  HWND parent = GetParent(control);
  RECT r{};
  GetClientRect(control, &r);
  MEASUREITEMSTRUCT mis{type, static_cast<UINT>(GetDlgCtrlID(control)), item, static_cast<UINT>(r.right), height,
                        data};
  if (parent) SendMessageW(parent, WM_MEASUREITEM, mis.CtlID, reinterpret_cast<LPARAM>(&mis));
  return mis.itemHeight ? mis.itemHeight : height;
}

POINT MousePoint(LPARAM lParam) {
  // The SHORT casts keep the sign: with the mouse captured left of the client area, 0xFFFB must
  // become -5, not 65531.
  return POINT{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))};
}

// Right and bottom are outside, so two rectangles sharing an edge never both claim a point.
bool InRect(const RECT& r, POINT pt) { return pt.x >= r.left && pt.x < r.right && pt.y >= r.top && pt.y < r.bottom; }

// A control reading its own style on its own thread reads it without the
// lock (the style is an atomic field).
DWORD StyleOf(HWND hwnd) {
  if (const Window* own = FindOwn(hwnd)) return own->style.load(std::memory_order_relaxed);
  return static_cast<DWORD>(GetWindowLongPtrW(hwnd, GWL_STYLE));
}

// The style is an atomic field; a state made outside ControlOf has no
// window and reads none.
DWORD StyleOf(const ControlState& state) {
  return state.window != nullptr ? state.window->style.load(std::memory_order_relaxed) : 0;
}

int CopyOut(const std::u16string& text, LPWSTR out, int capacity) {
  if (!out || capacity <= 0) return 0;
  // One place is kept for the terminator: "hello" with capacity 4 stores "hel" and returns 3.
  int n = std::min(static_cast<int>(text.size()), capacity - 1);
  std::copy_n(text.data(), n, out);
  out[n] = 0;
  return n;
}

void ClickClientRect(HWND control, const RECT& r) {
  POINT pt{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  ClientToScreen(control, &pt);
  MouseClick(pt);
}

HBRUSH ControlBackground(HWND control) {
  auto w = FindQuiet(control);
  if (!w) return nullptr;
  Guard g(Lock());
  return w->control ? w->control->background : nullptr;
}

// UpdateWindow makes the invalidated area paint now instead of when the message queue runs dry.
void PaintControl(HWND control) {
  InvalidateRect(control, nullptr, TRUE);
  UpdateWindow(control);
}

}  // namespace plat::ui
