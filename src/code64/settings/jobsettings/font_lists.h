// The font lists a printer keeps in printer data: its device fonts, the
// fonts of its installed options and the TrueType substitution table. A
// printer without stored lists gets the model's lists on its first load.
#pragma once
#include <cstddef>
#include <cstdint>

#include "code64/settings/context/settings_context.h"

// Save flags.
inline constexpr std::uint32_t kFontFromModel = 0x1;     // the model's list instead of the items
inline constexpr std::uint32_t kFontIfChanged = 0x2;     // only when it differs from the open-time snapshot
inline constexpr std::uint32_t kFontDefaultNames = 0x100;  // the default table's value names

// 1 when all three loads succeed.
int FontLoadLists(HANDLE printer, SettingsContext* ctx);
int FontLoadDeviceFonts(HANDLE printer, SettingsContext* ctx);
int FontLoadOptionFonts(HANDLE printer, SettingsContext* ctx);
int FontLoadSubstTable(HANDLE printer, SettingsContext* ctx);
// 0 when there is no list or a write failed (the other values are still
// written), else 1.
int FontSaveDeviceFonts(HANDLE printer, SettingsContext* ctx, std::uint32_t flags);
int FontSaveOptionFonts(HANDLE printer, SettingsContext* ctx, std::uint32_t flags);
// A model without a table: 1 and nothing written.
int FontSaveSubstTable(HANDLE printer, SettingsContext* ctx, std::uint32_t flags);
// Fills count rows of 128 bytes; a row whose name cannot be read is left
// empty. 0, or the error code of the last failed read, 8 (not enough memory)
// for a null buffer.
DWORD FontReadSubstTable(HANDLE printer, void* rows, std::int32_t count, std::uint32_t flags);
// 1 when every value was written, 0 for null rows or a failed write.
int FontWriteSubstRows(HANDLE printer, const void* rows, std::int32_t count, std::uint32_t flags);
// The default font face into buffer (capacity in characters, always
// terminated): the Japanese gothic face with the Japanese resource DLL,
// else "Arial".
void FontGetDefaultFace(SettingsContext* ctx, WCHAR* buffer, std::size_t capacity);
