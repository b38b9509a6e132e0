// Languages by value, code and file name (the language table of the static
// tables), the display and help languages of a context, and the ANSI charset.
#pragma once
#include <cstdint>

#include "code64/settings/context/settings_context.h"

// Charset code of the system ANSI code page; 0 for a code page without one.
enum class AnsiCharset : int {
  None = 0,
  ShiftJis = 1,
  Ansi = 2,
  EastEurope = 3,
  Greek = 4,
  Russian = 5,
  Turkish = 6,
  Baltic = 7,
  Gb2312 = 8,
  ChineseBig5 = 9,
  Hebrew = 10,
  Arabic = 11,
  Thai = 12,
  Hangul = 13,  // also Johab
};
int EnvGetAnsiCharsetCode();
// item := EnvGetAnsiCharsetCode().
void CtxSetItemToAnsiCharSet(SettingsContext* ctx, std::uint16_t itemId);
// Bit 0: kdmAuthUserNameCharSet (613); bit 1: kdmAuthPasswordCharSet (614).
void CtxSetAuthCharSets(SettingsContext* ctx, std::uint32_t flags);

// Lookups of the language table. Codes compare without regard to case;
// unknown codes and values fall back to 1 and "us".
std::uint16_t ResLanguageIdFromCode(const WCHAR* code);
const WCHAR* ResLanguageCodeOf(std::uint16_t value);
const WCHAR* ResFindLanguageCode(const WCHAR* code);
int ResIsKnownLanguage(std::uint16_t value);
// The primary language id of a value (compared by its low byte) and its
// sublanguage; 0 and 0 when unknown.
std::uint16_t ResGetPrimaryLangId(std::uint16_t value, std::uint16_t* subLanguage);
// The two characters in front of a file name's extension, looked up as a code.
std::uint16_t ResLanguageIdFromFileName(const WCHAR* fileName);
const WCHAR* ResLanguageCodeFromFileName(const WCHAR* fileName);

// The language of the printer-data value "HelpFileName" (read into the work
// area's scratch text); 1 and "us" when it is missing.
std::uint16_t CtxGetHelpLanguageId(SettingsContext* ctx);
const WCHAR* CtxGetHelpLanguageCode(SettingsContext* ctx);
// The code of the display language kdmLanguageID (169).
const WCHAR* CtxGetLanguageCode(SettingsContext* ctx);
// 1 for the display languages that write numbers with a decimal comma
// (values 2 to 15: cz to ru).
int ResIsDecimalCommaLanguage(SettingsContext* ctx);
