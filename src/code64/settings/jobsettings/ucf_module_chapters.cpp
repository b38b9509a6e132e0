// Module 4: covers, chapters and cover media. Its events move the chapter
// items and the chapter list with item synchronisation and settings files,
// re-check the list against the rules and keep the chapter default trays;
// its commands copy one cover media type into the others.
#include <iterator>

#include "code64/settings/context/derived_items.h"
#include "code64/settings/context/item_ids.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/context/ucf_events.h"
#include "code64/settings/jobsettings/chapter_list.h"
#include "code64/settings/jobsettings/item_sync.h"
#include "code64/settings/jobsettings/job_side.h"
#include "code64/settings/jobsettings/settings_files.h"
#include "code64/settings/jobsettings/ucf_device_events.h"
#include "code64/settings/jobsettings/ucf_handlers.h"
#include "code64/settings/model/model_readers.h"
#include "code64/settings/model/rule_evaluator.h"

namespace {

enum : std::uint16_t {
  kItemChapterSyncFirst = item::wdmChapterNum,
  kItemChapterSyncLast = item::wdmChapterUseTray8,
};
// The cover media items of commands 303 to 307, in command order.
constexpr std::uint16_t kCoverMediaItems[] = {404, 405, 406, 407, 409};
constexpr std::uint16_t kCmdCoverMediaFirst = 303;
// The preset mark of an item's flags.
constexpr std::uint64_t kPresetMarkBits = 0x0C;

bool IsIniMode(const void* payload) {
  return payload != nullptr && static_cast<const UcfSyncAreaEvent*>(payload)->area == SyncAreaWork &&
         static_cast<const UcfSyncAreaEvent*>(payload)->mode == kSyncModeIni;
}

// A digest (FNV-1a) of the list's entries up to its first empty one.
std::uint64_t ListDigest(SettingsContext* ctx) {
  std::uint64_t h = 0xcbf29ce484222325ull;
  for (std::int32_t i = 0;; ++i) {
    const ChapterEntry* e = UcfGetChapterEntry(ctx, i);
    if (e == nullptr) break;
    const auto* bytes = reinterpret_cast<const BYTE*>(e);
    for (std::size_t k = 0; k < sizeof(ChapterEntry); ++k) h = (h ^ bytes[k]) * 0x100000001b3ull;
    if (e->page == 0) break;
  }
  return h;
}

// The list and its items as the settings ini now holds them (after a load,
// or after a save that wrote what changed).
void RememberStoredList(SettingsContext* ctx) {
  JobSide* side = JobSideOf(ctx);
  if (side == nullptr) return;
  side->chaptersStoredDigest = ListDigest(ctx);
  for (int i = 0; i < kChapterStoredItems; ++i) {
    side->chapterItemsStored[i] = CtxGetItemValue(ctx, static_cast<std::uint16_t>(kItemChapterSyncFirst + i));
  }
  side->chaptersStoredKnown = 1;
}

// Event 23 in ini mode: the list written unless it is the list this context
// found there (another process may have changed it since).
void SaveListToIni(SettingsContext* ctx) {
  const JobSide* side = JobSideOf(ctx);
  if (side == nullptr || side->chaptersStoredKnown == 0 || side->chaptersStoredDigest != ListDigest(ctx)) {
    UcfSaveChapterList(ctx, nullptr);
  }
  RememberStoredList(ctx);
}

// Runs an item's rule consequences for one chapter value and gives the value
// the rules leave.
std::uint64_t AfterRules(SettingsContext* ctx, std::uint16_t itemId, std::uint64_t value) {
  CtxSetItemValue(ctx, itemId, value);
  if (const ItemNode* node = MdlFindItemNode(itemId, ctx)) RuleApply(node, ctx);
  return CtxGetItemValue(ctx, itemId);
}

// Event 11: every entry's tray and print kind as the rules allow them now.
void RecheckEntries(SettingsContext* ctx) {
  const std::uint64_t tray = CtxGetItemValue(ctx, item::wdmChapterTray);
  const std::uint64_t print = CtxGetItemValue(ctx, item::wdmChapterPrint);
  for (std::int32_t i = 0;; ++i) {
    ChapterEntry* e = UcfGetChapterEntry(ctx, i);
    if (e == nullptr) break;
    const auto newTray = static_cast<std::uint16_t>(AfterRules(ctx, item::wdmChapterTray, e->tray));
    if (newTray != e->tray) {
      for (std::uint16_t id : kChapterUseTrayItems) {
        if (CtxGetItemValue(ctx, id) != e->tray) continue;
        CtxSetItemValue(ctx, id, newTray);
        break;
      }
      e->tray = newTray;
    }
    e->print = static_cast<BYTE>(AfterRules(ctx, item::wdmChapterPrint, e->print));
  }
  CtxSetItemValue(ctx, item::wdmChapterTray, tray);
  CtxSetItemValue(ctx, item::wdmChapterPrint, print);
}

// Event 12: the chapter items and list from the settings ini, once per
// context. The limits come first so that the list can be had when the
// synchronisation's event 18 loads it.
std::uint64_t LoadChapterSettings(SettingsContext* ctx) {
  JobSide* side = JobSideOf(ctx);
  if (side == nullptr || side->chaptersLoaded != 0) return 1;
  side->chaptersLoaded = 1;
  CtxLoadChapterLimits(ctx);
  return static_cast<std::uint64_t>(SyncLoadArea(ctx->printer, ctx, SyncAreaWork, kSyncModeIni));
}

bool CarriesPresetMark(SettingsContext* ctx) {
  const SettingsItem* item = CtxFindItem(ctx, item::wdmChapterNum);
  return item != nullptr && (item->flags & kPresetMarkBits) != 0;
}

// Event 24: the list follows a settings file that was read or written.
void FollowTransfer(SettingsContext* ctx, const UcfFileTransferredEvent* transfer) {
  if (transfer == nullptr || transfer->path == nullptr) return;
  // The quiet flag only silences message boxes: a quiet plain transfer is
  // still a plain one.
  const auto flags = static_cast<std::uint32_t>(transfer->flags) & ~QstFlagQuiet;
  auto has = [flags](std::uint32_t both) { return (flags & both) == both; };
  const bool preset = CarriesPresetMark(ctx);
  if (flags == QstFlagRead || (has(QstFlagPreset | QstFlagRead) && preset) || has(QstFlagDevice | QstFlagRead)) {
    UcfLoadChapterList(ctx, transfer->path, static_cast<std::uint32_t>(transfer->flags));
  } else if (flags == QstFlagWrite || (has(QstFlagPreset | QstFlagWrite) && preset)) {
    UcfSaveChapterList(ctx, transfer->path);
  }
}

}  // namespace

