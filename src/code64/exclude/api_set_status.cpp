// The transaction behind KVDLDrvSetStatus (api_status_exports.cpp): guards,
// the printer reopened, the roll-back copies, the set handler under the
// last-error discipline, the consequences and the bitmap, the verify handler
// and the clean-up.
#include "api_set_status.h"

#include <cstring>

#include "api_levels.h"
#include "api_rules.h"
#include "api_settings_ops.h"
#include "api_snapshots.h"
#include "api_caps_dispatch.h"
#include "code64/settings/context/derived_items.h"
#include "code64/settings/context/item_ids.h"
#include "code64/settings/context/mem_helpers.h"
#include "code64/settings/context/settings_block.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/context/settings_paths.h"
#include "code64/settings/context/static_tables.h"
#include "code64/settings/jobsettings/chapter_list.h"
#include "code64/settings/jobsettings/item_sync.h"
#include "code64/settings/jobsettings/job_side.h"
#include "code64/settings/model/rule_evaluator.h"
#include "kvdlexc.h"
#include "platform/win32.h"

namespace {

constexpr std::uint16_t kItemFirstActionWord = item::kdmActionSecurity;  // any action setting writes the packed word
constexpr std::uint64_t kNoPresetValueId = 255;
constexpr std::uint32_t kRecordSwitchOffset = 28;
constexpr std::int32_t kLevelCropsAndCreep = 15;

// Status ids of each guard.
constexpr std::uint32_t kShownGuardIds[] = {5, 35, 39, 42, 43, 46, 48, 51, 79};
constexpr std::uint32_t kJobActionIds[] = {29, 30, 31, 32, 33, 76, 77, 78};
constexpr std::uint32_t kUserMacroIds[] = {34, 35, 38, 39, 40, 41, 42, 43, 46, 49, 257, 265, 266, 267, 268, 269};
constexpr std::uint32_t kLevelGuardIds[] = {70, 71};
constexpr std::uint32_t kPresetSetIds[] = {50, 56};
// Capability 270: whether the model supports the user macro (176).
constexpr std::uint32_t kCapsUserMacro = 270;

template <std::size_t N>
bool Listed(const std::uint32_t (&ids)[N], std::uint32_t id) {
  for (std::uint32_t x : ids)
    if (x == id) return true;
  return false;
}

std::uint32_t ReadU32(const void* record, std::uint32_t offset) {
  std::uint32_t v = 0;
  std::memcpy(&v, static_cast<const BYTE*>(record) + offset, sizeof v);
  return v;
}

bool DisabledOrHidden(const ItemNode* node, SettingsContext* ctx) {
  return RuleIsDisabled(node, 0, ctx) == 1 || RuleIsHidden(node, 0, ctx) == 1;
}

// The settings a set (its handler or the consequences' step) writes to their
// stored places at once, and whether the place is the settings ini, where
// the value is written again after every roll-back; printer data is written
// again only when the failed call changed the value.
struct StoredAtOnce {
  std::uint16_t setting;
  bool ini;
};
constexpr StoredAtOnce kStoredAtOnce[] = {
    {item::kdmPrnMethod, true},
    {kItemFirstActionWord, true},
    {item::wdmOvlPath, true},
    {10354, false},  // authentication mode
    {10355, false},  // authentication secure mode
};
constexpr int kStoredAtOnceCount = sizeof kStoredAtOnce / sizeof kStoredAtOnce[0];

// Everything a failed call puts back: the whole settings block (DEVMODE,
// device record and work record) and the chapter list. Texts already handed
// to the job-control library are not taken back: that library offers no
// way to undo a transfer.
class RollBack {
 public:
  explicit RollBack(SettingsContext* ctx) : ctx_(ctx) {}
  ~RollBack() {
    ApiRestoreBlock(ctx_, block_, 0);
    MemFree(chapters_);
  }
  RollBack(const RollBack&) = delete;
  RollBack& operator=(const RollBack&) = delete;

