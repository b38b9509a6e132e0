// Whether the settings API's working watermark holds a watermark.
#pragma once

#include "code64/settings/context/settings_context.h"

// 1 when the working watermark's section holds a watermark kind.
int ApiHasWorkingWatermark(SettingsContext* ctx);
