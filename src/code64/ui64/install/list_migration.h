// The driver package's list defaults carried into a printer's settings ini:
// the custom sizes, stamps and language keys of the driver-directory ini at
// installation and upgrade, the printer-information key, the default
// settings file's custom sizes (which mark the driver-directory ini as
// applied), and the repair of incomplete custom-size and stamp lists.
#pragma once
#include <cstdint>

#include "code64/settings/context/settings_context.h"

// The custom-size and stamp field keys, in their order; each table ends with
// a null.
const WCHAR* const* InstFreeSizeFieldKeys();
const WCHAR* const* InstStampFieldKeys();

// "DefaultQst" of the driver-directory ini's language section into buffer
// (260 characters), only when that ini's path has a drive letter: 1 when
// found.
int InstReadDefaultQst(WCHAR* buffer, SettingsContext* ctx);
// 1 when the settings ini's "QstVersion" of the language section is absent
// (*absent := 1 when given) or of another hundred than the driver's version;
// 0 when it is of the same hundred.
int InstIsQstVersionStale(const WCHAR* settingsIni, const WCHAR* sourceFile, int* absent, SettingsContext* ctx);

// A current settings ini gets hook event 15 with the keep flag 1 and nothing
// else. Otherwise the custom sizes and stamps of the driver-directory ini
// (counts bounded to the lists' sizes) and its four language keys are copied,
// event 15 sent with the flag 0 between. 1, 0 for a missing path or context.
int InstMigrateFreeSizeAndStamps(const WCHAR* settingsIni, const WCHAR* driverIni, SettingsContext* ctx);
// "QstVersion" of the language section, written even when empty. 1.
int InstCopyQstVersion(const WCHAR* settingsIni, const WCHAR* driverIni, SettingsContext* ctx);
// The custom-size fields the default settings file gives, then the mark
// "BatchInstallDone" = 1 in the driver-directory ini with its last-write time
// kept. 1 when it ran, 0 without a default settings file.
int InstApplyDefaultFreeSizes(const WCHAR* settingsIni, const WCHAR* driverIni, SettingsContext* ctx);
// "TARVOINFO" of section "PrinterInformation", written even when empty. 1.
int InstCopyPrinterInfoKey(const WCHAR* unusedSection, const WCHAR* settingsIni, const WCHAR* driverIni);
// Custom sizes and stamps of the settings ini made complete from the
// driver's defaults, the context's settings as before. 1 when it ran, 0
// when a path, the printer name or the language section is missing.
int InstRepairFreeSizeAndStamps(SettingsContext* ctx);
// Without a context, only-if-not-marked on a marked driver-directory ini:
// nothing, 1. Otherwise (a context of the printer opened for the call when
// none is given) into the per-user settings ini of the context (perUser) or
// the machine settings ini: "QstVersion" alone (only-if-not-marked) or the
// migrated lists, then the printer-information key and the default custom
// sizes. 1, 0 when no context or path could be had or a step failed.
int InstWritePrinterInfo(HANDLE printer, void* reserved, int onlyIfNotMarked, SettingsContext* ctx,
                         int perUser = 0);
