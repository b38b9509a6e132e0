// The action settings the settings API writes as one packed word.
#pragma once
#include <cstdint>

#include "code64/settings/context/settings_context.h"

// Writes an action setting (211 to 226) as the packed action word under
// "kdmAction" in the printer's section of the settings ini; only the
// settings with a settings-ini key are written, never printer data. The
// item table is left as it was. 1 on success or when nothing is written.
int ApiWriteActionItem(HANDLE printer, SettingsContext* ctx, std::uint16_t setting, const WCHAR* iniPath);
