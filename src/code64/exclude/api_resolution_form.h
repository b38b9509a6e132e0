// Which form the model gives the resolution setting: a list of resolutions
// or one combined width-and-height value.
#pragma once

#include "code64/settings/context/settings_context.h"

// -1, 0 (list form) or 1 (combined form) for setting 38's effective node.
int ApiGetResolutionForm(SettingsContext* ctx);
