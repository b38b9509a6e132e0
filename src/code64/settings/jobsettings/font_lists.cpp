// Font lists in printer data: loads into the font items, saves from the
// items or the model.
#include "code64/settings/jobsettings/font_lists.h"

#include <cstdio>
#include <cstring>

#include "code64/settings/context/font_buffers.h"
#include "code64/settings/context/item_ids.h"
#include "code64/settings/context/library_seams.h"
#include "code64/settings/context/mem_helpers.h"
#include "code64/settings/context/printer_access.h"
#include "code64/settings/context/res_strings.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/context/text_helpers.h"
#include "code64/settings/model/model_paper.h"
#include "platform/spooler/spooler.h"

namespace {

// A substitution row is two 64-byte names.
constexpr std::uint32_t kFontNameBytes = 64;
// Value names with a row number fit in this many characters.
constexpr int kValueNameChars = 32;

using ModelListBuilder = MdlDeviceFont* (*)(SettingsContext* ctx, std::int32_t* count);

// One of the two font lists: its items, its printer-data values and the
// model's list.
struct FontListDesc {
  // The item that holds the number of entries; bufferItem holds the font buffer reference, and
  // SetListItems changes the two together.
  std::uint16_t countItem;
  std::uint16_t bufferItem;
  // Names the 16-bit count in printer data; dataValue names the entries, stored back to back as
  // one binary value.
  const WCHAR* countValue;
  const WCHAR* dataValue;
  // Builds the model's list and reports its length; SaveList frees the result with MemFree.
  ModelListBuilder fromModel;
};
constexpr FontListDesc kDeviceFonts{item::kdmDeviceFontNum, item::kdmDeviceFont, u"DeviceFontNum", u"DeviceFont",
                                    MdlBuildDeviceFontList};
constexpr FontListDesc kOptionFonts{item::kdmOptionFontNum, item::kdmOptionFont, u"OptionFontNum", u"OptionFont",
                                    MdlBuildOptionFontList};

// Sets a pair of font items, freeing the buffer they held.
void SetListItems(SettingsContext* ctx, std::uint16_t countItem, std::uint16_t bufferItem, std::uint32_t count,
                  std::uint32_t ref) {
  // The old reference is read from the item before the new one replaces it; in the other order the
  // old buffer could no longer be reached to free it.
  FontBufFree(static_cast<std::uint32_t>(CtxGetItemValue(ctx, bufferItem)));
  CtxSetItemValue(ctx, countItem, count);
  CtxSetItemValue(ctx, bufferItem, ref);
}

// A failed read and a stored 0 both return 0, so ok tells them apart: the loaders write the
// model's list when the value could not be read, but not when it reads as 0.
std::uint16_t ReadCount(HANDLE printer, const WCHAR* name, bool* ok) {
  std::uint16_t count = 0;
  *ok = PrnGetData(printer, &count, sizeof count, name) != 0;
  return *ok ? count : 0;
}

// The count is stored as two bytes, the width ReadCount reads back.
int WriteCount(HANDLE printer, std::uint32_t count, const WCHAR* name) {
  auto value = static_cast<std::uint16_t>(count);
  return PrnSetBinaryData(printer, &value, sizeof value, name);
}

// Whether a full context asked for changed-only writes holds the list
// byte for byte in its open-time snapshot.
bool SameAsSnapshot(SettingsContext* ctx, std::uint32_t flags, std::uint16_t countItem, std::uint16_t bufferItem,
                    const void* list, std::uint32_t count, std::size_t entrySize) {
  if (ctx->work == nullptr || ctx->work->buildType != 0 || (flags & kFontIfChanged) == 0) return false;
  // The counts are compared first, so a longer or shorter list counts as changed without its bytes
  // being looked at.
  if (CtxGetSnapshotItemValue(ctx, countItem) != count) return false;
  std::size_t size = 0;
  const void* old = FontBufGet(static_cast<std::uint32_t>(CtxGetSnapshotItemValue(ctx, bufferItem)), &size);
  std::size_t bytes = count * entrySize;
  // The size test keeps memcmp inside the old buffer: 3 substitution rows of 128 bytes need 384
  // bytes there. A snapshot without a buffer counts as changed, so the list is written.
  return old != nullptr && size >= bytes && std::memcmp(old, list, bytes) == 0;
}

// A printer-data value of exactly the size.
bool ReadExactly(HANDLE printer, void* buffer, DWORD size, const WCHAR* name) {
  DWORD type = 0, needed = 0;
  return GetPrinterDataW(printer, const_cast<LPWSTR>(name), &type, static_cast<LPBYTE>(buffer), size, &needed) ==
             ERROR_SUCCESS &&
         needed == size;
}

// Fills one pair of font items from printer data. When the count value cannot be read, save first
// writes the model's list to the printer, and the load then goes on from what was stored.
int LoadList(HANDLE printer, SettingsContext* ctx, const FontListDesc& d, int (*save)(HANDLE, SettingsContext*,
                                                                                         std::uint32_t)) {
  // The items are emptied before anything is read, so each early return and failure below leaves a
  // count of 0 with reference 0 instead of the former list.
  SetListItems(ctx, d.countItem, d.bufferItem, 0, 0);
  bool read = false;
  std::uint32_t count = ReadCount(printer, d.countValue, &read);
  if (!read) {
    // A printer without a stored list gets the model's.
    if (!save(printer, ctx, kFontFromModel)) return 1;
    count = ReadCount(printer, d.countValue, &read);
  }
  if (count > 0) {
    std::uint32_t bytes = count * static_cast<std::uint32_t>(kDeviceFontEntrySize);
    FontBufHold ref(FontBufAlloc(bytes));
    // The entries must fill exactly count times the entry size; a value of another length fails
    // the load, so count and buffer cannot disagree.
    if (ref.get() != 0 && ReadExactly(printer, FontBufGet(ref.get(), nullptr), bytes, d.dataValue)) {
      // The items take over the buffer through release() only once it is completely read.
      SetListItems(ctx, d.countItem, d.bufferItem, count, ref.release());
      return 1;
    }
  }
  // Reached when the count is 0, the buffer could not be allocated or the entries could not be
  // read; the items stay empty.
  return 0;
}

// Writes one list, taken either from the model or from the items, as a count value and a data
// value. Returns 0 for an empty list, and 1 without writing when the changed-only flag is set and
// the list matches the snapshot.
int SaveList(HANDLE printer, SettingsContext* ctx, const FontListDesc& d, std::uint32_t flags) {
  if (ctx == nullptr) return 0;
  std::int32_t count = 0;
  const void* list = nullptr;
  MdlDeviceFont* built = nullptr;
  if ((flags & kFontFromModel) != 0) {
    // built keeps the model's list for the MemFree at the end. A list taken from the items stays
    // in the item's own buffer and must not be freed here, so built is null on that path.
    list = built = d.fromModel(ctx, &count);
  } else {
    count = static_cast<std::int32_t>(CtxGetItemValue(ctx, d.countItem));
    std::size_t size = 0;
    list = FontBufGet(static_cast<std::uint32_t>(CtxGetItemValue(ctx, d.bufferItem)), &size);
    // Never more entries than the buffer holds.
    if (list != nullptr && static_cast<std::size_t>(count) * kDeviceFontEntrySize > size) {
      count = static_cast<std::int32_t>(size / kDeviceFontEntrySize);
    }
  }
  int ok = 0;
  if (list != nullptr && count > 0) {
    auto n = static_cast<std::uint32_t>(count);
    ok = 1;
    if (!SameAsSnapshot(ctx, flags, d.countItem, d.bufferItem, list, n, kDeviceFontEntrySize)) {
      ok = WriteCount(printer, n, d.countValue);
      // The call stands before "&& ok" so that the entries are still written after a failed count
      // write; swapping the operands would skip them.
      ok = PrnSetBinaryData(printer, list, n * static_cast<DWORD>(kDeviceFontEntrySize), d.dataValue) && ok;
    }
  }
  MemFree(built);
  return ok ? 1 : 0;
}

// Splits rows into their TrueType and device names or joins them back.
void RowName(WCHAR* out, const char* format, std::int32_t row) {
  // The longest format, "DevFontDefTable%d", has 15 letters, so even a ten-digit row number and
  // the terminator fit in 32 characters. Row 3 with "TTFontTable%d" gives "TTFontTable3".
  char text[kValueNameChars];
  std::snprintf(text, sizeof text, format, row);
  StrAnsiToWideN(out, kValueNameChars, text, sizeof text);
}

// One 64-byte half of a row; a value of another size is unreadable.
DWORD ReadHalf(HANDLE printer, WCHAR* name, BYTE* half) {
  DWORD type = 0, needed = 0;
  DWORD error = GetPrinterDataW(printer, name, &type, half, kFontNameBytes, &needed);
  return error == ERROR_SUCCESS && needed != kFontNameBytes ? static_cast<DWORD>(ERROR_INVALID_DATA) : error;
}

// The value names of one substitution table: a format for each half of a row, numbered from 1, and
// the count that FontWriteSubstRows writes after the rows.
struct SubstNames {
  const char* face;
  const char* device;
  const WCHAR* count;
};
// The count here is not the one that loading uses: FontLoadSubstTable reads "FontTableNum", which
// FontSaveSubstTable writes itself.
constexpr SubstNames kCurrentNames{"TTFontTable%d", "DevFontTable%d", u"LastFontTableNum"};
constexpr SubstNames kDefaultNames{"TTFontDefTable%d", "DevFontDefTable%d", u"DefFontTableNum"};
const SubstNames& NamesFor(std::uint32_t flags) {
  return (flags & kFontDefaultNames) != 0 ? kDefaultNames : kCurrentNames;
}

}  // namespace

