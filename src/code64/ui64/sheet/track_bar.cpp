// Trackbars (type 85): the item's value as the trackbar's position, stored
// without the value-change flow.
#include "code64/settings/context/settings_items.h"
#include "code64/ui64/sheet/bar_controls.h"
#include "code64/ui64/sheet/edit_controls.h"

// Init sets the range and thumb position, refresh moves the thumb to the item's current value, and
// a scroll writes the position back; the item holds the value between calls.
int CtlTrackBarInit(SettingsContext* ctx, PageDescriptor*, ControlEntry* control) {
  if (control == nullptr || control->item == nullptr || control->hwnd == nullptr) return 0;
  // These bounds stay in force when the control has no number record.
  std::uint32_t lo = 0, hi = 200;
  CtlNumberRecord record{};
  if (CtlReadNumberRecord(control, &record)) {
    lo = static_cast<std::uint32_t>(record.minimum) & 0xFFFF;
    hi = static_cast<std::uint32_t>(record.maximum);
  }
  // The low word carries the minimum and the high word the maximum: 0 and 200 give 0x00C80000.
  // Masking lo keeps a negative minimum out of the maximum's half. The range goes first because
  // the trackbar clamps a position to it.
  SendMessageW(control->hwnd, TBM_SETRANGE, FALSE, static_cast<LPARAM>((hi << 16) + lo));
  SendMessageW(control->hwnd, TBM_SETPOS, TRUE, static_cast<LPARAM>(CtxReadItemValueId(ctx, control->item)));
  return 1;
}

void CtlTrackBarRefresh(SettingsContext* ctx, PageDescriptor*, ControlEntry* control) {
  if (control == nullptr || control->item == nullptr || control->hwnd == nullptr) return;
  SendMessageW(control->hwnd, TBM_SETPOS, TRUE, static_cast<LPARAM>(CtxReadItemValueId(ctx, control->item)));
}

int CtlTrackBarMessage(SettingsContext* ctx, PageDescriptor*, ControlEntry* control, UINT message, WPARAM,
                       LPARAM lParam) {
  if (message != WM_HSCROLL || control == nullptr || control->item == nullptr || control->hwnd == nullptr ||
      reinterpret_cast<HWND>(lParam) != control->hwnd) {
    return 0;
  }
  // Asked of the control, as WM_HSCROLL's wParam carries a position only for thumb drags.
  const LRESULT pos = SendMessageW(control->hwnd, TBM_GETPOS, 0, 0);
  CtxWriteItemValueId(ctx, control->item, static_cast<std::uint64_t>(pos));
  return 1;
}
