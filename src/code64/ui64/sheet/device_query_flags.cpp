// The device-query flags of a printer and the sheets' device-query steps:
// the decision at the document sheet's start, the query with its progress
// box, the device's default trays taken into the job settings once.
#include "code64/ui64/sheet/device_query_flags.h"

#include <cstdio>
#include <cstring>

#include "code64/settings/context/bidi_flags.h"
#include "code64/settings/context/device_query.h"
#include "code64/settings/context/ini_access.h"
#include "code64/settings/context/item_ids.h"
#include "code64/settings/context/item_types.h"
#include "code64/settings/context/printer_access.h"
#include "code64/settings/context/settings_block.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/context/settings_paths.h"
#include "code64/settings/jobsettings/installer_presets.h"
#include "code64/settings/jobsettings/ucf_modules.h"
#include "code64/ui64/sheet/messages.h"

namespace {

// A flag-file key read with this default tells "absent" from "0".
constexpr INT kAbsentFlag = 7;
// Flags of the device query the sheets run.
constexpr std::uint32_t kQueryFlags = 2;
// Items a query fills and a failed query empties.

// The device's default trays and the job items they become. The rows up to
// the chapter tray's obey the extended flag; the chapter tray is always set.
struct DefaultTrayRow {
  std::uint16_t deviceItem;
  std::uint16_t jobItems[2];  // 0: none
};
constexpr DefaultTrayRow kDefaultTrays[] = {
    {10276, {125, 127}},  // kdmCoverDefTray: kdmCoverInputTray, kdmBackCoverInputTray
    {10277, {123, 0}},    // kdmMPDefTray: kdmMPInputTray
    {10288, {408, 0}},    // kdmReverseCoverDefTray: kdmReverseCoverInputTray
    {10278, {item::wdmChapterTray, 0}},  // kdmChapterDefTray1: wdmChapterTray
};

struct FlagFile {
  explicit FlagFile(SettingsContext* ctx) { BidiGetFlagFilePath(path, kMaxPathChars, ctx); }
  WCHAR path[kMaxPathChars] = {};
};

bool IsLocalPrinter(SettingsContext* ctx) { return CtxGetServerClientMode(ctx) != 1; }

bool HasValueMap(const SettingsItem* item) {
  return item->side != nullptr && item->side->valueMap != nullptr && item->side->valueMap[0].id != 0;
}

// Sets a job item to a device default tray when the value is one the item
// takes; the item, or null when it was left.
SettingsItem* SetTrayItem(SettingsContext* ctx, std::uint16_t id, std::uint64_t value) {
  SettingsItem* item = CtxFindItem(ctx, id);
  if (item == nullptr) return nullptr;
  if (HasValueMap(item) && CtxIsValueMapped(ctx, item, value) == 0) return nullptr;
  CtxWriteItemValue(ctx, item, value);
  return item;
}

// The chapter tray's settings-ini key gets the value too, when it has one.
void WriteChapterTrayKey(SettingsContext* ctx, const SettingsItem* item, std::uint64_t value) {
  if (item->iniKey == nullptr || item->iniKey[0] == 0) return;
  // "%d" of a 16-bit value: at most 5 digits.
  char narrow[8];
  std::snprintf(narrow, sizeof narrow, "%d", static_cast<int>(value & 0xFFFF));
  WCHAR text[8] = {};
  for (int i = 0; narrow[i] != 0; ++i) text[i] = static_cast<WCHAR>(narrow[i]);
  IniWriteString(CtxGetPrinterName(ctx), item->iniKey, text, CtxGetSettingsIniPath(ctx));
}

void EmptyItem(SettingsContext* ctx, std::uint16_t id) {
  SettingsItem* item = CtxFindItem(ctx, id);
  BYTE* addr = item != nullptr ? CtxGetItemAddress(ctx, item) : nullptr;
  if (addr != nullptr) std::memset(addr, 0, ItemTypeSize(item->type));
}

}  // namespace

FlagHome UiFlagHome(SettingsContext* ctx, const WCHAR* key) {
  if (ctx == nullptr || ctx->work == nullptr || !IsLocalPrinter(ctx)) return FlagHome::PrinterData;
  FlagFile file(ctx);
  return IniGetInt(CtxGetPrinterName(ctx), key, kAbsentFlag, file.path) != static_cast<UINT>(kAbsentFlag)
             ? FlagHome::Ini
             : FlagHome::PrinterData;
}

int PrnReadBidiExFlag(HANDLE printer, std::uint32_t* out) {
  if (out == nullptr) return 0;
  std::uint32_t value = 0;
  if (!PrnGetData(printer, &value, sizeof value, kBidiExFlagValue)) return 0;
  *out = value;
  return 1;
}

int PrnWriteBidiExFlag(HANDLE printer, std::uint32_t value) {
  return PrnSetBinaryData(printer, &value, sizeof value, kBidiExFlagValue);
}

int PrnIsBidiExFlagOn(HANDLE printer) {
  std::uint32_t value = 0;
  return PrnReadBidiExFlag(printer, &value) && (value & 1) != 0 ? 1 : 0;
}

int PrnReadBidiFunc(HANDLE printer, BYTE* out) {
  if (out == nullptr) return 0;
  BYTE value = 0;
  if (!PrnGetData(printer, &value, sizeof value, kBidiFuncValue)) return 0;
  *out = value;
  return 1;
}

