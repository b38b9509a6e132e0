// Row 4's events: the settings library's chapter events, and the UI's own
// around them: the delete button's state, the chapter dialog's close, and a
// copy of the chapter list kept with each undo level, since the list lives
// outside the settings block that the undo snapshots hold.
#include <algorithm>
#include <cstring>

#include "code64/settings/context/item_ids.h"
#include "code64/settings/context/mem_helpers.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/context/settings_lookup.h"
#include "code64/settings/context/ucf_events.h"
#include "code64/settings/jobsettings/chapter_list.h"
#include "code64/settings/jobsettings/job_side.h"
#include "code64/settings/jobsettings/ucf_handlers.h"
#include "code64/settings/jobsettings/undo_stack.h"
#include "code64/ui64/pages/cover_module.h"

namespace {

constexpr std::uint16_t kGreyMask = 0xC, kGreyDisabled = 1 << 2;
constexpr std::uint64_t kButtonOk = IDOK, kButtonCancel = IDCANCEL;

// The module buffer's block: one copy of the chapter list per undo level,
// indexed by the stack's depth after the level's push (1 is slot 0). A
// level dropped without a restore leaves its slot to the next push at that
// depth; a push while there is no list marks the slot empty.
struct UndoCopies {
  ChapterEntry* levels[kUndoMaxDepth];
  BYTE held[kUndoMaxDepth];
  std::int32_t entries;  // entries of each copy
};

UndoCopies*& CopiesOf(void* buffer) { return *static_cast<UndoCopies**>(buffer); }

void FreeCopies(void* buffer) {
  UndoCopies*& copies = CopiesOf(buffer);
  if (copies == nullptr) return;
  for (ChapterEntry* level : copies->levels) MemFree(level);
  MemFree(copies);
  copies = nullptr;
}

// The slot of the level on top of the stack; -1 outside the stack.
std::int32_t TopSlot(SettingsContext* ctx) {
  const std::int32_t depth = ctx->work != nullptr ? ctx->work->undoDepth : 0;
  return depth >= 1 && depth <= kUndoMaxDepth ? depth - 1 : -1;
}

// The chapter list's first entry and its usable entries, or null.
ChapterEntry* ListOf(SettingsContext* ctx, std::int32_t* entries) {
  *entries = UcfChapterCapacity(ctx);
  JobSide* side = JobSideOf(ctx);
  return *entries > 0 && side != nullptr ? side->chapters : nullptr;
}

void SaveWithPush(SettingsContext* ctx, void* buffer) {
  const std::int32_t slot = TopSlot(ctx);
  if (slot < 0) return;
  std::int32_t entries = 0;
  const ChapterEntry* list = ListOf(ctx, &entries);
  UndoCopies*& copies = CopiesOf(buffer);
  if (list != nullptr && copies == nullptr) {
    copies = static_cast<UndoCopies*>(MemAllocZero(sizeof(UndoCopies)));
    if (copies != nullptr) copies->entries = entries;
  }
  if (copies == nullptr) return;
  copies->held[slot] = 0;
  if (list == nullptr) return;
  // Every copy has the capacity the list had at the first push; the list
  // keeps its capacity for the context's life.
  const std::size_t bytes = static_cast<std::size_t>(std::min(entries, copies->entries)) * sizeof(ChapterEntry);
  if (copies->levels[slot] == nullptr) {
    copies->levels[slot] =
        static_cast<ChapterEntry*>(MemAllocZero(static_cast<std::size_t>(copies->entries) * sizeof(ChapterEntry)));
  }
  if (copies->levels[slot] == nullptr) return;
  std::memcpy(copies->levels[slot], list, bytes);
  copies->held[slot] = 1;
}

void RestoreWithPop(SettingsContext* ctx, void* buffer) {
  const std::int32_t slot = TopSlot(ctx);
  UndoCopies* copies = CopiesOf(buffer);
  if (slot < 0 || copies == nullptr || copies->held[slot] == 0) return;
  std::int32_t entries = 0;
  ChapterEntry* list = ListOf(ctx, &entries);
  if (list == nullptr) return;
  const std::size_t bytes = static_cast<std::size_t>(std::min(entries, copies->entries)) * sizeof(ChapterEntry);
  std::memcpy(list, copies->levels[slot], bytes);
  copies->held[slot] = 0;
}

// Event 3 for the delete button: disabled without a selection in the list
// of the same page or on an empty row.
std::uint32_t DeleteButtonState(SettingsContext* ctx, UcfControlLockEvent* query) {
  if (query == nullptr || query->control == nullptr || query->control->controlId != kChapterDelete) return 0;
  ControlEntry* list = query->page != nullptr ? CtxFindControlById(ctx, query->page, kChapterList) : nullptr;
  const LRESULT row = list != nullptr && list->hwnd != nullptr ? SendMessageW(list->hwnd, LB_GETCURSEL, 0, 0) : LB_ERR;
  const ChapterEntry* e = row >= 0 ? UcfGetChapterEntry(ctx, static_cast<std::int32_t>(row)) : nullptr;
  if (e == nullptr || e->page == 0) {
    query->control->state = static_cast<std::uint16_t>((query->control->state & ~kGreyMask) | kGreyDisabled);
    query->handled = 1;
  }
  return 1;
}

// Event 25: the chapter dialog closed; OK collects the trays, Cancel puts
// back the count the last delete or clear changed.
void DialogClosed(SettingsContext* ctx, const UcfSubDialogButtonEvent* e) {
  if (e == nullptr || e->page == nullptr || e->page->pageId != kPageChapter) return;
  if (e->button == kButtonOk) ChapterCollectTrays(ctx);
  if (e->button == kButtonCancel) {
    if (const JobSide* side = JobSideOf(ctx)) CtxSetItemValue(ctx, item::wdmChapterNum, side->chapterNumBefore);
  }
}

}  // namespace

std::uint32_t ChaptersEvent(SettingsContext* ctx, std::uint32_t code, void* payload, void* buffer) {
  // The question asked for every row of a save or load comes first.
  if (code == UcfEvSyncSaveItem || code == UcfEvSyncLoadItem) return UcfChaptersSyncItemEvent(payload);
  switch (code) {
    case UcfEvInstalled:
      if (buffer != nullptr) CopiesOf(buffer) = nullptr;
      return 0;
    case UcfEvRemoving:
      if (buffer != nullptr) FreeCopies(buffer);
      return 0;
    case UcfEvControlLock:
      return DeleteButtonState(ctx, static_cast<UcfControlLockEvent*>(payload));
    case UcfEvSubDialogButton:
      DialogClosed(ctx, static_cast<const UcfSubDialogButtonEvent*>(payload));
      return 0;
    case UcfEvUndoPushed:
      if (buffer != nullptr) SaveWithPush(ctx, buffer);
      return 0;
    case UcfEvUndoPopped:
      if (buffer != nullptr) RestoreWithPop(ctx, buffer);
      return 0;
    default:
      return UcfChaptersOnEvent(ctx, code, payload, buffer);
  }
}
