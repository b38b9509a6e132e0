// Showing, enabling and placing windows, the screen and its metrics, focus,
// activation, mouse capture, the cursor and the key state.
#include <algorithm>
#include <array>

#include "platform/lasterror.h"
#include "platform/ui/window_changes.h"
#include "platform/ui/window_internal.h"

namespace plat::ui {
namespace {

// The screen: 1024 x 768 pixels at 96 DPI with the classic window metrics.
struct MetricRow {
  int index;
  int value;
};
constexpr std::array kMetrics{
    MetricRow{SM_CXSCREEN, 1024}, MetricRow{SM_CYSCREEN, 768},    MetricRow{SM_CXVSCROLL, 17},
    MetricRow{SM_CYHSCROLL, 17},  MetricRow{SM_CYCAPTION, 19},    MetricRow{SM_CXBORDER, 1},
    MetricRow{SM_CYBORDER, 1},    MetricRow{SM_CXDLGFRAME, 3},    MetricRow{SM_CYDLGFRAME, 3},
    MetricRow{SM_CYVTHUMB, 17},   MetricRow{SM_CXHTHUMB, 17},     MetricRow{SM_CXICON, 32},
    MetricRow{SM_CYICON, 32},     MetricRow{SM_CXCURSOR, 32},     MetricRow{SM_CYCURSOR, 32},
    MetricRow{SM_CYMENU, 19},     MetricRow{SM_CXFULLSCREEN, 1024}, MetricRow{SM_CYFULLSCREEN, 749},
    MetricRow{SM_CYVSCROLL, 17},  MetricRow{SM_CXHSCROLL, 17},    MetricRow{SM_CXSIZE, 18},
    MetricRow{SM_CYSIZE, 18},     MetricRow{SM_CXFRAME, 4},       MetricRow{SM_CYFRAME, 4},
    MetricRow{SM_CXDOUBLECLK, 4}, MetricRow{SM_CYDOUBLECLK, 4},   MetricRow{SM_CMOUSEBUTTONS, 3},
    MetricRow{SM_CXEDGE, 2},      MetricRow{SM_CYEDGE, 2},        MetricRow{SM_CXSMICON, 16},
    MetricRow{SM_CYSMICON, 16},   MetricRow{SM_CXDRAG, 4},        MetricRow{SM_CYDRAG, 4},
};

bool g_focusByActivation = false;
HWND g_foreground = nullptr;

POINT ClientOrigin(const Window& w) {
  RECT r = ClientScreenRect(w);
  return POINT{r.left, r.top};
}

bool Contains(const RECT& r, POINT pt) { return pt.x >= r.left && pt.x < r.right && pt.y >= r.top && pt.y < r.bottom; }

// The window under a screen point among the given siblings (top first),
// asking each candidate's hit test; HTTRANSPARENT passes to the next one.
HWND HitAmong(const std::vector<HWND>& siblings, POINT pt, LRESULT* hit) {
  for (HWND h : siblings) {
    auto w = FindQuiet(h);
    if (!w || !(w->style & WS_VISIBLE) || !Contains(ScreenRect(*w), pt)) continue;
    if (!(w->style & WS_DISABLED)) {
      std::vector<HWND> children = w->children;
      if (Contains(ClientScreenRect(*w), pt))
        if (HWND c = HitAmong(children, pt, hit)) return c;
    }
    LRESULT code = SendMessageW(h, WM_NCHITTEST, 0, MAKELONG(pt.x, pt.y));
    if (code == HTTRANSPARENT) continue;
    *hit = code;
    return h;
  }
  return nullptr;
}

// Moves the thread's focus or activation from old to now and tells both
// windows, the old one first; lParam names the other window.
void MoveSlot(HWND ThreadQueue::*slot, HWND old, HWND now, UINT leave, WPARAM leaveW, UINT enter, WPARAM enterW) {
  {
    Guard g(Lock());
    MyQueue().*slot = now;
  }
  bool activation = slot == &ThreadQueue::active;
  if (old && IsWindow(old)) Deliver(old, leave, leaveW, activation ? reinterpret_cast<LPARAM>(now) : 0);
  bool stillThere;
  {
    Guard g(Lock());
    stillThere = MyQueue().*slot == now;
  }
  if (now && stillThere) Deliver(now, enter, enterW, activation ? reinterpret_cast<LPARAM>(old) : 0);
}

void SetVisibleFlag(HWND hwnd, bool visible) {
  Guard g(Lock());
  if (auto w = FindQuiet(hwnd)) w->style = visible ? (w->style | WS_VISIBLE) : (w->style & ~WS_VISIBLE);
  GeometryChanged();
}

}  // namespace

RECT FrameWidths(DWORD style, DWORD exStyle) {
  int b = 0;
  if (style & WS_THICKFRAME)
    b = 4;
  else if ((style & WS_DLGFRAME) || (exStyle & WS_EX_DLGMODALFRAME))
    b = 3;
  else if (style & WS_BORDER)
    b = 1;
  if (exStyle & WS_EX_CLIENTEDGE) b += 2;
  if (exStyle & WS_EX_STATICEDGE) b += 1;
  int caption = (style & WS_CAPTION) == WS_CAPTION ? 19 : 0;
  return RECT{b, b + caption, b, b};
}

RECT NonClientWidths(DWORD style, DWORD exStyle) {
  RECT f = FrameWidths(style, exStyle);
  if (style & WS_VSCROLL) f.right += GetSystemMetrics(SM_CXVSCROLL);
  if (style & WS_HSCROLL) f.bottom += GetSystemMetrics(SM_CYHSCROLL);
  return f;
}

namespace {
// The geometry generation (the window generation of window_changes.h):
// counts up from 1, under the lock; read without it by GetWindowRect and
// WindowChangeCount.
std::atomic<std::uint64_t> g_geometry{1};

// The window's remembered screen rectangle, read by its own thread without
// the lock; false when it must be worked out under the lock. The rectangle
// holds when the generation stood at the value the window remembers before
// and after the read: a thread that rewrites it (under the lock) does so
// only after the generation moved, and releases that move before it writes,
// so a read that saw any of its writes sees the move afterwards.
bool RememberedScreenRect(const Window& w, RECT* rect) {
  const std::uint64_t at = g_geometry.load(std::memory_order_acquire);
  if (w.screenAt.load(std::memory_order_acquire) != at) return false;
  const RECT r{w.screen[0].load(std::memory_order_relaxed), w.screen[1].load(std::memory_order_relaxed),
               w.screen[2].load(std::memory_order_relaxed), w.screen[3].load(std::memory_order_relaxed)};
  std::atomic_thread_fence(std::memory_order_acquire);
  if (g_geometry.load(std::memory_order_relaxed) != at) return false;
  *rect = r;
  return true;
}
}  // namespace

void GeometryChanged() { g_geometry.store(g_geometry.load(std::memory_order_relaxed) + 1, std::memory_order_release); }

std::uint64_t WindowChangeCount() { return g_geometry.load(std::memory_order_acquire); }

RECT ScreenRect(const Window& w) {
  RECT r = w.rect;
  if (w.parent) {
    // A parent of the calling thread is read without a count on it.
    WindowPtr counted;
    const Window* p = FindOwn(w.parent);
    if (p == nullptr) p = (counted = FindQuiet(w.parent)).get();
    if (p != nullptr) {
      POINT o = ClientOrigin(*p);
      r = RECT{r.left + o.x, r.top + o.y, r.right + o.x, r.bottom + o.y};
    }
  }
  return r;
}

RECT ClientScreenRect(const Window& w) {
  RECT r = ScreenRect(w);
  RECT f = NonClientWidths(w.style, w.exStyle);
  RECT c{r.left + f.left, r.top + f.top, r.right - f.right, r.bottom - f.bottom};
  c.right = std::max(c.right, c.left);
  c.bottom = std::max(c.bottom, c.top);
  return c;
}

InputState& Input() {
  static InputState state;
  return state;
}

}  // namespace plat::ui

