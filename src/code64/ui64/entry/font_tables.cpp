// Font lists and substitution tables in printer data.
#include "code64/ui64/entry/font_tables.h"

#include <cstdio>
#include <cstdint>

#include "code64/settings/context/font_buffers.h"
#include "code64/settings/context/printer_access.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/context/text_helpers.h"
#include "code64/settings/jobsettings/font_lists.h"
#include "code64/settings/jobsettings/item_sync.h"
#include "platform/spooler/spooler.h"

namespace {

// "TTFontTable65535" and its siblings fit.
constexpr int kRowNameChars = 32;

// The name is formatted as narrow text and then widened, so format must hold exactly one int
// conversion; row 3 with "TTFontTable%d" gives TTFontTable3.
void RowName(WCHAR* out, const char* format, int row) {
  char text[kRowNameChars];
  std::snprintf(text, sizeof text, format, row);
  StrAnsiToWideN(out, kRowNameChars, text, sizeof text);
}

// Each list's own result is dropped and 1 returned, so a caller cannot learn from here that a list
// failed.
int SaveLists(HANDLE printer, SettingsContext* ctx, std::uint32_t flags) {
  // A failed list does not keep the others from being written.
  FontSaveDeviceFonts(printer, ctx, flags);
  FontSaveOptionFonts(printer, ctx, flags);
  FontSaveSubstTable(printer, ctx, flags);
  return 1;
}

// The lists are written before saved is tested, so a failed item save still lets the fonts be
// stored and only turns the result into 0.
int SaveDeviceState(HANDLE printer, SettingsContext* ctx, int (*saveLists)(HANDLE, SettingsContext*)) {
  int saved = SyncSaveArea(printer, ctx, SyncAreaDevice, 0);
  return saveLists(printer, ctx) && saved ? 1 : 0;
}

}  // namespace

int FontSaveAllLists(HANDLE printer, SettingsContext* ctx) { return SaveLists(printer, ctx, kFontIfChanged); }

int FontSaveAllListsFromModel(HANDLE printer, SettingsContext* ctx) {
  return SaveLists(printer, ctx, kFontFromModel);
}

int InstSaveDeviceState(HANDLE printer, SettingsContext* ctx) {
  return SaveDeviceState(printer, ctx, FontSaveAllLists);
}

int InstSaveDeviceStateFromModel(HANDLE printer, SettingsContext* ctx) {
  return SaveDeviceState(printer, ctx, FontSaveAllListsFromModel);
}

int FontSaveDefaultSubstTable(HANDLE printer, SettingsContext* ctx) {
  std::uint16_t count = 0;
  // Only a failed read counts as no table: a stored count of 0 reads successfully and also keeps
  // the default from being written.
  if (PrnGetData(printer, &count, sizeof count, u"DefFontTableNum") == 0) {
    FontSaveSubstTable(printer, ctx, kFontFromModel | kFontDefaultNames);
  }
  return 1;
}

int InstLoadFontTables(HANDLE printer, SettingsContext* ctx) {
  if (ctx == nullptr || ctx->block == nullptr) return 0;
  // The items are emptied right after the free, so a later early return leaves no handle to a
  // freed buffer behind.
  FontBufFree(static_cast<std::uint32_t>(CtxGetItemValue(ctx, item::kdmFontTable)));
  CtxSetItemValue(ctx, item::kdmFontTableNum, 0);
  CtxSetItemValue(ctx, item::kdmFontTable, 0);
  std::uint16_t count = 0;
  if (PrnGetData(printer, &count, sizeof count, u"DefFontTableNum") == 0 || count == 0) return 1;
  // The holder owns the buffer until release() hands it to the item, after the rows have been
  // read; from then on the next load frees it.
  FontBufHold ref(FontBufAlloc(count * kFontSubstEntrySize));
  if (ref.get() == 0) return 0;
  // One unreadable row drops the whole table.
  if (FontReadSubstTable(printer, FontBufGet(ref.get(), nullptr), count, kFontDefaultNames) != 0) return 0;
  CtxSetItemValue(ctx, item::kdmFontTableNum, count);
  CtxSetItemValue(ctx, item::kdmFontTable, ref.release());
  return 1;
}

int FontLoadDefaultSubstTable(HANDLE printer, SettingsContext* ctx) { return InstLoadFontTables(printer, ctx); }

int InstDeleteFontTables(HANDLE printer) {
  std::uint16_t last = 0;
  if (PrnGetData(printer, &last, sizeof last, u"LastFontTableNum") == 0) return 1;
  // The counter is an int because last can be 65535: a 16-bit counter would wrap to 0 and the loop
  // would not end. Delete results are ignored, so a missing row does not stop the rest.
  for (int d = 1; d <= last; ++d) {
    WCHAR name[kRowNameChars];
    RowName(name, "TTFontTable%d", d);
    DeletePrinterDataW(printer, name);
    RowName(name, "DevFontTable%d", d);
    DeletePrinterDataW(printer, name);
  }
  return 1;
}
