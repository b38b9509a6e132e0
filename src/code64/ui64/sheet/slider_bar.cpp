// Slider bars (type 82) and plus-minus sliders (type 84): horizontal scroll
// bars whose every move runs the value-change flow and refreshes the page.
// The plus-minus slider is painted by the engine, refuses presses on an end
// whose limit it stands at, and shows the pressed end in a popup.
#include <string>

#include "code64/settings/context/res_strings.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/context/settings_lookup.h"
#include "code64/ui64/entry/control_state.h"
#include "code64/ui64/entry/ui_record.h"
#include "code64/ui64/sheet/bar_controls.h"
#include "code64/ui64/sheet/control_types.h"
#include "code64/ui64/sheet/edit_controls.h"
#include "code64/ui64/sheet/pictures.h"
#include "code64/ui64/sheet/sheet_engine.h"
#include "code64/ui64/sheet/value_change.h"

namespace {

// Init gives the bar its range, refresh moves the thumb to the item's value and paints the
// plus-minus type, and the message handler turns a scroll code into a new value, stores it and
// refreshes the page. On a reversed bar the position is the maximum minus the value, so
// ShownPosition and CtlSliderMessage convert in opposite directions and must stay in step. The
// refusal test and the press popup both work on the two end buttons, each CtlArrowWidth() wide,
// the width the painter uses too.
constexpr UINT kSystemDirChars = 260;
constexpr int kDefaultMaximum = 200;

bool IsDisabled(const ControlEntry* control) { return ((control->state >> kControlStateGreyShift) & 0x3) != 0; }

void BarRange(HWND hwnd, int* lo, int* hi) {
  SendMessageW(hwnd, SBM_GETRANGE, reinterpret_cast<WPARAM>(lo), reinterpret_cast<LPARAM>(hi));
}

// The position showing the item's value: maximum - value on a reversed bar,
// held inside the bar's range.
int ShownPosition(SettingsContext* ctx, ControlEntry* control, int reversed) {
  // The signed 32-bit cast brings a negative value back: CtlSliderMessage stores -5 zero-extended
  // as 4294967291, and here it is -5 again.
  auto v = static_cast<int>(static_cast<std::int32_t>(CtxReadItemValueId(ctx, control->item)));
  if (reversed == 0) return v;
  int lo = 0, hi = 0;
  BarRange(control->hwnd, &lo, &hi);
  // On a range of 0 to 200 the value 50 stands at 150; a value of 250 would give -50 and is held
  // at 0.
  v = hi - v;
  return v < lo ? lo : v > hi ? hi : v;
}

// Switches the visual styles off for the bar: the engine paints it. The
// theme library comes from the system directory only.
using SetWindowThemeFn = HRESULT (*)(HWND, LPCWSTR, LPCWSTR);
void UnthemeBar(HWND hwnd) {
  WCHAR dir[kSystemDirChars] = {};
  const UINT n = GetSystemDirectoryW(dir, kSystemDirChars);
  // The call returns 0 on failure and the needed size when the buffer is too short; in both cases
  // dir holds no usable path and the bar keeps its theme.
  if (n == 0 || n >= kSystemDirChars) return;
  HMODULE theme = LoadLibraryW((std::u16string(dir, n) + u"\\UxTheme.DLL").c_str());
  if (theme == nullptr) return;
  auto set = reinterpret_cast<SetWindowThemeFn>(GetProcAddress(theme, "SetWindowTheme"));
  // A single space names no theme class, which is the usual way to switch a window back to
  // unthemed drawing.
  if (set != nullptr) set(hwnd, u" ", u" ");
  FreeLibrary(theme);
}

}  // namespace

