// Version comparison and the stepwise conversion of old settings.
#include "code64/settings/context/settings_version.h"

#include <cstring>

#include "code64/settings/context/env_locks.h"
#include "code64/settings/context/item_ids.h"
#include "code64/settings/context/item_validation.h"
#include "code64/settings/context/library_seams.h"
#include "code64/settings/context/mem_helpers.h"
#include "code64/settings/context/settings_block.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/context/settings_lookup.h"
#include "code64/settings/model/rule_evaluator.h"

namespace {
// Versions below this hundred are never converted.
constexpr std::uint32_t kFirstConvertibleFamily = 3;

// The item ranges a lock-default copy from printer data is checked in.
struct ItemRange {
  std::uint16_t first;
  std::uint16_t last;
};
constexpr ItemRange kLockDefaultRanges[] = {{35, 696}, {10001, 10434}, {1453, 1543}};

// What a rebuild keeps of the context and puts back: the settings block, the
// change-flag word, the modified mark and every item's changed mark (later
// saves write the items marked changed).
struct KeptSettings {
  BYTE* block = nullptr;
  std::uint64_t* itemFlags = nullptr;
  std::uint32_t changeFlags = 0;
  std::int32_t modified = 0;
  ~KeptSettings() {
    MemFree(block);
    MemFree(itemFlags);
  }
  bool Keep(SettingsContext* ctx, std::uint32_t size) {
    const int rows = ctx->items != nullptr ? ctx->items->count : 0;
    block = static_cast<BYTE*>(MemAllocZero(size));
    itemFlags = static_cast<std::uint64_t*>(MemAllocZero(sizeof(std::uint64_t) * (rows > 0 ? rows : 1)));
    if (block == nullptr || itemFlags == nullptr) return false;
    std::memcpy(block, ctx->block, size);
    for (int row = 0; row < rows; ++row) itemFlags[row] = ctx->items->rows[row].flags;
    changeFlags = ctx->work->changeFlags;
    modified = ctx->work->modified;
    return true;
  }
  void Restore(SettingsContext* ctx, std::uint32_t size) const {
    std::memcpy(ctx->block, block, size);
    const int rows = ctx->items != nullptr ? ctx->items->count : 0;
    for (int row = 0; row < rows; ++row) ctx->items->rows[row].flags = itemFlags[row];
    ctx->work->changeFlags = changeFlags;
    ctx->work->modified = modified;
  }
};
}  // namespace

VersionRelation EnvCompareVersion(std::uint32_t a, std::uint32_t b) {
  const std::uint32_t familyA = a / 100, familyB = b / 100;
  if (familyA < kFirstConvertibleFamily && familyB < kFirstConvertibleFamily) return VersionRelation::NotComparable;
  if (familyA == familyB) return a % 100 < b % 100 ? VersionRelation::OlderStep : VersionRelation::NotOlder;
  return familyA > familyB ? VersionRelation::NotOlder : VersionRelation::NotComparable;
}

int CtxRunConvertSteps(std::uint32_t oldVersion, std::uint32_t newVersion, SettingsContext* ctx) {
  const SymbolRow* symbol = CtxFindSymbolByName(kConvertSymbol);
  if (ctx == nullptr || symbol == nullptr || symbol->number == 0) return 0;
  // One application per step; the rule may jump ahead by setting the step.
  for (std::uint64_t step = std::uint64_t{oldVersion} + 1; step <= newVersion; ++step) {
    CtxSetItemValue(ctx, item::wdmConvertVersion, step);
    RuleApplyBySymbol(symbol->number, 0, ctx);
    const std::uint64_t reached = CtxGetItemValue(ctx, item::wdmConvertVersion);
    if (reached >= newVersion) break;
  }
  return 1;
}

int DmCheckVersion(const DEVMODEW* dm) {
  if (dm == nullptr) return -1;
  const auto driver = static_cast<std::uint32_t>(CtxGetConstNumber(nullptr, DrvConstPrivVersion));
  return static_cast<int>(EnvCompareVersion(DmGetPrivVersion(dm), driver));
}

void CtxRevalidateItemRange(SettingsContext* ctx, std::uint16_t first, std::uint16_t last) {
  if (ctx == nullptr) return;
  for (std::uint32_t id = first; id <= last; ++id) {
    SettingsItem* item = CtxFindItem(ctx, static_cast<std::uint16_t>(id));
    if (item == nullptr) continue;
    // A text or buffer reads as its address, which is no value to judge.
    const ValueKind kind = ItemTypeKind(item->type);
    if (IsTextKind(kind) || IsBufferKind(kind)) continue;
    const auto value = static_cast<std::uint32_t>(CtxReadItemValue(ctx, item));
    CtxValidateItemValue(static_cast<std::int16_t>(id), value, ctx);
  }
}

int CtxRebuildLockDefault(SettingsContext* ctx) {
  if (ctx == nullptr || ctx->work == nullptr || ctx->block == nullptr || ctx->work->lockDefault == nullptr) return 0;
  const std::uint32_t size = CtxGetSettingsBlockSize();
  KeptSettings kept;
  if (!kept.Keep(ctx, size)) return 0;
  const SettingsSeams& seams = CtxSeams();
  {
    // The default section is written back into the settings ini as a whole.
    EnvDriverMutexScope lock(ctx);
    const bool fromSection = seams.prsLoadDefaultSection != nullptr && seams.prsLoadDefaultSection(ctx) != 0;
    // Without a default section the printer data's copy stands in, checked
    // against the model. A printer without that copy either keeps the
    // context's settings as its defaults rather than an empty block.
    if (!fromSection && seams.lockReadDefaultData != nullptr && seams.lockReadDefaultData(ctx->printer, ctx) != 0) {
      std::memcpy(ctx->block, ctx->work->lockDefault, size);
      for (const ItemRange& r : kLockDefaultRanges) CtxRevalidateItemRange(ctx, r.first, r.last);
    }
    std::memcpy(ctx->work->lockDefault, ctx->block, size);
    if (seams.lockWriteDefaultData != nullptr) seams.lockWriteDefaultData(ctx->printer, ctx);
    if (seams.prsSaveDefaultSection != nullptr) seams.prsSaveDefaultSection(ctx);
  }
  kept.Restore(ctx, size);
  return 1;
}
