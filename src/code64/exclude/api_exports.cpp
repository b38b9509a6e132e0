// The frame of the KVDLDrv family: negotiating the API level, opening and
// closing a handle, and its last-error code.
#include <cstring>
#include <memory>
#include <mutex>
#include <string>

#include "api_caps_dispatch.h"
#include "api_handles.h"
#include "api_levels.h"
#include "code64/export_guard.h"
#include "code64/settings/context/derived_items.h"
#include "code64/settings/context/ini_access.h"
#include "code64/settings/context/item_ids.h"
#include "code64/settings/context/mem_helpers.h"
#include "code64/settings/context/res_strings.h"
#include "code64/settings/context/settings_block.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/context/settings_paths.h"
#include "code64/settings/jobsettings/chapter_list.h"
#include "code64/settings/jobsettings/devmode_defaults.h"
#include "code64/settings/jobsettings/stamps_quality.h"
#include "code64/settings/jobsettings/stored_lists.h"
#include "code64/settings/jobsettings/undo_stack.h"
#include "kvdlexc.h"
#include "platform/win32.h"

namespace {

// Conversion buffers of the printer name, in characters with the NUL.
constexpr int kCheckNameChars = 256;
constexpr int kEnableNameChars = 261;
constexpr std::int32_t kNoLevel = -1;
constexpr std::int32_t kDefaultLevel = 3;

constexpr std::uint32_t kQualityNameString = 922;
constexpr std::int32_t kApiQualitySet = 128;
constexpr std::int32_t kApiWatermark = 256;
// Key and value of the quality-set slot: "QualityList128" + "Name" fits in
// kStoredKeyChars; the values hold at most 260 characters.
constexpr int kQualityNameChars = 261;

// The level the driver-directory ini names, -1 when it names none. Without
// an open printer (null) the ini's bare file name is read, which the profile
// calls look for in the Windows folder.
std::int32_t ReadIniLevel(HANDLE printer) {
  WCHAR path[kMaxPathChars] = {};
  ApiGetDriverIniPath(printer, path, kMaxPathChars);
  if (path[0] == 0) return kNoLevel;
  return static_cast<std::int32_t>(GetPrivateProfileIntW(u"KVDLAPI", u"KVDLAPIVer", kNoLevel, path));
}

// Quality set 128: quality set 0's file name with the character before its
// last '.' made 'y', and the name text of string 922.
void PrepareQualitySlot(SettingsContext* ctx) {
  WCHAR key[kStoredKeyChars] = {};
  PrsFormatQualityKey(key, 0);
  std::u16string value = PrsReadPrinterValue(ctx, key);
  const std::size_t dot = value.rfind(u'.');
  if (dot == std::u16string::npos || dot == 0) return;
  value[dot - 1] = u'y';
  PrsFormatQualityKey(key, kApiQualitySet);
  const WCHAR* ini = CtxGetSettingsIniPath(ctx);
  IniWriteString(CtxGetPrinterName(ctx), key, value.c_str(), ini);
  WCHAR name[kQualityNameChars] = {};
  ResLoadString(ctx, kQualityNameString, name, kQualityNameChars, 0);
  IniWriteString(CtxGetPrinterName(ctx), (std::u16string(key) + u"Name").c_str(), name, ini);
}

// Watermark 256, when the settings ini has none: watermark 0 without its
// character name, the context's own settings put back afterwards.
void PrepareWorkingWatermark(SettingsContext* ctx) {
  WCHAR section[kStoredKeyChars] = {};
  PrsFormatStampSection(section, kApiWatermark, ctx);
  WCHAR kind[kStoredValueChars] = {};
  const WCHAR* field = CtxGetItemName(ctx, item::kdmWmKind);
  if (field == nullptr) return;
  IniGetString(section, field, u"", kind, kStoredValueChars, CtxGetSettingsIniPath(ctx));
  if (kind[0] != 0) return;
  PrsUndoScope keep(ctx);
  PrsLoadStamp(ctx, 0);
  CtxSetItemText(ctx, CtxFindItem(ctx, item::wdmWmCharName), u"");
  PrsSaveStamp(ctx, kApiWatermark);
}

// Step 8: the device name, the ApiState with its snapshot and quality copy,
// and the chapter list. 0 on a failed allocation.
int BuildState(SettingsContext* ctx, const WCHAR* deviceName) {
  SettingsWorkArea* w = ctx->work;
  std::memset(w->printerName, 0, sizeof w->printerName);
  std::u16string_view name(deviceName);
  if (name.size() >= static_cast<std::size_t>(kPrinterNameChars)) return 0;
  std::memcpy(w->printerName, name.data(), name.size() * sizeof(WCHAR));
  auto* s = static_cast<ApiState*>(MemAllocZero(sizeof(ApiState)));
  if (s == nullptr) return 0;
  w->apiState = s;
  const std::int32_t ids = ApiBoundsOfLevel(ApiGetRequestedLevel()).status.high;
  s->snapshotIds = ids > 0 ? ids : 0;
  s->constraintSnapshot =
      static_cast<BYTE*>(MemAllocZero(static_cast<std::size_t>(s->snapshotIds) * kApiSnapshotBytesPerId + 1));
  s->qualityCopy = static_cast<BYTE*>(MemAllocZero(kSettingsBlockSize));
  if (s->constraintSnapshot == nullptr || s->qualityCopy == nullptr || ctx->block == nullptr) return 0;
  std::memcpy(s->qualityCopy, ctx->block, kSettingsBlockSize);
  s->lastError = KvdlErrNone;
  // The chapter list of wdmChapterMax + 1 entries, made and kept by the
  // library's chapter operations.
  // A model without chapters (wdmChapterMax 0) has no list to make.
  const auto chapterMax = static_cast<std::int32_t>(CtxGetItemValue(ctx, item::wdmChapterMax));
  UcfResetChapterList(ctx, 0);
  if (chapterMax > 0 && UcfChapterCapacity(ctx) <= 0) return 0;
  CtxLoadChapterSettings(ctx);
  return 1;
}

}  // namespace