int CtlSliderInit(SettingsContext*, PageDescriptor*, ControlEntry* control) {
  if (control == nullptr || control->item == nullptr || control->hwnd == nullptr) return 0;
  SCROLLINFO info{};
  info.cbSize = sizeof info;
  info.fMask = SIF_RANGE;
  info.nMin = 0;
  info.nMax = kDefaultMaximum;
  // Without a number record the range stays 0 to kDefaultMaximum.
  CtlNumberRecord record{};
  if (CtlReadNumberRecord(control, &record)) {
    info.nMin = record.minimum;
    info.nMax = record.maximum;
  }
  // Only SIF_RANGE is in the mask, so the position is left for the refresh to set.
  SendMessageW(control->hwnd, SBM_SETSCROLLINFO, TRUE, reinterpret_cast<LPARAM>(&info));
  SendMessageW(control->hwnd, SBM_ENABLE_ARROWS, ESB_ENABLE_BOTH, 0);
  if (control->controlType == kCtlSlider) UnthemeBar(control->hwnd);
  return 1;
}

// Plain bars show the value unmirrored and leave the drawing to the system, so nothing is painted
// here.
void CtlScrollBarRefresh(SettingsContext* ctx, PageDescriptor*, ControlEntry* control) {
  if (control == nullptr || control->item == nullptr || control->hwnd == nullptr) return;
  SendMessageW(control->hwnd, SBM_SETPOS, static_cast<WPARAM>(CtxReadItemValueId(ctx, control->item)), TRUE);
  CtlDisableBarWindow(control);
}

void CtlSliderRefresh(SettingsContext* ctx, PageDescriptor* page, ControlEntry* control) {
  if (control == nullptr || control->item == nullptr || control->hwnd == nullptr) return;
  const int reversed = CtlIsBarReversed(ctx, control);
  // The position must be set before painting, because CtlSliderDraw reads it back from the window
  // with SBM_GETPOS.
  SendMessageW(control->hwnd, SBM_SETPOS, static_cast<WPARAM>(ShownPosition(ctx, control, reversed)), TRUE);
  CtlDisableBarWindow(control);
  if (reversed != 0) {
    CtlSliderPaintReversed(ctx, page, control);
  } else {
    CtlSliderPaint(ctx, page, control);
  }
}

int CtlSliderMessage(SettingsContext* ctx, PageDescriptor* page, ControlEntry* control, UINT message,
                     WPARAM wParam, LPARAM lParam) {
  // Both messages handled below carry the bar's window in lParam, so one belonging to another bar
  // is passed over with 0.
  if (control == nullptr || control->item == nullptr || control->hwnd == nullptr ||
      reinterpret_cast<HWND>(lParam) != control->hwnd) {
    return 0;
  }
  const SliderSteps* steps = SliderStepsOf(control);
  if (message == WM_CTLCOLORSCROLLBAR) {
    // No background under the engine's track picture.
    if (control->controlType != kCtlSlider || steps == nullptr || page == nullptr || page->hwnd == nullptr) return 0;
    SetWindowLongPtrW(page->hwnd, DWLP_MSGRESULT, reinterpret_cast<LONG_PTR>(GetStockObject(NULL_BRUSH)));
    return 1;
  }
  if (message != WM_HSCROLL || IsDisabled(control)) return 0;
  // Without a usable step block a line is 1 and a page is 10.
  const int line = steps != nullptr ? steps->lineStep : 1;
  const int pageStep = steps != nullptr ? steps->pageStep : 10;
  auto pos = static_cast<int>(SendMessageW(control->hwnd, SBM_GETPOS, 0, 0));
  switch (LOWORD(wParam)) {
    case SB_LINELEFT: pos -= line; break;
    case SB_LINERIGHT: pos += line; break;
    case SB_PAGELEFT: pos -= pageStep; break;
    case SB_PAGERIGHT: pos += pageStep; break;
    case SB_THUMBPOSITION:
    // The thumb position arrives as 16 bits; the cast to short keeps its sign, so 65526 is read as
    // -10.
    case SB_THUMBTRACK: pos = static_cast<short>(HIWORD(wParam)); break;
    case SB_LEFT: pos -= 1; break;
    case SB_RIGHT: pos += 1; break;
    // Other codes, such as the end of a scroll, keep the position but still store the value and
    // refresh the page.
    default: break;
  }
  int lo = 0, hi = 0;
  BarRange(control->hwnd, &lo, &hi);
  pos = pos < lo ? lo : pos > hi ? hi : pos;
  // Turns the position back into a value, after the clamp: on a range of 0 to 200 a reversed bar
  // at 150 stepped right by 1 reaches 151 and stores 49.
  if (CtlIsBarReversed(ctx, control) != 0) pos = hi - pos;
  DlgSetControlValue(ctx, page, control, static_cast<std::uint64_t>(static_cast<std::uint32_t>(pos)));
  // This handler does not set the bar's position itself; CtlSliderRefresh does that from the
  // stored value.
  DlgRefreshPage(ctx, page, 0);
  return 1;
}

