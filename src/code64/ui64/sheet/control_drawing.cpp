// Drawing helpers the owner-drawn controls share: text measuring, the paint
// DC, solid rectangles, the push-button face and the measure rows.
#include <array>
#include <cstring>

#include "code64/settings/context/res_strings.h"
#include "code64/ui64/entry/ui_record.h"
#include "code64/ui64/sheet/pictures.h"
#include "code64/ui64/sheet/sheet_tables.h"

namespace {

// Captions are cut to 256 characters.
constexpr int kCaptionChars = 257;
// As captionOverride this leaves the caption buffer untouched, so a zeroed buffer means a button
// without text.
constexpr std::uint16_t kNoCaption = 0xFFFF;

// One frame of the 3D edge: a top-left and a bottom-right line, one pixel
// wide.
void Frame(HDC dc, const RECT& r, COLORREF topLeft, COLORREF bottomRight) {
  HPEN pen = CreatePen(PS_SOLID, 1, topLeft);
  HGDIOBJ old = SelectObject(dc, pen);
  // LineTo leaves out its end point. For a rectangle 0,0,10,10 this line covers (0,8) up to (0,0)
  // and on to (7,0); the second covers (0,9) to (9,9) and up to (9,1).
  MoveToEx(dc, r.left, r.bottom - 2, nullptr);
  LineTo(dc, r.left, r.top);
  LineTo(dc, r.right - 2, r.top);
  // A pen still selected into a DC cannot be deleted, so the former one goes back first.
  SelectObject(dc, old);
  DeleteObject(pen);
  pen = CreatePen(PS_SOLID, 1, bottomRight);
  old = SelectObject(dc, pen);
  MoveToEx(dc, r.left, r.bottom - 1, nullptr);
  LineTo(dc, r.right - 1, r.bottom - 1);
  LineTo(dc, r.right - 1, r.top);
  SelectObject(dc, old);
  DeleteObject(pen);
}

void Shrink(RECT& r, int by) {
  r.left += by;
  r.top += by;
  r.right -= by;
  r.bottom -= by;
}

// A filled triangle pointing left or right inscribed in a square of side
// side whose left edge is at left and which is centred on middle.
void Triangle(HDC dc, int left, int middle, int side, bool pointsLeft) {
  const int top = middle - side / 2, bottom = top + side, right = left + side;
  // The first corner is repeated as the fourth point because Polyline does not close a figure
  // itself.
  const std::array<POINT, 4> points =
      pointsLeft ? std::array<POINT, 4>{POINT{right, top}, POINT{left, middle}, POINT{right, bottom}, POINT{right, top}}
                 : std::array<POINT, 4>{POINT{left, top}, POINT{right, middle}, POINT{left, bottom}, POINT{left, top}};
  HBRUSH brush = CreateSolidBrush(GetSysColor(COLOR_MENUTEXT));
  HPEN pen = CreatePen(PS_SOLID, 1, GetTextColor(dc));
  HGDIOBJ oldBrush = SelectObject(dc, brush), oldPen = SelectObject(dc, pen);
  // Between BeginPath and EndPath the Polyline is only recorded. FillPath uses the path up, so the
  // outline needs a second Polyline, drawn in the DC's text colour.
  BeginPath(dc);
  Polyline(dc, points.data(), static_cast<int>(points.size()));
  EndPath(dc);
  FillPath(dc);
  Polyline(dc, points.data(), static_cast<int>(points.size()));
  SelectObject(dc, oldBrush);
  SelectObject(dc, oldPen);
  DeleteObject(brush);
  DeleteObject(pen);
}

// The buffer must hold kCaptionChars characters and start zeroed, since the kNoCaption case writes
// nothing. Without a record the caption is the three dots.
void Caption(SettingsContext* ctx, WCHAR* caption) {
  UiRecord* record = UiRecordOf(ctx);
  const std::uint16_t id = record != nullptr ? record->captionOverride : 0;
  if (id == 0) {
    std::memcpy(caption, u"...", sizeof u"...");
  } else if (id != kNoCaption) {
    ResLoadString(ctx, id, caption, kCaptionChars, 0);
  }
}

}  // namespace

// Measures with the font selected into the DC, so a caller selects its font first. A null text
// yields one average character's width and the font's height.
void CtlMeasureText(HDC dc, const WCHAR* text, SIZE* size) {
  if (size == nullptr) return;
  *size = SIZE{0, 0};
  if (text != nullptr) {
    int n = 0;
    while (text[n] != 0) ++n;
    GetTextExtentPoint32W(dc, text, n, size);
    return;
  }
  TEXTMETRICW metrics{};
  if (GetTextMetricsW(dc, &metrics)) *size = SIZE{metrics.tmAveCharWidth, metrics.tmHeight};
}

// While a paint is under way the record's DC is handed out as it is, with the clipping its owner
// set. Otherwise the window's own DC is fetched and clipped to the client area; null when there is
// no window or no DC.
HDC CtlGetPaintDC(SettingsContext* ctx, HWND window) {
  UiRecord* record = UiRecordOf(ctx);
  if (record != nullptr && record->paintDC != nullptr) return record->paintDC;
  if (window == nullptr) return nullptr;
  HDC dc = GetDC(window);
  if (dc == nullptr) return nullptr;
  RECT client{};
  GetClientRect(window, &client);
  IntersectClipRect(dc, client.left, client.top, client.right, client.bottom);
  return dc;
}

