// The language of the UI DLL's pages, strings and pictures: a two-letter code
// and its language value, taken from the driver's help file name, from the
// printer data "HelpFileName" or from the user's locale.
#pragma once
#include <cstdint>

#include "code64/settings/context/settings_context.h"

inline constexpr std::uint16_t kUiNoLanguage = 0xFFFF;

// Writes the context's language code into its work area and answers its
// address: the driver help file's code for build type 1, the printer data's
// for every other build type. The helpLanguageCode step of creation.
const WCHAR* UiInitLanguageCode(SettingsContext* ctx);
// The driver help file's language value (1 without one) and code ("us").
std::uint16_t UiGetHelpLanguage(SettingsContext* ctx);
const WCHAR* UiGetHelpLanguageCode(SettingsContext* ctx);
// The code of the printer data "HelpFileName" of a printer; "us" when absent.
const WCHAR* UiGetPrinterHelpLanguageCode(HANDLE printer);
// Language values of the user's locale, an LCID, and a primary/sublanguage
// pair (kUiNoLanguage when no row matches).
std::uint16_t UiGetUserLanguage();
std::uint16_t UiLanguageFromLcid(LCID lcid);
std::uint16_t UiLanguageFromLangId(std::uint16_t primary, std::uint16_t subLanguage);
// The Windows primary language id of a language value.
std::uint16_t UiLookupLanguage(std::uint16_t value);
// Copies the leaf (after the last backslash) of the driver's help file into
// the context's UI record; false, with an empty leaf, when the driver
// information cannot be read or the path has no backslash.
bool UiLoadHelpFileLeaf(SettingsContext* ctx);
