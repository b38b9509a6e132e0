// Numeric edits (type 63): the item's value shown scaled by the node's
// divisor or in display units with the unit text behind it; typing stored
// while it fits the item, the field's leaving clamping it and running the
// value-change flow.
#include <string>

#include "code64/settings/context/item_ids.h"
#include "code64/settings/context/item_types.h"
#include "code64/settings/context/res_strings.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/context/ucf_events.h"
#include "code64/settings/context/units.h"
#include "code64/settings/jobsettings/ucf_modules.h"
#include "code64/ui64/entry/control_state.h"
#include "code64/ui64/entry/ui_record.h"
#include "code64/ui64/sheet/edit_controls.h"
#include "code64/ui64/sheet/value_change.h"

namespace {

constexpr int kEditChars = kUiTextChars;
// A unit text is at most 16 characters; a shown value at most 32 with it.
constexpr int kUnitChars = 16;
constexpr int kShownChars = 32;
// The largest lengths whose 1200-dpi dot counts fit a signed 32-bit number.
constexpr std::int32_t kMaxWholeMm = 45455070;
constexpr std::int32_t kMaxWholeInch = 1789569;
// The custom-size dialogs.
constexpr std::uint16_t kFreeSizePage = 1017;
constexpr std::uint16_t kFreeSizeInputPage = 1041;

bool IsDisplayUnits(const ControlEntry* control) { return (control->flags & kCtlFlagDisplayUnits) != 0; }
bool IsHidden(const ControlEntry* control) { return (control->state & kControlStateHiddenMask) != 0; }
bool HasChangedMark(const SettingsItem* item) {
  return item != nullptr && (item->flags & kItemFlagChangedMask) == kItemFlagChanged;
}

// The edit's text, read on the stack up to the UI's text size and kept at
// its own length: a numeric edit's text is a few characters, and every
// refresh reads it, so no text-size string is zeroed and freed each time.
std::u16string WindowText(HWND hwnd) {
  WCHAR text[kEditChars];
  const int n = GetWindowTextW(hwnd, text, kEditChars);
  return std::u16string(text, n > 0 ? static_cast<std::size_t>(n) : 0);
}

std::u16string UnitText(SettingsContext* ctx, const CtlNumberRecord& record) {
  if (record.unitTextId == 0) return {};
  WCHAR unit[kUnitChars] = {};
  ResLoadString(ctx, record.unitTextId, unit, kUnitChars, 0);
  return unit;
}

std::u16string Fixed(SettingsContext* ctx, std::int32_t divisor, std::int32_t value) {
  WCHAR text[kShownChars] = {};
  ResFormatFixedPoint(text, divisor, value, ctx, kShownChars);
  return text;
}

std::int32_t ItemValue(SettingsContext* ctx, const SettingsItem* item) {
  return static_cast<std::int32_t>(CtxReadItemValueId(ctx, item));
}

// Whether a value fits the item's number kind unchanged.
bool FitsKind(const SettingsItem* item, std::int64_t value) {
  switch (ItemTypeKind(item->type)) {
    case ValueKind::Signed8: return value >= -128 && value <= 127;
    case ValueKind::Signed16: return value >= -32768 && value <= 32767;
    case ValueKind::Unsigned8: return value >= 0 && value <= 255;
    case ValueKind::Unsigned16: return value >= 0 && value <= 65535;
    case ValueKind::Unsigned32: return value >= 0;
    default: return true;
  }
}

// A module's answer to a value event {control, 0}: true with the value when
// one answered.
bool AskValue(SettingsContext* ctx, ControlEntry* control, std::uint32_t event, std::int32_t* value) {
  UcfControlValueEvent e{control, 0};
  UcfSendEvent(ctx, event, &e);
  if (e.value == 0) return false;
  *value = static_cast<std::int32_t>(e.value);
  return true;
}
bool AskAnswer(SettingsContext* ctx, ControlEntry* control, std::uint32_t event) {
  UcfControlAnswerEvent e{control, 0};
  UcfSendEvent(ctx, event, &e);
  return e.answer != 0;
}
void TellTaken(SettingsContext* ctx, ControlEntry* control, std::int32_t dots) {
  UcfControlDotsEvent e{control, static_cast<std::uint32_t>(dots)};
  UcfSendEvent(ctx, UcfEvEditTaken, &e);
}

// The text of a display-unit control with a record for the value v (dots):
// an emptied text clamps the item into the record's range first; the display
// value stays inside the control's range where the dots lie inside the
// record's.
std::u16string DisplayText(SettingsContext* ctx, ControlEntry* control, const CtlNumberRecord& record,
                           std::int32_t v, bool emptied) {
  if (emptied && !IsHidden(control)) {
    if (v > record.maximum) {
      v = record.maximum;
      CtxWriteItemValueId(ctx, control->item, static_cast<std::uint32_t>(v));
    } else if (v < record.minimum) {
      v = record.minimum;
      CtxWriteItemValueId(ctx, control->item, static_cast<std::uint32_t>(v));
    }
  }
  std::int32_t dv = CtxItemToDisplayUnits(ctx, 0, v);
  std::int32_t lo = dv, hi = dv;
  CtxGetControlRange(ctx, control, &lo, &hi);
  if (v <= record.maximum && dv > hi) dv = hi;
  if (v >= record.minimum && dv < lo) dv = lo;
  return Fixed(ctx, CtlDisplayDivisor(ctx), dv);
}

}  // namespace

