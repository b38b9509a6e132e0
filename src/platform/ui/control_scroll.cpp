// Scroll bars and trackbars. A scroll bar reports what the user pressed
// (WM_HSCROLL / WM_VSCROLL with an SB_ code) and never moves itself: its
// owner sets the position. A press is tracked in a loop of its own until the
// button goes up; held on an arrow or the page area it repeats, after 400 ms
// and then every 50 ms. A trackbar moves itself and then reports the move.
// The same bar, measured, painted and tracked by the same code, stands as a
// control of its own or in a window's non-client area (WS_VSCROLL /
// WS_HSCROLL), where it reports to the window itself.
#include <algorithm>

#include "platform/lasterror.h"
#include "platform/ui/control_common.h"
#include "platform/ui/control_draw.h"
#include "platform/ui/driving.h"

namespace plat::ui {
namespace {

constexpr UINT_PTR kRepeatTimer = 0xFFF0;
constexpr UINT kFirstRepeatMs = 400;
constexpr UINT kRepeatMs = 50;
constexpr int kMinThumb = 8;

struct ScrollState : ControlState, ScrollValues {};

struct TrackState : ControlState {
  int min = 0, max = 100;
  int pos = 0;
  int line = 1;
  int page = 20;
};

bool Vertical(HWND h) { return (StyleOf(h) & SBS_VERT) != 0; }

int MaxPos(const ScrollValues& s) {
  int span = s.page ? static_cast<int>(s.page) - 1 : 0;
  return std::max(s.min, s.max - span);
}

// Where a bar stands (in the coordinates its mouse messages arrive in),
// which way it runs and whom it reports to: the parent with the control's
// handle, or the window itself with none.
struct Bar {
  RECT area;
  bool vertical;
  HWND reportTo;
  HWND control;  // null for a window's own bar
  HWND tracker;  // the window that takes the capture and the timer
};

Bar ControlBar(HWND h) {
  RECT r{};
  GetClientRect(h, &r);
  return Bar{r, Vertical(h), GetParent(h), h, h};
}

void Report(const Bar& b, WORD code, int pos) {
  if (!b.reportTo) return;
  SendMessageW(b.reportTo, b.vertical ? WM_VSCROLL : WM_HSCROLL, MAKELONG(code, static_cast<WORD>(pos)),
               reinterpret_cast<LPARAM>(b.control));
}

// The parts along the bar, in the bar's coordinates along its length:
// arrow, thumb, arrow.
struct Parts {
  int start, length, arrow, thumbStart, thumbEnd;
};
Parts Measure(const Bar& b, const ScrollValues& s) {
  const RECT& r = b.area;
  int start = b.vertical ? r.top : r.left;
  int length = b.vertical ? r.bottom - r.top : r.right - r.left;
  int thickness = b.vertical ? r.right - r.left : r.bottom - r.top;
  int arrow = std::min(thickness, length / 2);
  int track = std::max(0, length - 2 * arrow);
  int range = s.max - s.min + 1;
  int thumb = s.page && range > 0 ? std::max(kMinThumb, static_cast<int>(track * static_cast<long long>(s.page) / range))
                                  : std::min(track, std::max(kMinThumb, thickness));
  thumb = std::min(thumb, track);
  int span = MaxPos(s) - s.min;
  int at = span > 0 ? static_cast<int>((track - thumb) * static_cast<long long>(s.pos - s.min) / span) : 0;
  return Parts{start, length, arrow, arrow + at, arrow + at + thumb};
}

// along: a distance from the bar's start.
WORD PartAt(const Parts& p, int along) {
  if (along < p.arrow) return SB_LINEUP;
  if (along >= p.length - p.arrow) return SB_LINEDOWN;
  if (along < p.thumbStart) return SB_PAGEUP;
  if (along >= p.thumbEnd) return SB_PAGEDOWN;
  return SB_THUMBTRACK;
}

int Along(const Bar& b, POINT pt) { return b.vertical ? pt.y - b.area.top : pt.x - b.area.left; }

int PosAt(const Bar& b, const ScrollValues& s, int along, int grab) {
  Parts p = Measure(b, s);
  int track = p.length - 2 * p.arrow - (p.thumbEnd - p.thumbStart);
  if (track <= 0) return s.pos;
  long long offset = std::clamp(along - grab - p.arrow, 0, track);
  return s.min + static_cast<int>(offset * (MaxPos(s) - s.min) / track);
}

// The bar: arrows at both ends, the track in the scroll-bar colour and a
// raised thumb where Measure puts it. A bar with nothing to scroll shows
// no thumb.
void PaintScrollBar(HDC dc, const Bar& b, const ScrollValues& s, bool disabled) {
  Parts p = Measure(b, s);
  const RECT& r = b.area;
  auto span = [&](int from, int to) {
    return b.vertical ? RECT{r.left, r.top + from, r.right, r.top + to} : RECT{r.left + from, r.top, r.left + to, r.bottom};
  };
  RECT track = span(p.arrow, p.length - p.arrow);
  FillRect(dc, &track, GetSysColorBrush(COLOR_SCROLLBAR));
  DrawArrowButton(dc, span(0, p.arrow), b.vertical ? 1 : 0, disabled || (s.arrows & ESB_DISABLE_LTUP));
  DrawArrowButton(dc, span(p.length - p.arrow, p.length), b.vertical ? 3 : 2, disabled || (s.arrows & ESB_DISABLE_RTDN));
  if (!disabled && p.thumbEnd > p.thumbStart && MaxPos(s) > s.min) {
    RECT thumb = span(p.thumbStart, p.thumbEnd);
    FillRect(dc, &thumb, GetSysColorBrush(COLOR_BTNFACE));
    DrawEdge(dc, &thumb, EDGE_RAISED, BF_RECT);
  }
}

// The trackbar: a sunken channel and a raised thumb at the position.
void PaintTrackbar(HWND h, HDC dc, const TrackState& s, HBRUSH bg) {
  RECT r{};
  GetClientRect(h, &r);
  FillRect(dc, &r, bg);
  bool vertical = (StyleOf(h) & TBS_VERT) != 0;
  int length = vertical ? r.bottom : r.right, across = vertical ? r.right : r.bottom;
  constexpr int kThumbLength = 11, kThumbWidth = 21, kMargin = 8;
  int usable = std::max(1, length - 2 * kMargin);
  int span = s.max - s.min;
  int at = kMargin + (span > 0 ? static_cast<int>(static_cast<long long>(s.pos - s.min) * usable / span) : 0);
  int mid = across / 2;
  RECT channel = vertical ? RECT{mid - 2, kMargin, mid + 2, length - kMargin} : RECT{kMargin, mid - 2, length - kMargin, mid + 2};
  DrawEdge(dc, &channel, EDGE_SUNKEN, BF_RECT | BF_MIDDLE);
  RECT thumb = vertical ? RECT{mid - kThumbWidth / 2, at - kThumbLength / 2, mid + kThumbWidth / 2 + 1, at + kThumbLength / 2 + 1}
                        : RECT{at - kThumbLength / 2, mid - kThumbWidth / 2, at + kThumbLength / 2 + 1, mid + kThumbWidth / 2 + 1};
  FillRect(dc, &thumb, GetSysColorBrush(COLOR_BTNFACE));
  DrawEdge(dc, &thumb, EDGE_RAISED, BF_RECT);
  if (GetFocus() == h) {
    RECT focus = r;
    DrawFocusRect(dc, &focus);
  }
}

// The press-tracking loop: messages are taken until the button goes up or
// the capture is lost; the bar's own timer repeats the pressed code. at is
// in the bar's coordinates.
void TrackPress(const Bar& b, ScrollValues& s, POINT at) {
  HWND h = b.tracker;
  Parts p = Measure(b, s);
  int along = Along(b, at);
  WORD code = PartAt(p, along);
  if ((code == SB_LINEUP && (s.arrows & ESB_DISABLE_LTUP)) || (code == SB_LINEDOWN && (s.arrows & ESB_DISABLE_RTDN)))
    return;
  int grab = along - p.thumbStart;
  SetCapture(h);
  s.trackPos = s.pos;
  if (code != SB_THUMBTRACK) {
    Report(b, code, 0);
    SetTimer(h, kRepeatTimer, kFirstRepeatMs, nullptr);
  }
  while (IsWindow(h) && GetCapture() == h) {
    MSG m{};
    if (!GetMessageW(&m, nullptr, 0, 0)) {
      PostQuitMessage(static_cast<int>(m.wParam));
      break;
    }
    if (m.hwnd == h && (m.message == WM_LBUTTONUP || m.message == WM_NCLBUTTONUP)) break;
    if (m.hwnd == h && m.message == WM_TIMER && m.wParam == kRepeatTimer) {
      Report(b, code, 0);
      SetTimer(h, kRepeatTimer, kRepeatMs, nullptr);
      continue;
    }
    if (m.hwnd == h && m.message == WM_MOUSEMOVE && code == SB_THUMBTRACK) {
      s.trackPos = PosAt(b, s, Along(b, MousePoint(m.lParam)), grab);
      Report(b, SB_THUMBTRACK, s.trackPos);
      continue;
    }
    TranslateMessage(&m);
    DispatchMessageW(&m);
  }
  if (!IsWindow(h)) return;
  KillTimer(h, kRepeatTimer);
  if (GetCapture() == h) ReleaseCapture();
  if (code == SB_THUMBTRACK) Report(b, SB_THUMBPOSITION, s.trackPos);
  Report(b, SB_ENDSCROLL, 0);
}

// A window's own bar: where it stands in client coordinates, reporting to
// the window.
Bar WindowBar(HWND h, int bar) { return Bar{WindowBarRect(h, bar), bar == SB_VERT, h, nullptr, h}; }

// Sets a bar's values as SBM_SETSCROLLINFO and SetScrollInfo do; the
// position kept within the range.
int SetValues(ScrollValues& s, const SCROLLINFO& si) {
  if (si.fMask & SIF_RANGE) s.min = si.nMin, s.max = si.nMax;
  if (si.fMask & SIF_PAGE) s.page = std::min<UINT>(si.nPage, static_cast<UINT>(std::max(0, s.max - s.min + 1)));
  if (si.fMask & SIF_POS) s.pos = si.nPos;
  s.pos = std::clamp(s.pos, s.min, MaxPos(s));
  return s.pos;
}

void GetValues(const ScrollValues& s, SCROLLINFO& si) {
  if (si.fMask & SIF_RANGE) si.nMin = s.min, si.nMax = s.max;
  if (si.fMask & SIF_PAGE) si.nPage = s.page;
  if (si.fMask & SIF_POS) si.nPos = s.pos;
  if (si.fMask & SIF_TRACKPOS) si.nTrackPos = s.trackPos;
}

DWORD BarStyle(int bar) { return bar == SB_VERT ? WS_VSCROLL : WS_HSCROLL; }

// Shows or hides a window's bars; the client area changes with them.
bool ShowBars(HWND hwnd, int bar, bool show) {
  DWORD bits = bar == SB_BOTH ? WS_VSCROLL | WS_HSCROLL : BarStyle(bar);
  auto style = static_cast<DWORD>(GetWindowLongPtrW(hwnd, GWL_STYLE));
  DWORD now = show ? style | bits : style & ~bits;
  if (now == style) return false;
  SetWindowLongPtrW(hwnd, GWL_STYLE, static_cast<LONG_PTR>(now));
  RECT c{};
  GetClientRect(hwnd, &c);
  SendMessageW(hwnd, WM_SIZE, 0, MAKELONG(c.right, c.bottom));
  RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE);
  return true;
}

// A trackbar's own move for a code, then the report; false when it could
// not move that way.
void TrackbarMove(HWND h, TrackState& s, WORD code, int value) {
  int to = s.pos;
  switch (code) {
    case TB_LINEUP: to -= s.line; break;
    case TB_LINEDOWN: to += s.line; break;
    case TB_PAGEUP: to -= s.page; break;
    case TB_PAGEDOWN: to += s.page; break;
    case TB_TOP: to = s.min; break;
    case TB_BOTTOM: to = s.max; break;
    case TB_THUMBTRACK: case TB_THUMBPOSITION: to = value; break;
    default: break;
  }
  s.pos = std::clamp(to, s.min, std::max(s.min, s.max));
  InvalidateRect(h, nullptr, FALSE);
  HWND parent = GetParent(h);
  if (parent)
    SendMessageW(parent, (StyleOf(h) & TBS_VERT) ? WM_VSCROLL : WM_HSCROLL,
                 MAKELONG(code, code == TB_THUMBTRACK || code == TB_THUMBPOSITION ? static_cast<WORD>(s.pos) : 0),
                 reinterpret_cast<LPARAM>(h));
}

void TrackbarEnd(HWND h) {
  HWND parent = GetParent(h);
  if (parent)
    SendMessageW(parent, (StyleOf(h) & TBS_VERT) ? WM_VSCROLL : WM_HSCROLL, TB_ENDTRACK, reinterpret_cast<LPARAM>(h));
}

WORD KeyCode(WPARAM vk) {
  switch (vk) {
    case VK_LEFT: case VK_UP: return SB_LINEUP;
    case VK_RIGHT: case VK_DOWN: return SB_LINEDOWN;
    case VK_PRIOR: return SB_PAGEUP;
    case VK_NEXT: return SB_PAGEDOWN;
    case VK_HOME: return SB_TOP;
    case VK_END: return SB_BOTTOM;
    default: return 0xFFFF;
  }
}

}  // namespace