  // false when a copy cannot be had (nothing has changed yet).
  bool Take() {
    block_ = ApiSnapshotBlock(ctx_);
    if (block_ == nullptr) return false;
    JobSide* side = JobSideOf(ctx_);
    if (side == nullptr || side->chapters == nullptr) return true;  // no list to put back
    chapterBytes_ = static_cast<std::size_t>(UcfChapterCapacity(ctx_) + 1) * sizeof(ChapterEntry);
    chapters_ = static_cast<BYTE*>(MemAllocZero(chapterBytes_));
    if (chapters_ == nullptr) return false;
    std::memcpy(chapters_, side->chapters, chapterBytes_);
    return true;
  }

  void Restore(HANDLE printer) {
    std::uint64_t failed[kStoredAtOnceCount] = {};
    for (int i = 0; i < kStoredAtOnceCount; ++i) failed[i] = CtxGetItemValue(ctx_, kStoredAtOnce[i].setting);
    std::memcpy(ctx_->block, block_, kSettingsBlockSize);
    JobSide* side = JobSideOf(ctx_);
    if (chapters_ != nullptr && side != nullptr && side->chapters != nullptr)
      std::memcpy(side->chapters, chapters_, chapterBytes_);
    CtxSaveWorkItemsToIni(ctx_);
    const WCHAR* ini = CtxGetSettingsIniPath(ctx_);
    for (int i = 0; i < kStoredAtOnceCount; ++i) {
      const StoredAtOnce& s = kStoredAtOnce[i];
      if (!s.ini && failed[i] == CtxGetItemValue(ctx_, s.setting)) continue;
      if (s.setting == kItemFirstActionWord) {
        ApiWriteActionItem(printer, ctx_, s.setting, ini);
      } else if (SettingsItem* item = CtxFindItem(ctx_, s.setting)) {
        SyncWriteItem(printer, ctx_, item, ini);
      }
    }
  }

 private:
  SettingsContext* ctx_;
  BYTE* block_ = nullptr;
  BYTE* chapters_ = nullptr;
  std::size_t chapterBytes_ = 0;
};

// The guards of steps 9 to 12: 0 to go on, else the code to fail with.
std::int32_t GuardCode(SettingsContext* ctx, const StatusItemRow* row, const void* record, std::int32_t level) {
  const std::uint32_t id = row->id;
  const auto main = static_cast<std::uint16_t>(row->mainSetting);
  if (Listed(kShownGuardIds, id) && ApiIsItemShown(ctx, main) == 0) return KvdlErrNotSupported;
  if (Listed(kJobActionIds, id) && ApiIsTerminalServer(ctx) != 0) return KvdlErrTerminalServer;
  if (Listed(kUserMacroIds, id)) {
    const std::int32_t supported = CapsAsk(ctx, kCapsUserMacro, nullptr, kCapsRoomUnknown, CapsAskRules::Dispatch);
    if (supported != -1 && supported != 0 && ApiIsUserPrintMacro160(ctx) == 0) return KvdlErrUserMacro;
  }
  if (Listed(kLevelGuardIds, id) && level < kLevelCropsAndCreep) return KvdlErrNotSupported;
  if (main == 0) return 0;
  const ItemNode* node = ApiGetEffectiveNode(main, ctx);
  if (node == nullptr) return 0;
  const bool disabled = RuleIsDisabled(node, 0, ctx) == 1;
  const bool hidden = RuleIsHidden(node, 0, ctx) == 1;
  if (!disabled && !hidden) return 0;
  if (id == 19 && hidden) {
    if (ReadU32(record, kRecordSwitchOffset) == 0) return KvdlErrInvalidValue;
    const ItemNode* sort = ApiGetEffectiveNode(item::kdmSortType, ctx);
    return sort != nullptr && DisabledOrHidden(sort, ctx) ? KvdlErrInvalidValue : 0;
  }
  if (id == 28 && hidden) return 0;
  if (id >= 265 && id <= 269) return 0;
  if (id == 15 && CtxIsDuplexLocked(ctx) != 0) return 0;
  if (id == 14 && CtxIsNupKindLocked(ctx) != 0) return 0;
  return KvdlErrInvalidValue;
}

}  // namespace

