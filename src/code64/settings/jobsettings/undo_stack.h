// The undo stack of a context's settings block (level 0 the newest, each
// level a copy of the block and of the change-flag word) and the copy of an
// item table around an operation whose marks on the items must not survive.
//
// The usual pattern is push, change the context, then pop with restore = 1
// to put every value back (a trial) or with 0 to keep the changes. Pushes
// and pops nest: each pop answers the push it pairs with, however deep.
#pragma once
#include <cstdint>

#include "code64/settings/context/settings_context.h"

// Levels beyond this depth drop the oldest one (worst case 64 copies of the
// 10732-byte settings block, 687 KB).
inline constexpr std::int32_t kUndoMaxDepth = 64;

// Pushes the settings block and the change-flag word, then sends event 26:
// 1. 0 when no block for the level can be had (or there is no settings
// block), and the stack stays as it was: a caller that changes the settings
// to put them back with PrsPopUndo must not go on then.
int PrsPushUndo(SettingsContext* ctx);
// Pops the newest level: restore != 0 copies it back into the block and the
// change-flag word, clears the modified flag and every item's changed mark,
// and sends event 27; restore = 0 keeps the current values. 1 when a level
// was popped (and, with restore, put back); 0 on an empty stack, which
// changes nothing.
int PrsPopUndo(SettingsContext* ctx, int restore);

// The settings pushed for changes that are put back when the scope ends, on
// every road out of it (a return, an exception). Throws std::bad_alloc when
// the level cannot be had, so that the export around answers failure with
// nothing changed.
class PrsUndoScope {
 public:
  explicit PrsUndoScope(SettingsContext* ctx);
  ~PrsUndoScope() { PrsPopUndo(ctx_, 1); }
  PrsUndoScope(const PrsUndoScope&) = delete;
  PrsUndoScope& operator=(const PrsUndoScope&) = delete;

 private:
  SettingsContext* ctx_;
};

// A copy of the item table's count, its row pointer and all its rows; null
// when memory runs out.
struct PrsItemTableCopy {
  std::int16_t count;
  SettingsItem* table;  // the rows copied from
  SettingsItem* rows;   // the copy; null when it could not be had
};
PrsItemTableCopy* PrsSnapshotItemTable(SettingsContext* ctx);
// Copies the saved rows back over the table they came from and frees the
// copy; a null copy, a copy without rows or a context whose table is no
// longer the one copied frees what there is and restores nothing.
void PrsRestoreItemTable(SettingsContext* ctx, PrsItemTableCopy* copy);