// Takes screen coordinates and answers 1 only for a point on an end button with no room left in
// that direction; a missing part or a point outside the bar gives 0.
int CtlSliderRefusesPoint(SettingsContext* ctx, ControlEntry* control, int screenX, int screenY) {
  if (control == nullptr || control->item == nullptr || control->node == nullptr || control->hwnd == nullptr) {
    return 0;
  }
  int lo = 0, hi = 0;
  BarRange(control->hwnd, &lo, &hi);
  RECT r{};
  if (!GetWindowRect(control->hwnd, &r)) return 0;
  if (screenX < r.left || screenX >= r.right || screenY < r.top || screenY >= r.bottom) return 0;
  const int w = CtlArrowWidth();
  // Comparing the shown position rather than the value makes the left end refuse at the low
  // position on reversed bars as well.
  const int v = ShownPosition(ctx, control, CtlIsBarReversed(ctx, control));
  return (screenX <= r.left + w && v <= lo) || (screenX >= r.right - w && v >= hi) ? 1 : 0;
}

// The popup is handed to the caller through holder and is not destroyed here; holder is null when
// the press missed both ends or no window could be made.
void CtlSliderPress(SettingsContext* ctx, ControlEntry* control, LPARAM lParam, HWND* holder) {
  if (holder == nullptr) return;
  *holder = nullptr;
  if (control == nullptr || control->hwnd == nullptr) return;
  UiRecord* record = UiRecordOf(ctx);
  PageDescriptor* owner = record != nullptr ? CtxFindPage(ctx, static_cast<std::int16_t>(record->currentPage)) : nullptr;
  RECT r{};
  GetWindowRect(control->hwnd, &r);
  // Client coordinates, signed because a captured mouse can report a point left of the bar.
  const int x = static_cast<short>(LOWORD(lParam));
  const int w = CtlArrowWidth();
  // With a bar 200 wide and w 17, x from 18 to 182 is the track and returns; 17 and 183 still
  // count as ends.
  if (w < x && x < (r.right - r.left) - w) return;
  bool left = x <= w;
  const int height = r.bottom - r.top;
  HWND popup = CreateWindowExW(WS_EX_LEFT, u"STATIC", u"", WS_POPUP, left ? r.left : r.right - w, r.top, w, height,
                               owner != nullptr ? owner->hwnd : nullptr, nullptr,
                               reinterpret_cast<HINSTANCE>(ResLoadResourceDll(ctx)), nullptr);
  if (popup == nullptr) return;
  // Shown without activation, so the focus stays where it was.
  ShowWindow(popup, SW_SHOWNOACTIVATE);
  *holder = popup;
  // Until here left meant the side of the bar, which places the popup; from here it means the
  // minus end, so the flip must follow the window's creation.
  if (CtlIsBarReversed(ctx, control) != 0) left = !left;
  // The pressed end button: a minus, and on the plus end a plus.
  HDC dc = GetDC(popup);
  if (dc != nullptr) {
    const RECT face{0, 0, w, height};
    CtlDrawButtonFace(ctx, nullptr, control, nullptr, dc, &face, 1, 1);
    const RECT bar{4, height / 2 - 1, w - 4, height / 2 + 1};
    CtlFillRect(dc, &bar, 0);
    if (!left) {
      const RECT upright{w / 2 - 1, 4, w / 2 + 1, height - 4};
      CtlFillRect(dc, &upright, 0);
    }
    ReleaseDC(popup, dc);
  }
  // Drops the popup's pending paint, which would otherwise let the static control draw over the
  // face just made.
  ValidateRect(popup, nullptr);
}