using namespace plat::ui;

extern "C" int GetSystemMetrics(int index) {
  for (const MetricRow& row : kMetrics)
    if (row.index == index) return row.value;
  return 0;
}

extern "C" BOOL ShowWindow(HWND hwnd, int cmd) {
  auto w = Find(hwnd);
  if (!w) return FALSE;
  bool was = (w->style & WS_VISIBLE) != 0;
  bool show = cmd != SW_HIDE;
  if (was == show) return was;
  Deliver(hwnd, WM_SHOWWINDOW, show, 0);
  SetVisibleFlag(hwnd, show);
  bool topLevel = !(w->style & WS_CHILD);
  if (show) {
    InvalidateRect(hwnd, nullptr, TRUE);
    if (topLevel && cmd != SW_SHOWNA && cmd != SW_SHOWNOACTIVATE && cmd != SW_SHOWMINNOACTIVE)
      SetActiveWindow(hwnd);
  } else {
    // Focus inside a hidden window moves to its parent; a hidden active
    // window hands activation to its owner.
    HWND focus = GetFocus();
    if (focus && (focus == hwnd || IsChild(hwnd, focus))) SetFocus(topLevel ? nullptr : w->parent);
    if (topLevel && GetActiveWindow() == hwnd) SetActiveWindow(w->owner);
    if (w->parent) InvalidateRect(w->parent, &w->rect, TRUE);
  }
  return was;
}

