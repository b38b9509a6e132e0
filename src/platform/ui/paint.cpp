// Update regions and painting: invalidation spreads to children that their
// parent does not clip; WM_PAINT goes to parents before their children;
// BeginPaint erases and validates. A window's device context is a handle
// for the window's client area (or whole window) on its top-level window's
// surface; drawing on it belongs to the device contexts.
#include <algorithm>
#include <map>

#include "platform/gdi/dc.h"
#include "platform/lasterror.h"
#include "platform/ui/window_internal.h"

namespace plat::ui {
namespace {

// Each window keeps its pending paint area as one bounding rectangle in its own client
// coordinates, with a flag that says it is live and another that asks for a background erase.
// Invalidation grows the box through AddUpdate. NextPaintWindow only reports which window is due
// and leaves the box in place. BeginPaint takes the box and clears both flags before it asks for
// the erase, while ValidateRect trims or drops the box without painting.
bool Empty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

RECT Intersect(const RECT& a, const RECT& b) {
  RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
  return Empty(r) ? RECT{} : r;
}

// An empty operand must be skipped, since taking minima and maxima with it would stretch the box
// towards its meaningless corners.
RECT Union(const RECT& a, const RECT& b) {
  if (Empty(a)) return b;
  if (Empty(b)) return a;
  return RECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
              std::max(a.bottom, b.bottom)};
}

RECT ClientSize(const Window& w) {
  RECT c = ClientScreenRect(w);
  return RECT{0, 0, c.right - c.left, c.bottom - c.top};
}

// Depth first: a window comes before its children, and its whole subtree before the next sibling.
// A hidden window, or one of another thread, is skipped together with everything below it.
HWND FirstToPaint(const std::vector<HWND>& list, std::thread::id thread) {
  for (HWND h : list) {
    auto w = FindQuiet(h);
    if (!w || w->thread != thread || !(w->style & WS_VISIBLE)) continue;
    if (w->hasUpdate) return h;
    if (HWND c = FirstToPaint(w->children, thread)) return c;
  }
  return nullptr;
}

}  // namespace

void AddUpdate(HWND hwnd, const RECT* rect, bool erase) {
  Guard g(Lock());
  auto w = FindQuiet(hwnd);
  if (!w) return;
  RECT client = ClientSize(*w);
  RECT r = rect ? Intersect(*rect, client) : client;
  if (Empty(r)) return;
  // The box can cover more than was invalidated: {0,0,10,10} joined with {90,90,100,100} gives
  // {0,0,100,100}.
  w->update = w->hasUpdate ? Union(w->update, r) : r;
  w->hasUpdate = true;
  // An erase request sticks until the update is painted or validated; a later call without erase
  // does not withdraw it.
  w->erase = w->erase || erase;
  if (w->style & WS_CLIPCHILDREN) return;
  for (HWND c : std::vector<HWND>(w->children)) {
    auto child = FindQuiet(c);
    if (!child) continue;
    // The part of r over the child, in the child's client coordinates.
    RECT cs = ClientScreenRect(*child), ps = ClientScreenRect(*w);
    // With the child's client origin at (30,40) in the parent's client area, r {0,0,50,60} becomes
    // {-30,-40,20,20}; the recursive call clips that to {0,0,20,20}.
    RECT over{r.left + ps.left - cs.left, r.top + ps.top - cs.top, r.right + ps.left - cs.left,
              r.bottom + ps.top - cs.top};
    if (!Empty(Intersect(over, ClientSize(*child)))) AddUpdate(c, &over, erase);
  }
}

HWND NextPaintWindow() {
  Guard g(Lock());
  return FirstToPaint(TopLevel(), std::this_thread::get_id());
}

}  // namespace plat::ui

using namespace plat::ui;

extern "C" BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase) {
  if (!hwnd) {
    // A null handle marks every top-level window whole, so rect is ignored here.
    for (HWND h : std::vector<HWND>(TopLevel())) AddUpdate(h, nullptr, erase);
    return TRUE;
  }
  if (!Find(hwnd)) return FALSE;
  AddUpdate(hwnd, rect, erase != FALSE);
  return TRUE;
}

