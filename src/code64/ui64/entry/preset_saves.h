// Saving the settings as a stored preset: into the file named under a key
// of the printer's section of the settings ini, or under a preset's index.
#pragma once
#include <cstdint>

#include "code64/settings/context/settings_context.h"

// Saves the settings into the file under key in the printer's section of
// the settings ini, then frees the preset snapshots.
int UiSaveSettingsToKey(SettingsContext* ctx, const WCHAR* key);
int UiSavePresetIndex(SettingsContext* ctx, std::int32_t index);
