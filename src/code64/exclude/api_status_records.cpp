// The get handlers of the larger status records: the printing method with
// its job-control texts (10), the user id (26), driver information by
// selector (50) and the chapters (67).
#include <cstring>
#include <memory>

#include "api_levels.h"
#include "api_rules.h"
#include "api_settings_ops.h"
#include "api_status_get.h"
#include "code64/settings/context/derived_items.h"
#include "code64/settings/context/item_ids.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/context/settings_paths.h"
#include "code64/settings/jobsettings/item_sync.h"
#include "code64/settings/jobsettings/job_side.h"
#include "code64/settings/jobsettings/lock_data.h"
#include "code64/settings/jobsettings/public_fields.h"
#include "code64/settings/jobsettings/ucf_api_operation.h"
#include "code64/settings/model/computed_items.h"
#include "code64/settings/pjl/pjl_options.h"
#include "kvdlexc.h"
#include "kvdlexc_status.h"

namespace {

// Job-control attribute masks read before the texts they fill.
constexpr std::uint32_t kJcUserCode = 1;
constexpr std::uint32_t kJcTextMasks[] = {8, 4, 128, 2, 16};
constexpr std::uint32_t kJcUserId = 8;

// The flag words of item 10's versions, without the bits of the password
// fields: passwords are never returned.
constexpr std::uint32_t kMethodFlags[] = {0x7F, 0x1F9, 0x7FF9};
constexpr std::uint32_t kPasswordFlags = 0x2 | 0x4 | 0x80 | 0x100 | 0x800 | 0x2000;

// The text fields of item 10 and the lowest version of each.
struct TextField {
  std::uint32_t offset;
  std::uint32_t size;
  std::uint32_t version;
};
constexpr TextField kMethodTexts[] = {
    {12, 9, 1},   {21, 5, 1},   {26, 5, 1},   {31, 17, 1},  {48, 17, 1},  {65, 65, 1},  {130, 260, 1},
    {390, 9, 2},  {399, 9, 2},  {408, 17, 3}, {425, 17, 3}, {442, 9, 3},  {451, 17, 3}, {468, 9, 3},
};

constexpr std::int32_t kDriverInfoSize = static_cast<std::int32_t>(sizeof(KvdlDriverInfoRecord));
constexpr char kCoreVersion[] = "********CoreVersion=6.649********";

// Selectors of item 50 that answer whether a setting is on offer.
struct OfferSelector {
  std::uint32_t selector;
  std::uint16_t setting;
};
constexpr OfferSelector kOfferSelectors[] = {{249, 197}, {250, 70}, {251, 88}, {252, 69}, {253, 66}};

// A setting read again from the settings ini; an administrator's lock then
// holds it (and every other locked setting) at its locked value, as every
// road that loads settings ends.
void ReadIni(SettingsContext* ctx, std::uint16_t setting) {
  if (SettingsItem* item = CtxFindItem(ctx, setting)) SyncReadIniItem(ctx, item, CtxGetSettingsIniPath(ctx), nullptr);
  LockEnforceLockedValues(ctx->printer, ctx);
}

// The core version: the characters between '=' and the next '*'.
void CopyCoreVersion(char* out, std::size_t size) {
  const char* from = std::strchr(kCoreVersion, '=') + 1;
  const char* to = std::strchr(from, '*');
  const auto n = static_cast<std::size_t>(to - from);
  if (n + 1 > size) return;
  std::memcpy(out, from, n);
  out[n] = 0;
}

// Selector 248: the PJL value texts of the punch setting (or its computed
// stand-in). Mode 0 stores the needed size; mode 1 with a non-zero request
// field writes the list into the record's text area when it fits there.
std::int32_t PunchNames(SettingsContext* ctx, KvdlDriverInfoRecord* r) {
  std::size_t needed = 0;
  std::uint16_t item = item::kdmFuncSelectPunch;
  if (PjlListAllowedNames(ctx, item, 0, nullptr, &needed) == -1) return -1;
  if (needed <= 1) {
    item = item::Fin2250PortSet;
    needed = 0;
    if (PjlListAllowedNames(ctx, item, 0, nullptr, &needed) == -1) return -1;
  }
  if (r->mode == 0) {
    r->value = static_cast<std::uint32_t>(needed);
    return kDriverInfoSize;
  }
  if (r->mode != 1 || r->value == 0 || needed > sizeof r->text) {
    ApiStatusFail(ctx, KvdlErrInvalidValue);
    return -1;
  }
  std::size_t written = 0;
  if (needed == 0) {
    r->text[0] = 0;
    return kDriverInfoSize;
  }
  if (PjlListAllowedNames(ctx, item, sizeof r->text, r->text, &written) != 0) return -1;
  return kDriverInfoSize;
}

}  // namespace

