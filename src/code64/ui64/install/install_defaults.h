// The display defaults of a new printer in QX44L754.ini of the settings
// directory (one section per printer, named by the printer name): display
// language, default paper and unit, and the user code. Installation stores
// them; the first property sheet takes them over ("KvdlInstDone" 0, then
// 1). The file lies where every user may write: a stored value outside its
// range makes the stored defaults count as absent.
#pragma once
#include <cstdint>

#include "code64/settings/context/settings_context.h"

inline constexpr const WCHAR* kInstDefaultsIniName = u"QX44L754.ini";
// The highest display-language code.
inline constexpr std::uint16_t kInstLastLanguage = 18;

// The section of the context's printer (its name).
const WCHAR* UiGetDefaultsSection(SettingsContext* ctx);
// The path of QX44L754.ini into a buffer of 260 characters; 0 when the
// settings directory cannot be had.
int InstGetDefaultsIniPath(WCHAR* buffer, SettingsContext* ctx);
// The user's locale's language (the help file's when the locale has none)
// and its paper, unit and country digit into the context's install defaults.
// 1.
int InstComputeLocaleDefaults(const WCHAR* section, SettingsContext* ctx);
// Stored defaults waiting to be taken ("KvdlInstDone" 0 and "DispLang"
// given, every value in its range) into the install defaults, the marker then
// set to 1: 1; otherwise 0 and nothing taken.
int InstReadStoredDefaults(const WCHAR* section, SettingsContext* ctx);
// The stored defaults or the locale's, the help file's language winning,
// into the file and onto the items 169, 170, 171, 172 and 8.
void InstApplyPendingDefaults(const WCHAR* section, SettingsContext* ctx);
// The context's language, locale digit and unit stored with its paper, the
// user-code keys reset, the marker 0, then taken back at once. 1.
int InstStoreDefaults(const WCHAR* section, SettingsContext* ctx);
// The user-code keys of the printer's section. Kind 0: "UserCode" 0,
// "UserCodeFIX" 0, "UserCodeString" empty, then as kind 1; kind 1: with a
// user code in use, both 1 and the code (kind 1 also "MRUUserCode" in
// section "TARVO UserCode"); kind 2: "UserCode" 0 and "UserCodeFIX" 0. 1,
// 0 when the file's path cannot be had.
int InstWriteUserCodeIni(HANDLE printer, int kind, SettingsContext* ctx);
