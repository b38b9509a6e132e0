// Opening and cancelling the layout, size, stamp, cover, chapter and
// job-function dialogs through the sub-dialog launcher on one UI context of
// the sample printer, as a page opens them over itself (the settings pushed
// and restored, the template made, its controls bound, initialised and
// refreshed). Each dialog's time per control must stay within 3x the
// batch's mean, measured in the same run: one dialog that costs far more per
// control than the others points at a control kind or a page step that
// opening handles badly. The dialogs take turns, one opening each, after a
// first untimed round, and a dialog's cost is the median of its openings
// (thread CPU time), so a pause of the machine or the order of the dialogs
// decides nothing.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

#include "bench_check.h"
#include "bench_printer.h"
#include "bench_ui_context.h"
#include "code64/settings/context/settings_lookup.h"
#include "code64/settings/jobsettings/ucf_modules.h"
#include "code64/ui64/sheet/value_change.h"
#include "platform/ui/driving.h"

namespace {

namespace ui = plat::ui;

constexpr std::uint16_t kPages[] = {1012, 1013, 1014, 1016, 1017, 1018, 1019, 4013, 1022, 1023, 1024,
                                    1030, 1031, 1034, 1035, 1037, 1039, 1040, 1041, 1043, 1044, 4014,
                                    4016, 4030, 4017, 4018, 4024, 4025, 4026, 4028, 4034};
constexpr int kRounds = 5;

// Opens one dialog and cancels it at its first idle point: true when the
// launcher answered Cancel and the script ran out.
bool OpenAndCancel(SettingsContext* ctx, std::uint16_t id, HWND caller) {
  ui::ResetDriving();
  ui::SetScript({{ui::AnyWindow(), ui::PressCancel()}});
  const int result = DlgOpenSubDialog(ctx, 4, id, caller);
  return result == IDCANCEL && ui::StepsLeft() == 0 && ui::Failures().empty();
}

void BM_SubDialogsOpenAndCancel(benchmark::State& state) {
  kvdlbench::SamplePrinter p;
  if (!p.Ready(state)) return;
  SettingsContext* ctx = kvdlbench::OpenUiContext(state, p);
  if (ctx == nullptr) return;
  HWND caller = CreateWindowExW(0, WC_STATICW, nullptr, WS_POPUP | WS_VISIBLE, 0, 0, 640, 480, nullptr, nullptr,
                                nullptr, nullptr);
  std::vector<int> controls;
  for (std::uint16_t id : kPages) {
    const PageDescriptor* page = CtxFindPage(ctx, static_cast<std::int16_t>(id));
    controls.push_back(page != nullptr ? page->controlCount : 0);
  }
  bool ok = std::find(controls.begin(), controls.end(), 0) == controls.end();
  // Every dialog once, untimed: the first opening of each pays for what
  // later ones find ready.
  for (std::size_t i = 0; ok && i < std::size(kPages); ++i) ok = OpenAndCancel(ctx, kPages[i], caller);
  std::vector<std::vector<double>> samples(std::size(kPages));
  for (auto _ : state) {
    for (int r = 0; ok && r < kRounds; ++r) {
      for (std::size_t i = 0; ok && i < std::size(kPages); ++i) {
        const double start = kvdlbench::ThreadCpuSeconds();
        ok = OpenAndCancel(ctx, kPages[i], caller);
        samples[i].push_back(kvdlbench::ThreadCpuSeconds() - start);
      }
    }
  }
  std::vector<double> seconds;
  for (std::vector<double>& s : samples) seconds.push_back(kvdlbench::Median(std::move(s)));
  ui::ResetDriving();
  DestroyWindow(caller);
  CtxRelease(ctx, CtxReleaseDestroy);
  UcfSetModuleTable(nullptr, 0);
  if (!kvdlbench::Check(state, ok, "a dialog did not open, or did not close with Cancel")) return;
  // Time per control: the slowest dialog against the batch's mean.
  std::size_t slowest = 0;
  const double ratio = kvdlbench::SlowestToMean(seconds.data(), controls.data(), seconds.size(), &slowest);
  state.counters["slowest_id"] = kPages[slowest];
  state.SetItemsProcessed(state.iterations() * kRounds * static_cast<std::int64_t>(std::size(kPages)));
  const std::string compares =
      "slowest sub-dialog (" + std::to_string(kPages[slowest]) + ") per control vs the batch's mean, thread CPU";
  kvdlbench::AtMost(state, "slowest_to_mean", ratio, 3, compares.c_str());
}
BENCHMARK(BM_SubDialogsOpenAndCancel)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
