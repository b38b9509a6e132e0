// Inside the controls: the helpers every control class shares (parent
// notifications, colour and owner-draw requests, hit points) and the window
// procedures the registration table names.
#pragma once
#include <string>

#include "platform/ui/controls.h"
#include "platform/ui/window_internal.h"

namespace plat::ui {

// WM_COMMAND to the parent with the control's id and the code.
void NotifyCommand(HWND control, WORD code);
// WM_NOTIFY to the parent; the header's sender fields are filled in.
LRESULT NotifyParent(HWND control, NMHDR* header, UINT code);
// Asks the parent for the background brush (a WM_CTLCOLOR* message) and
// keeps it as the control's background; the system colour brush when the
// parent answers 0.
HBRUSH AskBackground(HWND control, UINT colorMessage, int sysColor);
// WM_DRAWITEM and WM_MEASUREITEM to the parent.
void SendDrawItem(HWND control, UINT type, UINT item, UINT action, UINT state, RECT rect, ULONG_PTR data);
UINT SendMeasureItem(HWND control, UINT type, UINT item, UINT height, ULONG_PTR data);
// The client point of a mouse message's lParam.
POINT MousePoint(LPARAM lParam);
bool InRect(const RECT& r, POINT pt);
DWORD StyleOf(HWND hwnd);
// The style of the window that holds a control's state.
DWORD StyleOf(const ControlState& state);
// Paints with BeginPaint / EndPaint around fn(dc).
template <class Fn>
void Painting(HWND hwnd, Fn fn) {
  PAINTSTRUCT ps{};
  HDC dc = BeginPaint(hwnd, &ps);
  fn(dc);
  EndPaint(hwnd, &ps);
}
// A user's click at the centre of a rectangle of the control's client area.
void ClickClientRect(HWND control, const RECT& r);
// Copies text into a caller's buffer of capacity characters (with the
// terminator); the characters copied.
int CopyOut(const std::u16string& text, LPWSTR out, int capacity);

LRESULT CALLBACK ButtonProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK StaticProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK EditProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK ListBoxProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK ComboBoxProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK ScrollBarProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK TrackbarProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK TabProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK ListViewProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK TreeViewProc(HWND, UINT, WPARAM, LPARAM);

// How the driver selects and scrolls in the list-like controls.
bool ListBoxSelect(HWND, LONG_PTR);
bool ComboBoxSelect(HWND, LONG_PTR);
bool ScrollBarScroll(HWND, int, int);
// A user's clicks on a window's own vertical bar.
bool WindowBarScroll(HWND, int, int);
bool TrackbarSelect(HWND, LONG_PTR);
bool TrackbarScroll(HWND, int, int);
bool TabSelect(HWND, LONG_PTR);
bool ListViewSelect(HWND, LONG_PTR);

}  // namespace plat::ui
