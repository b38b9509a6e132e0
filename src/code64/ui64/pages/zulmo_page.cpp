// The ZulmoUI plug-in's page in the device property sheet.
#include "code64/ui64/pages/zulmo_page.h"

#include <cstring>

#include "code64/settings/context/item_ids.h"
#include "code64/settings/context/mem_helpers.h"
#include "code64/settings/context/plugins.h"
#include "code64/settings/context/printer_access.h"
#include "code64/settings/context/settings_block.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/context/settings_paths.h"
#include "code64/settings/context/static_tables.h"
#include "code64/ui64/entry/ui_members.h"
#include "code64/ui64/entry/ui_record.h"
#include "platform/win32.h"

namespace {

// The install path in the ANSI code page and in UTF-16, 260 units each with
// the terminator (the plug-in registry's path buffer).
constexpr std::size_t kPathUnits = 260;

// The ANSI install path in UTF-16 when it is a safe place to load from and
// the code page held every character of it: a character the code page could
// not hold was narrowed to '?' (never part of a real path), and a byte
// sequence that is no text of the code page fails the conversion.
bool WidenInstallPath(const char* ansi, WCHAR* wide) {
  if (!PlugIsSafeInstallPath(ansi) || std::strchr(ansi, '?') != nullptr) return false;
  return MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, ansi, -1, wide, static_cast<int>(kPathUnits)) > 0;
}

// The page parameters of the context's printer; the model-list row's three
// 16-bit values are the low 48 bits of its value field.
ZulmoPageParams FillParams(SettingsContext* ctx, const ModelEntry* row) {
  ZulmoPageParams p{};
  p.size = kZulmoParamsSize;
  p.printerName = CtxGetPrinterName(ctx);
  p.mayChange = CtxGetNoPermission(ctx) == 0 ? 1 : 0;
  p.colour = CtxGetItemValue(ctx, item::kdmMachineTypeColor) != 0 ? 1 : 0;
  p.authMode = static_cast<std::uint32_t>(CtxGetItemValue(ctx, item::kdmPrnFuncAuthenticationMode));
  for (int i = 0; i < 3; ++i) p.modelValues[i] = static_cast<std::uint16_t>(row->zero >> (16 * i));
  p.kind = kZulmoParamsKind;
  p.version = kZulmoParamsVersion;
  return p;
}

// Loads the plug-in by its UTF-16 path and binds its exports, interface and
// instance into the state; false at the first step that fails (what was
// obtained stays in the state for the release).
bool Bind(SettingsContext* ctx, ZulmoPageState& s, const WCHAR* path, const ModelEntry** row) {
  s.module = LoadLibraryW(path);
  if (s.module == nullptr) return false;
  *row = CtxFindModelEntry(ctx, CtxGetDriverName(ctx));
  if (*row == nullptr) return false;
  s.getInterface = reinterpret_cast<ZulmoGetInterfaceProc>(GetProcAddress(s.module, kZulmoGetInterfaceExport));
  s.disposeInterface =
      reinterpret_cast<ZulmoDisposeInterfaceProc>(GetProcAddress(s.module, kZulmoDisposeInterfaceExport));
  if (s.getInterface == nullptr || s.disposeInterface == nullptr) return false;
  ZulmoInterface* table = nullptr;
  if (s.getInterface(kZulmoInterfaceVersion, &table) != 0 || table == nullptr) return false;
  s.table = table;
  s.table->create(&s.instance);
  return s.instance != nullptr;
}

// Asks the bound plug-in for its page and hands it to the sheet. A page the
// sheet refuses is destroyed here: it never became the sheet's.
bool AddPage(SettingsContext* ctx, const UiRecord& record, const ZulmoPageState& s, const ModelEntry* row) {
  const ZulmoPageParams params = FillParams(ctx, row);
  HPROPSHEETPAGE page = nullptr;
  if (s.table->getPage(&params, &page, s.instance) != 0 || page == nullptr) return false;
  auto add = reinterpret_cast<PFNCOMPROPSHEET>(record.sheetCallback);
  std::uint32_t zero = 0;
  if (add != nullptr &&
      add(record.sheetHandle, CPSFUNC_ADD_HPROPSHEETPAGE, reinterpret_cast<LPARAM>(page),
          reinterpret_cast<LPARAM>(&zero)) > 0) {
    return true;
  }
  DestroyPropertySheetPage(page);
  return false;
}

}  // namespace

int ZulmoPageEnabled(SettingsContext* ctx) {
  return EnvTestFeatureBit(kZulmoFeatureBit) != 0 && EnvIsFeatureOn(ctx, kZulmoBuildFeature) != 0 ? 1 : 0;
}

int ZulmoPageAdd(SettingsContext* ctx) {
  UiRecord* record = UiRecordOf(ctx);
  if (record == nullptr) return 0;
  ZulmoPageState& s = record->plugInPage;
  auto* ansi = static_cast<char*>(MemAllocZero(kPathUnits));
  auto* wide = static_cast<WCHAR*>(MemAllocZero(kPathUnits * sizeof(WCHAR)));
  bool added = false;
  if (ansi != nullptr && wide != nullptr) {
    s.listed = PlugIsZulmoListed(ctx);
    s.installed = PlugGetZulmoPath(ctx, ansi);
    if (s.listed != 0 && s.installed != 0) {
      s.module = nullptr;
      s.getInterface = nullptr;
      s.disposeInterface = nullptr;
      s.table = nullptr;
      s.instance = nullptr;
      const ModelEntry* row = nullptr;
      added = WidenInstallPath(ansi, wide) && Bind(ctx, s, wide, &row) && AddPage(ctx, *record, s, row);
    }
  }
  if (!added) ZulmoPageRelease(ctx);
  MemFree(ansi);
  MemFree(wide);
  return added ? 1 : 0;
}

void ZulmoPageRelease(SettingsContext* ctx) {
  UiRecord* record = UiRecordOf(ctx);
  if (record == nullptr) return;
  ZulmoPageState& s = record->plugInPage;
  if (s.listed == 0 || s.installed == 0 || s.module == nullptr) return;
  if (s.table != nullptr) {
    if (s.instance != nullptr) {
      s.table->release(s.instance);
      s.instance = nullptr;
    }
    s.disposeInterface(s.table);
    s.table = nullptr;
  }
  FreeLibrary(s.module);
  s.module = nullptr;
  s.getInterface = nullptr;
  s.disposeInterface = nullptr;
}

int InstWriteCapabilityFlag(HANDLE printer, const std::uint32_t* value) {
  if (value == nullptr) return 0;
  return PrnSetData(printer, value, sizeof *value, REG_DWORD, kZulmoCapabilityValue);
}
