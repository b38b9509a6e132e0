// The bidirectional flags in printer data and in the machine's flag file,
// the migration of an old flag file, the import through a configuration
// transfer record and the remote-status component tests.
#include "code64/settings/context/bidi_flags.h"

#include <cstdio>
#include <cstring>

#include "code64/settings/context/env_locks.h"
#include "code64/settings/context/ini_access.h"
#include "code64/settings/context/library_seams.h"
#include "code64/settings/context/mem_helpers.h"
#include "code64/settings/context/printer_access.h"
#include "code64/settings/context/printer_name_swap.h"
#include "code64/settings/context/settings_block.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/context/settings_paths.h"
#include "code64/settings/context/static_tables.h"
#include "code64/settings/context/text_helpers.h"

namespace {

// The settings-file transfer's flag for the full header and every device
// item.
constexpr std::uint32_t kTransferAllItems = 0x100;
// BidiFlag read with this default tells "absent" from "0".
constexpr INT kAbsentFlag = 7;
// Feature bits that choose the remote-status component.
constexpr int kFeatureRemoteStatus = 7;
constexpr int kFeatureRemoteStatusOld = 0;
// The key the import writes into the transfer record.
constexpr const char* kPrinterDataKey = "PrinterDriverData";
// A remote value larger than this is never fetched.
constexpr DWORD kMaxImportBytes = 65536;

// Ranges of the items a device query writes.
struct IdRange {
  std::uint16_t first;
  std::uint16_t last;
};
constexpr IdRange kQueryItems[] = {
    {10012, 10272},  // memory, options, tray presence, orientation, paper, media, locks, versions
    {10274, 10274},  // other information
    {10276, 10280},  // cover, insert and chapter default trays
    {10285, 10288},  // chapter-separation words, reverse-cover default tray
    {10290, 10353},  // further output options
};

const WCHAR* PrinterSection(SettingsContext* ctx) { return CtxGetPrinterName(ctx); }

// The flag file's path, or empty text.
struct FlagFilePath {
  explicit FlagFilePath(SettingsContext* ctx) { BidiGetFlagFilePath(text, kMaxPathChars, ctx); }
  WCHAR text[kMaxPathChars] = {};
};

bool HasValueMap(const SettingsItem* item) {
  return item->side != nullptr && item->side->valueMap != nullptr && item->side->valueMap[0].id != 0;
}

// Takes a query item from the loaded block into the live one when its value
// is one its map offers (text items: terminated within their field).
void TakeLoadedItem(SettingsContext* ctx, SettingsItem* item, BYTE* loaded) {
  BYTE* live = ctx->block;
  ctx->block = loaded;
  std::uint64_t value = CtxReadItemValue(ctx, item);
  BYTE* loadedAddr = CtxGetItemAddress(ctx, item);
  ctx->block = live;
  ValueKind kind = ItemTypeKind(item->type);
  std::uint32_t size = ItemTypeSize(item->type);
  if (IsTextKind(kind) || IsBufferKind(kind)) {
    BYTE* addr = CtxGetItemAddress(ctx, item);
    if (addr == nullptr || loadedAddr == nullptr || size == 0) return;
    std::memcpy(addr, loadedAddr, size);
    if (IsNarrowTextKind(kind)) addr[size - 1] = 0;
    if (IsWideTextKind(kind) && size >= 2) std::memset(addr + (size & ~1u) - 2, 0, 2);
    return;
  }
  if (HasValueMap(item) && !CtxIsValueMapped(ctx, item, value)) return;
  CtxWriteItemValue(ctx, item, value);
}

}  // namespace

bool BidiIsQueryItem(std::uint16_t itemId) {
  for (const IdRange& r : kQueryItems) {
    if (itemId >= r.first && itemId <= r.last) return true;
  }
  return false;
}

// ---- Printer data ----

int BidiReadStoredFlag(HANDLE printer, std::uint32_t* out, SettingsContext*) {
  if (out == nullptr) return 0;
  std::uint32_t value = 0;
  if (!PrnGetData(printer, &value, sizeof value, kBidiFlagValue)) return 0;
  *out = value;
  return 1;
}

int BidiIsStoredFlagOn(HANDLE printer, SettingsContext* ctx) {
  std::uint32_t value = 0;
  return BidiReadStoredFlag(printer, &value, ctx) && (value & 1) != 0 ? 1 : 0;
}

int BidiSaveFlag(HANDLE printer, std::uint32_t value, SettingsContext*) {
  return PrnSetBinaryData(printer, &value, sizeof value, kBidiFlagValue);
}

int BidiSaveFunc(HANDLE printer, std::uint32_t value, SettingsContext*) {
  BYTE low = static_cast<BYTE>(value);
  return PrnSetBinaryData(printer, &low, sizeof low, kBidiFuncValue);
}

int BidiCanRewriteStoredFlag(SettingsContext* ctx) {
  if (ctx == nullptr) return 0;
  std::uint32_t value = 0;
  return BidiReadStoredFlag(ctx->printer, &value, ctx) && BidiSaveFlag(ctx->printer, value, ctx) ? 1 : 0;
}

