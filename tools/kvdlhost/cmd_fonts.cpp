// kvdlhost fonts: a printer's device fonts, option fonts and TrueType
// substitution table as its printer data holds them, and the return of the
// substitution table to the printer's default one.
#include <cstdio>
#include <cstring>
#include <string>

#include "code64/settings/context/font_buffers.h"
#include "code64/settings/context/library_seams.h"
#include "code64/settings/context/printer_access.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/jobsettings/font_lists.h"
#include "code64/ui64/entry/font_tables.h"
#include "host.h"
#include "platform/win32.h"
#include "printer_context.h"

namespace kvdlhost {
namespace {

// A stored font name: 32 UTF-16 characters, terminated only when shorter.
constexpr std::size_t kFontNameChars = 32;

std::string FontName(const BYTE* at) {
  char16_t name[kFontNameChars] = {};
  std::memcpy(name, at, sizeof name);
  std::size_t n = 0;
  while (n < kFontNameChars && name[n] != 0) ++n;
  return plat::ToUtf8(std::u16string(name, n));
}

// A list item pair's entries: the count item and the buffer it refers to,
// never more entries than the buffer holds.
const BYTE* ListOf(SettingsContext* ctx, std::uint16_t countItem, std::uint16_t bufferItem, std::size_t entrySize,
                   std::size_t* count) {
  std::size_t size = 0;
  const void* list = FontBufGet(static_cast<std::uint32_t>(CtxGetItemValue(ctx, bufferItem)), &size);
  *count = list != nullptr ? static_cast<std::size_t>(CtxGetItemValue(ctx, countItem)) : 0;
  if (*count * entrySize > size) *count = size / entrySize;
  return static_cast<const BYTE*>(list);
}

void ShowFontList(SettingsContext* ctx, const char* title, std::uint16_t countItem, std::uint16_t bufferItem) {
  std::size_t count = 0;
  const BYTE* list = ListOf(ctx, countItem, bufferItem, kDeviceFontEntrySize, &count);
  std::printf("%s: %zu\n", title, count);
  for (std::size_t i = 0; i < count; ++i) {
    const BYTE* entry = list + i * kDeviceFontEntrySize;
    std::uint32_t number = 0;
    std::memcpy(&number, entry, sizeof number);
    std::printf("  %u %s\n", number, FontName(entry + 4).c_str());
  }
}

void ShowTable(SettingsContext* ctx, const char* title) {
  std::size_t count = 0;
  const BYTE* rows = ListOf(ctx, item::kdmFontTableNum, item::kdmFontTable, kFontSubstEntrySize, &count);
  std::printf("%s: %zu\n", title, count);
  for (std::size_t i = 0; i < count; ++i) {
    const BYTE* row = rows + i * kFontSubstEntrySize;
    std::printf("  %s -> %s\n", FontName(row).c_str(), FontName(row + 64).c_str());
  }
}

int Show(const std::string& printer) {
  return WithSettings(printer, PRINTER_ACCESS_USE, CallerKindUi, [](SettingsContext* ctx, HANDLE h) {
    ShowFontList(ctx, "device fonts", item::kdmDeviceFontNum, item::kdmDeviceFont);
    ShowFontList(ctx, "option fonts", item::kdmOptionFontNum, item::kdmOptionFont);
    ShowTable(ctx, "substitution table");
    std::uint16_t defaults = 0;
    if (PrnGetData(h, &defaults, sizeof defaults, u"DefFontTableNum") != 0) {
      std::printf("default table: %u\n", static_cast<unsigned>(defaults));
    } else {
      std::printf("default table: none\n");
    }
    return kOk;
  });
}

int RestoreDefaults(const std::string& printer) {
  return WithSettings(printer, PRINTER_ALL_ACCESS, CallerKindUi, [&](SettingsContext* ctx, HANDLE h) {
    if (InstLoadFontTables(h, ctx) == 0) {
      return Fail("printer " + printer + ": its default substitution table cannot be read");
    }
    // The host writes as the interface DLL does: the rows of a longer table
    // written before go first.
    CtxSeams().fontDeleteCurrentRows = InstDeleteFontTables;
    const int saved = FontSaveSubstTable(h, ctx, 0);
    CtxSeams().fontDeleteCurrentRows = nullptr;
    if (saved == 0) {
      return Fail("cannot store the substitution table of printer " + printer, GetLastError());
    }
    ShowTable(ctx, "substitution table");
    return kOk;
  });
}

}  // namespace

int Fonts(const Args& a) {
  if (a.size() == 2 && a[1] == "show") return Show(a[0]);
  if (a.size() == 2 && a[1] == "restore-defaults") return RestoreDefaults(a[0]);
  return Usage("fonts takes a printer name, then show or restore-defaults");
}

}  // namespace kvdlhost
