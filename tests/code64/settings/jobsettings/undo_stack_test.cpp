// The undo stack: nested trials of any depth give each pop the level of its
// push, an empty stack changes nothing, restores clear the changed marks;
// the item-table copy puts the rows back.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "../item_context.h"
#include "code64/settings/context/library_seams.h"
#include "code64/settings/context/ucf_events.h"
#include "code64/settings/jobsettings/undo_stack.h"
#include "undo_levels.h"

namespace kvdltest {
namespace {

constexpr std::uint16_t kCopies = 12;    // dmCopies, a 16-bit item
constexpr std::uint16_t kFormName = 20;  // dmFormName, a text item

std::vector<std::uint32_t>& Events() {
  static std::vector<std::uint32_t> events;
  return events;
}

class UndoStack : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = CtxSeams();
    Events().clear();
    CtxSeams().ucfSendEvent = [](SettingsContext*, std::uint32_t code, void*) { Events().push_back(code); };
  }
  void TearDown() override {
    FreeUndoLevels(ctx());
    CtxSeams() = saved_;
  }
  SettingsContext* ctx() { return items_.get(); }
  std::uint64_t Copies() { return CtxGetItemValue(ctx(), kCopies); }
  void SetCopies(std::uint64_t v) { CtxSetItemValue(ctx(), kCopies, v); }

  ItemContext items_;
  SettingsSeams saved_{};
};

TEST_F(UndoStack, NestedTrialsGiveBackTheirOwnLevelAndAnEmptyPopChangesNothing) {
  // Four nested trials, each changing the value its push saved.
  SetCopies(1);
  for (std::uint64_t v = 2; v <= 5; ++v) {
    PrsPushUndo(ctx());
    SetCopies(v);
  }
  for (std::uint64_t expect = 4; expect >= 1; --expect) {
    EXPECT_EQ(PrsPopUndo(ctx(), 1), 1);
    EXPECT_EQ(Copies(), expect);
  }
  // A fifth pop has nothing to give back.
  SetCopies(9);
  ctx()->work->modified = 1;
  EXPECT_EQ(PrsPopUndo(ctx(), 1), 0);
  EXPECT_EQ(Copies(), 9u);
  EXPECT_EQ(ctx()->work->modified, 1);
  EXPECT_EQ(ctx()->work->undoDepth, 0);
  // Four pushes and four restoring pops send events 26 and 27 each.
  EXPECT_EQ(std::count(Events().begin(), Events().end(), UcfEvUndoPushed), 4);
  EXPECT_EQ(std::count(Events().begin(), Events().end(), UcfEvUndoPopped), 4);
}

TEST_F(UndoStack, KeepingPopsShiftWithoutRestoring) {
  SetCopies(1);
  PrsPushUndo(ctx());
  SetCopies(2);
  PrsPushUndo(ctx());
  SetCopies(3);
  EXPECT_EQ(PrsPopUndo(ctx(), 0), 1);  // the inner trial is kept
  EXPECT_EQ(Copies(), 3u);
  EXPECT_EQ(PrsPopUndo(ctx(), 1), 1);  // the outer one gives back its level
  EXPECT_EQ(Copies(), 1u);
}

TEST_F(UndoStack, DeepStacksKeepEveryLevelUpToTheBound) {
  // Pushing past the bound gives up the oldest levels only.
  const std::uint64_t pushes = kUndoMaxDepth + 2;
  for (std::uint64_t v = 0; v < pushes; ++v) {
    SetCopies(v);
    PrsPushUndo(ctx());
  }
  EXPECT_EQ(ctx()->work->undoDepth, kUndoMaxDepth);
  for (std::uint64_t v = pushes; v-- > pushes - kUndoMaxDepth;) {
    ASSERT_EQ(PrsPopUndo(ctx(), 1), 1) << v;
    EXPECT_EQ(Copies(), v);
  }
  EXPECT_EQ(PrsPopUndo(ctx(), 1), 0);
}

TEST_F(UndoStack, RestoreBringsBackFlagsAndClearsMarks) {
  CtxAddChangeFlags(ctx(), 0x20000000u | 0x10);
  CtxSetItemText(ctx(), CtxFindItem(ctx(), kFormName), u"Before");
  PrsPushUndo(ctx());
  CtxSetItemText(ctx(), CtxFindItem(ctx(), kFormName), u"After, longer");
  CtxAddChangeFlags(ctx(), 0x4000000u);
  ASSERT_EQ(PrsPopUndo(ctx(), 1), 1);
  WCHAR text[64] = {};
  CtxGetItemText(ctx(), CtxFindItem(ctx(), kFormName), text, 64);
  EXPECT_EQ(std::u16string(text), u"Before");
  EXPECT_EQ(CtxGetChangeFlags(ctx()), 0x20000010u);
  EXPECT_EQ(ctx()->work->modified, 0);
  EXPECT_EQ(CtxFindItem(ctx(), kFormName)->flags & kItemFlagChangedMask, 0u);
}

TEST_F(UndoStack, ClearingHighChangeFlagsReachesEveryLevel) {
  // Levels in the work area and beyond it lose bits 28-31 alike.
  CtxAddChangeFlags(ctx(), 0x30000000u);
  for (int i = 0; i < 6; ++i) PrsPushUndo(ctx());
  CtxClearChangeFlags(ctx(), 0x10000000u);
  for (int i = 0; i < 6; ++i) {
    ASSERT_EQ(PrsPopUndo(ctx(), 1), 1);
    EXPECT_EQ(CtxGetChangeFlags(ctx()), 0x20000000u) << i;
  }
}

TEST_F(UndoStack, ItemTableCopyPutsTheRowsBack) {
  SettingsItem* item = CtxFindItem(ctx(), kCopies);
  item->flags &= ~kItemFlagChangedMask;
  PrsItemTableCopy* copy = PrsSnapshotItemTable(ctx());
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->count, ctx()->items->count);
  SetCopies(7);  // marks the item changed
  EXPECT_NE(item->flags & kItemFlagChangedMask, 0u);
  PrsRestoreItemTable(ctx(), copy);
  EXPECT_EQ(item->flags & kItemFlagChangedMask, 0u);
  EXPECT_EQ(Copies(), 7u);  // values are not the table's
  PrsRestoreItemTable(ctx(), nullptr);
}

}  // namespace
}  // namespace kvdltest