void CtlReleasePaintDC(SettingsContext* ctx, HWND window, HDC dc) {
  UiRecord* record = UiRecordOf(ctx);
  // The record's DC belongs to the code that set it. The test looks at whether one is set, not at
  // which DC came in, so paintDC must be in the same state here as at the matching CtlGetPaintDC.
  if (dc == nullptr || (record != nullptr && record->paintDC != nullptr)) return;
  ReleaseDC(window, dc);
}

void CtlFillRect(HDC dc, const RECT* rect, COLORREF colour) {
  if (dc == nullptr || rect == nullptr) return;
  HBRUSH brush = CreateSolidBrush(colour);
  // Rectangle outlines with the current pen; a pen of the fill colour makes the edge part of the
  // solid area.
  HPEN pen = CreatePen(PS_SOLID, 1, colour);
  HGDIOBJ oldBrush = SelectObject(dc, brush), oldPen = SelectObject(dc, pen);
  Rectangle(dc, rect->left, rect->top, rect->right, rect->bottom);
  SelectObject(dc, oldBrush);
  SelectObject(dc, oldPen);
  DeleteObject(brush);
  DeleteObject(pen);
}

// Paints from the outside in: face, two edge frames, caption, focus rectangle. Returns the
// caption's measured width, or 0 when there is no window to take a font from.
int CtlDrawButtonFace(SettingsContext* ctx, PageDescriptor* page, ControlEntry* control, HWND window, HDC dc,
                      const RECT* rect, int pressed, int focused) {
  (void)page;
  (void)control;
  if (dc == nullptr || rect == nullptr) return 0;
  RECT r = *rect;
  // The face with the DC's pen as its outline.
  HBRUSH face = CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
  HGDIOBJ oldBrush = SelectObject(dc, face);
  Rectangle(dc, r.left, r.top, r.right, r.bottom);
  SelectObject(dc, oldBrush);
  DeleteObject(face);
  // Moves the edge one pixel in, so the outline just drawn stays visible around a focused button.
  if (focused) Shrink(r, 1);
  // The outer, then the inner frame of the raised or pressed edge.
  const int outerTl = pressed ? COLOR_BTNSHADOW : COLOR_BTNHIGHLIGHT;
  const int innerTl = pressed ? COLOR_3DDKSHADOW : COLOR_BTNFACE;
  const int outerBr = pressed ? COLOR_BTNFACE : COLOR_3DDKSHADOW;
  const int innerBr = pressed ? COLOR_BTNHIGHLIGHT : COLOR_BTNSHADOW;
  Frame(dc, r, GetSysColor(outerTl), GetSysColor(outerBr));
  Shrink(r, 1);
  Frame(dc, r, GetSysColor(innerTl), GetSysColor(innerBr));
  int width = 0;
  if (window != nullptr) {
    WCHAR caption[kCaptionChars] = {};
    Caption(ctx, caption);
    auto font = reinterpret_cast<HGDIOBJ>(SendMessageW(window, WM_GETFONT, 0, 0));
    HGDIOBJ oldFont = font != nullptr ? SelectObject(dc, font) : nullptr;
    SIZE extent{};
    CtlMeasureText(dc, caption, &extent);
    width = extent.cx;
    const int oldMode = SetBkMode(dc, TRANSPARENT);
    const COLORREF oldText = GetTextColor(dc);
    RECT text = r;
    // Centres one line of text. An unfocused button 23 high has r from 1 to 22 here; text 13 high
    // then runs from 11 - 6 = 5 to 18.
    text.top = (r.top + r.bottom) / 2 - extent.cy / 2;
    text.bottom = text.top + extent.cy;
    // The compared size includes the ending null, so only the single character matches, not a
    // longer caption that begins with it.
    const bool arrowLeft = std::memcmp(caption, u"<", sizeof u"<") == 0;
    const bool arrowRight = std::memcmp(caption, u">", sizeof u">") == 0;
    if (arrowLeft || arrowRight) {
      // The triangle's side comes from the button's inner width, not from the text's extent.
      Triangle(dc, text.left - (focused ? 1 : 0), (text.top + text.bottom) / 2, text.right - text.left - 1,
               arrowLeft);
    } else if (caption[0] != 0) {
      constexpr UINT kFormat = DT_EXPANDTABS | DT_WORDBREAK | DT_CENTER;
      if (IsWindowEnabled(window)) {
        DrawTextW(dc, caption, -1, &text, kFormat);
      } else {
        // Disabled: a white relief one pixel right and down under grey text.
        RECT relief{text.left + 1, text.top + 1, text.right + 1, text.bottom + 1};
        // The relief goes first so that the grey text lies over it.
        SetTextColor(dc, RGB(255, 255, 255));
        DrawTextW(dc, caption, -1, &relief, kFormat);
        SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
        DrawTextW(dc, caption, -1, &text, kFormat);
      }
    }
    // The DC may be shared with further drawing, so text colour, background mode and font are put
    // back.
    SetTextColor(dc, oldText);
    SetBkMode(dc, oldMode);
    if (oldFont != nullptr) SelectObject(dc, oldFont);
  }
  if (focused) {
    // With the focus and frame steps before it, this puts the focus rectangle 1 + 1 + 2 = 4 pixels
    // inside the button.
    Shrink(r, 2);
    DrawFocusRect(dc, &r);
  }
  return width;
}

const MeasureItemRow* CtlFindMeasureRow(std::uint16_t controlId) { return UiFindMeasureItem(controlId); }
