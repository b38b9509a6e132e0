// The user print macro the settings API treats apart.
#pragma once

#include "code64/settings/context/settings_context.h"

// Setting 176 (use user macro) on and 179 (user print macro) at 160.
int ApiIsUserPrintMacro160(SettingsContext* ctx);