namespace {

std::int32_t CheckApiVersion(const char* printerName) {
  WCHAR name[kCheckNameChars] = {};
  if (!ApiConvertPrinterName(printerName, name, kCheckNameChars)) return 0;
  std::int32_t level = kNoLevel;
  {
    ApiCallPrinter printer;
    printer.OpenByName(name);
    level = ReadIniLevel(printer.handle());
  }
  if (level == kNoLevel) level = kDefaultLevel;
  if (level > kApiMaxLevel) level = kApiMaxLevel;
  ApiSetRequestedLevel(level);
  if (level <= kDefaultLevel) ApiSetCurrentLevel(level);
  return level;
}

// A partly built handle goes as a disabled one does: nothing of it stays.
struct PartlyBuilt {
  SettingsContext* ctx = nullptr;
  std::shared_ptr<ApiHandleRecord> record;
  ~PartlyBuilt() {
    if (record != nullptr)
      ApiReleaseRecord(record.get());
    else if (ctx != nullptr)
      CtxClose(ctx);
    else
      return;
    CtxPurgeCache(1);
  }
  void Keep() {
    ctx = nullptr;
    record = nullptr;
  }
};

// The handle keeps no printer open: the context forgets the one it was made
// with on every road out of the enable.
struct ForgetPrinter {
  SettingsContext* ctx;
  ~ForgetPrinter() {
    if (ctx == nullptr) return;
    ctx->printer = nullptr;
    ctx->printer2 = nullptr;
  }
};

KvdlApiHandle EnableHandle(const char* printerName) {
  if (printerName == nullptr || printerName[0] == 0) return 0;
  CheckApiVersion(printerName);
  // The bitmaps of the requested level; the current level stays as it was.
  ApiBuildSupportedBitmaps(ApiGetRequestedLevel());

  WCHAR name[kEnableNameChars] = {};
  if (!ApiConvertPrinterName(printerName, name, kEnableNameChars)) return 0;
  ApiCallPrinter printer;
  if (!printer.OpenByName(name)) return 0;
  // The spooler's current DEVMODE, asked and discarded; a size of 0 or less
  // skips the step.
  const LONG size = DocumentPropertiesW(nullptr, printer.handle(), name, nullptr, nullptr, 0);
  if (size > 0) {
    void* dm = MemAllocZero(static_cast<std::size_t>(size));
    if (dm == nullptr) return 0;
    DocumentPropertiesW(nullptr, printer.handle(), name, static_cast<DEVMODEW*>(dm), nullptr, DM_OUT_BUFFER);
    MemFree(dm);
  }
  const HANDLE opened = printer.handle();
  SettingsContext* ctx = CtxOpen(opened, opened, nullptr, static_cast<std::int32_t>(CallerKindDrvApi));
  if (ctx == nullptr) return 0;
  PartlyBuilt built{ctx, nullptr};
  ForgetPrinter forget{ctx};
  built.record = std::make_shared<ApiHandleRecord>(ctx);
  if (ctx->work != nullptr && BuildState(ctx, name) == 0) return 0;
  DmInitPrivateFlags(ctx);
  OSVERSIONINFOW v{};
  v.dwOSVersionInfoSize = sizeof v;
  const bool nt5 = GetVersionExW(&v) && v.dwMajorVersion >= 5;
  CtxSetOSKind(ctx, static_cast<int>(nt5 ? DmOSKind::NT5 : DmOSKind::NT4));
  if (ctx->work != nullptr) {
    PrepareQualitySlot(ctx);
    PrepareWorkingWatermark(ctx);
  }
  ApiMarkLoadShareValues(ctx);
  ctx->printer = nullptr;
  ctx->printer2 = nullptr;
  forget.ctx = nullptr;
  const KvdlApiHandle h = ApiRegisterHandle(built.record);
  if (h != 0) built.Keep();
  return h;
}

std::int32_t DisableHandle(KvdlApiHandle handle) {
  std::shared_ptr<ApiHandleRecord> record = ApiUnregisterHandle(handle);
  if (record == nullptr) return 1;
  // The call running on the handle ends first.
  std::lock_guard<std::recursive_mutex> turn(record->call);
  CapsForgetHandle(handle);
  ApiReleaseRecord(record.get());
  CtxPurgeCache(1);
  return 1;
}

}  // namespace

