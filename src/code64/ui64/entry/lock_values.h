// The administrator's lock data in printer data as the UI DLL writes it: the
// locked values after the lock page applied locks, the lock-default copy at
// installation, and a connection's take-over of its server's locks.
#pragma once
#include <cstdint>

#include "code64/settings/context/settings_context.h"

// Hook events a connection's take-over sends, in this order.
inline constexpr std::uint32_t kUiEventLocksLoaded = 60;
inline constexpr std::uint32_t kUiEventLocksApplied = 59;

// For every set lock (tray, media, print method, colour, N-up kind and type,
// duplex type, in that order) the current value of its item as a 4-byte
// value ("LockTrayData" and its siblings). A failed write does not keep the
// later values from being written: 1 when every value due was written, else
// 0.
int UiWriteLockValues(HANDLE printer, SettingsContext* ctx);
// Installation of kinds 0 and 1: while administrator locks are in force and
// the default is locked, the lock-default copy becomes the whole settings
// block and is written as "LockDefaultData" (secret items and font-list
// references blanked). 1 when written, 0 when not due or failed.
int InstWriteLockDefault(HANDLE printer, SettingsContext* ctx, int kind);
// Installation of a connection (kind 2, not a user upgrade) to a remote
// printer: both packed lock bytes loaded from the server's printer data (a
// missing one written from the current byte), the locked values forced,
// events 60 then 59. 1 when it ran, 0 when not due.
int InstTakeServerLocks(HANDLE printer, SettingsContext* ctx, int kind, int userUpgrade);
