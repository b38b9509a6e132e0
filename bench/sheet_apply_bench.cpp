// The document sheet's Apply on its first page (command 326 to the feature
// modules, the save of the sheet, the refresh and event 28) against one
// commit of the document settings alone, measured in the same run: at most
// three times as slow.
#include <benchmark/benchmark.h>

#include <string>

#include "bench_check.h"
#include "bench_printer.h"
#include "code64/settings/context/item_ids.h"
#include "code64/settings/context/settings_context.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/context/settings_lookup.h"
#include "code64/ui64/entry/sheet_commit.h"
#include "code64/ui64/entry/ui_record.h"
#include "code64/ui64/entry/ui_seams.h"
#include "code64/ui64/pages/job_owner_session.h"
#include "code64/ui64/sheet/sheet_apply.h"
#include "code64/ui64/sheet/sheet_engine.h"
#include "code64/ui64/sheet/ui_hooks.h"
#include "platform/ui/propsheet.h"

namespace {

// Runs ten applies and then ten bare commits in each iteration, sums their CPU time apart and
// compares the sums. The seams and the module table go in before the context is created, and the
// pages are initialised before the document page is looked up and given a window. One copies
// counter runs through both halves, so each call follows a changed setting. Failures gather in one
// flag that is judged after cleanup.
constexpr std::uint16_t kFull = CtxFlagNoMutex | kBuildTypeFull;

void BM_DocumentApplyOverCommit(benchmark::State& state) {
  kvdlbench::SamplePrinter p;
  if (!p.Ready(state)) return;
  JobOwnerInstallSeams();
  UiInstallSeams();
  UiInstallModuleTable();
  SettingsContext* ctx = CtxCreate(p.printer, p.printer, nullptr, kFull, CallerKindUi, 0, nullptr);
  if (!kvdlbench::Check(state, ctx != nullptr && UiRecordOf(ctx) != nullptr, "context creation failed")) return;
  DlgInitPage(ctx, nullptr);
  UiRecord* record = UiRecordOf(ctx);
  record->sheetKind = UiSheetKind::Document;
  record->firstPageId = 1001;
  record->callerMode = DM_UPDATE;
  PageDescriptor* page = CtxFindPage(ctx, 1001);
  // The page keeps its answer in a dialog's extra bytes, under a sheet frame.
  WNDCLASSW wc{};
  wc.lpfnWndProc = &DefWindowProcW;
  // A plain window class has no dialog slots; without these extra bytes there would be no room for
  // the DWLP_MSGRESULT value read after each apply.
  wc.cbWndExtra = DLGWINDOWEXTRA;
  wc.lpszClassName = u"BenchApplyPage";
  RegisterClassW(&wc);
  HWND sheet = CreateWindowExW(0, WC_STATICW, u"", WS_POPUP, 0, 0, 400, 300, nullptr, nullptr, nullptr, nullptr);
  HWND window = CreateWindowExW(0, u"BenchApplyPage", u"", WS_CHILD, 0, 0, 300, 200, sheet, nullptr, nullptr, nullptr);
  if (!kvdlbench::Check(state, page != nullptr && window != nullptr, "no document page")) {
    CtxRelease(ctx, CtxReleaseDestroy);
    return;
  }
  page->hwnd = window;
  constexpr int kRounds = 10;
  double applied = 0, committed = 0;
  bool ok = true;
  std::uint64_t copies = 1;
  for (auto _ : state) {
    double start = kvdlbench::ThreadCpuSeconds();
    for (int i = 0; i < kRounds; ++i) {
      // The value cycles through 1 to 9 and differs from the one before: copies becomes 2 and
      // gives 3 at first, 8 gives 9, and 9 wraps to 1.
      CtxSetItemValue(ctx, item::dmCopies, ++copies % 9 + 1);
      // The call stands before ok in the expression, so it still runs after an earlier failure and
      // the round count stays true.
      ok = DlgApplySheet(ctx, page, window) == FALSE && ok;
      ok = GetWindowLongPtrW(window, DWLP_MSGRESULT) == PSNRET_NOERROR && ok;
    }
    applied += kvdlbench::ThreadCpuSeconds() - start;
    start = kvdlbench::ThreadCpuSeconds();
    for (int i = 0; i < kRounds; ++i) {
      CtxSetItemValue(ctx, item::dmCopies, ++copies % 9 + 1);
      ok = UiCommitDocumentSheet(ctx) == 1 && ok;
    }
    committed += kvdlbench::ThreadCpuSeconds() - start;
    ok = ok && record->appliedMark == 1;
  }
  // Destroying the frame also destroys its child, the page window.
  DestroyWindow(sheet);
  CtxRelease(ctx, CtxReleaseDestroy);
  UcfSetModuleTable(nullptr, 0);
  if (!kvdlbench::Check(state, ok, "an apply was refused or a commit failed")) return;
  const double ratio = committed > 0 ? applied / committed : 0;
  // Seconds become milliseconds per call: 10 iterations of 10 rounds are 100 applies, so 0.5 s in
  // total reads as 5 ms.
  state.counters["apply_ms"] = applied * 1e3 / (static_cast<double>(state.iterations()) * kRounds);
  state.counters["commit_ms"] = committed * 1e3 / (static_cast<double>(state.iterations()) * kRounds);
  kvdlbench::AtMost(state, "ratio", ratio, 3.0, "document sheet Apply vs one commit, time");
}
BENCHMARK(BM_DocumentApplyOverCommit)->Iterations(10)->Unit(benchmark::kMillisecond);

}  // namespace