extern "C" BOOL ValidateRect(HWND hwnd, const RECT* rect) {
  auto w = Find(hwnd);
  if (!w) return FALSE;
  Guard g(Lock());
  // The region is a bounding box: validating a part that leaves no box
  // validates the whole, validating a band trims the box.
  if (!rect) {
    w->hasUpdate = false;
    w->erase = false;
    return TRUE;
  }
  RECT& u = w->update;
  // A box {0,0,100,50} validated with {0,0,100,20} keeps {0,20,100,50}. A rectangle covering the
  // box crosses its edges, which the emptiness test below catches. One that touches only a corner
  // or lies inside changes nothing.
  if (rect->left <= u.left && rect->right >= u.right) {
    if (rect->top <= u.top) u.top = std::max(u.top, rect->bottom);
    if (rect->bottom >= u.bottom) u.bottom = std::min(u.bottom, rect->top);
  } else if (rect->top <= u.top && rect->bottom >= u.bottom) {
    if (rect->left <= u.left) u.left = std::max(u.left, rect->right);
    if (rect->right >= u.right) u.right = std::min(u.right, rect->left);
  }
  if (Empty(u)) w->hasUpdate = false, w->erase = false;
  return TRUE;
}

extern "C" BOOL GetUpdateRect(HWND hwnd, RECT* rect, BOOL erase) {
  auto w = Find(hwnd);
  if (!w) return FALSE;
  bool has;
  bool needErase;
  {
    Guard g(Lock());
    has = w->hasUpdate;
    needErase = w->erase;
    if (rect) *rect = has ? w->update : RECT{};
  }
  if (has && erase && needErase) {
    HDC dc = GetDC(hwnd);
    if (SendMessageW(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0)) w->erase = false;
    ReleaseDC(hwnd, dc);
  }
  return has ? TRUE : FALSE;
}

extern "C" BOOL UpdateWindow(HWND hwnd) {
  auto w = Find(hwnd);
  if (!w) return FALSE;
  if (w->hasUpdate && IsWindowVisible(hwnd)) SendMessageW(hwnd, WM_PAINT, 0, 0);
  // The list is copied because paint handlers may add or destroy windows during the walk.
  for (HWND c : std::vector<HWND>(w->children))
    if (IsWindow(c)) UpdateWindow(c);
  return TRUE;
}

extern "C" BOOL RedrawWindow(HWND hwnd, const RECT* rect, void* /*region*/, UINT flags) {
  if (flags & RDW_INVALIDATE) {
    if (!InvalidateRect(hwnd, rect, (flags & RDW_ERASE) ? TRUE : FALSE)) return FALSE;
    // Children are invalidated whole, whatever rect was, and without RDW_UPDATENOW, so painting
    // starts only once the entire tree is marked.
    if ((flags & RDW_ALLCHILDREN) && hwnd)
      for (HWND c : std::vector<HWND>(Find(hwnd)->children)) RedrawWindow(c, nullptr, nullptr, flags & ~RDW_UPDATENOW);
  }
  if ((flags & RDW_UPDATENOW) && hwnd) UpdateWindow(hwnd);
  return TRUE;
}

extern "C" HDC BeginPaint(HWND hwnd, PAINTSTRUCT* ps) {
  auto w = Find(hwnd);
  if (!w || !ps) return nullptr;
  *ps = PAINTSTRUCT{};
  bool erase;
  {
    Guard g(Lock());
    ps->rcPaint = w->hasUpdate ? w->update : RECT{};
    erase = w->hasUpdate && w->erase;
    // Cleared before the erase message goes out, so anything the handler invalidates stays pending
    // for the next paint.
    w->hasUpdate = false;
    w->erase = false;
  }
  ps->hdc = GetDC(hwnd);
  // fErase ends up true only when an erase was due and the handler returned 0, which leaves the
  // background to the caller.
  ps->fErase = erase && !SendMessageW(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(ps->hdc), 0);
  return ps->hdc;
}

extern "C" BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* ps) {
  if (ps && ps->hdc) ReleaseDC(hwnd, ps->hdc);
  return TRUE;
}

extern "C" HDC GetDC(HWND hwnd) {
  if (hwnd && !Find(hwnd)) return nullptr;
  return plat::dc::OpenWindowDc(hwnd, false);
}

extern "C" HDC GetWindowDC(HWND hwnd) {
  if (hwnd && !Find(hwnd)) return nullptr;
  return plat::dc::OpenWindowDc(hwnd, true);
}

// The window argument plays no part; the device context handle alone decides what is closed.
extern "C" int ReleaseDC(HWND /*hwnd*/, HDC dc) { return plat::dc::CloseWindowDc(dc) ? 1 : 0; }

extern "C" HWND WindowFromDC(HDC dc) { return plat::dc::WindowOfDc(dc); }
