// Spin bars (types 23 and 81): a vertical scroll bar beside a numeric edit,
// its position the item's value or, for a display-unit control, the value in
// display units. A step stores the value without the value-change flow; the
// buddy edit runs it when the field is left.
#include "code64/settings/context/settings_items.h"
#include "code64/settings/context/settings_lookup.h"
#include "code64/settings/context/ucf_events.h"
#include "code64/settings/context/units.h"
#include "code64/settings/jobsettings/ucf_modules.h"
#include "code64/ui64/entry/control_state.h"
#include "code64/ui64/sheet/bar_controls.h"
#include "code64/ui64/sheet/control_types.h"
#include "code64/ui64/sheet/edit_controls.h"
#include "platform/ui/propsheet.h"

namespace {

// Keeps a spin bar and its item in step: init settles the range and refreshes, refresh goes from
// item to position, and the message handler goes from position back to item, then prompts the
// buddy edit and tells the sheet. For a display-unit control the bar's range and position are in
// display units while the item is not, so both directions must convert. The step lookup, arrow
// width, reversal query and window disabling are shared with the sliders.
bool IsDisabled(const ControlEntry* control) { return ((control->state >> kControlStateGreyShift) & 0x3) != 0; }

}  // namespace

// A block whose track bitmap id is 0 counts as no block, so callers fall back to their own default
// steps.
const SliderSteps* SliderStepsOf(const ControlEntry* control) {
  const auto* steps = static_cast<const SliderSteps*>(CtlGetExtraData(control, ExtraKind::SliderSteps));
  return steps != nullptr && steps->trackBitmapId != 0 ? steps : nullptr;
}

int CtlArrowWidth() { return GetSystemMetrics(SM_CXHSCROLL); }

// The answer starts at 0, so a bar is forward unless a handler of the event says otherwise.
int CtlIsBarReversed(SettingsContext* ctx, ControlEntry* control) {
  UcfControlAnswerEvent e{control, 0};
  UcfSendEvent(ctx, UcfEvScrollReversed, &e);
  return e.answer != 0 ? 1 : 0;
}

// Works one way only: it disables the window of a greyed control and does not enable it again.
void CtlDisableBarWindow(const ControlEntry* control) {
  if (IsDisabled(control) && IsWindowEnabled(control->hwnd)) EnableWindow(control->hwnd, FALSE);
}

// Returns 0 on success too, unlike CtlSliderInit.
int CtlSpinBarInit(SettingsContext* ctx, PageDescriptor* page, ControlEntry* control) {
  if (control == nullptr || control->item == nullptr || control->hwnd == nullptr) return 0;
  std::int32_t lo = -100, hi = 100;
  CtlNumberRecord record{};
  if (CtlReadNumberRecord(control, &record)) {
    lo = record.minimum;
    hi = record.maximum;
    // The limits in display units replace the record's, but only when there is a record; otherwise
    // -100 to 100 stands.
    if ((control->flags & kCtlFlagDisplayUnits) != 0) CtxGetControlRange(ctx, control, &lo, &hi);
  }
  // The event starts with the limits found so far and has the last word: its answer replaces them
  // only when found is 1.
  UcfControlRangeEvent range{control, lo, hi, 0};
  UcfSendEvent(ctx, UcfEvControlRange, &range);
  if (range.found == 1) {
    lo = static_cast<std::int32_t>(range.minimum);
    hi = static_cast<std::int32_t>(range.maximum);
  }
  // The range goes in before the refresh, which sets a position inside it.
  SendMessageW(control->hwnd, SBM_SETRANGE, static_cast<WPARAM>(lo), static_cast<LPARAM>(hi));
  CtlRefreshControl(ctx, page, control);
  return 0;
}