KVDL_EXPORT std::int32_t KVDLDrvCheckAPIVer(const char* printerName) {
  return KvdlGuardExport(std::int32_t{0}, [&] { return CheckApiVersion(printerName); });
}

KVDL_EXPORT KvdlApiHandle KVDLDrvEnable(const char* printerName) {
  return KvdlGuardExport(KvdlApiHandle{0}, [&] { return EnableHandle(printerName); });
}

KVDL_EXPORT std::int32_t KVDLDrvInit(KvdlApiHandle handle, const KvdlInitRecord* record) {
  return KvdlGuardExport(std::int32_t{0}, [&]() -> std::int32_t {
    ApiHandleHold held(handle);
    if (held.get() == nullptr || record == nullptr) return 0;
    const std::int32_t requested = ApiGetRequestedLevel();
    ApiSetCurrentLevel(record->level < requested ? record->level : requested);
    return 1;
  });
}

// A handle is released whatever happens; there is no failure to answer.
KVDL_EXPORT std::int32_t KVDLDrvDisable(KvdlApiHandle handle) {
  return KvdlGuardExport(std::int32_t{1}, [&] { return DisableHandle(handle); });
}

KVDL_EXPORT std::int32_t KVDLDrvGetLastError(KvdlApiHandle handle) {
  return KvdlGuardExport(std::int32_t{-1}, [&]() -> std::int32_t {
    ApiCallView view;
    ApiHandleHold held(handle);
    if (held.get() == nullptr || ApiGetCurrentLevel() < kApiLastErrorLevel) return -1;
    const ApiState* s = ApiGetState(handle);
    return s != nullptr ? s->lastError : -1;
  });
}