int CtlNumEditInit(SettingsContext* ctx, PageDescriptor*, ControlEntry* control) {
  if (control == nullptr || control->item == nullptr || control->hwnd == nullptr) return 0;
  CtlNumberRecord record{};
  WPARAM limit = 6;
  if (CtlReadNumberRecord(control, &record)) limit = record.maxLength + UnitText(ctx, record).size();
  SendMessageW(control->hwnd, EM_LIMITTEXT, limit, 0);
  return 0;
}

void CtlNumEditRefresh(SettingsContext* ctx, PageDescriptor*, ControlEntry* control) {
  if (control == nullptr || control->item == nullptr || control->hwnd == nullptr) return;
  CtlNumberRecord record{};
  const bool hasRecord = CtlReadNumberRecord(control, &record);
  const bool units = IsDisplayUnits(control);
  const bool focused = GetFocus() == control->hwnd;
  std::u16string text = WindowText(control->hwnd);
  // The value the text stands for; a switched display unit empties it so it
  // is rewritten.
  std::int32_t shown = 0;
  if (units) {
    shown = CtxDisplayUnitsToItem(ctx, 0, CtlParseDecimal(text.c_str(), CtlDisplayDivisor(ctx), ctx));
    SettingsItem* unitItem = CtxFindItem(ctx, item::kdmDspUnit);
    if (HasChangedMark(unitItem)) text.clear();
  } else {
    shown = CtlParseDecimal(text.c_str(), hasRecord ? record.divisor : 0, ctx);
  }
  std::int32_t want = 0;
  if (AskValue(ctx, control, UcfEvEditValue, &want)) {
    want = CtxDisplayUnitsToItem(ctx, 0, want);
  } else {
    want = ItemValue(ctx, control->item);
  }
  bool same = false;
  if (units && CtxIsDspUnitMm(ctx) == 0 && AskAnswer(ctx, control, UcfEvEditHundredths)) {
    same = CtlParseDecimal(text.c_str(), 100, ctx) == CtxItemToDisplayUnits(ctx, 0, ItemValue(ctx, control->item));
  }
  // While the user types, a text that still means the value stays.
  if ((!text.empty() || focused) && (!HasChangedMark(control->item) || focused) && (shown == want || same)) return;
  std::u16string next;
  if (units && hasRecord) {
    next = DisplayText(ctx, control, record, want, text.empty());
  } else {
    next = Fixed(ctx, hasRecord ? record.divisor : 1, want);
  }
  if (hasRecord) next += UnitText(ctx, record);
  if (WindowText(control->hwnd) != next) SetWindowTextW(control->hwnd, next.c_str());
}