std::int32_t StGetPrintMethod(SettingsContext* ctx, std::uint32_t statusId, void* record, std::uint32_t version) {
  std::int32_t methods = StAskCount(ctx, 83);
  if (methods == -1 || methods == 0) methods = 4;
  if (version == 1 && methods == 8) {
    ApiStatusFail(ctx, KvdlErrVersion);
    return -1;
  }
  const std::int32_t size = ApiStatusVersionSize(ctx, statusId, version);
  if (size == -1 || record == nullptr) return size;
  ReadIni(ctx, item::kdmPrnMethod);
  ReadIni(ctx, item::kdmSharedPrnData);
  for (const TextField& f : kMethodTexts)
    if (version >= f.version) StClear(record, f.offset, f.size);
  RecPut32(record, 4, StValue(ctx, item::kdmPrnMethod));
  RecPut32(record, 8, kMethodFlags[version - 1] & ~kPasswordFlags);
  for (std::uint32_t mask : kJcTextMasks) ApiReadJobControl(ctx, mask);
  StCopyText(ctx, item::kdmUserID, record, 12, 9, 8);
  StCopyText(ctx, item::kdmOwnerName, record, 31, 17, 16);
  StCopyText(ctx, item::kdmDocumentName, record, 48, 17, 16);
  StCopyText(ctx, item::kdmMergeFileName, record, 65, 65, 64);
  StCopyText(ctx, item::wdmOvlPath, record, 130, 260, 259);
  if (version >= 3) {
    for (std::uint32_t offset : {408u, 425u, 451u}) StCopyText(ctx, item::kdmDocumentName, record, offset, 17, 16);
    RecPut32(record, 480, StValue(ctx, item::kdmSharedPrnData));
  }
  return size;
}

std::int32_t StGetUserId(SettingsContext* ctx, std::uint32_t, void* record, std::uint32_t) {
  constexpr std::int32_t kSize = static_cast<std::int32_t>(sizeof(KvdlUserIdRecord));
  if (record == nullptr) return kSize;
  RecPut32(record, 8, 0);
  StClear(record, 12, 9);
  ApiReadJobControl(ctx, kJcUserId);
  if (StCopyText(ctx, item::kdmUserID, record, 12, 9, 8) != 0) RecPut32(record, 8, 1);
  return kSize;
}

std::int32_t StGetDriverInfo(SettingsContext* ctx, std::uint32_t, void* record, std::uint32_t) {
  if (record == nullptr) return kDriverInfoSize;
  auto* r = static_cast<KvdlDriverInfoRecord*>(record);
  const std::int32_t level = ApiGetCurrentLevel();
  const std::uint32_t selector = r->selector;
  if (selector == 0) {
    StClear(record, kKvdlDriverVersionOffset, kKvdlDriverVersionBytes);
    if (const WCHAR* v = CtxGetConstText(ctx, DrvConstVersionText1)) {
      char narrow[kKvdlDriverVersionBytes] = {};
      const int n = WideCharToMultiByte(CP_ACP, 0, v, -1, narrow, sizeof narrow, nullptr, nullptr);
      if (n > 0) std::memcpy(static_cast<char*>(record) + kKvdlDriverVersionOffset, narrow, static_cast<std::size_t>(n));
    }
    CopyCoreVersion(r->text, sizeof r->text);
    return kDriverInfoSize;
  }
  if (selector == 246 && level >= 13) {
    r->mode = ApiIsPageControlEnabled(ctx, 1010, 2570, kApiTestHidden) != 0 ? 1 : 0;
    ApiReadJobControl(ctx, kJcUserCode);
    StCopyText(ctx, item::kdmUserCode, record, offsetof(KvdlDriverInfoRecord, text), 9, 8);
    return kDriverInfoSize;
  }
  if (selector == 247 && level >= 12) {
    ApiStatusFail(ctx, KvdlErrCannotReadAtLevel);
    return -1;
  }
  if (selector == 248 && level >= 12) return PunchNames(ctx, r);
  for (const OfferSelector& s : kOfferSelectors) {
    if (s.selector != selector || level < 12) continue;
    const bool offered = ApiIsItemOffered(ctx, s.setting, 0, kApiTestDisabled | kApiTestHidden) != 0;
    r->mode = offered ? StValue(ctx, s.setting) : 0;
  }
  if (selector == 254 && level >= 12) r->mode = static_cast<std::uint32_t>(JudgeComputedItem(ctx, item::kdmRidIzedir));
  if (selector == 256 && level >= 10) {
    StClear(record, offsetof(KvdlDriverInfoRecord, text), 20);
    StCopyText(ctx, item::kdmJobTrace, record, offsetof(KvdlDriverInfoRecord, text), 20, 19);
  }
  return kDriverInfoSize;
}

std::int32_t StGetChapters(SettingsContext* ctx, std::uint32_t statusId, void* record, std::uint32_t version) {
  const std::int32_t size = ApiStatusVersionSize(ctx, statusId, version);
  if (size == -1 || record == nullptr) return size;
  // The chapter settings are read again from the settings ini on every read.
  if (JobSide* side = JobSideOf(ctx)) side->chaptersLoaded = 0;
  CtxLoadChapterSettings(ctx);
  const std::uint32_t number = RecGet32(record, 16);
  const std::uint32_t count = StValue(ctx, item::wdmChapterNum);
  if (number > count) {
    ApiStatusFail(ctx, KvdlErrInvalidValue);
    return -1;
  }
  UcfNotifySettingsChanged(ctx);
  CtxSaveWorkItemsToIni(ctx);
  RecPut32(record, 4, StValue(ctx, item::kdmFuncSelectChapter));
  RecPut32(record, 12, count);
  if (number == 0) return size;
  UcfApiReadRequest read{};
  read.index = static_cast<std::int32_t>(number - 1);
  if (UcfApiOperation(ctx, UcfApiChapterRead, &read) == 0) return -1;
  RecPut32(record, 20, read.page);
  RecPut32(record, 24, read.kind);
  RecPut32(record, 28, read.tray);
  RecPut32(record, 32, read.print);
  if (version >= 2) RecPut32(record, 36, read.lastPage);
  return size;
}