int BidiIsIniExFlagPresent(SettingsContext* ctx) {
  if (ctx == nullptr || ctx->work == nullptr) return 0;
  FlagFile file(ctx);
  return IniGetInt(CtxGetPrinterName(ctx), kBidiExFlagValue, kAbsentFlag, file.path) !=
                 static_cast<UINT>(kAbsentFlag)
             ? 1
             : 0;
}

int BidiIsIniExFlagOn(SettingsContext* ctx) {
  if (ctx == nullptr || ctx->work == nullptr) return 0;
  FlagFile file(ctx);
  return IniGetInt(CtxGetPrinterName(ctx), kBidiExFlagValue, 0, file.path) != 0 ? 1 : 0;
}

int UiIsDeviceQueryFlagOn(SettingsContext* ctx) {
  if (ctx == nullptr) return 0;
  if (UiFlagHome(ctx, kBidiFlagValue) == FlagHome::Ini) return BidiIsIniFlagOn(ctx);
  return BidiIsStoredFlagOn(ctx->printer, ctx);
}

namespace {

// The extended flag where it lives.
int IsExFlagOn(SettingsContext* ctx) {
  if (UiFlagHome(ctx, kBidiExFlagValue) == FlagHome::Ini) return BidiIsIniExFlagOn(ctx);
  return PrnIsBidiExFlagOn(ctx->printer);
}

}  // namespace

int UiIsBidiExDone(SettingsContext* ctx) {
  if (ctx == nullptr) return 1;
  if (IsExFlagOn(ctx) != 0) return 1;
  // A caller that cannot change the printer's data could never mark it.
  return BidiCanRewriteStoredFlag(ctx) == 0 ? 1 : 0;
}

void UiSetBidiExDone(SettingsContext* ctx) {
  if (ctx == nullptr) return;
  if (UiFlagHome(ctx, kBidiExFlagValue) == FlagHome::Ini)
    BidiWriteIniExFlag(ctx, 1);
  else
    PrnWriteBidiExFlag(ctx->printer, 1);
}

void UiApplyDeviceDefaultTrays(SettingsContext* ctx) {
  if (ctx == nullptr || UiIsBidiExDone(ctx) != 0 || QstGetBatchInstQst(ctx) != 0) return;
  const bool exFlagOn = IsExFlagOn(ctx) != 0;
  for (const DefaultTrayRow& row : kDefaultTrays) {
    const bool chapter = row.jobItems[0] == item::wdmChapterTray;
    if (!chapter && exFlagOn) continue;
    const std::uint64_t value = CtxGetItemValue(ctx, row.deviceItem) & 0xFFFF;
    for (std::uint16_t job : row.jobItems) {
      if (job == 0) continue;
      SettingsItem* item = SetTrayItem(ctx, job, value);
      if (chapter && item != nullptr) WriteChapterTrayKey(ctx, item, value);
    }
  }
}

std::int32_t UiSendDeviceQueryEvent(SettingsContext* ctx, HWND window) {
  struct {
    HWND window;
    std::int32_t answer;
  } record{window, 0};
  UcfSendEvent(ctx, kEventDeviceQuery, &record);
  return record.answer;
}

std::int32_t UiAskDeviceQueryWanted(SettingsContext* ctx) {
  BYTE record[24] = {};
  UcfSendEvent(ctx, kEventQueryWanted, record);
  std::int32_t answer = 0;
  std::memcpy(&answer, record, sizeof answer);
  return answer;
}

int UiDeviceQueryAtSheetStart(SettingsContext* ctx, HWND window) {
  if (ctx == nullptr || BidiIsSupportedByIni(ctx) == 0) return 1;
  if (UiFlagHome(ctx, kBidiFlagValue) == FlagHome::Ini) {
    if (BidiIsIniFlagOn(ctx) != 0) return BidiSetBiDirectFromIni(ctx);
    return UiSendDeviceQueryEvent(ctx, window);
  }
  if (BidiIsStoredFlagOn(ctx->printer, ctx) == 0 || UiAskDeviceQueryWanted(ctx) != 0)
    return UiSendDeviceQueryEvent(ctx, window);
  const int answer = BidiSetBiDirectFromIni(ctx);
  // Unreadable printer data counts as no function bits.
  BYTE func = 0;
  PrnReadBidiFunc(ctx->printer, &func);
  CtxSetBidiFunc(ctx, func);
  return answer;
}

HWND UiShowQueryProgress(SettingsContext* ctx, HWND) { return DlgShowProgress(ctx, kQueryProgressText); }

void UiCloseQueryProgress(HWND, HWND box) { DlgCloseProgress(nullptr, box); }

void UiShowQueryError(SettingsContext* ctx, HWND window) { DlgWarn(ctx, window, kQueryFailedText); }

int UiQueryDevice(SettingsContext* ctx, HWND window) {
  if (ctx == nullptr) return 0;
  if (BidiIsSupportedByIni(ctx) == 0) return 1;
  int answer = 0;
  if (CtxIsBidiEnabled(ctx) != 0 && BidiCanOpenDevice(ctx, kQueryFlags) != 0) {
    HWND box = UiShowQueryProgress(ctx, window);
    answer = BidiFetchDeviceData(kQueryFlags, ctx);
    UiCloseQueryProgress(window, box);
  }
  if (answer == 0) {
    EmptyItem(ctx, item::kdmSystemVersion);
    EmptyItem(ctx, item::kdmEmulationVersion);
  }
  return answer;
}