int CtlNumEditCommand(SettingsContext* ctx, PageDescriptor*, ControlEntry* control, WPARAM wParam, LPARAM) {
  if (control == nullptr || control->item == nullptr || control->hwnd == nullptr || IsHidden(control)) return 0;
  CtlNumberRecord record{};
  const bool hasRecord = CtlReadNumberRecord(control, &record);
  switch (HIWORD(wParam)) {
    case EN_CHANGE: {
      const auto kind = static_cast<std::uint32_t>(ItemTypeKind(control->item->type));
      if (kind < 1 || kind > 6) return 1;
      const std::u16string text = WindowText(control->hwnd);
      const bool units = IsDisplayUnits(control);
      std::int32_t d = 0, e = 0;
      if (units) {
        d = CtlParseDecimal(text.c_str(), CtlDisplayDivisor(ctx), ctx);
        e = CtxDisplayUnitsToItem(ctx, 0, d);
      } else {
        d = e = CtlParseDecimal(text.c_str(), hasRecord ? record.divisor : 0, ctx);
      }
      if (units) {
        // Input the item cannot hold is taken back by a backspace.
        const std::int32_t whole = CtlParseDecimal(text.c_str(), 0, ctx);
        const std::int32_t wholeLimit = CtxIsDspUnitMm(ctx) != 0 ? kMaxWholeMm : kMaxWholeInch;
        if (e < 0 || !FitsKind(control->item, e) || whole > wholeLimit) {
          PostMessageW(control->hwnd, WM_CHAR, 8, 0);
          return 0;
        }
        if (d == CtxItemToDisplayUnits(ctx, 0, ItemValue(ctx, control->item))) return 0;
      } else if (!FitsKind(control->item, e)) {
        // The item keeps its last value; leaving the field clamps.
        return 0;
      }
      if (e == ItemValue(ctx, control->item)) return 0;
      UcfControlValueEvent typed{control, static_cast<std::uint64_t>(static_cast<std::int64_t>(d))};
      UcfSendEvent(ctx, UcfEvSpinChanged, &typed);
      CtxWriteItemValueId(ctx, control->item, static_cast<std::uint32_t>(e));
      return 1;
    }
    case EN_UPDATE: {
      if (!hasRecord) return 0;
      WPARAM limit = record.maxLength;
      const std::u16string unit = UnitText(ctx, record);
      const std::u16string text = WindowText(control->hwnd);
      if (!unit.empty() && text.size() >= unit.size() && text.compare(text.size() - unit.size(), unit.size(), unit) == 0) {
        limit += unit.size();
      }
      SendMessageW(control->hwnd, EM_LIMITTEXT, limit, 0);
      return 0;
    }
    default:
      return 0;
  }
}

int CtlNumEditMessage(SettingsContext* ctx, PageDescriptor* page, ControlEntry* control, UINT message, WPARAM,
                      LPARAM) {
  if (message != WM_KILLFOCUS || control == nullptr || control->item == nullptr || control->hwnd == nullptr) return 0;
  CtlNumberRecord record{};
  const bool hasRecord = CtlReadNumberRecord(control, &record);
  const bool units = IsDisplayUnits(control);
  if (hasRecord) {
    const std::u16string text = WindowText(control->hwnd);
    const std::int32_t current = ItemValue(ctx, control->item);
    std::int32_t v = 0;
    if (units) {
      std::u16string shown = Fixed(ctx, CtlDisplayDivisor(ctx), CtxItemToDisplayUnits(ctx, 0, current));
      shown += UnitText(ctx, record);
      if (shown.size() >= kShownChars) shown.resize(kShownChars - 1);
      v = text == shown ? current
                        : CtxDisplayUnitsToItem(ctx, 0, CtlParseDecimal(text.c_str(), CtlDisplayDivisor(ctx), ctx));
    } else {
      // A plain number is held inside the node's range.
      v = CtlParseDecimal(text.c_str(), record.divisor, ctx);
      if (record.minimum <= record.maximum) v = v < record.minimum ? record.minimum : v > record.maximum ? record.maximum : v;
    }
    std::int32_t answer = 0;
    const bool answered = AskValue(ctx, control, UcfEvEditValue2, &answer);
    const std::int32_t w = answered ? CtxDisplayUnitsToItem(ctx, 0, answer) : current;
    if (v != w) {
      if (answered) TellTaken(ctx, control, v);
      CtxWriteItemValueId(ctx, control->item, static_cast<std::uint32_t>(v));
    }
  }
  DlgOnValueChanged(ctx, page, control, 0, 0);
  // The custom-size dialogs hold the size inside the limits of the tray.
  if (page != nullptr && (page->pageId == kFreeSizePage || page->pageId == kFreeSizeInputPage) && units &&
      hasRecord) {
    const std::int32_t dv = CtxItemToDisplayUnits(ctx, 0, ItemValue(ctx, control->item));
    std::int32_t lo = dv, hi = dv;
    CtxGetControlRange(ctx, control, &lo, &hi);
    if (dv < lo || dv > hi) {
      const std::int32_t clamped = CtxDisplayUnitsToItem(ctx, 0, dv < lo ? lo : hi);
      TellTaken(ctx, control, clamped);
      CtxWriteItemValueId(ctx, control->item, static_cast<std::uint32_t>(clamped));
    }
  }
  control->item->flags = (control->item->flags & ~kItemFlagChangedMask) | kItemFlagChanged;
  InvalidateRect(control->hwnd, nullptr, FALSE);
  return 0;
}
