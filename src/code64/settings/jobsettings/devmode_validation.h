// Resetting an item to its model default and the validation walk over the
// items of the default-handler table.
#pragma once
#include <cstdint>

#include "code64/settings/context/settings_context.h"

// The item := its model default, written as a value id; text and buffer
// items are left alone.
void DmResetItemToDefault(SettingsContext* ctx, SettingsItem* item);
// Validates every item of the default-handler table against the model,
// repairing invalid values; an item the model cannot judge (no symbol, no
// node) goes to its row's handler. mode: DefaultMode.
void DmValidateItemsByTable(BYTE* block, SettingsContext* ctx, std::int32_t mode);
