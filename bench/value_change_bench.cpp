// A control's value change in mode 1 on a node without alerts (the N-up
// type: consequences only) against the bare work it wraps, a write of the
// item and the node's consequences, measured in the same run: at most twice
// as slow.
#include <benchmark/benchmark.h>

#include <string>

#include "bench_check.h"
#include "bench_printer.h"
#include "code64/settings/context/settings_context.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/context/settings_lookup.h"
#include "code64/settings/model/rule_evaluator.h"
#include "code64/ui64/entry/ui_record.h"
#include "code64/ui64/entry/ui_seams.h"
#include "code64/ui64/sheet/sheet_engine.h"
#include "code64/ui64/sheet/ui_hooks.h"
#include "code64/ui64/sheet/value_change.h"

namespace {

// CtxCreate takes the context flag and the build type in one 16-bit argument, so both are combined
// here.
constexpr std::uint16_t kFull = CtxFlagNoMutex | kBuildTypeFull;

// The control bound to the item with a model node, and its page.
ControlEntry* FindControl(SettingsContext* ctx, std::uint16_t itemId, PageDescriptor** page) {
  // Pages and their controls are searched in table order and the first match wins. An entry for
  // the same item without a node is passed over, because the caller needs the node for its rule
  // calls. On a miss the caller's page pointer is left as it was.
  for (std::int16_t p = 0; p < ctx->pages->count; ++p) {
    PageDescriptor& row = ctx->pages->rows[p];
    for (std::int16_t i = 0; i < row.controlCount; ++i) {
      ControlEntry& c = row.controls[i];
      if (c.item != nullptr && c.item->id == itemId && c.node != nullptr) {
        *page = &row;
        return &c;
      }
    }
  }
  return nullptr;
}

void BM_ValueChangeOverBareWrite(benchmark::State& state) {
  kvdlbench::SamplePrinter p;
  if (!p.Ready(state)) return;
  UiInstallSeams();
  UiInstallModuleTable();
  DlgInstallItemEvents();
  SettingsContext* ctx = CtxCreate(p.printer, p.printer, nullptr, kFull, CallerKindUi, 0, nullptr);
  // UiRecordOf is asked only once the context is known to exist.
  if (!kvdlbench::Check(state, ctx != nullptr && UiRecordOf(ctx) != nullptr, "context creation failed")) return;
  DlgInitPage(ctx, nullptr);
  const std::uint16_t nup = CtxFindSymbolByName("KPD_NUPType")->itemId;
  PageDescriptor* page = nullptr;
  ControlEntry* control = FindControl(ctx, nup, &page);
  const auto* node = control != nullptr ? static_cast<const ItemNode*>(control->node) : nullptr;
  // The null test comes first, so the rule evaluator never sees a missing node. An active alert
  // would add work to the change that the bare loop does not do.
  if (!kvdlbench::Check(state, node != nullptr && RuleGetActiveAlert(node, ctx) == 0,
                        "no N-up control without an alert")) {
    CtxRelease(ctx, CtxReleaseDestroy);
    return;
  }
  const std::uint64_t values[2] = {CtxFindValueSymbolByName("KDMNUPTYPE_1")->valueId,
                                   CtxFindValueSymbolByName("KDMNUPTYPE_2")->valueId};
  constexpr int kRounds = 20000;
  double changed = 0, bare = 0;
  bool ok = true;
  for (auto _ : state) {
    double start = kvdlbench::ThreadCpuSeconds();
    // The call stands left of "&& ok", so an earlier refusal cannot short-circuit it and shorten
    // the timed work. The index i & 1 alternates the two ids, so from the second round on each
    // call brings another value than the one before.
    for (int i = 0; i < kRounds; ++i) ok = DlgOnValueChanged(ctx, page, control, values[i & 1], 1) == 0 && ok;
    changed += kvdlbench::ThreadCpuSeconds() - start;
    // Read outside both timed spans. The last round is i = 19999, which is odd, so the stored
    // value must be values[1].
    ok = ok && CtxReadItemValueId(ctx, control->item) == values[1];
    start = kvdlbench::ThreadCpuSeconds();
    for (int i = 0; i < kRounds; ++i) {
      CtxWriteItemValueId(ctx, control->item, values[i & 1]);
      // DoNotOptimize keeps the otherwise unused result alive, so the compiler cannot drop it.
      benchmark::DoNotOptimize(RuleApply(node, ctx));
    }
    bare += kvdlbench::ThreadCpuSeconds() - start;
  }
  // The context goes before the process-wide module table and built-in function are cleared, and
  // all of this comes before the check, so a failed run cleans up too.
  CtxRelease(ctx, CtxReleaseDestroy);
  UcfSetModuleTable(nullptr, 0);
  RuleGetSources().builtInFunc = nullptr;
  if (!kvdlbench::Check(state, ok, "a change was refused or not stored")) return;
  const double ratio = bare > 0 ? changed / bare : 0;
  // With 20 iterations of 20000 rounds the divisor is 400000; 0.2 s in total would give 500 ns per
  // change.
  state.counters["change_ns"] = changed * 1e9 / (static_cast<double>(state.iterations()) * kRounds);
  state.counters["bare_ns"] = bare * 1e9 / (static_cast<double>(state.iterations()) * kRounds);
  kvdlbench::AtMost(state, "ratio", ratio, 2.0, "value change in mode 1 vs bare write + consequences, time");
}
BENCHMARK(BM_ValueChangeOverBareWrite)->Iterations(20)->Unit(benchmark::kMillisecond);

}  // namespace
