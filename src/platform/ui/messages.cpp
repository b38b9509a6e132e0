// Messages: direct sends, per-thread queues of posted messages, the order in
// which a thread takes its messages (posted and input, quit, paint, timers),
// translation of keys to characters, dispatch, timers on the platform clock
// and the default window procedure.
#include <algorithm>
#include <cstdio>
#include <map>
#include <sstream>

#include "platform/sync/clock.h"
#include "platform/gdi/dc.h"
#include "platform/lasterror.h"
#include "platform/ui/common_dialogs.h"
#include "platform/ui/control_draw.h"
#include "platform/ui/controls.h"
#include "platform/ui/cursors.h"
#include "platform/ui/driving.h"
#include "platform/ui/modal.h"
#include "platform/ui/window_internal.h"

namespace plat::ui {

LRESULT DefaultText(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
bool FocusFollowsActivation();

namespace {

// Windows refuses posts beyond 10,000 messages in one queue.
constexpr std::size_t kMaxPosted = 10000;

std::map<std::thread::id, ThreadQueue>& Queues() {
  static std::map<std::thread::id, ThreadQueue> queues;
  return queues;
}

bool InRange(UINT msg, UINT lo, UINT hi) { return (lo == 0 && hi == 0) || (msg >= lo && msg <= hi); }

// Whether a message of window h passes a GetMessage/PeekMessage window
// filter: null takes all, -1 thread messages only, else the window and its
// children.
bool PassesWindow(HWND h, HWND filter) {
  if (!filter) return true;
  if (filter == reinterpret_cast<HWND>(-1)) return h == nullptr;
  return h == filter || IsChild(filter, h);
}

bool IsInput(UINT msg) { return (msg >= WM_KEYDOWN && msg <= 0x0109) || (msg >= WM_MOUSEMOVE && msg <= 0x020E); }

// The key and button state follows the input messages as they are taken,
// so GetKeyState answers for the message being handled.
void TrackKeys(const MSG& m) {
  auto& keys = Input().keys;
  switch (m.message) {
    case WM_LBUTTONDOWN: case WM_LBUTTONDBLCLK: keys[VK_LBUTTON] |= 0x80; break;
    case WM_LBUTTONUP: keys[VK_LBUTTON] &= 0x7F; break;
    case WM_RBUTTONDOWN: case WM_RBUTTONDBLCLK: keys[VK_RBUTTON] |= 0x80; break;
    case WM_RBUTTONUP: keys[VK_RBUTTON] &= 0x7F; break;
    case WM_KEYDOWN: case WM_SYSKEYDOWN: keys[m.wParam & 0xFF] |= 0x80; break;
    case WM_KEYUP: case WM_SYSKEYUP: keys[m.wParam & 0xFF] &= 0x7F; break;
    default: break;
  }
}

void CrossThreadFailure(HWND hwnd, UINT msg) {
  std::ostringstream text;
  text << "message 0x" << std::hex << msg << " sent to window 0x" << reinterpret_cast<std::uintptr_t>(hwnd)
       << " from a thread that does not own it";
  std::fprintf(stderr, "kvdl window system: %s\n", text.str().c_str());
  RecordFailure(text.str());
}

}  // namespace

ThreadQueue& QueueOf(std::thread::id thread) { return Queues()[thread]; }
ThreadQueue& MyQueue() { return Queues()[std::this_thread::get_id()]; }

// One lookup per message, without the lock: a window is delivered to only
// on its own thread, which finds its windows without it. Nothing of the
// window is read after its procedure is called, which may destroy it.
LRESULT Deliver(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  const Window* w = FindOwn(hwnd);
  if (!w) {
    if (!FindQuiet(hwnd)) return FailWith(ERROR_INVALID_WINDOW_HANDLE, LRESULT{0});
    CrossThreadFailure(hwnd, msg);
    return FailWith(ERROR_WINDOW_OF_OTHER_THREAD, LRESULT{0});
  }
  const WNDPROC proc = w->proc.load(std::memory_order_relaxed);
  return proc ? proc(hwnd, msg, wParam, lParam) : DefWindowProcW(hwnd, msg, wParam, lParam);
}

// Takes the next message of the calling thread in Windows' order: posted
// and input messages, then WM_QUIT, then WM_PAINT, then due timers. Paint
// and timer messages are made when taken; a timer restarts its period when
// its message is removed.
bool TakeMessage(MSG* out, HWND filter, UINT lo, UINT hi, UINT remove) {
  Guard g(Lock());
  ThreadQueue& q = MyQueue();
  for (auto it = q.posted.begin(); it != q.posted.end(); ++it) {
    if (!PassesWindow(it->hwnd, filter) || !InRange(it->message, lo, hi)) continue;
    *out = *it;
    if (remove & PM_REMOVE) {
      q.posted.erase(it);
      if (IsInput(out->message)) TrackKeys(*out);
    }
    q.lastTime = out->time;
    return true;
  }
  DWORD now = GetTickCount();
  POINT pt = Input().cursor;
  if (q.quit && !filter && InRange(WM_QUIT, lo, hi)) {
    *out = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(q.quitCode), 0, now, pt, 0};
    if (remove & PM_REMOVE) q.quit = false;
    return true;
  }
  if (InRange(WM_PAINT, lo, hi)) {
    HWND p = NextPaintWindow();
    if (p && PassesWindow(p, filter)) {
      *out = MSG{p, WM_PAINT, 0, 0, now, pt, 0};
      return true;
    }
  }
  if (InRange(WM_TIMER, lo, hi)) {
    ULONGLONG tick = GetTickCount64();
    Timer* due = nullptr;
    for (Timer& t : q.timers)
      if (t.due <= tick && PassesWindow(t.hwnd, filter) && (!due || t.due < due->due)) due = &t;
    if (due) {
      *out = MSG{due->hwnd, WM_TIMER, due->id, reinterpret_cast<LPARAM>(due->fn), now, pt, 0};
      if (remove & PM_REMOVE) due->due = tick + due->elapse;
      return true;
    }
  }
  return false;
}

// The earliest due time of the calling thread's timers, or 0 when none.
ULONGLONG NextTimerDue() {
  Guard g(Lock());
  ULONGLONG next = 0;
  for (const Timer& t : MyQueue().timers)
    if (!next || t.due < next) next = t.due;
  return next;
}

bool PostToThread(std::thread::id thread, const MSG& m, bool front) {
  Guard g(Lock());
  ThreadQueue& q = QueueOf(thread);
  if (q.posted.size() >= kMaxPosted) return Fail(ERROR_TOO_MANY_POSTS);
  if (front)
    q.posted.push_front(m);
  else
    q.posted.push_back(m);
  return true;
}

BOOL PostTo(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, bool front) {
  MSG m{hwnd, msg, wParam, lParam, GetTickCount(), Input().cursor, 0};
  if (!hwnd) return PostToThread(std::this_thread::get_id(), m, front);
  auto w = Find(hwnd);
  if (!w) return FALSE;
  return PostToThread(w->thread, m, front);
}

}  // namespace plat::ui