LRESULT CALLBACK ScrollBarProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  auto s = ControlOf<ScrollState>(h);
  if (!s) return DefWindowProcW(h, msg, wp, lp);
  switch (msg) {
    case SBM_SETPOS: {
      int old = s->pos;
      s->pos = std::clamp(static_cast<int>(wp), s->min, MaxPos(*s));
      if (lp) InvalidateRect(h, nullptr, FALSE);
      return old;
    }
    case SBM_GETPOS: return s->pos;
    case SBM_SETRANGE:
    case SBM_SETRANGEREDRAW: {
      int old = s->pos;
      s->min = static_cast<int>(wp);
      s->max = static_cast<int>(lp);
      s->pos = std::clamp(s->pos, s->min, MaxPos(*s));
      return old;
    }
    case SBM_GETRANGE:
      if (wp) *reinterpret_cast<int*>(wp) = s->min;
      if (lp) *reinterpret_cast<int*>(lp) = s->max;
      return 0;
    case SBM_SETSCROLLINFO: {
      auto* si = reinterpret_cast<const SCROLLINFO*>(lp);
      if (!si) return s->pos;
      SetValues(*s, *si);
      if (wp) InvalidateRect(h, nullptr, FALSE);
      return s->pos;
    }
    case SBM_GETSCROLLINFO: {
      auto* si = reinterpret_cast<SCROLLINFO*>(lp);
      if (!si) return FALSE;
      GetValues(*s, *si);
      return TRUE;
    }
    case SBM_ENABLE_ARROWS: s->arrows = static_cast<UINT>(wp); return TRUE;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      if (StyleOf(h) & WS_TABSTOP) SetFocus(h);
      TrackPress(ControlBar(h), *s, MousePoint(lp));
      return 0;
    case WM_KEYDOWN: {
      WORD code = KeyCode(wp);
      if (code != 0xFFFF) Report(ControlBar(h), code, 0);
      return 0;
    }
    case WM_KEYUP:
      if (KeyCode(wp) != 0xFFFF) Report(ControlBar(h), SB_ENDSCROLL, 0);
      return 0;
    case WM_GETDLGCODE: return DLGC_WANTARROWS;
    case WM_PAINT:
      Painting(h, [&](HDC dc) {
        AskBackground(h, WM_CTLCOLORSCROLLBAR, COLOR_BTNFACE);
        PaintScrollBar(dc, ControlBar(h), *s, !IsWindowEnabled(h));
      });
      return 0;
    default: return DefWindowProcW(h, msg, wp, lp);
  }
}

