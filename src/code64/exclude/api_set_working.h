// The set handlers of the status items that load a settings file, store the
// API's working watermark, set copy protection and hand the authentication
// user name and password on; and the loading of a stored watermark as the
// working one (status 50, selector 247). Each handler takes (settings
// context, status id, record, changed items, mode) and answers 1 when
// stored, -1 when refused.
#pragma once
#include <cstdint>

#include "api_set_access.h"
#include "api_set_kit.h"
#include "code64/settings/context/settings_context.h"

ApiAccessSetFn ApiSetSettingsFile;      // 1
ApiAccessSetFn ApiSetWorkingWatermark;  // 16
ApiAccessSetFn ApiSetCopyProtect;       // 55
ApiAccessSetFn ApiSetAuthentication;    // 59

// Stores stored watermark number (as capability 32 lists it) as the working
// watermark 256 and puts the context's settings back; 1 when stored, -1
// when refused (100 when the list cannot be had).
std::int32_t ApiLoadWorkingWatermark(SettingsContext* ctx, std::uint32_t number);

// The rows of these handlers, by status id.
inline constexpr StatusSetRow kWorkingSetRows[] = {
    {1, ApiSetSettingsFile},
    {16, ApiSetWorkingWatermark},
    {55, ApiSetCopyProtect},
    {59, ApiSetAuthentication},
};
