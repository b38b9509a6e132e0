// The settings ini's stored lists that the presets, quality sets, stamps and
// custom sizes keep for a printer: their counts, keys and section names, and
// the one way a settings-file transfer is pointed at a section other than the
// printer's own (the section's name stands in for the printer name for the
// length of the transfer).
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "code64/settings/context/item_ids.h"
#include "code64/settings/context/settings_context.h"

// Counts read from the ini lie in 0..kStoredListMaxCount: a negative or
// larger value never sizes anything (a list index of 256 is the unsaved
// stamp, so every saved entry's index lies below it).
inline constexpr std::int32_t kStoredListMaxCount = 256;
// Keys ("PresetList%d" + "Comment" at most) and section names ("FreeSize%d"
// + a language code) with the terminator.
inline constexpr int kStoredKeyChars = 64;
// The values of the lists (file paths, names) hold at most 260 characters.
inline constexpr int kStoredValueChars = 261;

// A count key of an ini section, clamped to 0..kStoredListMaxCount.
std::int32_t PrsReadCount(SettingsContext* ctx, const WCHAR* section, const WCHAR* key);
// Writes a count key; 1 when written, 0 when the write failed.
int PrsWriteCount(SettingsContext* ctx, const WCHAR* section, const WCHAR* key, std::int32_t count);
// A value of the printer's section of the settings ini ("" when absent).
std::u16string PrsReadPrinterValue(SettingsContext* ctx, const WCHAR* key);
// "<prefix><index><suffix>" into a buffer of kStoredKeyChars characters.
void PrsFormatKey(WCHAR* buffer, const char16_t* prefix, std::int32_t index, const WCHAR* suffix);
// Runs the transfer with the section's name in place of the printer name and
// puts the printer name back after it; the transfer's answer, 0 when the
// name does not fit.
int PrsWithSectionAsPrinter(SettingsContext* ctx, const WCHAR* section, const std::function<int()>& transfer);
// Moves the items of the flags' groups between the context and a section of
// the settings ini (QstFlagRead or QstFlagWrite in the flags).
int PrsTransferSection(SettingsContext* ctx, const WCHAR* section, std::uint32_t flags);
