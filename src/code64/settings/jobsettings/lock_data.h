// The administrator's stored lock data: the lock-default copy of a settings
// block in printer data, the user function items an outside
// user-information file grants, and the per-user settings switch.
#pragma once
#include <cstdint>

#include "code64/settings/context/item_ids.h"
#include "code64/settings/context/settings_context.h"
#include "platform/spooler/devmode.h"

// Printer data holding the lock-default settings block.
inline constexpr const WCHAR* kLockDefaultValue = u"LockDefaultData";
// The per-user settings switch.
inline constexpr const WCHAR* kSettingsSwitchKey = u"SOFTWARE\\TARVO\\DRIVER\\SETTINGS";
inline constexpr const WCHAR* kSettingsSwitchValue = u"Enabled";
// The driver-directory ini value naming the user-information file, and the
// file's section and key names.
inline constexpr const WCHAR* kUserInfoFileValue = u"UserInfomationFile";
inline constexpr const WCHAR* kUserInfoCommonSection = u"Common";
inline constexpr const WCHAR* kUserInfoSectionNameKey = u"SectionName";

// 1 on success, 0 without a lock-default copy or on failure. The stored copy
// never holds a secret item or a font-list reference: the write blanks them
// and the read keeps the context's own font-list references.
int LockReadDefaultData(HANDLE printer, SettingsContext* ctx);
int LockWriteDefaultData(HANDLE printer, SettingsContext* ctx);
// wdmSpecial1 to wdmSpecial16 from the user-information file (0 where the
// feature bit is off or anything on the way fails).
void LockLoadUserFunctions(SettingsContext* ctx);
// wdmSpecial2 from the settings switch (feature bit 1): 2 on, 1 off, 0
// unknown.
void LockLoadSettingsSwitch(SettingsContext* ctx);
// The DWORD "Enabled" of the current user's settings key; 1 when read.
int RegReadSettingsEnabled(DWORD* value);

// Forces every set administrator lock's value onto the context's items, the
// public fields that mirror a locked item (dmMediaType, dmDuplex,
// dmPrintQuality and dmYResolution) following, and tells the feature modules
// (command 312). A lock whose value cannot be read is skipped, not the ones
// after it: 1 when every set lock was applied, 0 when any was missing.
int LockApplyLockedValues(HANDLE printer, SettingsContext* ctx);
// The public fields of an incoming DEVMODE that mirror a locked item take
// the context's locked values (the locks applied first), so that what a
// merge derives from them (the resolution, the page in dots) is derived from
// the locked ones.
void LockHoldIncomingFields(SettingsContext* ctx, DEVMODEW* incoming);

// The lock items of a context's device record: the sixteen lock bits and
// the locked resolution code. A caller that rewrites the whole block (driver
// defaults) keeps them, so the locks it ends with are the printer's.
inline constexpr std::uint16_t kLockItemFirst = item::kdmLock000InfoBitDefault;
inline constexpr std::uint16_t kLockItemLast = item::kdmLockDstResolutionBoth;
struct LockItems {
  std::uint64_t values[kLockItemLast - kLockItemFirst + 1];
};
LockItems LockSaveItems(SettingsContext* ctx);
void LockRestoreItems(SettingsContext* ctx, const LockItems& items);

// How the resolution lock is applied, from the model node of
// kdmDstResolutionW: 0 a list of resolutions (the width and height items
// only), 1 a number (kdmDstResolutionBoth too), -1 not applicable.
int LockResolutionMode(SettingsContext* ctx);
// The same without command 312. Every road that writes settings ends with
// it, after its last rule pass: context creation (through the area load),
// the DEVMODE merge, settings-file loads, preset apply, driver defaults and
// the PJL engine's apply and recompute steps.
int LockEnforceLockedValues(HANDLE printer, SettingsContext* ctx);
// 1 when an administrator's lock in force holds the setting itemId (the
// settings LockEnforceLockedValues writes for it), else 0: the property
// sheets grey its controls.
int LockIsSettingLocked(SettingsContext* ctx, std::uint16_t itemId);