LRESULT CALLBACK TrackbarProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  auto s = ControlOf<TrackState>(h);
  if (!s) return DefWindowProcW(h, msg, wp, lp);
  switch (msg) {
    case TBM_GETPOS: return s->pos;
    case TBM_GETRANGEMIN: return s->min;
    case TBM_GETRANGEMAX: return s->max;
    case TBM_SETPOS:
      s->pos = std::clamp(static_cast<int>(lp), s->min, std::max(s->min, s->max));
      if (wp) InvalidateRect(h, nullptr, FALSE);
      return 0;
    case TBM_SETRANGE:
      s->min = static_cast<SHORT>(LOWORD(lp));
      s->max = static_cast<SHORT>(HIWORD(lp));
      s->pos = std::clamp(s->pos, s->min, std::max(s->min, s->max));
      return 0;
    case TBM_SETRANGEMIN: s->min = static_cast<int>(lp); s->pos = std::max(s->pos, s->min); return 0;
    case TBM_SETRANGEMAX: s->max = static_cast<int>(lp); s->pos = std::min(s->pos, std::max(s->min, s->max)); return 0;
    case TBM_SETPAGESIZE: { int old = s->page; s->page = static_cast<int>(lp); return old; }
    case TBM_GETPAGESIZE: return s->page;
    case TBM_SETLINESIZE: { int old = s->line; s->line = static_cast<int>(lp); return old; }
    case TBM_GETLINESIZE: return s->line;
    case WM_LBUTTONDOWN: {
      // A click beside the thumb moves a page towards the click.
      SetFocus(h);
      RECT r{};
      GetClientRect(h, &r);
      bool vertical = (StyleOf(h) & TBS_VERT) != 0;
      int length = vertical ? r.bottom : r.right;
      int along = vertical ? MousePoint(lp).y : MousePoint(lp).x;
      int span = std::max(1, s->max - s->min);
      int thumb = static_cast<int>(static_cast<long long>(length) * (s->pos - s->min) / span);
      if (along != thumb) TrackbarMove(h, *s, along < thumb ? TB_PAGEUP : TB_PAGEDOWN, 0);
      return 0;
    }
    case WM_LBUTTONUP: TrackbarEnd(h); return 0;
    case WM_KEYDOWN: {
      WORD code = KeyCode(wp);
      if (code != 0xFFFF) TrackbarMove(h, *s, code, 0);
      return 0;
    }
    case WM_KEYUP:
      if (KeyCode(wp) != 0xFFFF) TrackbarEnd(h);
      return 0;
    case WM_GETDLGCODE: return DLGC_WANTARROWS;
    case WM_PAINT:
      Painting(h, [&](HDC dc) { PaintTrackbar(h, dc, *s, AskBackground(h, WM_CTLCOLORSTATIC, COLOR_BTNFACE)); });
      return 0;
    default: return DefWindowProcW(h, msg, wp, lp);
  }
}

