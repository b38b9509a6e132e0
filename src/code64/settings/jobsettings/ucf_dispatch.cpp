// The module table of the DLL, each context's HookList and the dispatch of
// commands and events over its rows.
#include <atomic>
#include <cstring>

#include "code64/settings/context/context_seams.h"
#include "code64/settings/context/item_ids.h"
#include "code64/settings/context/library_seams.h"
#include "code64/settings/context/mem_helpers.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/context/settings_lookup.h"
#include "code64/settings/jobsettings/chapter_list.h"
#include "code64/settings/jobsettings/stamps_quality.h"
#include "code64/settings/jobsettings/sync_item_answers.h"
#include "code64/settings/jobsettings/ucf_cmm_list.h"
#include "code64/settings/jobsettings/ucf_custom_size.h"
#include "code64/settings/jobsettings/ucf_handlers.h"
#include "code64/settings/jobsettings/ucf_modules.h"
#include "code64/settings/model/rule_evaluator.h"

namespace {

// The settings side's rows: module 4 (chapters) keeps an 8-byte buffer; rows
// 0, 5 and 7 have no settings-side handlers.
constexpr UcfModule kSettingsSideModules[kUcfModuleCount] = {
    {0, nullptr, nullptr, nullptr, nullptr},                                // presets
    {0, nullptr, UcfStampsOnCommand, nullptr, nullptr},                     // stamps
    {0, nullptr, UcfQualityOnCommand, nullptr, UcfQualityOnEvent},          // print quality and colour profiles
    {0, nullptr, nullptr, nullptr, UcfCustomSizeOnEvent},                   // custom paper size
    {8, nullptr, UcfChaptersOnCommand, nullptr, UcfChaptersOnEvent},        // covers, chapters and cover media
    {0, nullptr, nullptr, nullptr, nullptr},                                // paper options
    {0, nullptr, nullptr, nullptr, UcfFontsOnEvent},                        // fonts
    {0, nullptr, nullptr, nullptr, nullptr},                                // settings summary
    {0, nullptr, UcfLocksOnCommand, nullptr, UcfLocksOnEvent},              // administrator locks
    {0, nullptr, UcfJobOnCommand, nullptr, UcfJobOnEvent},                  // job type and device answers
};
// The graphics DLL's: the same, but module 4 takes no default chapter trays
// and module 9 runs no device query.
constexpr UcfModule kGraphicsModules[kUcfModuleCount] = {
    kSettingsSideModules[0], kSettingsSideModules[1], kSettingsSideModules[2], kSettingsSideModules[3],
    {8, nullptr, UcfChaptersOnCommand, nullptr, UcfChaptersOnEventGraphics}, kSettingsSideModules[5], kSettingsSideModules[6], kSettingsSideModules[7],
    kSettingsSideModules[8], {0, nullptr, UcfJobOnCommand, nullptr, UcfJobOnEventGraphics},
};

std::atomic<const UcfModule*> g_rows{nullptr};
std::atomic<std::int32_t> g_count{0};

// Counts one more send on the context; false when the bound is reached.
bool EnterSend(HookList& hooks) {
  if (hooks.depth >= kUcfMaxSendDepth) return false;
  ++hooks.depth;
  return true;
}

HookList* HooksOf(SettingsContext* ctx) {
  if (ctx == nullptr || ctx->work == nullptr) return nullptr;
  HookList& hooks = ctx->work->hookList;
  return hooks.rows != nullptr && hooks.count > 0 ? &hooks : nullptr;
}

void ResetPresetSnapshots(SettingsContext* ctx, int mode) {
  if (CtxSeams().prsPresetSnapshots != nullptr) CtxSeams().prsPresetSnapshots(ctx, mode);
}

void ResetChapterList(SettingsContext* ctx, int freeList) {
  if (CtxSeams().chapterListReset != nullptr) CtxSeams().chapterListReset(ctx, freeList);
}

}  // namespace

const UcfModule* GetUcfModuleTable(std::int32_t* count) {
  const UcfModule* rows = g_rows.load(std::memory_order_acquire);
  std::int32_t n = g_count.load(std::memory_order_acquire);
  if (rows == nullptr) {
    rows = CtxGetLibraryHost() == CtxLibraryHost::Graphics ? kGraphicsModules : kSettingsSideModules;
    n = kUcfModuleCount;
  }
  if (count != nullptr) *count = n;
  return rows;
}

void UcfSetModuleTable(const UcfModule* rows, std::int32_t count) {
  g_count.store(rows != nullptr ? count : 0, std::memory_order_release);
  g_rows.store(rows, std::memory_order_release);
}

