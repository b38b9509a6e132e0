// Scenario export of a printer with 16 presets and 8 quality sets: the
// scenario folder made, the settings saved into the scenario file and the
// export of its 25 files and the list file are to cost at most three times
// saving the same 25 settings files with plain saves, measured in the same
// run.
#include <benchmark/benchmark.h>

#include <string>

#include "bench_check.h"
#include "bench_printer.h"
#include "code64/settings/context/context_seams.h"
#include "code64/settings/context/settings_context.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/context/settings_paths.h"
#include "code64/settings/jobsettings/free_size_slots.h"
#include "code64/settings/jobsettings/presets.h"
#include "code64/settings/jobsettings/settings_files.h"
#include "code64/settings/jobsettings/stamps_quality.h"
#include "code64/settings/jobsettings/stored_lists.h"
#include "code64/ui64/entry/scenario_export.h"
#include "code64/ui64/entry/ui_seams.h"
#include "code64/ui64/pages/user_lists.h"
#include "platform/sync/clock.h"

namespace {

constexpr std::uint16_t kFull = CtxFlagNoMutex | kBuildTypeFull;
constexpr int kPresets = 16;
constexpr int kQualitySets = 8;
constexpr const WCHAR* kUserFile = u"C:\\office.qst";

std::u16string Num(int i) {
  const std::string s = std::to_string(i);
  return std::u16string(s.begin(), s.end());
}

// The printer's lists: ten custom sizes, a stamp, the presets and quality
// sets, each saved from the context into its file. False when one is not
// listed afterwards.
bool Populate(SettingsContext* ctx, HANDLE printer, const std::u16string& dir) {
  for (std::int32_t i = 0; i < PrsCountFreeSizeSlots(); ++i) PrsSaveFreeSize(ctx, i);
  PrsSaveStamp(ctx, 0);
  for (int i = 0; i < kPresets; ++i) {
    const std::u16string path = dir + u"\\P" + Num(i) + u".qsd";
    if (PrsAppendPreset(ctx, path.c_str(), (u"Preset " + Num(i)).c_str(), u"") == 0) return false;
    if (QstSaveSettings(printer, path.c_str(), QstFlagPreset, ctx) != 1) return false;
  }
  const std::u16string ini(CtxGetSettingsIniPath(ctx));
  for (int i = 0; i < kQualitySets; ++i) {
    const std::u16string path = dir + u"\\S" + Num(i) + u".qsq";
    QualityInstallAddEntry(ini.c_str(), path.c_str(), (u"Quality " + Num(i)).c_str(), i, ctx);
    PrsSaveQualityIndex(ctx, i);
  }
  return PrsGetPresetCount(ctx) == kPresets && PrsGetQualityCount(ctx) == kQualitySets;
}

// CPU seconds of one export; negative when it failed.
double TimedExport(SettingsContext* ctx, HANDLE printer) {
  const double start = kvdlbench::ThreadCpuSeconds();
  WCHAR path[kMaxPathChars] = {};
  if (InstMakeScenarioPath(kUserFile, path, ctx) == 0) return -1;
  QstSaveSettings(printer, path, QstFlagSharedSection, ctx);
  if (InstExportScenario(kUserFile, path, ctx) == 0) return -1;
  return kvdlbench::ThreadCpuSeconds() - start;
}

// CPU seconds of 25 plain saves into the files of the same names.
double TimedPlainSaves(SettingsContext* ctx, HANDLE printer, const std::u16string& dir) {
  const double start = kvdlbench::ThreadCpuSeconds();
  for (int i = 0; i < 1 + kPresets + kQualitySets; ++i) {
    const std::u16string path = dir + u"\\plain" + Num(i) + u".qst";
    if (QstSaveSettings(printer, path.c_str(), 0, ctx) != 1) return -1;
  }
  return kvdlbench::ThreadCpuSeconds() - start;
}

void BM_ScenarioExportAgainstPlainSaves(benchmark::State& state) {
  kvdlbench::SamplePrinter p;
  if (!p.Ready(state)) return;
  UiInstallSeams();
  plat::SetTestClock(SYSTEMTIME{2026, 12, 0, 13, 16, 30, 0, 0});
  SettingsContext* ctx = CtxCreate(p.printer, p.printer, nullptr, kFull, CallerKindUi, 0, nullptr);
  if (!kvdlbench::Check(state, ctx != nullptr, "no full context of the printer")) return;
  WCHAR dir[kMaxPathChars] = {};
  CtxGetSettingsDir(dir, kMaxPathChars, ctx);
  CreateDirectoryW(dir, nullptr);
  const std::u16string folder = dir;
  if (kvdlbench::Check(state, Populate(ctx, p.printer, folder), "the lists could not be made")) {
    double exportSeconds = 0, plainSeconds = 0;
    for (auto _ : state) {
      // Alternating keeps drifts of the machine out of the comparison.
      const double exported = TimedExport(ctx, p.printer);
      const double plain = TimedPlainSaves(ctx, p.printer, folder);
      if (!kvdlbench::Check(state, exported >= 0, "the scenario was not exported")) break;
      if (!kvdlbench::Check(state, plain >= 0, "a plain save failed")) break;
      exportSeconds += exported;
      plainSeconds += plain;
    }
    if (!state.error_occurred()) {
      const double ratio = plainSeconds > 0 ? exportSeconds / plainSeconds : 0;
      state.counters["export_ms"] = exportSeconds * 1e3 / static_cast<double>(state.iterations());
      state.counters["plain_ms"] = plainSeconds * 1e3 / static_cast<double>(state.iterations());
      kvdlbench::AtMost(state, "ratio", ratio, 3.0, "scenario export vs 25 plain saves, time");
    }
  }
  CtxRelease(ctx, CtxReleaseDestroy);
  plat::UseRealClock();
}
BENCHMARK(BM_ScenarioExportAgainstPlainSaves)->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace
