// The status-data component of each printer model registered in qxodb.ini
// of the system directory, where a status monitor finds it: per model key a
// section with "LoadDll" and "Version" from the installer ini (QXINST.INI of
// the driver directory) and "ResDll" (the model's own of the
// driver-directory ini when that lists models, else the status-data DLL of
// the driver constants).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "code64/settings/context/settings_context.h"

// Sections "Models1", "Models2", ... of the driver-directory ini are read up
// to the first without a value, at most this many.
inline constexpr int kStatusMaxModels = 256;
// A model key holds at most 32 characters.
inline constexpr int kStatusModelKeyChars = 32;
inline constexpr const WCHAR* kStatusDataIniName = u"qxodb.ini";

// The first character of text that is not a blank (U+0020); null for null.
const WCHAR* StrSkipBlanks(const WCHAR* text);

// The model keys of the driver: the model list's values in order, leading
// blanks skipped; a key that cannot be a section name (empty after the
// blanks, longer than 32 characters, with '[', ']', a line end or another
// control character) is left out. *listed := 1 when the list has a first
// entry. Without a list, the driver's single "Models" key.
std::vector<std::u16string> InstReadModelKeys(SettingsContext* ctx, int* listed);

// Writes each model's non-empty values into its section of qxodb.ini;
// nothing when the driver constants name no status-data DLL. 1; 0 when no
// model key is found.
int InstRegisterStatusData(SettingsContext* ctx);
// Registers again when any model's stored values differ (ignoring case) from
// those it would get. 1; 0 when no model key is found.
int InstCheckStatusData(SettingsContext* ctx);