void UcfInstallModules(SettingsContext* ctx) {
  if (ctx == nullptr || ctx->work == nullptr) return;
  ResetChapterList(ctx, 0);
  ResetPresetSnapshots(ctx, kPresetSnapshotsReset);
  SyncForgetItemAnswers(ctx);
  HookList& hooks = ctx->work->hookList;
  hooks = HookList{};
  std::int32_t count = 0;
  const UcfModule* table = GetUcfModuleTable(&count);
  if (table == nullptr || count <= 0) return;
  auto* rows = static_cast<UcfModule*>(MemAllocZero(static_cast<std::size_t>(count) * sizeof(UcfModule)));
  if (rows == nullptr) return;
  std::memcpy(rows, table, static_cast<std::size_t>(count) * sizeof(UcfModule));
  // Every row gets its own zeroed buffer; one that cannot be had stays null.
  for (std::int32_t i = 0; i < count; ++i) {
    rows[i].buffer = rows[i].bufferSize > 0 ? MemAllocZero(static_cast<std::size_t>(rows[i].bufferSize)) : nullptr;
  }
  hooks.rows = rows;
  hooks.count = count;
  UcfSendEvent(ctx, UcfEvInstalled, nullptr);
}

void UcfRemoveModules(SettingsContext* ctx) {
  if (ctx == nullptr || ctx->work == nullptr) return;
  ResetChapterList(ctx, 1);
  ResetPresetSnapshots(ctx, kPresetSnapshotsFree);
  SyncForgetItemAnswers(ctx);
  HookList& hooks = ctx->work->hookList;
  if (hooks.rows == nullptr) return;
  UcfSendEvent(ctx, UcfEvRemoving, nullptr);
  for (std::int32_t i = 0; i < hooks.count; ++i) MemFree(hooks.rows[i].buffer);
  MemFree(hooks.rows);
  hooks = HookList{};
}

void UcfSendCommand(SettingsContext* ctx, std::uint16_t code) {
  HookList* hooks = HooksOf(ctx);
  if (hooks == nullptr || !EnterSend(*hooks)) return;
  for (std::int32_t i = 0; i < hooks->count; ++i) {
    const UcfModule& row = hooks->rows[i];
    if (row.onCommand != nullptr && row.onCommand(ctx, code, row.buffer) != 0) break;
  }
  --hooks->depth;
}

void UcfSendEvent(SettingsContext* ctx, std::uint32_t code, void* payload) {
  HookList* hooks = HooksOf(ctx);
  if (hooks == nullptr || !EnterSend(*hooks)) return;
  for (std::int32_t i = 0; i < hooks->count; ++i) {
    const UcfModule& row = hooks->rows[i];
    if (row.onEvent != nullptr && row.onEvent(ctx, code, payload, row.buffer) != 0) break;
  }
  --hooks->depth;
}

std::int32_t JudgeUcfHook(SettingsContext* ctx, std::uint16_t itemId) {
  if (ctx == nullptr) return 0;
  switch (itemId) {
    case kUcfHookCmmBuiltIn:
      // No user-added profile is selected (none selected counts as -1).
      return UcfCurrentCmmIndex(ctx) < UcfGetCmmDefault(ctx) ? 1 : 0;
    case kUcfHookCmmFull:
      return UcfGetCmmCount(ctx) >= UcfGetCmmCapacity(ctx) ? 1 : 0;
    case kUcfHookCmmFileReadable: {
      // The file named in the add-profile page is taken without a further
      // test: the control existing is enough.
      PageDescriptor* page = CtxFindPage(ctx, kCmmAddProfilePage);
      return page != nullptr && CtxFindControlById(ctx, page, kCmmFileControl) != nullptr ? 1 : 0;
    }
    case kUcfHookSeparationShort: {
      const auto copies = static_cast<std::int16_t>(CtxGetItemValue(ctx, item::dmCopies));
      const auto cycle = static_cast<std::int16_t>(CtxGetItemValue(ctx, item::kdmSeparationSheetCycle));
      return copies < cycle ? 1 : 0;
    }
    default:
      return 0;
  }
}

void UcfInstallSeams() {
  CtxSeams().ucfSendEvent = UcfSendEvent;
  CtxSeams().chapterListReset = UcfResetChapterList;
  CtxSeams().ucfGetFreeSizeLimits = UcfGetFreeSizeLimits;
  CtxSeams().ucfGetControlSizeLimits = UcfGetControlSizeLimits;
  RuleGetSources().ucfHook = JudgeUcfHook;
}