void CtlSpinBarRefresh(SettingsContext* ctx, PageDescriptor*, ControlEntry* control) {
  if (control == nullptr || control->item == nullptr || control->hwnd == nullptr) return;
  auto v = static_cast<std::int32_t>(CtxReadItemValueId(ctx, control->item));
  if ((control->flags & kCtlFlagDisplayUnits) != 0) {
    int lo = 0, hi = 0;
    SendMessageW(control->hwnd, SBM_GETRANGE, reinterpret_cast<WPARAM>(&lo), reinterpret_cast<LPARAM>(&hi));
    std::int32_t wantLo = lo, wantHi = hi;
    CtxGetControlRange(ctx, control, &wantLo, &wantHi);
    // The limits in display units can differ from those the bar was given, so they are compared on
    // each refresh and set before the position.
    if (wantLo != lo || wantHi != hi) {
      SendMessageW(control->hwnd, SBM_SETRANGE, static_cast<WPARAM>(wantLo), static_cast<LPARAM>(wantHi));
    }
    v = CtxItemToDisplayUnits(ctx, 0, v);
  }
  SendMessageW(control->hwnd, SBM_SETPOS, static_cast<WPARAM>(v), TRUE);
  CtlDisableBarWindow(control);
}

int CtlSpinBarMessage(SettingsContext* ctx, PageDescriptor* page, ControlEntry* control, UINT message,
                      WPARAM wParam, LPARAM lParam) {
  if (message != WM_VSCROLL || control == nullptr || control->item == nullptr || control->hwnd == nullptr ||
      reinterpret_cast<HWND>(lParam) != control->hwnd || IsDisabled(control)) {
    return 0;
  }
  auto pos = static_cast<std::int32_t>(SendMessageW(control->hwnd, SBM_GETPOS, 0, 0));
  const SliderSteps* steps = SliderStepsOf(control);
  // Without a step block a page click moves nothing.
  const std::int32_t pageStep = steps != nullptr ? steps->pageStep : 0;
  switch (LOWORD(wParam)) {
    // Up raises the value, the reverse of an ordinary vertical scroll bar, where up lowers the
    // position.
    case SB_LINEUP: pos += 1; break;
    case SB_LINEDOWN: pos -= 1; break;
    case SB_PAGEUP: pos += pageStep; break;
    case SB_PAGEDOWN: pos -= pageStep; break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: pos = static_cast<short>(HIWORD(wParam)); break;
    default: break;
  }
  int lo = 0, hi = 0;
  SendMessageW(control->hwnd, SBM_GETRANGE, reinterpret_cast<WPARAM>(&lo), reinterpret_cast<LPARAM>(&hi));
  // On a range of 1 to 999 a step up from 999 gives 1000 and is held at 999.
  pos = pos < lo ? lo : pos > hi ? hi : pos;
  // The bar stands where it stored at once: the end of the press (a code
  // that leaves the position) may come before the next refresh.
  SendMessageW(control->hwnd, SBM_SETPOS, static_cast<WPARAM>(pos), TRUE);
  if ((control->flags & kCtlFlagDisplayUnits) != 0) {
    // The event carries the position in display units, so it has to be sent before pos is
    // converted for the item.
    UcfControlValueEvent scrolled{control, static_cast<std::uint64_t>(static_cast<std::int64_t>(pos))};
    UcfSendEvent(ctx, UcfEvScrolled, &scrolled);
    pos = CtxDisplayUnitsToItem(ctx, 0, pos);
  }
  CtxWriteItemValueId(ctx, control->item, static_cast<std::uint32_t>(pos));
  if (control->buddyId != 0 && page != nullptr) {
    ControlEntry* buddy = CtxFindControlById(ctx, page, static_cast<std::int16_t>(control->buddyId));
    // Posted rather than sent, so the edit handles it after this handler has returned.
    if (buddy != nullptr && buddy->hwnd != nullptr) PostMessageW(buddy->hwnd, WM_PAINT, 0, 0);
  }
  if (page != nullptr && page->hwnd != nullptr) {
    // The page's parent is the sheet; PSM_CHANGED marks the page as changed there, which enables
    // Apply.
    SendMessageW(GetParent(page->hwnd), PSM_CHANGED, reinterpret_cast<WPARAM>(page->hwnd), 0);
  }
  return 1;
}