int FontLoadDeviceFonts(HANDLE printer, SettingsContext* ctx) {
  return ctx != nullptr ? LoadList(printer, ctx, kDeviceFonts, FontSaveDeviceFonts) : 0;
}

int FontLoadOptionFonts(HANDLE printer, SettingsContext* ctx) {
  return ctx != nullptr ? LoadList(printer, ctx, kOptionFonts, FontSaveOptionFonts) : 0;
}

int FontSaveDeviceFonts(HANDLE printer, SettingsContext* ctx, std::uint32_t flags) {
  return SaveList(printer, ctx, kDeviceFonts, flags);
}

int FontSaveOptionFonts(HANDLE printer, SettingsContext* ctx, std::uint32_t flags) {
  return SaveList(printer, ctx, kOptionFonts, flags);
}

// Reads the two halves of each row into separate blocks and then interleaves them into the
// caller's rows. An unreadable row does not stop the loop, so the later rows are still filled and
// the error returned belongs to the last bad row.
DWORD FontReadSubstTable(HANDLE printer, void* rows, std::int32_t count, std::uint32_t flags) {
  if (rows == nullptr) return ERROR_NOT_ENOUGH_MEMORY;
  if (count <= 0) return 0;
  auto n = static_cast<std::size_t>(count);
  MemBlock<BYTE> faceBlock(static_cast<BYTE*>(MemAllocZero(n * kFontNameBytes)));
  MemBlock<BYTE> deviceBlock(static_cast<BYTE*>(MemAllocZero(n * kFontNameBytes)));
  if (faceBlock == nullptr || deviceBlock == nullptr) return ERROR_NOT_ENOUGH_MEMORY;
  BYTE* faces = faceBlock.get();
  BYTE* devices = deviceBlock.get();
  const SubstNames& names = NamesFor(flags);
  DWORD error = 0;
  // Value names count from 1 but offsets from 0: row 2 is read from "TTFontTable2" and
  // "DevFontTable2" into offset 64 of each block.
  for (std::int32_t i = 1; i <= count; ++i) {
    BYTE* face = faces + (i - 1) * kFontNameBytes;
    BYTE* device = devices + (i - 1) * kFontNameBytes;
    WCHAR name[kValueNameChars];
    RowName(name, names.face, i);
    DWORD faceError = ReadHalf(printer, name, face);
    RowName(name, names.device, i);
    DWORD deviceError = ReadHalf(printer, name, device);
    if (faceError != ERROR_SUCCESS || deviceError != ERROR_SUCCESS) {
      // Both halves are cleared even if one was read, so that no row pairs a name with an empty
      // partner.
      std::memset(face, 0, kFontNameBytes);
      std::memset(device, 0, kFontNameBytes);
      // When both halves fail, the device half's error is the one reported.
      error = deviceError != ERROR_SUCCESS ? deviceError : faceError;
    }
  }
  auto* out = static_cast<BYTE*>(rows);
  for (std::size_t i = 0; i < n; ++i) {
    // Row index 1 lands at bytes 128-191 for the TrueType name and 192-255 for the device name.
    std::memcpy(out + i * kFontSubstEntrySize, faces + i * kFontNameBytes, kFontNameBytes);
    std::memcpy(out + i * kFontSubstEntrySize + kFontNameBytes, devices + i * kFontNameBytes, kFontNameBytes);
  }
  return error;
}

