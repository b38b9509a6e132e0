// Choosing another stored size in the custom-size dialog's list (the slot
// being edited saved, the chosen one loaded, the list's own step, the list
// repainted, the page refreshed) against a bare refresh of the same dialog,
// measured in the same run: at least half the rate.
#include <benchmark/benchmark.h>

#include <string>

#include "bench_check.h"
#include "bench_printer.h"
#include "bench_ui_context.h"
#include "code64/settings/context/settings_context.h"
#include "code64/settings/context/settings_lookup.h"
#include "code64/ui64/entry/ui_record.h"
#include "code64/ui64/entry/ui_seams.h"
#include "code64/ui64/pages/free_sizes.h"
#include "code64/ui64/sheet/control_types.h"
#include "code64/ui64/sheet/sheet_engine.h"
#include "code64/ui64/sheet/ui_hooks.h"

namespace {

// Times 200 slot choices and then 200 page refreshes per iteration on one open dialog page,
// summing thread CPU time for each side. The choices go straight to the page's control hook, and
// the UI record must name the chosen slot after each one. The window and context are torn down
// before the results are judged, so a failed selection leaves neither behind.
constexpr std::uint16_t kFreeSizePage = 1017, kSlotList = 2364;
constexpr int kRounds = 200;


void BM_SlotSelectionAgainstPageRefresh(benchmark::State& state) {
  kvdlbench::SamplePrinter p;
  if (!p.Ready(state)) return;
  SettingsContext* ctx = kvdlbench::OpenUiContext(state, p);
  if (ctx == nullptr) return;
  PageDescriptor* page = kvdlbench::OpenPage(ctx, kFreeSizePage, nullptr);
  ControlEntry* list = page != nullptr ? CtxFindControlById(ctx, page, kSlotList) : nullptr;
  if (!kvdlbench::Check(state, list != nullptr && SendMessageW(list->hwnd, LB_GETCOUNT, 0, 0) == 10,
                        "the custom-size dialog has no slot list")) {
    CtxRelease(ctx, CtxReleaseDestroy);
    return;
  }
  // Packed as a WM_COMMAND wParam, control id in the low word and notification code in the high
  // word: 2364 and LBN_SELCHANGE (1) give 0x1093C.
  const WPARAM selChange = static_cast<WPARAM>(kSlotList) | (static_cast<WPARAM>(LBN_SELCHANGE) << 16);
  bool ok = true;
  double select = 0, refresh = 0;
  for (auto _ : state) {
    double start = kvdlbench::ThreadCpuSeconds();
    for (int i = 0; i < kRounds; ++i) {
      // Alternates 3 and 4. A round ends on 4 and the next starts on 3, so no choice repeats the
      // one before it.
      const int entry = 3 + (i & 1);
      // LB_SETCURSEL sends no LBN_SELCHANGE, hence the direct hook call that follows.
      SendMessageW(list->hwnd, LB_SETCURSEL, static_cast<WPARAM>(entry), 0);
      ok = ok && FreeSizeControlHook(ctx, page, list, kHookCommand, selChange, 0, nullptr) == 1 &&
           UiRecordOf(ctx)->customSizeSlot == entry;
    }
    select += kvdlbench::ThreadCpuSeconds() - start;
    start = kvdlbench::ThreadCpuSeconds();
    for (int i = 0; i < kRounds; ++i) DlgRefreshPage(ctx, page, 0);
    refresh += kvdlbench::ThreadCpuSeconds() - start;
  }
  DestroyWindow(page->hwnd);
  page->hwnd = nullptr;
  CtxRelease(ctx, CtxReleaseDestroy);
  UcfSetModuleTable(nullptr, 0);
  if (!kvdlbench::Check(state, ok, "a selection did not make its slot the current one")) return;
  // Both sides run equally often, so refresh time over selection time is the ratio of their rates:
  // 0.4 s of choices against 0.3 s of refreshes gives 0.75.
  const double ratio = select > 0 ? refresh / select : 0;
  kvdlbench::AtLeast(state, "rate_ratio", ratio, 0.5, "custom-size slot choice vs bare refresh, rate");
}
BENCHMARK(BM_SlotSelectionAgainstPageRefresh)->Iterations(10)->Unit(benchmark::kMillisecond);

}  // namespace