using namespace plat::ui;

extern "C" LRESULT SendMessageW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return Deliver(hwnd, msg, wParam, lParam);
}

extern "C" BOOL PostMessageW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return PostTo(hwnd, msg, wParam, lParam, false);
}

extern "C" void PostQuitMessage(int exitCode) {
  Guard g(Lock());
  MyQueue().quit = true;
  MyQueue().quitCode = exitCode;
}

extern "C" BOOL PeekMessageW(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeMsg) {
  if (!msg) return plat::Fail(ERROR_INVALID_PARAMETER);
  if (TakeMessage(msg, hwnd, filterMin, filterMax, removeMsg)) {
    if (removeMsg & PM_REMOVE) CountTaken(false);
    return TRUE;
  }
  // An empty queue is an idle point: the script may act, timers may fall due.
  if (IdleFromCaller(false) && TakeMessage(msg, hwnd, filterMin, filterMax, removeMsg)) {
    if (removeMsg & PM_REMOVE) CountTaken(false);
    return TRUE;
  }
  return FALSE;
}

extern "C" BOOL GetMessageW(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax) {
  if (!msg) return plat::Fail(ERROR_INVALID_PARAMETER);
  // Waiting has no end without input: every empty turn is an idle point,
  // and a wait that nothing can end is reported (IdleFromCaller throws).
  while (!TakeMessage(msg, hwnd, filterMin, filterMax, PM_REMOVE)) IdleFromCaller(true);
  CountTaken(false);
  return msg->message == WM_QUIT ? FALSE : TRUE;
}

