// The settings API's commands and the custom paper of a status record.
#pragma once
#include <cstdint>

#include "code64/settings/context/settings_context.h"

// Code 1 runs the paper-change step; any other goes to the feature modules.
void ApiApplyCommand(SettingsContext* ctx, std::uint16_t code);
// Setting 8 from the record's 32-bit value at 4, the public DEVMODE's paper
// width and length from its 16-bit values at 8 and 12.
void ApiSetCustomPaperFromRecord(SettingsContext* ctx, const BYTE* record);
