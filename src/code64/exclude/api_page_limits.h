// The paper and page-limit checks of the settings API.
#pragma once
#include <cstdint>

#include "code64/settings/context/settings_context.h"

// Recomputes the destination and paper geometry from the DEVMODE (a custom
// width and length, else dmPaperSize) and setting 46; 1 at 600 dpi, else 1
// only when the destination page and the scaled page are within the model's
// limits.
int ApiIsPageWithinLimits(SettingsContext* ctx);
// The geometry recomputed as ApiIsPageWithinLimits does; computed item 863
// (non-zero when the paper is out of the model's limits).
std::int32_t ApiRecheckPaperLimits(SettingsContext* ctx);