// Writes each row as two numbered values and then the count. A failed write is remembered but does
// not stop the rest, and a count of 0 or less writes just a count of 0.
int FontWriteSubstRows(HANDLE printer, const void* rows, std::int32_t count, std::uint32_t flags) {
  if (rows == nullptr) return 0;
  const SubstNames& names = NamesFor(flags);
  const auto* in = static_cast<const BYTE*>(rows);
  int ok = 1;
  for (std::int32_t i = 1; i <= count; ++i) {
    const BYTE* row = in + static_cast<std::size_t>(i - 1) * kFontSubstEntrySize;
    WCHAR name[kValueNameChars];
    RowName(name, names.face, i);
    ok = PrnSetBinaryData(printer, row, kFontNameBytes, name) && ok;
    RowName(name, names.device, i);
    ok = PrnSetBinaryData(printer, row + kFontNameBytes, kFontNameBytes, name) && ok;
  }
  ok = WriteCount(printer, count > 0 ? static_cast<std::uint32_t>(count) : 0, names.count) && ok;
  return ok ? 1 : 0;
}

// Saves the substitution table under the default or the current value names. The changed-only flag
// has an effect on the current names alone, since the default branch is taken before the snapshot
// is compared.
int FontSaveSubstTable(HANDLE printer, SettingsContext* ctx, std::uint32_t flags) {
  if (ctx == nullptr) return 0;
  std::int32_t count = 0;
  const void* rows = nullptr;
  MdlFontSubst* built = nullptr;
  if ((flags & kFontFromModel) != 0) {
    rows = built = MdlBuildFontSubstTable(ctx, &count);
    if (built == nullptr || count <= 0) {
      MemFree(built);
      return 1;
    }
  } else {
    count = static_cast<std::int32_t>(CtxGetItemValue(ctx, item::kdmFontTableNum));
    std::size_t size = 0;
    rows = FontBufGet(static_cast<std::uint32_t>(CtxGetItemValue(ctx, item::kdmFontTable)), &size);
    // An item without a buffer is saved as an empty table, whatever its count item says.
    if (rows == nullptr) count = 0;
    if (static_cast<std::size_t>(count) * kFontSubstEntrySize > size) {
      count = static_cast<std::int32_t>(size / kFontSubstEntrySize);
    }
  }
  static const BYTE kNoRows[1] = {};
  // FontWriteSubstRows returns 0 for null rows, so an empty table gets a non-null placeholder;
  // with n at 0 none of its bytes are read.
  if (rows == nullptr) rows = kNoRows;
  auto n = static_cast<std::uint32_t>(count > 0 ? count : 0);
  int ok;
  if ((flags & kFontDefaultNames) != 0) {
    // The result is not needed here: FontWriteSubstRows writes the same value again after the rows
    // and reports that write.
    WriteCount(printer, n, kDefaultNames.count);
    ok = FontWriteSubstRows(printer, rows, static_cast<std::int32_t>(n), kFontDefaultNames);
  } else if (SameAsSnapshot(ctx, flags, item::kdmFontTableNum, item::kdmFontTable, rows, n, kFontSubstEntrySize)) {
    ok = 1;
  } else {
    ok = WriteCount(printer, n, u"FontTableNum");
    // Rows of a longer table written before would outlive this one.
    if (auto deleteRows = CtxSeams().fontDeleteCurrentRows) deleteRows(printer);
    // The rows must follow the deletion, which would otherwise remove them again.
    ok = FontWriteSubstRows(printer, rows, static_cast<std::int32_t>(n), 0) && ok;
  }
  MemFree(built);
  return ok ? 1 : 0;
}

