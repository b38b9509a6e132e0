// UxTheme.dll: whether visual styles are on, theme handles for a window's
// class list, theme drawing (classic faces) and the per-window theme switch.
#include <map>
#include <mutex>

#include "platform/gdi/dc.h"
#include "platform/modules/modules.h"
#include "platform/text/facts.h"
#include "platform/ui/themes.h"
#include "platform/ui/user.h"

#define UXAPI extern "C" __attribute__((visibility("default")))

namespace {

// Open theme handles count up and are never reused.
struct Themes {
  std::mutex lock;
  std::map<std::uintptr_t, HWND> open;
  std::uintptr_t next = 0x50010;
};
Themes& State() {
  static Themes themes;
  return themes;
}

}  // namespace

// The open theme handles die with the library: the loader may keep the
// image mapped after its last reference (a system library), so the detach
// empties them, and the next attach starts as a fresh image would.
UXAPI BOOL DllMain(HINSTANCE, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_DETACH) {
    Themes& t = State();
    std::lock_guard<std::mutex> guard(t.lock);
    t.open.clear();
    t.next = Themes{}.next;
  }
  return TRUE;
}

UXAPI BOOL IsThemeActive() { return plat::Facts().themes ? TRUE : FALSE; }

UXAPI HTHEME OpenThemeData(HWND hwnd, LPCWSTR classList) {
  if (!plat::Facts().themes || !classList || !*classList || (hwnd && !IsWindow(hwnd))) return nullptr;
  Themes& t = State();
  std::lock_guard<std::mutex> guard(t.lock);
  std::uintptr_t h = t.next;
  t.next += 4;
  t.open[h] = hwnd;
  return reinterpret_cast<HTHEME>(h);
}

UXAPI HRESULT CloseThemeData(HTHEME theme) {
  Themes& t = State();
  std::lock_guard<std::mutex> guard(t.lock);
  return t.open.erase(reinterpret_cast<std::uintptr_t>(theme)) ? S_OK : E_HANDLE;
}

UXAPI HRESULT DrawThemeBackground(HTHEME theme, HDC dc, int part, int state, const RECT* rect, const RECT* clip) {
  {
    Themes& t = State();
    std::lock_guard<std::mutex> guard(t.lock);
    if (!t.open.count(reinterpret_cast<std::uintptr_t>(theme))) return E_HANDLE;
  }
  if (!dc || !rect) return E_INVALIDARG;
  // Every part is a raised face of the classic look (pressed states, 3,
  // sunken), inside the clip when one is given.
  int saved = SaveDC(dc);
  if (!saved) return E_HANDLE;
  if (clip) IntersectClipRect(dc, clip->left, clip->top, clip->right, clip->bottom);
  RECT r = *rect;
  FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
  DrawEdge(dc, &r, part > 0 && state == 3 ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
  RestoreDC(dc, saved);
  return S_OK;
}

UXAPI HRESULT SetWindowTheme(HWND hwnd, LPCWSTR, LPCWSTR) { return IsWindow(hwnd) ? S_OK : E_HANDLE; }
