// The classic look's drawing pieces and the window frame.
#include "platform/ui/control_draw.h"

#include "platform/ui/window_internal.h"

namespace plat::ui {
namespace {

// Draws the classic 3-D look from system colours: labels, button faces, check marks, radio
// circles, arrows and the window frame. The control pieces draw on a DC the caller supplies, while
// PaintFrame takes and releases a window DC of its own. Shapes are built from lines and filled
// rectangles at fixed pixel offsets, so the constants in a function depend on each other. Painting
// runs from back to front, and PaintFrame also from the outer edge inwards, shrinking one
// rectangle as each border is drawn. Pens and fonts selected into a DC are put back before the
// function ends.
HFONT CaptionFont() {
  // Created on first use and then shared by every caption, so callers must not delete it.
  static HFONT font = [] {
    LOGFONTW lf{};
    lf.lfWeight = 700;
    const char16_t face[] = u"MS Shell Dlg";
    // The array size includes the terminator, so the loop copies that too.
    for (std::size_t i = 0; i < sizeof face / sizeof face[0]; ++i) lf.lfFaceName[i] = face[i];
    return CreateFontIndirectW(&lf);
  }();
  return font;
}

// LineTo leaves out the end pixel: a line from x 3 to x 5 paints 3 and 4. Callers pass an end one
// step past the last pixel they want.
void Line(HDC dc, int x0, int y0, int x1, int y1) {
  MoveToEx(dc, x0, y0, nullptr);
  LineTo(dc, x1, y1);
}

// Pixels of a 13 x 13 radio circle drawn as horizontal runs per ring: the
// outer shadow arc, the dark inner arc, the highlight and light arcs.
struct Run {
  // Both x0 and x1 are painted, so DrawRadio adds 1 to x1 for FillRect, which leaves out the right
  // edge.
  int y, x0, x1;
};
// The rows fill the inside of the circle and mirror around row 6 and column 6: 5 pixels wide at
// rows 2 and 10, 9 pixels wide from row 4 to row 8.
constexpr Run kDisc[] = {{2, 4, 8}, {3, 3, 9}, {4, 2, 10}, {5, 2, 10}, {6, 2, 10}, {7, 2, 10},
                         {8, 2, 10}, {9, 3, 9}, {10, 4, 8}};

}  // namespace

// The font belongs to the control's owner or is a stock object, so the caller must not delete it.
HFONT ControlFont(HWND control) {
  auto font = reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0));
  return font ? font : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
}

// Copies the stored text under the lock without sending WM_GETTEXT, so no window procedure runs.
// An unknown window gives an empty text.
std::u16string WindowText(HWND hwnd) {
  auto w = FindQuiet(hwnd);
  if (!w) return {};
  Guard g(Lock());
  return w->text;
}

void FillBackground(HDC dc, RECT r, HBRUSH brush) { FillRect(dc, &r, brush); }

// The font and background mode are restored, but the DC keeps the last text colour. The color
// argument has no effect on a disabled label.
void DrawLabel(HDC dc, HWND hwnd, const std::u16string& text, RECT r, UINT format, bool disabled, COLORREF color) {
  if (text.empty()) return;
  HGDIOBJ old = SelectObject(dc, ControlFont(hwnd));
  // Without the transparent mode, the gray text's background would cover the highlight copy drawn
  // beneath it.
  int mode = SetBkMode(dc, TRANSPARENT);
  if (disabled) {
    RECT lit{r.left + 1, r.top + 1, r.right + 1, r.bottom + 1};
    SetTextColor(dc, GetSysColor(COLOR_BTNHIGHLIGHT));
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &lit, format);
    SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
  } else {
    SetTextColor(dc, color);
  }
  DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r, format);
  SetBkMode(dc, mode);
  SelectObject(dc, old);
}