// ---- The flag file ----

int BidiGetFlagFilePath(WCHAR* buf, int size, SettingsContext* ctx) {
  return EnvMakeSettingsPath(buf, size, kBidiFlagFile, ctx) > 0 ? 1 : 0;
}

int BidiIsIniFlagPresent(SettingsContext* ctx) {
  if (ctx == nullptr || ctx->work == nullptr) return 0;
  FlagFilePath path(ctx);
  return IniGetInt(PrinterSection(ctx), kBidiFlagValue, kAbsentFlag, path.text) != kAbsentFlag ? 1 : 0;
}

int BidiIsIniFlagOn(SettingsContext* ctx) {
  if (ctx == nullptr || ctx->work == nullptr) return 0;
  FlagFilePath path(ctx);
  return IniGetInt(PrinterSection(ctx), kBidiFlagValue, 0, path.text) != 0 ? 1 : 0;
}

int BidiLoadIniSectionFrom(const WCHAR* path, SettingsContext* ctx) {
  if (ctx == nullptr || ctx->work == nullptr || ctx->block == nullptr || ctx->items == nullptr) return 0;
  auto load = CtxSeams().loadSettings;
  if (load == nullptr) return 0;
  // The file is writable by ordinary users: it is loaded into the block and
  // then only the query's items with offered values are kept; the block
  // gets its other bytes back.
  const std::uint32_t size = CtxGetSettingsBlockSize();
  auto* saved = static_cast<BYTE*>(MemAllocZero(size));
  auto* loaded = static_cast<BYTE*>(MemAllocZero(size));
  if (saved == nullptr || loaded == nullptr) {
    MemFree(saved);
    MemFree(loaded);
    return 0;
  }
  std::memcpy(saved, ctx->block, size);
  int result = load(ctx->printer, path, kTransferAllItems, ctx);
  std::memcpy(loaded, ctx->block, size);
  std::memcpy(ctx->block, saved, size);
  if (result) {
    for (int row = 0; row < ctx->items->count; ++row) {
      SettingsItem* item = &ctx->items->rows[row];
      if (BidiIsQueryItem(static_cast<std::uint16_t>(item->id))) TakeLoadedItem(ctx, item, loaded);
    }
    CtxSetBidiFunc(ctx, IniGetInt(PrinterSection(ctx), kBidiFuncValue, 0, path) & 0xFF);
  }
  MemFree(saved);
  MemFree(loaded);
  return result;
}

int BidiLoadIniSection(SettingsContext* ctx) {
  if (ctx == nullptr || ctx->work == nullptr) return 0;
  FlagFilePath path(ctx);
  return BidiLoadIniSectionFrom(path.text, ctx);
}

int BidiSaveIniSection(SettingsContext* ctx) {
  if (ctx == nullptr || ctx->work == nullptr) return 0;
  auto save = CtxSeams().saveSettings;
  FlagFilePath path(ctx);
  int result = save != nullptr ? save(ctx->printer, path.text, kTransferAllItems, ctx) : 0;
  BidiWriteIniFlag(ctx, 1);
  BidiWriteIniFunc(ctx, CtxGetBidiFunc(ctx));
  BidiWriteIniExFlag(ctx, 1);
  return result;
}

int BidiDeleteIniSection(SettingsContext* ctx) {
  if (ctx == nullptr || ctx->work == nullptr) return 0;
  FlagFilePath path(ctx);
  IniWriteString(PrinterSection(ctx), nullptr, nullptr, path.text);
  return 1;
}

int BidiWriteIniFlag(SettingsContext* ctx, int flag) {
  if (ctx == nullptr || ctx->work == nullptr) return 0;
  FlagFilePath path(ctx);
  IniWriteString(PrinterSection(ctx), kBidiFlagValue, flag != 0 ? u"1" : u"0", path.text);
  return 1;
}

int BidiWriteIniExFlag(SettingsContext* ctx, int flag) {
  if (ctx == nullptr || ctx->work == nullptr) return 0;
  FlagFilePath path(ctx);
  IniWriteString(PrinterSection(ctx), kBidiExFlagValue, flag != 0 ? u"1" : u"0", path.text);
  return 1;
}

int BidiReadIniFunc(SettingsContext* ctx) {
  if (ctx == nullptr || ctx->work == nullptr) return 0;
  FlagFilePath path(ctx);
  CtxSetBidiFunc(ctx, IniGetInt(PrinterSection(ctx), kBidiFuncValue, 0, path.text) & 0xFF);
  return 1;
}

int BidiWriteIniFunc(SettingsContext* ctx, std::uint32_t value) {
  if (ctx == nullptr || ctx->work == nullptr) return 0;
  FlagFilePath path(ctx);
  char narrow[8];
  std::snprintf(narrow, sizeof narrow, "%u", value & 0xFFu);
  WCHAR text[8] = {};
  StrAnsiToWideN(text, 8, narrow, sizeof narrow);
  IniWriteString(PrinterSection(ctx), kBidiFuncValue, text, path.text);
  return 1;
}

// ---- Migration ----

