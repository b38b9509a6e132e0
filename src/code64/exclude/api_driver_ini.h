// Switches of the driver directory's ini that the settings API reads.
#pragma once
#include <cstdint>

#include "code64/settings/context/settings_context.h"

// The "KVDLAPIFunc1" value of the driver-directory ini, read at each call
// through the context's printer handle; 0 when absent.
std::uint32_t ApiGetFunc1Flags(SettingsContext* ctx);
