// Scenario export: when a user saves a settings file from the settings-file
// dialog, the saved settings with the driver-wide lists (custom sizes,
// stamps, device items), one file per preset and per quality set, and a list
// file beside the user's file naming them all go into a new folder of the
// settings directory ("kvdl\<14 time digits><base name>"), from where a batch
// installation applies them to other printers. Deleting the settings file
// from the dialog deletes its scenario too.
//
// Files of a scenario folder are named "Q" + six base-36 stamp digits + one
// base-36 index digit + "." + "qsb" (the scenario file, index '1'), "qsd"
// (a preset) or "qsq" (a quality set, stamp counted up by one). Paths are
// UTF-16 texts of fewer than 260 characters.
#pragma once
#include <cstdint>

#include "code64/settings/context/settings_context.h"

// The section of the scenario header, and the lists' bounds: a preset is
// indexed 0 to 15, a quality set by one base-36 digit.
inline constexpr const WCHAR* kScenarioSection = u"ScenarioInstallData";
inline constexpr std::int32_t kScenarioMaxPresets = 16;
inline constexpr std::int32_t kScenarioMaxQualitySets = 36;
// Characters a scenario path needs beyond the settings directory and the
// base name: three backslashes, "kvdl", the 14 time digits, the 12-character
// file name and the terminator.
inline constexpr int kScenarioPathExtraChars = 34;
// The section buffer of the copies (a section that does not fit fails).
inline constexpr int kScenarioSectionChars = 32767;

// The seconds since 1970 of a calendar of 31-day months (32-bit unsigned
// arithmetic), and its six lowest base-36 digits, most significant first,
// into digits (six characters, no terminator).
std::uint32_t InstScenarioTimeValue(const SYSTEMTIME& t);
void InstFormatScenarioStamp(std::uint32_t value, WCHAR* digits);
// The index digit of entry index 0 to 35: 0-9, then A-Z; 0 outside.
WCHAR InstBase36Digit(std::int32_t index);
// The file of a scenario name's folder with other stamp digits (six
// characters), index digit and extension (three characters): path's last 12
// characters (its name) rewritten into out (260 characters). 1 when it fits;
// 0 for a path shorter than a name.
int InstScenarioSibling(const WCHAR* path, const WCHAR* stamp, WCHAR index, const WCHAR* extension, WCHAR* out);
// Counts the six digits up (down) by one in base 36, wrapping at ZZZZZZ
// (000000).
void InstStepBase36Name(WCHAR* digits);
void InstStepBackBase36Name(WCHAR* digits);

// Makes the folders "kvdl" and the time-stamp folder in the printer's
// settings directory (prepared first) and puts the scenario file's full path
// into out (260 characters); the base name of the settings path is cut so
// that the path fits. 1 when both folders exist afterwards as plain folders
// (never a link), else 0.
int InstMakeScenarioPath(const WCHAR* settingsPath, WCHAR* out, SettingsContext* ctx);
// Writes the scenario header into the user's settings file, the lists and
// driver-wide sections into the scenario file (which already holds the saved
// settings), the preset and quality files and the list file. 1 success, 0
// failure: counts beyond the bounds, a missing or oversized section, a
// failed write or a linked name in the scenario folder.
int InstExportScenario(const WCHAR* settingsPath, const WCHAR* scenarioPath, SettingsContext* ctx);
// Deletes the scenario-named files of the folder holding filePath (a linked
// name loses only itself), then the folder when it is empty. 1 when the
// folder was removed; 0 for a path without a folder or a linked folder.
int InstRemoveFolder(const WCHAR* filePath);
// 1 when name is a file name of a scenario folder with that extension
// ("qsb", "qsd" or "qsq" when null).
int InstIsScenarioFileName(const WCHAR* name, const WCHAR* extension);
// 1 when path names a scenario file in a scenario folder of settingsDir:
// "<settingsDir>\kvdl\<14 digits><base name>\Q<6 base-36 digits><base-36
// digit>.qsb", with no link step, climb or forward slash.
int InstIsScenarioFilePath(const WCHAR* path, const WCHAR* settingsDir);
// The list file of a settings path: its extension replaced by "lst" ("lst"
// appended to a leaf without one). 0 when it does not fit 260 characters.
int InstMakeScenarioListPath(const WCHAR* settingsPath, WCHAR* out);
// After the settings file was deleted: the scenario folder its list file
// names (only one of the printer's settings directory) loses its scenario
// files and then itself, and the list file is deleted. 1.
int InstDeleteScenario(const WCHAR* settingsPath, SettingsContext* ctx);

// The settings-file dialog's save: a scenario made and exported (its folder
// removed again on any failure), then the settings saved into the chosen
// file as usual. The answer of that save; scenario (260 characters, may be
// null) receives the scenario file's path, or "" when none was exported.
int InstSaveSettingsFile(HANDLE printer, const WCHAR* settingsPath, SettingsContext* ctx, WCHAR* scenario);
// The dialog's delete: the file, then its scenario. 1 when the file was
// deleted.
int InstDeleteSettingsFile(const WCHAR* settingsPath, SettingsContext* ctx);
