// Texts of the language resource DLL, loaded by string id and decorated with
// live values (tray and media names, custom sizes in the display unit, unit
// names, custom-size ranges), fixed-point numbers with the display
// language's decimal mark, and the bitmap-file check.
#pragma once
#include <cstddef>
#include <cstdint>

#include "code64/settings/context/settings_context.h"

// Unit names (millimetre, inch), loaded with at most this many characters.
inline constexpr std::uint32_t kStringUnitMm = 153;
inline constexpr std::uint32_t kStringUnitInch = 154;
inline constexpr int kUnitNameChars = 16;
// A number text of a range decoration: up to 1024 characters and a terminator.
inline constexpr int kNumberTextChars = 1025;

// How a decoration row changes a loaded text.
enum class DecorationKind : std::uint32_t {
  AppendItemText = 1,  // ":" and the row's item text
  PaperSize = 2,       // custom size: width, length and unit in parentheses
  UnitName = 3,        // the current display unit's name
  ModuleText = 4,      // offered to the feature modules (event 16)
  SizeRange = 5,       // a format with two text placeholders: minimum, maximum
  CustomMedia = 6,     // the user's custom media name
};

struct DecorationRow {
  std::uint32_t stringId;  // 0 ends the table
  std::uint16_t itemId;
  std::uint16_t zero;
  DecorationKind kind;
};
// The decoration table (79 rows and the end row).
const DecorationRow* ResGetDecorationTable();
// The first row of a string id, or null.
const DecorationRow* ResFindDecoration(std::uint32_t stringId);

// Driver directory + the model's resource-DLL name with the two characters in
// front of its extension replaced by the display-language code, in the work
// area's driver-directory buffer; "" when it cannot be built.
const WCHAR* CtxGetResourceDllPath(SettingsContext* ctx);
// 1 when the resource DLL's language code (in front of a three-character
// extension) is "jp" in any case.
int CtxIsJapaneseUi(SettingsContext* ctx);
// The context's language resource DLL, loaded on the first call; null when it
// cannot be loaded.
HMODULE ResLoadResourceDll(SettingsContext* ctx);
// Frees resDll and resDll2 when set (context destruction).
void ResFreeResourceDll(SettingsContext* ctx);

// The string into buffer (capacity in characters, always terminated); empty
// when the DLL or the string is missing; decorated when decorate is set and
// the DLL is there.
void ResLoadString(SettingsContext* ctx, std::uint32_t stringId, WCHAR* buffer, int capacity, int decorate);
// Sets an item from a model value: for the text kinds (7, 8, 10, 11, 13 to
// 15) the value is a string resource id whose text (decorated, at most the
// work area's scratch text) is stored with CtxSetItemText; every other kind
// takes it as a value id (CtxWriteItemValueId). Unknown ids do nothing.
void CtxSetItemOrString(SettingsContext* ctx, std::uint16_t id, std::uint64_t value);
// Decorates the loaded text by the table; the result never passes capacity.
void ResDecorateString(SettingsContext* ctx, std::uint32_t stringId, WCHAR* buffer, int capacity);
// value / divisor as fixed-point text with as many decimals as the divisor
// has powers of ten (1 to 4; otherwise the value as it is), with a decimal
// comma for the languages that use one. capacity in characters.
void ResFormatFixedPoint(WCHAR* buffer, std::int32_t divisor, std::int32_t value, SettingsContext* ctx,
                         int capacity);
// Turns "." into "," after the last "(" (all of the text when there is none).
void ResSwapDecimalPoints(WCHAR* text);
// 1 and the open file (the caller closes it) when the file's info-header size
// field at offset 14 holds 40; otherwise 0.
int ResOpenBitmapFile(const WCHAR* path, HANDLE* file);
