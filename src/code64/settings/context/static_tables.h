// Constant tables of the settings library, the build switches and their
// lookups.
#pragma once
#include <cstdint>

#include "code64/settings/context/settings_context.h"

// ---- Build switches (constants of this build) ----
// Build features 0 to 5 are on.
int EnvIsFeatureOn(SettingsContext* ctx, int feature);
// Feature bits: bits 7 and 23 of the first word are set, all others clear.
int EnvTestFeatureBit(int bit);
int EnvTestFeatureBit15();
// Turns a feature bit on or off for the whole process (a check of a path
// this build leaves switched off); answers the bit's previous state.
int EnvSwitchFeatureBit(int bit, int on);
// Turns build feature 0 off or on for the whole process (a check of the
// paths without the authentication fields); answers its previous state.
int EnvSwitchFeature0(int on);
// Model flags of the work area (all model-list rows carry 0).
int EnvTestModelFlag(SettingsContext* ctx, std::uint32_t mask);
int EnvJobControlOn();
int EnvUserCodeDefaultsOn();

// ---- Allowed-value lists ----
struct AllowedValueRow {
  std::int16_t itemId;  // 0 ends the table
  std::uint16_t zero;
  std::uint32_t count;
  const std::int32_t* values;
};
// 1 when the item has a list and the value is in it.
int TblIsValueAllowed(std::int16_t itemId, std::int32_t value);
// 1 when index < 13 and the value is in numbered list index.
int TblIsValueAllowedAt(int index, std::int32_t value);
const AllowedValueRow* TblGetAllowedValues();

// ---- Custom media slots ----
struct CustomMediaRow {
  std::uint16_t slot;     // 1 to 16, 0 ends the table
  std::uint16_t valueId;  // 13707 + slot
  std::uint16_t quotItem;  // wdmCustomMediaNQuot
  std::uint16_t nameItem;  // wdmCustomMediaNName
  std::uint16_t charSetItem;  // wdmMediaNNameCharSet
};
const CustomMediaRow* TblGetCustomMedia();

// ---- Restore map: command code -> item restored from the LockDefault copy ----
struct RestoreMapRow {
  std::uint16_t code;  // 0 ends the table
  std::uint16_t itemId;
};
const RestoreMapRow* TblGetRestoreItemMap();

// ---- Resolutions ----
struct ResolutionRow {
  std::uint16_t code;  // 0 ends the table
  std::uint16_t xDpi;
  std::uint16_t yDpi;
};
const ResolutionRow* TblGetResolutions();

// ---- Languages ----
struct LanguageRow {
  std::uint16_t value;  // 0xFFFF ends the table
  std::uint16_t primaryLangId;
  std::uint16_t subLangId;
  std::uint16_t langClass;
  const WCHAR* code;  // 2 letters
};
const LanguageRow* TblGetLanguages();

// ---- Item-to-control table ----
struct ItemControlRow {
  std::int16_t itemId;
  std::int16_t pageId;
  std::int16_t controlId;
};
const ItemControlRow* TblGetItemControls();
int TblCountItemControls();
const ItemControlRow* CtxFindItemControl(std::int16_t itemId);

// ---- Tables empty in this build ----
struct TraySwitchRow {
  std::uint16_t valueId;  // 0 ends the table
  std::uint16_t replacementId;
  std::uint16_t switchItem;
};
const TraySwitchRow* TblGetTraySwitches();
// The trays with a size limit, for the sheet's small-paper-tray lock.
struct SizeLimitTrayRow {
  std::uint16_t trayValueId;  // 0 ends the table
  std::uint16_t reserved;
  std::int16_t itemId;
};
const SizeLimitTrayRow* TblGetSizeLimitTrays();
int CtxIsPaperInClassList(SettingsContext* ctx, std::int32_t paper);

// ---- Device-query mapping tables: {driver value, device code}, zero-ended ----
struct DeviceMapRow {
  std::uint32_t driverValue;
  std::uint32_t deviceCode;
};
const DeviceMapRow* TblGetDeviceOptionMap();
const DeviceMapRow* TblGetBidiTrayFields();
const DeviceMapRow* TblGetBidiTrayOrients();
const DeviceMapRow* TblGetBidiTrayPapers();
const DeviceMapRow* TblGetBidiTrayMedia();
const DeviceMapRow* TblGetBidiTrayLocks();
const DeviceMapRow* TblGetBidiTrayCodes();
const DeviceMapRow* TblGetBidiPapers();
const DeviceMapRow* TblGetBidiPapers2();
const DeviceMapRow* TblGetBidiMedia();
// Model overrides of the first six tables ({0, 0} rows in this build).
const DeviceMapRow* TblGetBidiModelOverride(int index);
// The driver value of the first row with the device code, 0 when none.
std::uint32_t TblMapDeviceCode(const DeviceMapRow* table, std::uint32_t deviceCode);

// ---- Small helpers ----
// "E702870207d00a" for a non-zero driver type byte, "E703870207d00a" for 0.
const char* TblGetDriverTypeText(BYTE driverType);
// kdmOther := the driver-type text, with "14" at positions 12-13 when
// kdmPrinterMemory is at least 192.
void CtxBuildOtherText(SettingsContext* ctx);
int BidiIsFinisherCode(std::uint32_t code);
void BidiSetOneStepCount(std::uint16_t itemId, std::uint32_t deviceCode, int* outFlag, SettingsContext* ctx);
void BidiNormaliseFinisher(std::uint32_t code, SettingsContext* ctx);

// Character filter of text entry: kind 1 names, kind 2 free text.
int StrIsAllowedChar(std::uint16_t ch, int kind);

// Administrator-lock tests (device-record items).
int CtxIsAnyLockOn(SettingsContext* ctx);
int CtxIsDefaultLocked(SettingsContext* ctx);
int CtxIsTrayLocked(SettingsContext* ctx);
int CtxIsMediaLocked(SettingsContext* ctx);
int CtxIsNupKindLocked(SettingsContext* ctx);
int CtxIsNupKindAllLocked(SettingsContext* ctx);
int CtxIsDuplexLocked(SettingsContext* ctx);
int CtxIsPrintTypeLocked(SettingsContext* ctx);
int CtxIsResolutionLocked(SettingsContext* ctx);
int CtxIsColorLocked(SettingsContext* ctx);

// Ini sections named by the language of kdmLanguageID: the 2-letter code of
// the language table ("us" for a value the table does not know). The language
// section is also copied into the work area's languageCode.
const WCHAR* IniGetLangSection(SettingsContext* ctx);
// The printer's own section of the settings ini: the printer name.
const WCHAR* IniGetPrinterSection(SettingsContext* ctx);
const WCHAR* IniGetSharedSection(SettingsContext* ctx);
const WCHAR* IniGetCmmSection(SettingsContext* ctx);