void DrawButtonFace(HDC dc, HWND hwnd, RECT r, const std::u16string& text, bool pushed, bool isDefault, bool focus,
                    bool disabled) {
  // The fill must come first: DrawFocusRect inverts pixels, and a second one over an old rectangle
  // would erase it.
  FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
  RECT e = r;
  if (isDefault || focus) {
    FrameRect(dc, &e, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    // Moves the edge inside the black frame. The label and focus rectangles are measured from r
    // instead, so the text stays put when the frame appears.
    e = RECT{e.left + 1, e.top + 1, e.right - 1, e.bottom - 1};
  }
  if (pushed) {
    FrameRect(dc, &e, GetSysColorBrush(COLOR_BTNSHADOW));
  } else {
    DrawEdge(dc, &e, EDGE_RAISED, BF_RECT);
  }
  // A pushed button moves its caption one pixel right and down.
  const int shift = pushed ? 1 : 0;
  RECT label{r.left + kButtonTextInset + shift, r.top + 4 + shift, r.right - kButtonTextInset + shift,
             r.bottom - 4 + shift};
  DrawLabel(dc, hwnd, text, label, DT_CENTER | DT_VCENTER | DT_SINGLELINE, disabled);
  if (focus) {
    RECT f{r.left + 4, r.top + 4, r.right - 4, r.bottom - 4};
    DrawFocusRect(dc, &f);
  }
}

void DrawCheckBox(HDC dc, POINT at, UINT state, bool disabled) {
  RECT box{at.x, at.y, at.x + 13, at.y + 13};
  DrawEdge(dc, &box, EDGE_SUNKEN, BF_RECT);
  RECT inside{at.x + 2, at.y + 2, at.x + 11, at.y + 11};
  // An indeterminate box shares the disabled colours, so it looks the same as a disabled checked
  // one.
  bool grayed = disabled || state == BST_INDETERMINATE;
  FillRect(dc, &inside, GetSysColorBrush(grayed ? COLOR_BTNFACE : COLOR_WINDOW));
  if (state == BST_UNCHECKED) return;
  // The tick: a 7-pixel-wide check mark three pixels thick.
  HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(grayed ? COLOR_GRAYTEXT : COLOR_WINDOWTEXT));
  HGDIOBJ old = SelectObject(dc, pen);
  for (int k = 0; k < 3; ++k) {
    // For k = 0 the short stroke paints (3,5) and (4,6), and the long one runs from (5,7) up to
    // (9,3). Together they cover the seven columns 3 to 9.
    Line(dc, at.x + 3, at.y + 5 + k, at.x + 5, at.y + 7 + k);
    Line(dc, at.x + 5, at.y + 7 + k, at.x + 10, at.y + 2 + k);
  }
  // The pen must leave the DC before DeleteObject, which cannot delete a selected pen.
  SelectObject(dc, old);
  DeleteObject(pen);
}

void DrawRadio(HDC dc, POINT at, bool checked, bool disabled) {
  RECT all{at.x, at.y, at.x + 13, at.y + 13};
  // The ring: shadow on the upper left half, highlight on the lower right.
  HPEN shadow = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW));
  HPEN light = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNHIGHLIGHT));
  HGDIOBJ old = SelectObject(dc, shadow);
  // Arc runs counterclockwise by default, so going from the top right corner to the bottom left
  // one covers the upper left half. The second call swaps the two points.
  Arc(dc, all.left, all.top, all.right, all.bottom, all.right, all.top, all.left, all.bottom);
  SelectObject(dc, light);
  Arc(dc, all.left, all.top, all.right, all.bottom, all.left, all.bottom, all.right, all.top);
  SelectObject(dc, old);
  DeleteObject(shadow);
  DeleteObject(light);
  HBRUSH inside = GetSysColorBrush(disabled ? COLOR_BTNFACE : COLOR_WINDOW);
  for (const Run& run : kDisc) {
    RECT r{at.x + run.x0, at.y + run.y, at.x + run.x1 + 1, at.y + run.y + 1};
    FillRect(dc, &r, inside);
  }
  if (!checked) return;
  HBRUSH dot = GetSysColorBrush(disabled ? COLOR_GRAYTEXT : COLOR_WINDOWTEXT);
  // A 3 x 5 and a 5 x 3 rectangle cross to make a 5 x 5 dot without its corners, centred on pixel
  // (6,6).
  RECT d1{at.x + 5, at.y + 4, at.x + 8, at.y + 9}, d2{at.x + 4, at.y + 5, at.x + 9, at.y + 8};
  FillRect(dc, &d1, dot);
  FillRect(dc, &d2, dot);
}

void DrawArrowButton(HDC dc, RECT r, int direction, bool disabled) {
  FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
  RECT e = r;
  DrawEdge(dc, &e, EDGE_RAISED, BF_RECT);
  int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
  HBRUSH b = GetSysColorBrush(disabled ? COLOR_GRAYTEXT : COLOR_BTNTEXT);
  // A triangle of four runs, widest at its base.
  for (int k = 0; k < 4; ++k) {
    RECT run{};
    // Each run is one pixel thick and 2k + 1 long: 1, 3, 5, then 7. For a left arrow the tip is at
    // cx - 2 and the base at cx + 1. Any direction other than 0 to 2 points down.
    switch (direction) {
      case 0: run = RECT{cx - 2 + k, cy - k, cx - 1 + k, cy + k + 1}; break;
      case 1: run = RECT{cx - k, cy - 2 + k, cx + k + 1, cy - 1 + k}; break;
      case 2: run = RECT{cx + 1 - k, cy - k, cx + 2 - k, cy + k + 1}; break;
      default: run = RECT{cx - k, cy + 1 - k, cx + k + 1, cy + 2 - k}; break;
    }
    FillRect(dc, &run, b);
  }
}

