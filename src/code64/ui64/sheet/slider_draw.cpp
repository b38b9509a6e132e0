// The plus-minus slider's own painting: the track picture, the two end
// buttons with their minus and plus glyphs and the thumb.
#include "code64/ui64/sheet/bar_controls.h"
#include "code64/ui64/sheet/pictures.h"

namespace {

// A raised end button with a horizontal bar, and an upright one for a plus.
void DrawEnd(SettingsContext* ctx, PageDescriptor* page, ControlEntry* control, HDC dc, const RECT& button,
             int middle, bool plus) {
  CtlDrawButtonFace(ctx, page, control, nullptr, dc, &button, 0, 0);
  const COLORREF ink = GetSysColor(COLOR_MENUTEXT);
  const RECT bar{button.left + 3, middle - 1, button.right - 4, middle + 1};
  CtlFillRect(dc, &bar, ink);
  if (plus) {
    const int centre = (button.left + button.right) / 2;
    const RECT upright{centre - 1, button.top + 4, centre + 1, button.bottom - 4};
    CtlFillRect(dc, &upright, ink);
  }
}

}  // namespace

// The reversed argument only decides which end gets the plus; the position read from the bar is
// already mirrored by CtlSliderRefresh.
void CtlSliderDraw(SettingsContext* ctx, PageDescriptor* page, ControlEntry* control, int reversed) {
  if (control == nullptr || control->hwnd == nullptr) return;
  const bool focused = GetFocus() == control->hwnd;
  HDC dc = CtlGetPaintDC(ctx, control->hwnd);
  if (dc == nullptr) return;
  const auto pos = static_cast<std::int64_t>(SendMessageW(control->hwnd, SBM_GETPOS, 0, 0));
  int lo = 0, hi = 0;
  SendMessageW(control->hwnd, SBM_GETRANGE, reinterpret_cast<WPARAM>(&lo), reinterpret_cast<LPARAM>(&hi));
  // Widened to 64 bits so that neither the span nor the product in thumbLeft overflows on a wide
  // range.
  const std::int64_t span = static_cast<std::int64_t>(hi) - lo;
  // An empty range would divide by zero below, so nothing is drawn, but the DC still has to be
  // given back.
  if (span == 0) {
    CtlReleasePaintDC(ctx, control->hwnd, dc);
    return;
  }
  RECT r{};
  GetClientRect(control->hwnd, &r);
  const int w = CtlArrowWidth();
  const int trackLeft = r.left + w, trackRight = r.right - w;
  // The thumb is as wide as an arrow, so its travel is the track less w. With a client width of
  // 234 and w 17 the track runs from 17 to 217; position 100 of 0 to 200 gives 17 + 183 * 100 /
  // 200 = 108.
  const auto thumbLeft = static_cast<int>(trackLeft + (trackRight - trackLeft - w) * (pos - lo) / span);
  const SliderSteps* steps = SliderStepsOf(control);
  if (steps != nullptr && PicPalette(nullptr, nullptr, 0, 0) == 0) {
    PicBeginCache(ctx);
    BITMAP size{};
    // Loaded only to measure it and deleted at once; if loading fails, the size stays zero and the
    // picture rectangle is empty.
    HBITMAP bitmap = ResLoadBitmapById(ctx, steps->trackBitmapId);
    if (bitmap != nullptr) {
      GetObjectW(bitmap, sizeof size, &size);
      DeleteObject(bitmap);
    }
    const RECT picture{trackLeft, r.top, trackLeft + size.bmWidth, r.top + size.bmHeight};
    PicComposite(ctx, page, control, dc, &picture, trackLeft, r.top, PicById(steps->trackBitmapId), kPicBackground, 1);
    // The flush is limited to the space between the end buttons, however wide the picture is.
    const RECT track{trackLeft, r.top, trackRight, r.bottom};
    PicFlushCache(ctx, control->hwnd, &track);
  }
  // The ends and the thumb are drawn after the flush so that the track picture cannot cover them.
  const int middle = (r.top + r.bottom) / 2;
  // The plus marks the end where the value grows: the right one normally, the left one on a
  // reversed bar.
  DrawEnd(ctx, page, control, dc, RECT{r.left, r.top, trackLeft, r.bottom}, middle, reversed != 0);
  DrawEnd(ctx, page, control, dc, RECT{trackRight, r.top, r.right, r.bottom}, middle, reversed == 0);
  const RECT thumb{thumbLeft, r.top, thumbLeft + w, r.bottom};
  // The focused bar shows its thumb with the same face arguments, 1 and 1, that CtlSliderPress
  // uses for a pressed end.
  CtlDrawButtonFace(ctx, page, control, nullptr, dc, &thumb, focused ? 1 : 0, focused ? 1 : 0);
  CtlReleasePaintDC(ctx, control->hwnd, dc);
}

void CtlSliderPaint(SettingsContext* ctx, PageDescriptor* page, ControlEntry* control) {
  CtlSliderDraw(ctx, page, control, 0);
}

void CtlSliderPaintReversed(SettingsContext* ctx, PageDescriptor* page, ControlEntry* control) {
  CtlSliderDraw(ctx, page, control, 1);
}