extern "C" BOOL TranslateMessage(const MSG* msg) {
  if (!msg || msg->message != WM_KEYDOWN) return FALSE;
  WPARAM vk = msg->wParam & 0xFFFF;
  char16_t ch = 0;
  bool shift = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
  if (vk == VK_PACKET)
    ch = static_cast<char16_t>(HIWORD(msg->wParam));  // typed text carries its character
  else if (vk >= 'A' && vk <= 'Z')
    ch = static_cast<char16_t>(shift ? vk : vk + 32);
  else if ((vk >= '0' && vk <= '9') || vk == VK_SPACE || vk == VK_RETURN || vk == VK_ESCAPE || vk == VK_BACK ||
           vk == VK_TAB)
    ch = static_cast<char16_t>(vk);
  if (!ch) return FALSE;
  // The character comes before anything queued after its key-down.
  return PostTo(msg->hwnd, WM_CHAR, ch, msg->lParam, true);
}

extern "C" LRESULT DispatchMessageW(const MSG* msg) {
  if (!msg) return 0;
  // A timer with a function calls it, also a thread's timer without a window.
  if (msg->message == WM_TIMER && msg->lParam) {
    auto fn = reinterpret_cast<TIMERPROC>(msg->lParam);
    fn(msg->hwnd, WM_TIMER, msg->wParam, GetTickCount());
    return 0;
  }
  if (!msg->hwnd) return 0;
  if (!IsWindow(msg->hwnd)) return plat::FailWith(ERROR_INVALID_WINDOW_HANDLE, LRESULT{0});
  return Deliver(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

extern "C" LONG GetMessageTime() {
  Guard g(Lock());
  return static_cast<LONG>(MyQueue().lastTime);
}

extern "C" UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse, TIMERPROC fn) {
  if (hwnd) {
    auto w = Find(hwnd);
    if (!w) return 0;
    if (w->thread != std::this_thread::get_id()) return plat::FailWith(ERROR_ACCESS_DENIED, UINT_PTR{0});
  }
  elapse = std::clamp(elapse, USER_TIMER_MINIMUM, USER_TIMER_MAXIMUM);
  Guard g(Lock());
  ThreadQueue& q = MyQueue();
  if (!hwnd) id = ++q.nextTimerId;
  ULONGLONG due = GetTickCount64() + elapse;
  for (Timer& t : q.timers)
    if (t.hwnd == hwnd && t.id == id) {
      t = Timer{hwnd, id, elapse, due, fn};
      return id ? id : 1;
    }
  q.timers.push_back(Timer{hwnd, id, elapse, due, fn});
  return id ? id : 1;
}

extern "C" BOOL KillTimer(HWND hwnd, UINT_PTR id) {
  Guard g(Lock());
  auto& timers = MyQueue().timers;
  auto it = std::find_if(timers.begin(), timers.end(), [&](const Timer& t) { return t.hwnd == hwnd && t.id == id; });
  if (it == timers.end()) return plat::Fail(ERROR_INVALID_PARAMETER);
  timers.erase(it);
  return TRUE;
}

extern "C" LRESULT DefWindowProcW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_NCCREATE: {
      auto* cs = reinterpret_cast<const CREATESTRUCTW*>(lParam);
      if (cs && cs->lpszName) DefaultText(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(cs->lpszName));
      return TRUE;
    }
    case WM_SETTEXT:
    case WM_GETTEXT:
    case WM_GETTEXTLENGTH: return DefaultText(hwnd, msg, wParam, lParam);
    case WM_PAINT: {
      PAINTSTRUCT ps{};
      BeginPaint(hwnd, &ps);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_ERASEBKGND: {
      auto w = FindQuiet(hwnd);
      if (!w || !w->cls->wc.hbrBackground) return 0;
      RECT r{};
      GetClientRect(hwnd, &r);
      FillRect(reinterpret_cast<HDC>(wParam), &r, w->cls->wc.hbrBackground);
      return 1;
    }
    // The window keeps the font it is given, for its painting and readers.
    case WM_SETFONT: {
      auto w = FindQuiet(hwnd);
      if (w) {
        Guard g(Lock());
        w->font = reinterpret_cast<HFONT>(wParam);
      }
      if (w && LOWORD(lParam)) InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    }
    case WM_GETFONT: {
      auto w = FindQuiet(hwnd);
      Guard g(Lock());
      return w ? reinterpret_cast<LRESULT>(w->font) : 0;
    }
    case WM_CLOSE: DestroyWindow(hwnd); return 0;
    case WM_NCHITTEST: {
      auto w = FindQuiet(hwnd);
      if (!w) return HTNOWHERE;
      POINT pt{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))};
      Guard g(Lock());
      RECT c = ClientScreenRect(*w);
      if (pt.x >= c.left && pt.x < c.right && pt.y >= c.top && pt.y < c.bottom) return HTCLIENT;
      RECT r = ScreenRect(*w);
      if (pt.x < r.left || pt.x >= r.right || pt.y < r.top || pt.y >= r.bottom) return HTNOWHERE;
      // The window's own scroll bars lie along the client area's right
      // and bottom edges.
      if ((w->style & WS_VSCROLL) && pt.x >= c.right && pt.x < c.right + GetSystemMetrics(SM_CXVSCROLL) &&
          pt.y >= c.top && pt.y < c.bottom)
        return HTVSCROLL;
      if ((w->style & WS_HSCROLL) && pt.y >= c.bottom && pt.y < c.bottom + GetSystemMetrics(SM_CYHSCROLL) &&
          pt.x >= c.left && pt.x < c.right)
        return HTHSCROLL;
      return pt.y < c.top && (w->style & WS_CAPTION) == WS_CAPTION ? HTCAPTION : HTBORDER;
    }
    case WM_SETCURSOR: {
      // A child's parent may set the cursor first. Then, for the window
      // under the pointer (wParam): its class cursor over its client area,
      // the arrow elsewhere; a button press on an error hit beeps instead.
      auto w = FindQuiet(hwnd);
      if (!w) return FALSE;
      if (w->parent && SendMessageW(w->parent, WM_SETCURSOR, wParam, lParam)) return TRUE;
      auto under = FindQuiet(reinterpret_cast<HWND>(wParam));
      if (!under) under = w;
      auto hit = static_cast<SHORT>(LOWORD(lParam));
      UINT mouse = HIWORD(lParam);
      if (hit == HTCLIENT) {
        if (!under->cls->wc.hCursor) return FALSE;
        SetCursor(under->cls->wc.hCursor);
        return TRUE;
      }
      if (hit == HTERROR) {
        // Once per press: by the window under the pointer, after its parents.
        if (under->handle == hwnd && (mouse == WM_LBUTTONDOWN || mouse == WM_RBUTTONDOWN)) MessageBeep(0);
        return FALSE;
      }
      SetCursor(LoadCursorW(nullptr, IDC_ARROW));
      return TRUE;
    }
    case WM_NCLBUTTONDOWN:
      // A press on the window's own scroll bar is tracked until it ends.
      if (wParam == static_cast<WPARAM>(HTVSCROLL) || wParam == static_cast<WPARAM>(HTHSCROLL))
        TrackWindowBar(hwnd, wParam == static_cast<WPARAM>(HTVSCROLL) ? SB_VERT : SB_HORZ,
                       POINT{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))});
      return 0;
    case WM_MOUSEACTIVATE: return MA_ACTIVATE;
    case WM_ACTIVATE:
      if (LOWORD(wParam) != WA_INACTIVE && FocusFollowsActivation()) {
        HWND focus = GetFocus();
        if (!focus || (focus != hwnd && !IsChild(hwnd, focus))) SetFocus(hwnd);
      }
      return 0;
    case WM_WINDOWPOSCHANGED: {
      auto* pos = reinterpret_cast<const WINDOWPOS*>(lParam);
      if (!pos) return 0;
      RECT c{};
      GetClientRect(hwnd, &c);
      SendMessageW(hwnd, WM_SIZE, 0, MAKELONG(c.right, c.bottom));
      SendMessageW(hwnd, WM_MOVE, 0, MAKELONG(pos->x, pos->y));
      return 0;
    }
    // Help and context menus go up to the parent of a child window.
    case WM_HELP:
    case WM_CONTEXTMENU: {
      auto w = FindQuiet(hwnd);
      return w && (w->style & WS_CHILD) && w->parent ? SendMessageW(w->parent, msg, wParam, lParam) : 0;
    }
    default: return 0;
  }
}