// Works like LoadList, but the rows are separate values, and a table of 0 rows is a success here
// while LoadList returns 0 for an empty list.
int FontLoadSubstTable(HANDLE printer, SettingsContext* ctx) {
  if (ctx == nullptr) return 0;
  SetListItems(ctx, item::kdmFontTableNum, item::kdmFontTable, 0, 0);
  bool read = false;
  std::uint32_t count = ReadCount(printer, u"FontTableNum", &read);
  if (!read) {
    if (!FontSaveSubstTable(printer, ctx, kFontFromModel)) return 1;
    // For a model without a table the save returned 1 and wrote nothing, so this read fails as
    // well, count becomes 0 and the load ends with empty items and 1.
    count = ReadCount(printer, u"FontTableNum", &read);
  }
  if (count == 0) return 1;
  FontBufHold ref(FontBufAlloc(count * kFontSubstEntrySize));
  // One unreadable row drops the whole table.
  if (ref.get() != 0 &&
      FontReadSubstTable(printer, FontBufGet(ref.get(), nullptr), static_cast<std::int32_t>(count), 0) == 0) {
    SetListItems(ctx, item::kdmFontTableNum, item::kdmFontTable, count, ref.release());
    return 1;
  }
  return 0;
}

int FontLoadLists(HANDLE printer, SettingsContext* ctx) {
  // Each result goes into its own variable first, so a failed load does not keep the other lists
  // from being loaded.
  int device = FontLoadDeviceFonts(printer, ctx);
  int option = FontLoadOptionFonts(printer, ctx);
  int table = FontLoadSubstTable(printer, ctx);
  return device && option && table ? 1 : 0;
}

void FontGetDefaultFace(SettingsContext* ctx, WCHAR* buffer, std::size_t capacity) {
  if (buffer == nullptr || capacity == 0) return;
  const WCHAR* face = CtxIsJapaneseUi(ctx) ? u"ＭＳ Ｐゴシック" : u"Arial";
  std::size_t n = 0;
  // One place is kept for the terminator: with a capacity of 4, "Arial" becomes "Ari".
  for (; n + 1 < capacity && face[n] != 0; ++n) buffer[n] = face[n];
  buffer[n] = 0;
}