namespace {

// Whether no window on the way from hwnd up through its parents lacks
// WS_VISIBLE (a parent that is gone ends the way).
bool NoneHidden(HWND hwnd) {
  for (auto w = FindQuiet(hwnd); w; w = w->parent ? FindQuiet(w->parent) : nullptr)
    if (!(w->style & WS_VISIBLE)) return false;
  return true;
}

}  // namespace

extern "C" BOOL IsWindowVisible(HWND hwnd) {
  // The calling thread's windows on the way up are read in place, without
  // counts on them; from the first window of another thread on, through
  // FindQuiet.
  const Window* own = FindOwn(hwnd);
  if (own == nullptr) return NoneHidden(hwnd) && FindQuiet(hwnd) != nullptr;
  for (;;) {
    if (!(own->style & WS_VISIBLE)) return FALSE;
    if (own->parent == nullptr) return TRUE;
    const Window* up = FindOwn(own->parent);
    if (up == nullptr) return NoneHidden(own->parent);
    own = up;
  }
}

extern "C" BOOL EnableWindow(HWND hwnd, BOOL enable) {
  auto w = Find(hwnd);
  if (!w) return FALSE;
  bool wasDisabled = (w->style & WS_DISABLED) != 0;
  if (wasDisabled == !enable) return wasDisabled;
  {
    Guard g(Lock());
    w->style = enable ? (w->style & ~WS_DISABLED) : (w->style | WS_DISABLED);
    GeometryChanged();
  }
  if (!enable) {
    HWND focus = GetFocus();
    if (focus && (focus == hwnd || IsChild(hwnd, focus))) SetFocus(nullptr);
  }
  Deliver(hwnd, WM_ENABLE, enable ? TRUE : FALSE, 0);
  return wasDisabled;
}

extern "C" BOOL IsWindowEnabled(HWND hwnd) {
  auto w = FindQuiet(hwnd);
  return w && !(w->style & WS_DISABLED);
}

extern "C" BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
  auto w = Find(hwnd);
  if (!w) return FALSE;
  RECT old = w->rect;
  RECT next = old;
  if (!(flags & SWP_NOMOVE)) next = RECT{x, y, x + (old.right - old.left), y + (old.bottom - old.top)};
  if (!(flags & SWP_NOSIZE)) next.right = next.left + std::max(cx, 0), next.bottom = next.top + std::max(cy, 0);
  {
    Guard g(Lock());
    w->rect = next;
    GeometryChanged();
    if (!(flags & SWP_NOZORDER)) {
      ChildListChange change(w->parent);
      std::vector<HWND>& siblings = w->parent ? FindQuiet(w->parent)->children : TopLevel();
      siblings.erase(std::find(siblings.begin(), siblings.end(), hwnd));
      if (insertAfter == HWND_TOP || insertAfter == HWND_TOPMOST || insertAfter == HWND_NOTOPMOST)
        siblings.insert(siblings.begin(), hwnd);
      else if (insertAfter == HWND_BOTTOM)
        siblings.push_back(hwnd);
      else {
        auto it = std::find(siblings.begin(), siblings.end(), insertAfter);
        siblings.insert(it == siblings.end() ? it : it + 1, hwnd);
      }
    }
  }
  bool moved = next.left != old.left || next.top != old.top;
  bool sized = next.right - next.left != old.right - old.left || next.bottom - next.top != old.bottom - old.top;
  if (moved || sized) {
    WINDOWPOS pos{hwnd, insertAfter, next.left, next.top, next.right - next.left, next.bottom - next.top, flags};
    Deliver(hwnd, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&pos));
    if (!(flags & SWP_NOREDRAW)) {
      if (w->parent) InvalidateRect(w->parent, &old, TRUE);
      InvalidateRect(hwnd, nullptr, TRUE);
    }
  }
  if (flags & SWP_SHOWWINDOW) ShowWindow(hwnd, (flags & SWP_NOACTIVATE) ? SW_SHOWNA : SW_SHOW);
  if (flags & SWP_HIDEWINDOW) ShowWindow(hwnd, SW_HIDE);
  return TRUE;
}

