// Version comparison and the stepwise conversion of old settings.
#include "code64/settings/context/settings_version.h"

#include "code64/settings/context/settings_block.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/context/settings_lookup.h"
#include "code64/settings/model/rule_evaluator.h"

namespace {
// Versions below this hundred are never converted.
constexpr std::uint32_t kFirstConvertibleFamily = 3;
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
    CtxSetItemValue(ctx, kItemConvertVersion, step);
    RuleApplyBySymbol(symbol->number, 0, ctx);
    const std::uint64_t reached = CtxGetItemValue(ctx, kItemConvertVersion);
    if (reached >= newVersion) break;
  }
  return 1;
}

int DmCheckVersion(const DEVMODEW* dm) {
  if (dm == nullptr) return -1;
  const auto driver = static_cast<std::uint32_t>(CtxGetConstNumber(nullptr, DrvConstPrivVersion));
  return static_cast<int>(EnvCompareVersion(DmGetPrivVersion(dm), driver));
}
