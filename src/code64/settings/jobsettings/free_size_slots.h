// Custom paper sizes: the user's ten stored sizes (one settings-ini section
// "FreeSize<i><language>" each, paper codes 384 to 393), their work copies in
// the work area's slots 0 to 9, slots 10 and 11 for the current custom paper
// (256) and custom print paper (448), and the items that show each stored
// size to the rules and the UI.
#pragma once
#include <cstdint>

#include "code64/settings/context/settings_context.h"

// Stored sizes and slot-table rows.
inline constexpr std::int32_t kStoredFreeSizeCount = 10;
// Change-flag bit: slots 0 to 9 hold the stored sizes.
inline constexpr std::uint32_t kChangeFlagFreeSizeSlotsLoaded = 0x4000000;
// Resource strings: the list name of stored size i (109 + i), of the current
// custom paper and of the current custom print paper.
inline constexpr std::uint32_t kStringFreeSizeFirst = 109;
inline constexpr std::uint32_t kStringCustomPaper = 752;
inline constexpr std::uint32_t kStringCustomPrintPaper = 753;
// A slot's names hold at most 63 characters; a name item at most 260.
inline constexpr int kSlotNameChars = kFreeSizeNameBytes - 1;
inline constexpr int kFreeSizeItemNameChars = 261;

// The slot-to-code table: {slot, paper code} for slots 0 to 11.
struct FreeSizeSlotCode {
  std::int32_t slot;
  std::int32_t code;
};
const FreeSizeSlotCode* PrsFreeSizeSlotCodes();
// The four items of stored size slot i (width, length, tray, orientation);
// the table ends with a row of zeros.
struct FreeSizeSlotItems {
  std::int32_t slot;
  std::uint16_t width, length, tray, orientation;
};
const FreeSizeSlotItems* PrsFreeSizeSlotItemTable();

std::int32_t PrsCountFreeSizeSlots();
std::int32_t PrsCountFreeSizeCodes();
// 1 for the stored sizes' codes 384 to 393.
int PrsIsFreeSizeCode(std::int32_t code);
// The code of a slot among the first rowCount rows of the table; 0 for a
// slot at or beyond rowCount or not in the table.
std::int32_t PrsFreeSizeCodeOfSlot(std::int32_t slot, std::int32_t rowCount, SettingsContext* ctx);
// The slot of a code; 0 when absent (which is slot 0 too: callers that act
// on the slot ask PrsFindFreeSizeSlot).
std::int32_t PrsFreeSizeSlotOfCode(std::int32_t code, SettingsContext* ctx);
// The slot of a code, or -1 for a code without one.
std::int32_t PrsFindFreeSizeSlot(std::int32_t code);
// "FreeSize<index><language code>" into a buffer of kStoredKeyChars characters.
void PrsFormatFreeSizeSection(WCHAR* buffer, std::int32_t index, SettingsContext* ctx);

// Clears wdmFreeSizeName to wdmFreeSizeOrient (915-919), reads stored size
// index into them and shows them in the size's slot items.
void PrsLoadFreeSize(SettingsContext* ctx, std::int32_t index);
// The same into wdmSrcFreeSizeName to wdmSrcFreeSizeOrient (920-924); the
// slot items stay.
void PrsLoadSrcFreeSize(SettingsContext* ctx, std::int32_t index);
// Stores items 915-919 as size index and shows them in its slot items; 1
// when the section was written.
int PrsSaveFreeSize(SettingsContext* ctx, std::int32_t index);
// Fills slots 0 to 9 from the stored sizes once (until the change-flag bit
// is lost again) without changing any item but the slot items.
void PrsLoadFreeSizeSlots(SettingsContext* ctx);

// Slot <-> items 915-919 (custom size) or 920-924 (source custom size).
void PrsFreeSizeSlotToItems(SettingsContext* ctx, std::int32_t slot);
void PrsFreeSizeSlotToSrcItems(SettingsContext* ctx, std::int32_t slot);
void PrsItemsToFreeSizeSlot(SettingsContext* ctx, std::int32_t slot);
void PrsSrcItemsToFreeSizeSlot(SettingsContext* ctx, std::int32_t slot);

// Copies the current custom size of paper code 256 (items 340-343) or 448
// (344-347) with its list name into the slot; other codes do nothing.
void PrsCaptureCustomSize(SettingsContext* ctx, std::int32_t paperCode, std::int32_t slot);
// 1 when the display unit is inches and dmPaperSize is 256.
int PrsIsCustomPaperInch(SettingsContext* ctx);

// The custom-size seams of the settings core.
void PrsInstallFreeSizeSeams();