// A user's clicks on the part of a bar that presses the code.
bool ClickBarPart(HWND h, const Bar& b, const ScrollValues& s, int code, int count) {
  Parts p = Measure(b, s);
  int along = 0;
  switch (code) {
    case SB_LINEUP: along = p.arrow / 2; break;
    case SB_LINEDOWN: along = p.length - 1 - p.arrow / 2; break;
    case SB_PAGEUP: along = (p.arrow + p.thumbStart) / 2; break;
    case SB_PAGEDOWN: along = (p.thumbEnd + p.length - p.arrow) / 2; break;
    default: return false;
  }
  if (p.length <= 0 || PartAt(p, along) != code) return false;  // no room for that part
  const RECT& r = b.area;
  POINT pt = b.vertical ? POINT{(r.left + r.right) / 2, r.top + along} : POINT{r.left + along, (r.top + r.bottom) / 2};
  ClientToScreen(h, &pt);
  for (int i = 0; i < count; ++i) MouseClick(pt);
  return true;
}

bool ScrollBarScroll(HWND h, int code, int count) {
  auto s = ControlOf<ScrollState>(h);
  if (!s) return false;
  // Top and bottom are keys; the other codes are clicks on their part.
  if (code == SB_TOP || code == SB_BOTTOM) {
    SetFocus(h);
    for (int i = 0; i < count; ++i) KeyPress(code == SB_TOP ? VK_HOME : VK_END);
    return true;
  }
  return ClickBarPart(h, ControlBar(h), *s, code, count);
}

