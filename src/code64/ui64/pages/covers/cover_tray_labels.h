// The owner-drawn tray labels of the cover dialogs and the chapter dialog:
// each label shows the tray of its current value, painted by one of the
// sheet engine's tray-label painters.
#pragma once
#include <cstdint>

#include "code64/settings/context/page_table.h"
#include "code64/settings/context/settings_context.h"

// The painter's answer for a label of the row (1 when it painted or posted a
// paint); 0 for every other control and message.
int CoverPaintTrayLabel(SettingsContext* ctx, PageDescriptor* page, ControlEntry* control, std::uint32_t message);
