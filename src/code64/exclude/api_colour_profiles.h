// The colour profiles the feature modules offer through the settings API.
#pragma once
#include <cstdint>

#include "code64/settings/context/settings_context.h"

// The colour-profile count of the feature modules (0 when they fail), and
// the selection of profile index by name (1 when accepted).
std::uint32_t ApiGetColourProfileCount(SettingsContext* ctx);
int ApiSelectColourProfile(SettingsContext* ctx, std::int32_t index, WCHAR* name);
