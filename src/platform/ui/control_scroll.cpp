// Scroll bars and trackbars. A scroll bar reports what the user pressed
// (WM_HSCROLL / WM_VSCROLL with an SB_ code) and never moves itself: its
// owner sets the position. A press is tracked in a loop of its own until the
// button goes up; held on an arrow or the page area it repeats, after 400 ms
// and then every 50 ms. A trackbar moves itself and then reports the move.
#include <algorithm>

#include "platform/ui/control_common.h"
#include "platform/ui/control_draw.h"
#include "platform/ui/driving.h"

namespace plat::ui {
namespace {

constexpr UINT_PTR kRepeatTimer = 0xFFF0;
constexpr UINT kFirstRepeatMs = 400;
constexpr UINT kRepeatMs = 50;
constexpr int kMinThumb = 8;

struct ScrollState : ControlState {
  int min = 0, max = 0;
  UINT page = 0;
  int pos = 0;
  int trackPos = 0;
  UINT arrows = ESB_ENABLE_BOTH;
};

struct TrackState : ControlState {
  int min = 0, max = 100;
  int pos = 0;
  int line = 1;
  int page = 20;
};

bool Vertical(HWND h) { return (StyleOf(h) & SBS_VERT) != 0; }

int MaxPos(const ScrollState& s) {
  int span = s.page ? static_cast<int>(s.page) - 1 : 0;
  return std::max(s.min, s.max - span);
}

void Report(HWND h, WORD code, int pos) {
  HWND parent = GetParent(h);
  if (!parent) return;
  SendMessageW(parent, Vertical(h) ? WM_VSCROLL : WM_HSCROLL, MAKELONG(code, static_cast<WORD>(pos)),
               reinterpret_cast<LPARAM>(h));
}

// The parts along the bar, in client pixels: arrow, thumb, arrow.
struct Parts {
  int length, arrow, thumbStart, thumbEnd;
};
Parts Measure(HWND h, const ScrollState& s) {
  RECT r{};
  GetClientRect(h, &r);
  int length = Vertical(h) ? r.bottom : r.right;
  int thickness = Vertical(h) ? r.right : r.bottom;
  int arrow = std::min(thickness, length / 2);
  int track = std::max(0, length - 2 * arrow);
  int range = s.max - s.min + 1;
  int thumb = s.page && range > 0 ? std::max(kMinThumb, static_cast<int>(track * static_cast<long long>(s.page) / range))
                                  : std::min(track, std::max(kMinThumb, thickness));
  thumb = std::min(thumb, track);
  int span = MaxPos(s) - s.min;
  int at = span > 0 ? static_cast<int>((track - thumb) * static_cast<long long>(s.pos - s.min) / span) : 0;
  return Parts{length, arrow, arrow + at, arrow + at + thumb};
}

WORD PartAt(const Parts& p, int along) {
  if (along < p.arrow) return SB_LINEUP;
  if (along >= p.length - p.arrow) return SB_LINEDOWN;
  if (along < p.thumbStart) return SB_PAGEUP;
  if (along >= p.thumbEnd) return SB_PAGEDOWN;
  return SB_THUMBTRACK;
}

int PosAt(HWND h, const ScrollState& s, int along, int grab) {
  Parts p = Measure(h, s);
  int track = p.length - 2 * p.arrow - (p.thumbEnd - p.thumbStart);
  if (track <= 0) return s.pos;
  long long offset = std::clamp(along - grab - p.arrow, 0, track);
  return s.min + static_cast<int>(offset * (MaxPos(s) - s.min) / track);
}

// The bar: arrows at both ends, the track in the scroll-bar colour and a
// raised thumb where Measure puts it.
void PaintScrollBar(HWND h, HDC dc, const ScrollState& s) {
  Parts p = Measure(h, s);
  RECT r{};
  GetClientRect(h, &r);
  bool vertical = Vertical(h), disabled = !IsWindowEnabled(h);
  auto span = [&](int from, int to) {
    return vertical ? RECT{0, from, r.right, to} : RECT{from, 0, to, r.bottom};
  };
  RECT track = span(p.arrow, p.length - p.arrow);
  FillRect(dc, &track, GetSysColorBrush(COLOR_SCROLLBAR));
  DrawArrowButton(dc, span(0, p.arrow), vertical ? 1 : 0, disabled || (s.arrows & ESB_DISABLE_LTUP));
  DrawArrowButton(dc, span(p.length - p.arrow, p.length), vertical ? 3 : 2, disabled || (s.arrows & ESB_DISABLE_RTDN));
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
// the capture is lost; the bar's own timer repeats the pressed code.
void TrackPress(HWND h, ScrollState& s, POINT at) {
  Parts p = Measure(h, s);
  int along = Vertical(h) ? at.y : at.x;
  WORD code = PartAt(p, along);
  if ((code == SB_LINEUP && (s.arrows & ESB_DISABLE_LTUP)) || (code == SB_LINEDOWN && (s.arrows & ESB_DISABLE_RTDN)))
    return;
  int grab = along - p.thumbStart;
  SetCapture(h);
  s.trackPos = s.pos;
  if (code != SB_THUMBTRACK) {
    Report(h, code, 0);
    SetTimer(h, kRepeatTimer, kFirstRepeatMs, nullptr);
  }
  while (IsWindow(h) && GetCapture() == h) {
    MSG m{};
    if (!GetMessageW(&m, nullptr, 0, 0)) {
      PostQuitMessage(static_cast<int>(m.wParam));
      break;
    }
    if (m.hwnd == h && m.message == WM_LBUTTONUP) break;
    if (m.hwnd == h && m.message == WM_TIMER && m.wParam == kRepeatTimer) {
      Report(h, code, 0);
      SetTimer(h, kRepeatTimer, kRepeatMs, nullptr);
      continue;
    }
    if (m.hwnd == h && m.message == WM_MOUSEMOVE && code == SB_THUMBTRACK) {
      POINT pt = MousePoint(m.lParam);
      s.trackPos = PosAt(h, s, Vertical(h) ? pt.y : pt.x, grab);
      Report(h, SB_THUMBTRACK, s.trackPos);
      continue;
    }
    TranslateMessage(&m);
    DispatchMessageW(&m);
  }
  if (!IsWindow(h)) return;
  KillTimer(h, kRepeatTimer);
  if (GetCapture() == h) ReleaseCapture();
  if (code == SB_THUMBTRACK) Report(h, SB_THUMBPOSITION, s.trackPos);
  Report(h, SB_ENDSCROLL, 0);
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
      if (si->fMask & SIF_RANGE) s->min = si->nMin, s->max = si->nMax;
      if (si->fMask & SIF_PAGE) s->page = std::min<UINT>(si->nPage, static_cast<UINT>(std::max(0, s->max - s->min + 1)));
      if (si->fMask & SIF_POS) s->pos = si->nPos;
      s->pos = std::clamp(s->pos, s->min, MaxPos(*s));
      if (wp) InvalidateRect(h, nullptr, FALSE);
      return s->pos;
    }
    case SBM_GETSCROLLINFO: {
      auto* si = reinterpret_cast<SCROLLINFO*>(lp);
      if (!si) return FALSE;
      if (si->fMask & SIF_RANGE) si->nMin = s->min, si->nMax = s->max;
      if (si->fMask & SIF_PAGE) si->nPage = s->page;
      if (si->fMask & SIF_POS) si->nPos = s->pos;
      if (si->fMask & SIF_TRACKPOS) si->nTrackPos = s->trackPos;
      return TRUE;
    }
    case SBM_ENABLE_ARROWS: s->arrows = static_cast<UINT>(wp); return TRUE;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      if (StyleOf(h) & WS_TABSTOP) SetFocus(h);
      TrackPress(h, *s, MousePoint(lp));
      return 0;
    case WM_KEYDOWN: {
      WORD code = KeyCode(wp);
      if (code != 0xFFFF) Report(h, code, 0);
      return 0;
    }
    case WM_KEYUP:
      if (KeyCode(wp) != 0xFFFF) Report(h, SB_ENDSCROLL, 0);
      return 0;
    case WM_GETDLGCODE: return DLGC_WANTARROWS;
    case WM_PAINT:
      Painting(h, [&](HDC dc) {
        AskBackground(h, WM_CTLCOLORSCROLLBAR, COLOR_BTNFACE);
        PaintScrollBar(h, dc, *s);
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

bool ScrollBarScroll(HWND h, int code, int count) {
  auto s = ControlOf<ScrollState>(h);
  if (!s) return false;
  // Top and bottom are keys; the other codes are clicks on their part.
  if (code == SB_TOP || code == SB_BOTTOM) {
    SetFocus(h);
    for (int i = 0; i < count; ++i) KeyPress(code == SB_TOP ? VK_HOME : VK_END);
    return true;
  }
  Parts p = Measure(h, *s);
  int along = 0;
  switch (code) {
    case SB_LINEUP: along = p.arrow / 2; break;
    case SB_LINEDOWN: along = p.length - 1 - p.arrow / 2; break;
    case SB_PAGEUP: along = (p.arrow + p.thumbStart) / 2; break;
    case SB_PAGEDOWN: along = (p.thumbEnd + p.length - p.arrow) / 2; break;
    default: return false;
  }
  if (PartAt(p, along) != code) return false;  // no room for that part
  RECT r{};
  GetClientRect(h, &r);
  POINT pt = Vertical(h) ? POINT{r.right / 2, along} : POINT{along, r.bottom / 2};
  ClientToScreen(h, &pt);
  for (int i = 0; i < count; ++i) MouseClick(pt);
  return true;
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