namespace {

// Carries the named section of another flag file over to this printer's
// section (only the query items with values their maps offer, BidiFunc as
// one byte), or deletes this printer's section when that file has no
// BidiFlag for it; the preset lists are marked for a refresh.
void CarryFlagSection(const WCHAR* path, const WCHAR* section, SettingsContext* ctx) {
  if (IniGetInt(section, kBidiFlagValue, kAbsentFlag, path) == kAbsentFlag) {
    BidiDeleteIniSection(ctx);
    return;
  }
  {
    CtxPrinterNameSwap swap(ctx);
    swap.Use(section);
    BidiLoadIniSectionFrom(path, ctx);
  }
  BidiSaveIniSection(ctx);
  std::uint32_t one = 1;
  PrnSetBinaryData(ctx->printer, &one, sizeof one, kPresetRefreshValue);
  IniWriteString(PrinterSection(ctx), kPresetRefreshValue, u"1", CtxGetSettingsIniPath(ctx));
}

}  // namespace

int BidiMigrateOldSection(const WCHAR* oldPath, const FlagFileMigrationRecord* record, SettingsContext* ctx) {
  if (ctx == nullptr || ctx->work == nullptr) return 1;
  const WCHAR* oldName = record != nullptr && record->oldPrinterName != nullptr ? record->oldPrinterName : u"";
  CarryFlagSection(oldPath, oldName, ctx);
  return 1;
}

int BidiImportFlagsIni(const WCHAR* path, const FlagFileImportRecord* record, SettingsContext* ctx) {
  if (ctx == nullptr || ctx->work == nullptr || path == nullptr) return 1;
  const WCHAR* server = record != nullptr && record->serverPrinterName != nullptr ? record->serverPrinterName : u"";
  CarryFlagSection(path, server, ctx);
  return 1;
}

// ---- Import ----

int PrnImportValueViaCallback(HANDLE printer, const WCHAR* valueName, DWORD* outType, void* dest,
                              DWORD expectedLength, DWORD* outSize, DWORD valueType, ConfigTransferRecord* record) {
  if (record == nullptr || valueName == nullptr || record->sizeCallback == nullptr ||
      record->dataCallback == nullptr) {
    return 0;
  }
  std::snprintf(record->key, sizeof record->key, "%s", kPrinterDataKey);
  StrWideToAnsiN(record->valueName, sizeof record->valueName, valueName, kTransferTextBytes);
  DWORD size = 0;
  if (record->sizeCallback(record->connection, record->flag, record->printerName, record->key, record->valueName,
                           &size) != 0) {
    return 0;
  }
  // The size the other machine reports is taken only when it is the one
  // this value has, before anything is allocated for it.
  if (size != expectedLength || size == 0 || size > kMaxImportBytes) return 0;
  auto* buffer = static_cast<BYTE*>(MemAllocZero(size));
  if (buffer == nullptr) return 0;
  int imported = 0;
  if (record->dataCallback(record->connection, record->flag, record->printerName, record->key, record->valueName,
                           size, buffer) == 0) {
    PrnSetData(printer, buffer, size, valueType, valueName);
    if (outType != nullptr) *outType = valueType;
    if (dest != nullptr) std::memcpy(dest, buffer, size);
    if (outSize != nullptr) *outSize = size;
    imported = 1;
  }
  MemFree(buffer);
  return imported;
}

// ---- Remote-status component ----

WCHAR* BidiGetRemoteStatusDllPath(WCHAR* buf, int size, SettingsContext*) {
  if (buf == nullptr || size <= 0) return buf;
  const WCHAR* name = EnvTestFeatureBit(kFeatureRemoteStatus)      ? kRemoteStatusDll
                      : EnvTestFeatureBit(kFeatureRemoteStatusOld) ? kRemoteStatusDllOld
                                                                   : u"";
  EnvMakeSystemPath(buf, size, name);
  return buf;
}

int BidiIsRemoteStatusInstalled(SettingsContext* ctx) {
  const WCHAR* flag = EnvTestFeatureBit(kFeatureRemoteStatus)      ? kRemoteStatusFlag
                      : EnvTestFeatureBit(kFeatureRemoteStatusOld) ? kRemoteStatusFlagOld
                                                                   : nullptr;
  if (flag == nullptr) return 0;
  DWORD installed = 0;
  if (!RegReadHklmValue(kRemoteStatusRegKey, flag, &installed, sizeof installed) || installed != 1) return 0;
  WCHAR path[kMaxPathChars] = {};
  BidiGetRemoteStatusDllPath(path, kMaxPathChars, ctx);
  return path[0] != 0 && EnvFileExists(path) ? 1 : 0;
}

int BidiGetRemoteStatusMode(SettingsContext* ctx) {
  if (ctx == nullptr) return 0;
  if (!EnvIsTerminalServer(ctx->printer) || !BidiIsRemoteStatusInstalled(ctx)) return 0;
  std::uint32_t connection = 0;
  return PrnGetData(ctx->printer, &connection, sizeof connection, kRemoteConnectionValue) && connection == 1 ? 1 : 2;
}