bool WindowBarScroll(HWND h, int code, int count) {
  if (!(StyleOf(h) & WS_VSCROLL)) return false;
  ScrollValues s;
  if (auto w = FindQuiet(h)) {
    Guard g(Lock());
    s = w->bars[SB_VERT];
  }
  return ClickBarPart(h, WindowBar(h, SB_VERT), s, code, count);
}

RECT WindowBarRect(HWND hwnd, int bar) {
  DWORD style = StyleOf(hwnd);
  if (!(style & BarStyle(bar))) return RECT{};
  RECT c{};
  GetClientRect(hwnd, &c);
  if (bar == SB_VERT) return RECT{c.right, 0, c.right + GetSystemMetrics(SM_CXVSCROLL), c.bottom};
  return RECT{0, c.bottom, c.right, c.bottom + GetSystemMetrics(SM_CYHSCROLL)};
}

void PaintWindowBars(HWND hwnd, HDC windowDc) {
  DWORD style = StyleOf(hwnd);
  if (!(style & (WS_VSCROLL | WS_HSCROLL))) return;
  // The bars are measured in client coordinates; the window DC's origin is
  // the window's corner.
  RECT wr{}, cr{};
  GetWindowRect(hwnd, &wr);
  POINT origin{0, 0};
  ClientToScreen(hwnd, &origin);
  POINT shift{origin.x - wr.left, origin.y - wr.top};
  ScrollValues values[2];
  if (auto w = FindQuiet(hwnd)) {
    Guard g(Lock());
    values[0] = w->bars[0];
    values[1] = w->bars[1];
  }
  GetClientRect(hwnd, &cr);
  for (int bar : {SB_HORZ, SB_VERT}) {
    if (!(style & BarStyle(bar))) continue;
    Bar b = WindowBar(hwnd, bar);
    b.area = RECT{b.area.left + shift.x, b.area.top + shift.y, b.area.right + shift.x, b.area.bottom + shift.y};
    const ScrollValues& v = values[bar];
    PaintScrollBar(windowDc, b, v, !IsWindowEnabled(hwnd) || MaxPos(v) <= v.min);
  }
  if ((style & WS_VSCROLL) && (style & WS_HSCROLL)) {
    // The square where the two bars meet.
    RECT corner{cr.right + shift.x, cr.bottom + shift.y, cr.right + shift.x + GetSystemMetrics(SM_CXVSCROLL),
                cr.bottom + shift.y + GetSystemMetrics(SM_CYHSCROLL)};
    FillRect(windowDc, &corner, GetSysColorBrush(COLOR_BTNFACE));
  }
}

