// Two steps the property sheets run rather than installation: the presets
// that ship with the driver go into the printer's preset list once, the
// first time a sheet is used; and with the administrator's custom-setup
// switch on, a sheet's OK also writes the device settings into the driver's
// default settings file and the text settings file. Also the text settings
// file's transfer after a settings file was saved.
#pragma once
#include <cstdint>

#include "code64/settings/context/settings_context.h"

// Who asks for the shipped presets.
enum class ShippedPresetCaller : int { DocumentSheet = 0, DeviceSaved = 1, DeviceSheet = 2 };

// The information message shown before the shipped presets go in.
inline constexpr std::uint16_t kTextShippedPresetsNotice = 7004;

// Once per printer (per user's settings ini in terminal-server mode): the
// shipped presets merged into the preset list and "PresetRefresh" set in the
// settings ini and printer data. The document sheet of a printer set up
// without a batch package and without bidirectional communication first
// shows message 7004 and the options page as a dialog; closed other than
// with OK, nothing is marked. Answers 1.
int InstInstallShippedPresetsOnce(SettingsContext* ctx, ShippedPresetCaller caller);
// The settings-file header and the device items into the language section of
// the default settings file the driver-directory ini names. Only a file in
// the driver or settings folders, without a ".." step and not a link, is
// written. 1 when written, 0 when there is no such file or a write failed.
int InstSaveDefaultQst(SettingsContext* ctx);
// The custom-setup save of a sheet's OK: the default settings file and the
// device section of the text settings file, only while the administrator's
// "SaveDeviceSetup" switch is on.
void InstSaveDeviceSetupIfOn(SettingsContext* ctx);
// QstTransferItems on file; with no flag outside 0x8002 the transfer uses
// the driver's name in place of the printer's name.
int UiLoadTextSettings(HANDLE printer, const WCHAR* file, std::uint32_t flags, SettingsContext* ctx);
// The items of a saved settings file into section "KVDLQsdSection" of
// "QX44L759.txt" in the settings folder (file when that path cannot be
// made). The answer of the transfer.
int UiTransferTextSettings(HANDLE printer, const WCHAR* file, std::uint32_t flags, SettingsContext* ctx);
