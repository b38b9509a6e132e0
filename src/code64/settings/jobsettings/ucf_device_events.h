// The feature modules' answers to the device query: the chapter module's
// chapter default trays (events 8, 9, 10); non-zero when it handled the code.
#pragma once
#include <cstdint>

#include "code64/settings/context/settings_context.h"

// Tray flag bits that make a device tray a chapter tray of kind 1, 2 or 3.
inline constexpr std::uint32_t kChapterTrayFlags[3] = {0x20, 0x40, 0x80};

std::uint32_t UcfChapterDeviceEvent(SettingsContext* ctx, std::uint32_t code, void* payload);