ApiSetVersion ApiCompareSetVersion(std::uint32_t, const void* record, std::uint32_t rowVersion, std::int32_t mode) {
  if (record == nullptr) return ApiSetVersion::Refused;
  if (rowVersion >= ReadU32(record, 0)) return ApiSetVersion::Same;
  return mode == 2 ? ApiSetVersion::Refused : ApiSetVersion::Newer;
}

std::int32_t SetStatusTransaction(KvdlApiHandle handle, std::uint32_t statusId, void* record, void* bitmap,
                                  std::int32_t mode) {
  // The level is read once: the rows, the guards and the bitmap's size follow it.
  const std::int32_t level = ApiGetCurrentLevel();
  ApiHandleRecord* handleRecord = ApiFindHandle(handle);
  if (handleRecord == nullptr || handleRecord->context == nullptr || handleRecord->context->block == nullptr) {
    SetApiLastError(handle, KvdlErrGeneral);
    return -1;
  }
  SettingsContext* ctx = handleRecord->context;
  const StatusItemRow* row = ApiFindStatusRowAt(level, statusId);
  std::int32_t code = KvdlErrNone;
  if (row == nullptr) code = KvdlErrGeneral;
  else if (row->enabled == 0) code = KvdlErrNotSupported;
  else if (record == nullptr) code = KvdlErrMissingPointer;
  else if (row->set == nullptr) code = KvdlErrGeneral;
  if (code != KvdlErrNone) {
    SetApiLastError(handle, code);
    return -1;
  }

  ApiCallPrinter printer(ctx);
  if (!printer.Open(handleRecord, ApiPrinterAccess::FullFirst)) {
    SetApiLastError(handle, KvdlErrGeneral);
    return -1;
  }
  const ApiSetVersion version = ApiCompareSetVersion(statusId, record, row->version, mode);
  if (version == ApiSetVersion::Refused) return static_cast<std::int32_t>(row->version);

  // Without a full way back the call is refused before anything changes.
  RollBack rollBack(ctx);
  if (!rollBack.Take()) {
    SetApiLastError(handle, KvdlErrGeneral);
    return -1;
  }
  auto* bits = static_cast<std::uint8_t*>(bitmap);
  const auto bitmapBytes = static_cast<std::size_t>(ApiChangedBitmapBytes(level));
  const bool marginResetDue = ApiIsMarginShiftForDuplex(ctx, statusId, record) != 0;
  SyncLoadItemsByKind(printer.handle(), 1, ctx);
  ApiPrepareChangeScan(ctx, level);

  std::int32_t result = -1;
  code = GuardCode(ctx, row, record, level);
  if (code == KvdlErrNone) {
    // A successful set leaves the last error as it was before the call.
    const std::int32_t before = KVDLDrvGetLastError(handle);
    SetApiLastError(handle, KvdlErrInvalidValue);
    if (row->set(ctx, statusId, record, bitmap, mode) == 1) {
      SetApiLastError(handle, before);
      ResolveAndDiffItems(ctx, row, record, bits, level);
      if (bits != nullptr && CapsAsk(ctx, 34, nullptr, kCapsRoomUnknown, CapsAskRules::Dispatch) == 0)
        bits[KvdlBitmapByte(18)] &= static_cast<std::uint8_t>(~KvdlBitmapMask(18));
      if (row->verify != nullptr && row->verify(ctx, statusId, record, bitmap, mode) != 1) {
        SetApiLastError(handle, KvdlErrInvalidValue);
      } else {
        if (marginResetDue) ApiClearMarginsIfOff(ctx);
        result = version == ApiSetVersion::Newer ? static_cast<std::int32_t>(row->version) : 0;
        if (!Listed(kPresetSetIds, statusId)) CtxSetItemValueId(ctx, item::kdmPresetNo, kNoPresetValueId);
        // The nested capability questions keep their own last-error
        // discipline; the call as a whole leaves the earlier code.
        SetApiLastError(handle, before);
      }
    }
  } else {
    SetApiLastError(handle, code);
  }
  if (result == -1) {
    rollBack.Restore(printer.handle());
    if (bits != nullptr) std::memset(bits, 0, bitmapBytes);
  }
  return result;
}
