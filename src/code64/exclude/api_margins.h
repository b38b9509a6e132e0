// The margin settings of the settings API: cleared while margins are off,
// shifted for duplex.
#pragma once
#include <cstdint>

#include "code64/settings/context/settings_context.h"

// Status ids 14 and 15 shift for duplex while setting 67 is on.
int ApiIsMarginShiftForDuplex(SettingsContext* ctx, std::uint32_t statusId, const void* record);
// Setting 95 to its model default; 96 to 102, 537, 81, 82, 691 and 692 to 0.
void ApiClearMarginItems(SettingsContext* ctx);
// ApiClearMarginItems while setting 67 is off.
void ApiClearMarginsIfOff(SettingsContext* ctx);
