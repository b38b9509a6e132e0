// The set handlers of the status items that set the printing method with its
// job texts, the driver-information
// selectors (user code, job trace), choose a preset, set the
// printer's authentication mode and switch the user macros. Each takes
// (settings context, status id, record, changed items, mode) and answers 1
// when stored, -1 when refused.
#pragma once
#include <cstdint>

#include "api_set_kit.h"
#include "code64/settings/context/settings_context.h"

using ApiAccessSetFn = std::int32_t(SettingsContext* ctx, std::uint32_t statusId, void* record,
                                    void* changedItems, std::int32_t mode);

ApiAccessSetFn ApiSetPrintMethod;        // 10
ApiAccessSetFn ApiSetDriverInfo;         // 50 (selectors 246, 248 to 256)
ApiAccessSetFn ApiSetPresetChoice;       // 56
ApiAccessSetFn ApiSetAuthenticationMode; // 60
ApiAccessSetFn ApiSetUserMacro;          // 262

// The rows of these handlers, by status id.
inline constexpr StatusSetRow kAccessSetRows[] = {
    {10, ApiSetPrintMethod},
    {50, ApiSetDriverInfo},
    {56, ApiSetPresetChoice},
    {60, ApiSetAuthenticationMode},
    {262, ApiSetUserMacro},
};
