// Lookups in the value-bitmap and caption-override tables.
#include "code64/ui64/sheet/value_bitmaps.h"

#include "code64/ui64/entry/ui_record.h"
#include "code64/ui64/sheet/sheet_tables.h"

namespace {

// Either bit of mask 0xC counts as disabled: states 4, 8 and 12 give true, state 3 gives false.
bool DisabledState(const ControlEntry* control) { return (control->state & 0xC) != 0; }

// The first row of the control and value; value id 0 ends the table.
const ValueBitmapRow* FindValueRow(const ControlEntry* control, std::int64_t valueId) {
  if (control == nullptr) return nullptr;
  // The loop ends before it compares a row of value id 0, so asking for value 0 gives null.
  for (const ValueBitmapRow* r = UiGetValueBitmapTable(); r->valueId != 0; ++r) {
    if (r->controlId == control->controlId && r->valueId == valueId) return r;
  }
  return nullptr;
}

}  // namespace

std::uint16_t CtlGetValueBitmap(const ControlEntry* control, std::int64_t valueId) {
  const ValueBitmapRow* row = FindValueRow(control, valueId);
  if (row == nullptr) return 0;
  return row->disabledBitmapId != 0 && DisabledState(control) ? row->disabledBitmapId : row->bitmapId;
}

std::uint16_t CtlGetValueTip(const ControlEntry* control, std::int64_t valueId) {
  const ValueBitmapRow* row = FindValueRow(control, valueId);
  return row != nullptr ? row->tipStringId : 0;
}

void CtlSetCaptionOverride(SettingsContext* ctx, const ControlEntry* control) {
  UiRecord* record = UiRecordOf(ctx);
  if (record == nullptr) return;
  // Cleared before the search, so a null control or one without a row does not keep the caption
  // set for an earlier control.
  record->captionOverride = 0;
  if (control == nullptr) return;
  // Control id 0 ends this table, so the first row naming the control wins and a control of id 0
  // gets no override.
  for (const CaptionOverrideRow* r = UiGetCaptionOverrideTable(); r->controlId != 0; ++r) {
    if (r->controlId != control->controlId) continue;
    record->captionOverride = static_cast<std::uint16_t>(r->captionStringId);
    return;
  }
}

void CtlClearCaptionOverride(SettingsContext* ctx) {
  if (UiRecord* record = UiRecordOf(ctx)) record->captionOverride = 0;
}
