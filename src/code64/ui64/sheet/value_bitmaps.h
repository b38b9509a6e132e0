// Per-value pictures and tips of controls, and the fixed captions of push
// buttons: lookups in the value-bitmap and caption-override tables.
#pragma once
#include <cstdint>

#include "code64/settings/context/page_table.h"
#include "code64/settings/context/settings_context.h"

// The bitmap beside value valueId of the control: the row's disabled bitmap
// when it has one and the control is disabled, else its bitmap; 0 when no
// row names the control and the value.
std::uint16_t CtlGetValueBitmap(const ControlEntry* control, std::int64_t valueId);
// The tip string of value valueId of the control; 0 when no row names it.
std::uint16_t CtlGetValueTip(const ControlEntry* control, std::int64_t valueId);
// The work area's caption override := the control's fixed caption (0xFFFF an
// empty one), 0 when the table has none.
void CtlSetCaptionOverride(SettingsContext* ctx, const ControlEntry* control);
void CtlClearCaptionOverride(SettingsContext* ctx);
