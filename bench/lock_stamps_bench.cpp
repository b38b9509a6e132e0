// The default lock's stamp copies: LockSaveStamps for 32 stored stamps
// against 32 bare loads and saves of the same stamps into the same lock
// sections of the same settings ini, measured in the same run: the step runs
// at least half as fast.
#include <benchmark/benchmark.h>

#include <string>

#include "bench_check.h"
#include "bench_printer.h"
#include "code64/settings/context/ini_access.h"
#include "code64/settings/context/item_ids.h"
#include "code64/settings/context/settings_context.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/context/settings_paths.h"
#include "code64/settings/jobsettings/settings_files.h"
#include "code64/settings/jobsettings/stamps_quality.h"
#include "code64/settings/jobsettings/stored_lists.h"
#include "code64/ui64/entry/ui_record.h"
#include "code64/ui64/entry/ui_seams.h"
#include "code64/ui64/pages/lock_module.h"
#include "code64/ui64/pages/stamp_module.h"

namespace {

// Stores a full list of distinctly named stamps in a UI context, then times two ways of copying
// them into the lock sections. Each iteration runs LockSaveStamps first and the bare load and save
// pairs second, summing thread CPU time for each. After either one the last lock section is read
// back, outside the timed spans. The first failure stops the loop and is reported once the context
// has been released.
constexpr std::uint16_t kFull = CtxFlagNoMutex | kBuildTypeFull;

// Two digits for each index, so 7 gives "Stamp 07" and 31 gives "Stamp 31"; the form holds up to
// 99.
std::u16string StampName(int i) {
  return u"Stamp " + std::u16string{static_cast<char16_t>(u'0' + i / 10), static_cast<char16_t>(u'0' + i % 10)};
}

bool StoreStamps(SettingsContext* ctx) {
  CtxSetItemValue(ctx, item::kdmWmKind, 1);
  for (int i = 0; i < kStampListMax; ++i) {
    const std::u16string name = StampName(i);
    // The save takes its stamp from the context, so the name has to be set before each
    // PrsSaveStamp.
    CtxSetItemText(ctx, CtxFindItem(ctx, item::wdmWmCharName), name.c_str());
    if (PrsSaveStamp(ctx, i) != 1) return false;
  }
  PrsSetStampCount(ctx, kStampListMax);
  // Reading the count back catches a store that did not keep the full number.
  return PrsGetStampCount(ctx) == kStampListMax;
}

// The bare pairs: each stamp loaded and saved into its lock section.
bool LoadAndSavePairs(SettingsContext* ctx) {
  bool ok = true;
  for (int i = 0; i < kStampListMax; ++i) {
    PrsLoadStamp(ctx, i);
    WCHAR section[kStoredKeyChars] = {};
    LockFormatStampSection(section, i, ctx);
    // The call stands before "&& ok", so the remaining stamps are still saved after one fails and
    // the amount of work stays the same. The ini path is fetched inside the callback, and its cost
    // therefore belongs to each pair.
    ok = PrsWithSectionAsPrinter(ctx, section, [&] {
           const std::u16string ini = CtxGetSettingsIniPath(ctx);
           return QstSaveSettings(ctx->printer, ini.c_str(), QstFlagStamp, ctx);
         }) == 1 &&
         ok;
  }
  return ok;
}

// The last stamp's lock section names it.
bool LastLockSectionWritten(SettingsContext* ctx) {
  WCHAR section[kStoredKeyChars] = {};
  LockFormatStampSection(section, kStampListMax - 1, ctx);
  const WCHAR* key = CtxGetItemName(ctx, item::wdmWmCharName);
  WCHAR value[64] = {};
  IniGetString(section, key, u"", value, 64, CtxGetSettingsIniPath(ctx));
  // Stamp names differ by index, so another stamp's name in this section does not pass.
  return key != nullptr && std::u16string(value) == StampName(kStampListMax - 1);
}

void BM_LockSaveStampsAgainstPairs(benchmark::State& state) {
  kvdlbench::SamplePrinter p;
  if (!p.Ready(state)) return;
  WCHAR dir[kMaxPathChars] = {};
  if (!kvdlbench::Check(state, PrnFindSettingsDir(dir, kMaxPathChars, p.printer) > 0, "no settings directory")) return;
  CreateDirectoryW(dir, nullptr);
  // Comes before CtxCreate; the check after it demands a UI record along with the context.
  UiInstallSeams();
  SettingsContext* ctx = CtxCreate(p.printer, p.printer, nullptr, kFull, CallerKindUi, 0, nullptr);
  if (!kvdlbench::Check(state, ctx != nullptr && UiRecordOf(ctx) != nullptr, "context creation failed")) return;
  bool ok = StoreStamps(ctx);
  double step = 0, pairs = 0;
  for (auto _ : state) {
    // Stops before anything is timed if the stamps could not be stored.
    if (!ok) break;
    double start = kvdlbench::ThreadCpuSeconds();
    LockSaveStamps(ctx);
    step += kvdlbench::ThreadCpuSeconds() - start;
    ok = LastLockSectionWritten(ctx);
    start = kvdlbench::ThreadCpuSeconds();
    ok = LoadAndSavePairs(ctx) && ok;
    pairs += kvdlbench::ThreadCpuSeconds() - start;
    ok = ok && LastLockSectionWritten(ctx);
  }
  CtxRelease(ctx, CtxReleaseDestroy);
  if (!kvdlbench::Check(state, ok, "the lock sections did not hold the 32 stamps")) return;
  // Time of the pairs over time of the step, so higher is better: 10 ms of pairs against 20 ms of
  // the step gives 0.5. A zero step time gives 0, which is below the bound.
  const double rate = step > 0 ? pairs / step : 0;
  kvdlbench::AtLeast(state, "rate", rate, 0.5, "LockSaveStamps vs bare load+save of 32 stamps, rate");
}
BENCHMARK(BM_LockSaveStampsAgainstPairs)->Iterations(10)->Unit(benchmark::kMillisecond);

}  // namespace