void TrackWindowBar(HWND hwnd, int bar, POINT screen) {
  auto w = FindQuiet(hwnd);
  if (!w || !(StyleOf(hwnd) & BarStyle(bar)) || !IsWindowEnabled(hwnd)) return;
  Bar b = WindowBar(hwnd, bar);
  POINT at = screen;
  ScreenToClient(hwnd, &at);
  // The values stay in the window, which its owner sets again as it
  // scrolls; the window's own thread is the only one that tracks it.
  TrackPress(b, w->bars[bar], at);
}

bool TrackbarSelect(HWND h, LONG_PTR value) {
  auto s = ControlOf<TrackState>(h);
  if (!s || value < s->min || value > s->max) return false;
  // A thumb drag to the value.
  TrackbarMove(h, *s, TB_THUMBTRACK, static_cast<int>(value));
  if (IsWindow(h)) TrackbarMove(h, *s, TB_THUMBPOSITION, static_cast<int>(value));
  if (IsWindow(h)) TrackbarEnd(h);
  return true;
}

bool TrackbarScroll(HWND h, int code, int count) {
  auto s = ControlOf<TrackState>(h);
  if (!s || code < TB_LINEUP || code > TB_BOTTOM || code == TB_THUMBPOSITION || code == TB_THUMBTRACK) return false;
  for (int i = 0; i < count && IsWindow(h); ++i) TrackbarMove(h, *s, static_cast<WORD>(code), 0);
  if (IsWindow(h)) TrackbarEnd(h);
  return true;
}

}  // namespace plat::ui

using namespace plat::ui;

extern "C" int SetScrollInfo(HWND hwnd, int bar, const SCROLLINFO* info, BOOL redraw) {
  if (!info) return 0;
  if (bar == SB_CTL) return static_cast<int>(SendMessageW(hwnd, SBM_SETSCROLLINFO, redraw, reinterpret_cast<LPARAM>(info)));
  auto w = Find(hwnd);
  if (!w || (bar != SB_HORZ && bar != SB_VERT)) return 0;
  int pos = 0;
  bool needed = false;
  {
    Guard g(Lock());
    ScrollValues& s = w->bars[bar];
    pos = SetValues(s, *info);
    needed = MaxPos(s) > s.min;
  }
  // A bar with nothing to scroll goes, unless it is to stay disabled; a
  // range the page does not cover brings it back.
  if (info->fMask & (SIF_RANGE | SIF_PAGE)) {
    if (needed || (info->fMask & SIF_DISABLENOSCROLL))
      ShowBars(hwnd, bar, true);
    else
      ShowBars(hwnd, bar, false);
  }
  if (redraw) RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE);
  return pos;
}

extern "C" BOOL GetScrollInfo(HWND hwnd, int bar, SCROLLINFO* info) {
  if (!info) return plat::Fail(ERROR_INVALID_PARAMETER);
  if (bar == SB_CTL) return static_cast<BOOL>(SendMessageW(hwnd, SBM_GETSCROLLINFO, 0, reinterpret_cast<LPARAM>(info)));
  auto w = Find(hwnd);
  if (!w || (bar != SB_HORZ && bar != SB_VERT)) return FALSE;
  Guard g(Lock());
  GetValues(w->bars[bar], *info);
  return TRUE;
}

extern "C" BOOL ShowScrollBar(HWND hwnd, int bar, BOOL show) {
  if (bar == SB_CTL) return ShowWindow(hwnd, show ? SW_SHOW : SW_HIDE), TRUE;
  if (!Find(hwnd) || bar < SB_HORZ || bar > SB_BOTH) return FALSE;
  ShowBars(hwnd, bar, show != 0);
  return TRUE;
}