void PaintFrame(HWND hwnd) {
  auto w = FindQuiet(hwnd);
  if (!w) return;
  DWORD style, exStyle;
  {
    // Both styles are copied under one lock, and the drawing below works from the copies without
    // holding it.
    Guard g(Lock());
    style = w->style;
    exStyle = w->exStyle;
  }
  RECT widths = NonClientWidths(style, exStyle);
  if (!widths.left && !widths.top && !widths.right && !widths.bottom) return;
  RECT wr{};
  GetWindowRect(hwnd, &wr);
  // A window DC has its origin at the window's top left corner, so the screen rectangle is moved
  // to (0,0).
  RECT r{0, 0, wr.right - wr.left, wr.bottom - wr.top};
  HDC dc = GetWindowDC(hwnd);
  RECT e = r;
  // WS_CAPTION contains the WS_DLGFRAME bit, so captioned windows take this branch too.
  if ((style & WS_THICKFRAME) || (style & WS_DLGFRAME) || (exStyle & WS_EX_DLGMODALFRAME)) {
    // The dialog frame: a raised edge and the face colour to the client.
    FillRect(dc, &e, GetSysColorBrush(COLOR_BTNFACE));
    // BF_ADJUST shrinks e by the two-pixel edge. With rest, the frame is 3 pixels wide, or 4 with
    // WS_THICKFRAME.
    DrawEdge(dc, &e, EDGE_RAISED, BF_RECT | BF_ADJUST);
    int rest = (style & WS_THICKFRAME) ? 2 : 1;
    e = RECT{e.left + rest, e.top + rest, e.right - rest, e.bottom - rest};
  } else if (style & WS_BORDER) {
    FrameRect(dc, &e, GetSysColorBrush(COLOR_WINDOWFRAME));
    e = RECT{e.left + 1, e.top + 1, e.right - 1, e.bottom - 1};
  }
  if (exStyle & WS_EX_CLIENTEDGE) DrawEdge(dc, &e, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
  if (exStyle & WS_EX_STATICEDGE) DrawEdge(dc, &e, BDR_SUNKENOUTER, BF_RECT | BF_ADJUST);
  // WS_CAPTION is two bits, WS_BORDER and WS_DLGFRAME, so both must be set; a plain border alone
  // is no caption.
  if ((style & WS_CAPTION) == WS_CAPTION) {
    // The caption bar: active colour, bold title, and the close box.
    RECT bar{e.left, e.top, e.right, e.top + 18};
    bool active = GetActiveWindow() == hwnd;
    FillRect(dc, &bar, GetSysColorBrush(active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION));
    RECT gap{e.left, bar.bottom, e.right, bar.bottom + 1};
    FillRect(dc, &gap, GetSysColorBrush(COLOR_BTNFACE));
    HGDIOBJ old = SelectObject(dc, CaptionFont());
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(active ? COLOR_CAPTIONTEXT : COLOR_INACTIVECAPTIONTEXT));
    std::u16string title = WindowText(hwnd);
    // A caption with the context-help style and no minimize or maximize
    // box has the "?" button left of the close box.
    bool help = (style & WS_SYSMENU) && (exStyle & WS_EX_CONTEXTHELP) && !(style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX));
    // The title ends before the buttons: the close box starts 18 pixels from the right and the
    // help box 36, which leaves gaps of 4 and 2.
    RECT text{bar.left + 4, bar.top, bar.right - (help ? 38 : 22), bar.bottom};
    DrawTextW(dc, title.c_str(), static_cast<int>(title.size()), &text,
              DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
    SelectObject(dc, old);
    if (style & WS_SYSMENU) {
      RECT box{bar.right - 18, bar.top + 2, bar.right - 2, bar.top + 16};
      FillRect(dc, &box, GetSysColorBrush(COLOR_BTNFACE));
      DrawEdge(dc, &box, EDGE_RAISED, BF_RECT);
      HGDIOBJ pen = SelectObject(dc, GetStockObject(BLACK_PEN));
      // Two passes one pixel apart make each stroke of the cross two pixels wide.
      for (int k = 0; k < 2; ++k) {
        Line(dc, box.left + 4 + k, box.top + 3, box.right - 5 + k, box.bottom - 3);
        Line(dc, box.right - 6 + k, box.top + 3, box.left + 3 + k, box.bottom - 3);
      }
      SelectObject(dc, pen);
    }
    if (help) {
      RECT box{bar.right - 36, bar.top + 2, bar.right - 20, bar.top + 16};
      FillRect(dc, &box, GetSysColorBrush(COLOR_BTNFACE));
      DrawEdge(dc, &box, EDGE_RAISED, BF_RECT);
      // The caption font was deselected after the title, so it is selected again for the "?".
      old = SelectObject(dc, CaptionFont());
      SetTextColor(dc, RGB(0, 0, 0));
      DrawTextW(dc, u"?", 1, &box, DT_SINGLELINE | DT_CENTER | DT_VCENTER | DT_NOPREFIX);
      SelectObject(dc, old);
    }
  }
  PaintWindowBars(hwnd, dc);
  ReleaseDC(hwnd, dc);
}

}  // namespace plat::ui
