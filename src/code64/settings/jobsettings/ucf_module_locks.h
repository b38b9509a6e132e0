// Module 8: administrator locks carried into the context's controls and
// remembered in the lock-info items.
#pragma once
#include <cstdint>
#include <span>

#include "code64/settings/context/settings_context.h"

// A lock bit and the settings it locks (0 ends the list).
struct UcfLockCarryRow {
  std::uint16_t lockBit;
  std::uint16_t items[3];
};
// The locks a preset file carries, in this order: tray, media, N-up kind,
// duplex, print type, colour; and the resolution lock of the quality-set
// files.
std::span<const UcfLockCarryRow> UcfPresetLockRows();
const UcfLockCarryRow& UcfQualityLockRow();

// The item the restore map gives a command code (its first row of the code),
// 0 when the map has none.
std::uint16_t UcfRestoreItemOfCode(std::uint16_t code);

// Command 312: the locked settings into wdmLock001Info to 003, 006 to 008.
void UcfRememberLockedValues(SettingsContext* ctx);
// 1 when the code is in the map: its item takes its lock default value.
std::uint32_t UcfRestoreLockedItem(SettingsContext* ctx, std::uint16_t code);

// Events 59 and 60: the locked settings carried into every preset's and
// quality set's settings file (each file keeps its own value under the
// field name + "Lock" while the lock holds, and gets it back when the lock
// is lifted). Only existing files with a settings-file header are written,
// under the driver mutex. 1 when every quality set had the resolution.
void UcfLockIntoPresets(SettingsContext* ctx);
int UcfLockIntoQualitySets(SettingsContext* ctx);
