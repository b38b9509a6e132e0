// The depth-tracked undo stack: the three newest levels in the work area's
// undoSnapshot/undoFlags, older ones in its overflow array.
#include "code64/settings/jobsettings/undo_stack.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "code64/settings/context/library_seams.h"
#include "code64/settings/context/mem_helpers.h"
#include "code64/settings/context/settings_block.h"
#include "code64/settings/context/ucf_events.h"

namespace {

constexpr std::int32_t kLevelsInWorkArea = 3;
constexpr std::int32_t kOverflowCapacity = kUndoMaxDepth - kLevelsInWorkArea;

BYTE* NewLevelBlock() { return static_cast<BYTE*>(MemAllocZero(kSettingsBlockSize)); }

// Frees the oldest overflow level to make room.
void DropOldest(SettingsWorkArea& w) {
  MemFree(w.undoOverflow[0].block);
  std::memmove(w.undoOverflow, w.undoOverflow + 1, sizeof(UndoLevel) * static_cast<std::size_t>(w.undoOverflowCount - 1));
  --w.undoOverflowCount;
  --w.undoDepth;
}

}  // namespace

int PrsPushUndo(SettingsContext* ctx) {
  if (ctx == nullptr || ctx->work == nullptr || ctx->block == nullptr) return 0;
  SettingsWorkArea& w = *ctx->work;
  const bool full = w.undoDepth >= kLevelsInWorkArea;
  if (full && w.undoOverflow == nullptr) {
    w.undoOverflow = static_cast<UndoLevel*>(MemAllocZero(sizeof(UndoLevel) * kOverflowCapacity));
  }
  // The block for the new level 0: level 2's while it is free (or given up
  // when the overflow cannot be had), else a new one while level 2 moves
  // into the overflow. Without a block the stack stays as it was.
  const bool spill = full && w.undoOverflow != nullptr;
  BYTE* top = spill ? nullptr : w.undoSnapshot[2];
  if (top == nullptr) top = NewLevelBlock();
  if (top == nullptr) return 0;
  if (spill) {
    if (w.undoOverflowCount == kOverflowCapacity) DropOldest(w);
    w.undoOverflow[w.undoOverflowCount++] = UndoLevel{w.undoSnapshot[2], w.undoFlags[2]};
  } else if (full) {
    // No room for older levels: the oldest of the three is given up.
    --w.undoDepth;
  }
  w.undoSnapshot[2] = w.undoSnapshot[1];
  w.undoFlags[2] = w.undoFlags[1];
  w.undoSnapshot[1] = w.undoSnapshot[0];
  w.undoFlags[1] = w.undoFlags[0];
  w.undoSnapshot[0] = top;
  w.undoFlags[0] = w.changeFlags;
  std::memcpy(top, ctx->block, kSettingsBlockSize);
  ++w.undoDepth;
  SeamSendEvent(ctx, UcfEvUndoPushed, nullptr);
  return 1;
}

PrsUndoScope::PrsUndoScope(SettingsContext* ctx) : ctx_(ctx) {
  if (PrsPushUndo(ctx) == 0) throw std::bad_alloc();
}

int PrsPopUndo(SettingsContext* ctx, int restore) {
  if (ctx == nullptr || ctx->work == nullptr || ctx->work->undoDepth <= 0) return 0;
  SettingsWorkArea& w = *ctx->work;
  int result = 1;
  if (restore != 0) {
    if (w.undoSnapshot[0] != nullptr && ctx->block != nullptr) {
      std::memcpy(ctx->block, w.undoSnapshot[0], kSettingsBlockSize);
      w.changeFlags = w.undoFlags[0];
      w.modified = 0;
      if (ctx->items != nullptr && ctx->items->rows != nullptr) {
        for (std::int16_t i = 0; i < ctx->items->count; ++i) ctx->items->rows[i].flags &= ~kItemFlagChangedMask;
      }
      SeamSendEvent(ctx, UcfEvUndoPopped, nullptr);
    } else {
      result = 0;
    }
  }
  // The levels move up; the popped block is reused as level 2 unless an
  // older level comes down from the overflow.
  BYTE* popped = w.undoSnapshot[0];
  w.undoSnapshot[0] = w.undoSnapshot[1];
  w.undoFlags[0] = w.undoFlags[1];
  w.undoSnapshot[1] = w.undoSnapshot[2];
  w.undoFlags[1] = w.undoFlags[2];
  if (w.undoOverflowCount > 0) {
    const UndoLevel older = w.undoOverflow[--w.undoOverflowCount];
    w.undoSnapshot[2] = older.block;
    w.undoFlags[2] = older.flags;
    MemFree(popped);
  } else {
    w.undoSnapshot[2] = popped;
  }
  --w.undoDepth;
  return result;
}

PrsItemTableCopy* PrsSnapshotItemTable(SettingsContext* ctx) {
  if (ctx == nullptr || ctx->items == nullptr) return nullptr;
  auto* copy = static_cast<PrsItemTableCopy*>(MemAllocZero(sizeof(PrsItemTableCopy)));
  if (copy == nullptr) return nullptr;
  copy->count = ctx->items->count;
  copy->table = ctx->items->rows;
  const std::size_t bytes = sizeof(SettingsItem) * static_cast<std::size_t>(std::max<std::int16_t>(copy->count, 0));
  if (bytes != 0 && copy->table != nullptr) {
    copy->rows = static_cast<SettingsItem*>(MemAllocZero(bytes));
    if (copy->rows != nullptr) std::memcpy(copy->rows, copy->table, bytes);
  }
  return copy;
}

void PrsRestoreItemTable(SettingsContext* ctx, PrsItemTableCopy* copy) {
  if (copy == nullptr) return;
  if (copy->rows != nullptr && ctx != nullptr && ctx->items != nullptr && ctx->items->rows == copy->table &&
      ctx->items->count == copy->count) {
    std::memcpy(ctx->items->rows, copy->rows, sizeof(SettingsItem) * static_cast<std::size_t>(copy->count));
  }
  MemFree(copy->rows);
  MemFree(copy);
}