void UcfCopyMediaType(SettingsContext* ctx, std::uint16_t itemId) {
  const auto value = static_cast<std::int16_t>(CtxGetItemValue(ctx, itemId));
  for (std::uint16_t id : kCoverMediaItems) {
    if (id != itemId) CtxSetItemValue(ctx, id, static_cast<std::uint16_t>(value));
  }
}

std::uint32_t UcfChaptersOnCommand(SettingsContext* ctx, std::uint16_t code, void*) {
  if (code < kCmdCoverMediaFirst || code >= kCmdCoverMediaFirst + std::size(kCoverMediaItems)) return 0;
  UcfCopyMediaType(ctx, kCoverMediaItems[code - kCmdCoverMediaFirst]);
  return 1;
}

bool UcfChapterItemAsStored(SettingsContext* ctx, const SettingsItem* item) {
  if (item == nullptr || item->id < kItemChapterSyncFirst || item->id > kItemChapterSyncLast) return false;
  const auto id = static_cast<std::uint16_t>(item->id);
  const JobSide* side = JobSideOf(ctx);
  if (side == nullptr || side->chaptersStoredKnown == 0) return false;
  return side->chapterItemsStored[id - kItemChapterSyncFirst] == CtxGetItemValue(ctx, id);
}

std::uint32_t UcfChaptersSyncItemEvent(void* payload) {
  auto* ask = static_cast<UcfSyncItemEvent*>(payload);
  if (ask == nullptr || ask->item == nullptr) return 1;
  // A chapter item passes on to the other modules; any other is vetoed,
  // which answers the event.
  const auto id = static_cast<std::uint16_t>(ask->item->id);
  if (id >= kItemChapterSyncFirst && id <= kItemChapterSyncLast) return 0;
  ask->veto = 1;
  return 1;
}

std::uint32_t UcfChaptersOnEvent(SettingsContext* ctx, std::uint32_t code, void* payload, void*) {
  switch (code) {
    case UcfEvSyncSaveItem:
    case UcfEvSyncLoadItem:
      return UcfChaptersSyncItemEvent(payload);
    case UcfEvTransferItem:
      return 0;
    case UcfEvChapterTrayFlags:
    case UcfEvChapterDefaultTray:
    case UcfEvChapterTraysReset:
      return UcfChapterDeviceEvent(ctx, code, payload);
    case UcfEvSettingsApplied:
      RecheckEntries(ctx);
      return 1;
    case UcfEvLoadChapters: {
      const std::uint64_t result = LoadChapterSettings(ctx);
      if (payload != nullptr) static_cast<UcfLoadChaptersEvent*>(payload)->result = result;
      return 1;
    }
    case UcfEvMergeChapters:
      if (CtxGetItemValue(ctx, item::kdmFuncSelectChapter) != 0) CtxLoadChapterSettings(ctx);
      return 1;
    case UcfEvSyncLoaded:
      if (IsIniMode(payload)) {
        UcfLoadChapterList(ctx, nullptr, 0);
        RememberStoredList(ctx);
      }
      return 0;
    case UcfEvSyncSaved:
      if (IsIniMode(payload)) SaveListToIni(ctx);
      return 0;
    case UcfEvFileTransferred:
      FollowTransfer(ctx, static_cast<const UcfFileTransferredEvent*>(payload));
      return 0;
    default:
      return 0;
  }
}

std::uint32_t UcfChaptersOnEventGraphics(SettingsContext* ctx, std::uint32_t code, void* payload, void* buffer) {
  if (code == UcfEvChapterDefaultTray) return 1;
  return UcfChaptersOnEvent(ctx, code, payload, buffer);
}