extern "C" BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint) {
  return SetWindowPos(hwnd, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

extern "C" BOOL GetWindowRect(HWND hwnd, RECT* rect) {
  // The calling thread's own window answers its remembered rectangle
  // without the lock while no geometry changed.
  if (const Window* own = FindOwn(hwnd); own != nullptr && rect != nullptr && RememberedScreenRect(*own, rect)) {
    return TRUE;
  }
  // Under the lock the row is read in place, without a count on it; the
  // rectangle is worked out up the parents only when some geometry changed
  // since the window's last answer.
  Guard g(Lock());
  Window* w = PeekLocked(hwnd);
  if (!w) return plat::Fail(ERROR_INVALID_WINDOW_HANDLE);
  if (!rect) return FALSE;
  const std::uint64_t at = g_geometry.load(std::memory_order_relaxed);
  if (w->screenAt.load(std::memory_order_relaxed) != at) {
    const RECT r = ScreenRect(*w);
    // The generation's move is released before the rectangle is rewritten
    // (see RememberedScreenRect).
    std::atomic_thread_fence(std::memory_order_release);
    w->screen[0].store(r.left, std::memory_order_relaxed);
    w->screen[1].store(r.top, std::memory_order_relaxed);
    w->screen[2].store(r.right, std::memory_order_relaxed);
    w->screen[3].store(r.bottom, std::memory_order_relaxed);
    w->screenAt.store(at, std::memory_order_release);
  }
  *rect = RECT{w->screen[0].load(std::memory_order_relaxed), w->screen[1].load(std::memory_order_relaxed),
               w->screen[2].load(std::memory_order_relaxed), w->screen[3].load(std::memory_order_relaxed)};
  return TRUE;
}

extern "C" BOOL GetClientRect(HWND hwnd, RECT* rect) {
  auto w = Find(hwnd);
  if (!w || !rect) return FALSE;
  Guard g(Lock());
  RECT c = ClientScreenRect(*w);
  *rect = RECT{0, 0, c.right - c.left, c.bottom - c.top};
  return TRUE;
}

extern "C" BOOL AdjustWindowRectEx(RECT* rect, DWORD style, BOOL menu, DWORD exStyle) {
  if (!rect) return plat::Fail(ERROR_INVALID_PARAMETER);
  RECT f = FrameWidths(style, exStyle);
  rect->left -= f.left;
  rect->top -= f.top + (menu ? GetSystemMetrics(SM_CYMENU) : 0);
  rect->right += f.right;
  rect->bottom += f.bottom;
  return TRUE;
}

extern "C" BOOL ClientToScreen(HWND hwnd, POINT* pt) {
  auto w = Find(hwnd);
  if (!w || !pt) return FALSE;
  Guard g(Lock());
  POINT o = ClientOrigin(*w);
  pt->x += o.x;
  pt->y += o.y;
  return TRUE;
}

extern "C" BOOL ScreenToClient(HWND hwnd, POINT* pt) {
  auto w = Find(hwnd);
  if (!w || !pt) return FALSE;
  Guard g(Lock());
  POINT o = ClientOrigin(*w);
  pt->x -= o.x;
  pt->y -= o.y;
  return TRUE;
}

extern "C" int MapWindowPoints(HWND from, HWND to, POINT* points, UINT count) {
  POINT a{0, 0}, b{0, 0};
  if (from && !ClientToScreen(from, &a)) return 0;
  if (to && !ClientToScreen(to, &b)) return 0;
  LONG dx = a.x - b.x, dy = a.y - b.y;
  for (UINT i = 0; points && i < count; ++i) points[i].x += dx, points[i].y += dy;
  SetLastError(0);
  return MAKELONG(static_cast<WORD>(dx), static_cast<WORD>(dy));
}

namespace plat::ui {
HWND HitTestPoint(POINT pt, LRESULT* hit) {
  std::vector<HWND> top;
  {
    Guard g(Lock());
    top = TopLevel();
  }
  *hit = HTNOWHERE;
  return HitAmong(top, pt, hit);
}
}  // namespace plat::ui

extern "C" HWND WindowFromPoint(POINT pt) {
  LRESULT hit = HTNOWHERE;
  return HitTestPoint(pt, &hit);
}

extern "C" HWND ChildWindowFromPoint(HWND parent, POINT pt) {
  auto p = Find(parent);
  if (!p) return nullptr;
  POINT s = pt;
  ClientToScreen(parent, &s);
  if (!Contains(ClientScreenRect(*p), s)) return nullptr;
  // Any thread may add a child to any window, so the list is copied under
  // the lock.
  std::vector<HWND> children;
  {
    Guard g(Lock());
    if (const Window* locked = PeekLocked(parent)) children = locked->children;
  }
  for (HWND c : children)
    if (auto w = FindQuiet(c); w && Contains(ScreenRect(*w), s)) return c;
  return parent;
}

extern "C" HWND GetFocus() {
  Guard g(Lock());
  return MyQueue().focus;
}

extern "C" HWND SetFocus(HWND hwnd) {
  HWND old = GetFocus();
  if (hwnd) {
    auto w = Find(hwnd);
    if (!w) return nullptr;
    if (w->thread != std::this_thread::get_id()) return plat::FailWith(ERROR_ACCESS_DENIED, HWND{});
    // Focus in an inactive top-level window activates it first.
    HWND root = GetAncestor(hwnd, GA_ROOT);
    if (root != GetActiveWindow()) {
      g_focusByActivation = true;
      SetActiveWindow(root);
      g_focusByActivation = false;
      old = GetFocus();
    }
  }
  if (old == hwnd) return old;
  MoveSlot(&ThreadQueue::focus, old, hwnd, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), WM_SETFOCUS,
           reinterpret_cast<WPARAM>(old));
  return old;
}

extern "C" HWND GetActiveWindow() {
  Guard g(Lock());
  return MyQueue().active;
}

extern "C" HWND SetActiveWindow(HWND hwnd) {
  HWND old = GetActiveWindow();
  if (hwnd) {
    auto w = Find(hwnd);
    if (!w) return nullptr;
    // Only a window of the calling thread's queue can be activated.
    if (w->thread != std::this_thread::get_id()) return plat::FailWith(ERROR_ACCESS_DENIED, HWND{});
    hwnd = GetAncestor(hwnd, GA_ROOT);
  }
  if (old == hwnd) return old;
  if (hwnd) {
    Guard g(Lock());
    g_foreground = hwnd;
  }
  MoveSlot(&ThreadQueue::active, old, hwnd, WM_ACTIVATE, WA_INACTIVE, WM_ACTIVATE, WA_ACTIVE);
  return old;
}

extern "C" HWND GetForegroundWindow() {
  Guard g(Lock());
  return IsWindow(g_foreground) ? g_foreground : nullptr;
}

// Succeeds when the window's top-level window ends up active; a handle that
// names no window fails and leaves the active window as it was.
extern "C" BOOL SetForegroundWindow(HWND hwnd) {
  if (!Find(hwnd)) return FALSE;
  SetActiveWindow(hwnd);
  return GetActiveWindow() == GetAncestor(hwnd, GA_ROOT);
}

namespace plat::ui {
// Whether the default procedure may move focus on activation (not while
// SetFocus activates the window it is focusing).
bool FocusFollowsActivation() { return !g_focusByActivation; }
}  // namespace plat::ui

extern "C" HWND SetCapture(HWND hwnd) {
  if (!Find(hwnd)) return nullptr;
  HWND old;
  {
    Guard g(Lock());
    old = Input().capture;
    Input().capture = hwnd;
  }
  if (old && old != hwnd && IsWindow(old)) Deliver(old, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(hwnd));
  return old;
}

extern "C" BOOL ReleaseCapture() {
  HWND old;
  {
    Guard g(Lock());
    old = Input().capture;
    Input().capture = nullptr;
  }
  if (old && IsWindow(old)) Deliver(old, WM_CAPTURECHANGED, 0, 0);
  return TRUE;
}

extern "C" HWND GetCapture() {
  Guard g(Lock());
  return Input().capture;
}

extern "C" BOOL GetCursorPos(POINT* pt) {
  if (!pt) return plat::Fail(ERROR_INVALID_PARAMETER);
  Guard g(Lock());
  *pt = Input().cursor;
  return TRUE;
}

extern "C" BOOL SetCursorPos(int x, int y) {
  Guard g(Lock());
  Input().cursor = POINT{std::clamp(x, 0, 1023), std::clamp(y, 0, 767)};
  return TRUE;
}

extern "C" HCURSOR SetCursor(HCURSOR cursor) {
  Guard g(Lock());
  HCURSOR old = Input().cursorShape;
  Input().cursorShape = cursor;
  return old;
}

extern "C" HCURSOR GetCursor() {
  Guard g(Lock());
  return Input().cursorShape;
}

extern "C" SHORT GetKeyState(int vk) {
  Guard g(Lock());
  if (vk < 0 || vk > 255) return 0;
  return (Input().keys[vk] & 0x80) ? static_cast<SHORT>(0x8000) : SHORT{0};
}

extern "C" SHORT GetAsyncKeyState(int vk) { return GetKeyState(vk); }
