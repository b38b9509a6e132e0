// Reads of the settings the UI DLL asks of the settings library: which
// authentication fields are set, the administrator's lock, an item's stored
// and lock-default value, and the tray of a custom paper size.
#pragma once
#include <cstdint>

#include "code64/settings/context/settings_context.h"

// Of the wanted bits: 1 user name set, 2 password set, 4 network key set
// (secure mode only); 0 while authentication is off.
std::uint16_t UiGetAuthFieldsMask(SettingsContext* ctx, std::uint16_t wanted);
std::uint64_t UiIsAdminLockOn(SettingsContext* ctx);

// A custom paper code's tray: mode 0 answers it, mode 1 sets dmDefaultSource
// to it and answers 1; other codes and modes answer 0 and change nothing.
std::int32_t UiGetFreeSizeTray(SettingsContext* ctx, std::int32_t paperCode, int mode);
std::uint64_t UiReadItemValue(SettingsContext* ctx, const SettingsItem* item);
// The same read on the lock-default copy of the settings block.
std::uint64_t UiReadLockDefaultItemValue(SettingsContext* ctx, const SettingsItem* item);
