// The settings of a property sheet leaving its context when the sheet is
// applied or closed with OK: the device sheet into the printer's stored
// device settings, the document sheet into the caller's DEVMODE and the
// stored job items. The sheet's Apply and both sheets' destruction call
// them.
#pragma once
#include <cstdint>

#include "code64/settings/context/settings_context.h"

// Apply of a sheet: the sheet marked applied, its settings saved
// (UiSaveSheet), the open-time snapshot retaken so that later saves compare
// against the applied state, the job-owner attributes read again and the
// result passed up (the device sheet also updates the printer's directory
// entry). Answers UiSaveSheet's result.
int UiApplyDeviceSheet(SettingsContext* ctx);
// Saves by sheet kind: 1, or 0 when the device settings or the stored items
// could not be saved (no right to write printer data, a full disk).
int UiSaveSheet(SettingsContext* ctx);
// UiSaveDeviceSettings with mode 3. 1.
int UiCommitDeviceSheet(SettingsContext* ctx);
// The user code saved when it is on, the public fields derived from the
// items, the device-record items and the font lists to printer data. 1.
int UiSaveDeviceSettings(SettingsContext* ctx, int mode);
// UiCommitDocumentSettings with mode 3. 1.
int UiCommitDocumentSheet(SettingsContext* ctx);

// The device sheet's job-owner authentication step: the network key written
// (emptied first when it is absent) and the secure mode cleared while
// authentication is off.
void UiDeviceAuthStep(SettingsContext* ctx);
// The printer's directory entry marked for an update (SetPrinterW level 7,
// DSPRINT_UPDATE).
void UiUpdatePrinterDirectoryEntry(HANDLE printer);
// CPSFUNC_SET_RESULT with CPSUI_OK through the sheet's callback, when the
// context has one.
void UiPassSheetResultOk(SettingsContext* ctx);
