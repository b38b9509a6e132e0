// A settings context for the benchmarks: a copied item table, a zeroed work
// area and settings block (part offsets written) and its own copy of the
// template's driver constants. Context creation proper is not involved.
#pragma once
#include "code64/settings/context/item_tables.h"
#include "code64/settings/context/mem_helpers.h"
#include "code64/settings/context/settings_block.h"
#include "code64/settings/context/settings_context.h"

namespace kvdlbench {

struct BenchContext {
  SettingsContext ctx{};
  BenchContext() {
    ctx.items = CtxCopyItemTable(CtxGetItemDefs());
    ctx.work = static_cast<SettingsWorkArea*>(MemAllocZero(sizeof(SettingsWorkArea)));
    ctx.block = static_cast<BYTE*>(MemAllocZero(kSettingsBlockSize));
    DmInitSectionOffsets(ctx.block);
    ctx.constants = static_cast<DriverConstants*>(MemAllocZero(sizeof(DriverConstants)));
    *ctx.constants = *CtxGetTemplateConstants();
  }
  ~BenchContext() {
    MemFree(ctx.constants);
    MemFree(ctx.block);
    MemFree(ctx.work);
    CtxFreeItemTable(ctx.items);
  }
  BenchContext(const BenchContext&) = delete;
  BenchContext& operator=(const BenchContext&) = delete;
};

}  // namespace kvdlbench
