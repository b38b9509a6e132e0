// A settings context with a copied item table, a zeroed settings block (part
// offsets written), an open snapshot and a LockDefault copy, for tests of the
// item access; whatever undo levels a test pushes are freed with it. Context creation proper is not involved.
#pragma once
#include <cstring>

#include "code64/settings/context/item_tables.h"
#include "code64/settings/context/mem_helpers.h"
#include "code64/settings/context/settings_block.h"
#include "code64/settings/context/settings_items.h"

namespace kvdltest {

class ItemContext {
 public:
  explicit ItemContext(bool withBlock = true) {
    std::memset(&ctx_, 0, sizeof ctx_);
    ctx_.items = CtxCopyItemTable(CtxGetItemDefs());
    ctx_.work = static_cast<SettingsWorkArea*>(MemAllocZero(sizeof(SettingsWorkArea)));
    ctx_.pages = CtxGetTemplatePages();
    if (withBlock) {
      ctx_.block = static_cast<BYTE*>(MemAllocZero(kSettingsBlockSize));
      DmInitSectionOffsets(ctx_.block);
      ctx_.work->openSnapshot = static_cast<BYTE*>(MemAllocZero(kSettingsBlockSize));
      ctx_.work->lockDefault = static_cast<BYTE*>(MemAllocZero(kSettingsBlockSize));
    }
  }
  ~ItemContext() {
    // Undo levels a test pushed (and the block a pop keeps for the next push)
    // go with the work area.
    CtxFreeUndoLevels(ctx_.work);
    MemFree(ctx_.work->openSnapshot);
    MemFree(ctx_.work->lockDefault);
    MemFree(ctx_.work);
    MemFree(ctx_.block);
    CtxFreeItemTable(ctx_.items);
  }
  ItemContext(const ItemContext&) = delete;
  ItemContext& operator=(const ItemContext&) = delete;

  SettingsContext* get() { return &ctx_; }
  BYTE* block() { return ctx_.block; }
  SettingsItem* item(std::uint16_t id) { return CtxFindItem(&ctx_, id); }

 private:
  SettingsContext ctx_;
};

}  // namespace kvdltest
