// The property-sheet refresh's control-state tests over every control of the
// document sheet's pages: the "may have changed" test (UiLockStateChanged)
// is to cost at most twice the verdict itself (UiEvalLockState), measured in
// the same run.
#include <benchmark/benchmark.h>

#include "bench_check.h"
#include "bench_printer.h"
#include "code64/settings/context/derived_items.h"
#include "code64/settings/context/settings_context.h"
#include "code64/settings/context/settings_lookup.h"
#include "code64/ui64/entry/control_state.h"
#include "platform/win32.h"

namespace {

constexpr std::uint16_t kFull = CtxFlagNoMutex | kBuildTypeFull;

// Binds the document sheet's controls as page initialisation does, gives
// each the greyed bits of its verdict and clears every changed mark, so that
// no control's state may have changed. The number of controls with a node.
int Prepare(SettingsContext* ctx) {
  int bound = 0;
  for (int i = 0; i < ctx->pages->count; ++i) {
    PageDescriptor& page = ctx->pages->rows[i];
    if ((page.flags & kPageDocumentSheet) == 0) continue;
    for (int k = 0; k < page.controlCount; ++k) {
      ControlEntry& c = page.controls[k];
      const SymbolRow* symbol = CtxFindSymbol(c.symbol);
      c.item = symbol != nullptr && symbol->itemId != 0 ? CtxFindItemBySymbol(ctx, c.symbol) : nullptr;
      c.node = c.item != nullptr ? CtxGetItemNode(ctx, symbol->itemId) : nullptr;
      if (c.node == nullptr) continue;
      ++bound;
      const int verdict = UiEvalLockState(ctx, &page, &c);
      c.state = static_cast<std::uint16_t>((c.state & ~(0x3u << kControlStateGreyShift)) |
                                           (static_cast<unsigned>(verdict) << kControlStateGreyShift));
    }
  }
  for (int i = 0; i < ctx->items->count; ++i) ctx->items->rows[i].flags &= ~kItemFlagChangedMask;
  return bound;
}

// Runs test over every document-sheet control; the number of non-zero
// answers.
template <typename Test>
int OverDocumentControls(SettingsContext* ctx, Test test) {
  int answers = 0;
  for (int i = 0; i < ctx->pages->count; ++i) {
    PageDescriptor& page = ctx->pages->rows[i];
    if ((page.flags & kPageDocumentSheet) == 0) continue;
    for (int k = 0; k < page.controlCount; ++k) answers += test(&page, &page.controls[k]) != 0 ? 1 : 0;
  }
  return answers;
}

void BM_LockStateChangedAgainstVerdict(benchmark::State& state) {
  kvdlbench::SamplePrinter p;
  if (!p.Ready(state)) return;
  SettingsContext* ctx = CtxCreate(p.printer, p.printer, nullptr, kFull, CallerKindUi, 0, nullptr);
  if (!kvdlbench::Check(state, ctx != nullptr && ctx->pages != CtxGetTemplatePages(), "context creation failed")) {
    return;
  }
  const int bound = Prepare(ctx);
  double eval = 0, changed = 0;
  int greyed = 0, moved = 0;
  for (auto _ : state) {
    double start = kvdlbench::ThreadCpuSeconds();
    greyed = OverDocumentControls(
        ctx, [&](PageDescriptor* page, ControlEntry* c) { return UiEvalLockState(ctx, page, c); });
    eval += kvdlbench::ThreadCpuSeconds() - start;
    start = kvdlbench::ThreadCpuSeconds();
    moved = OverDocumentControls(
        ctx, [&](PageDescriptor* page, ControlEntry* c) { return UiLockStateChanged(ctx, page, c); });
    changed += kvdlbench::ThreadCpuSeconds() - start;
    benchmark::DoNotOptimize(greyed);
    if (!kvdlbench::Check(state, moved == 0, "a control's state changed with nothing changed")) break;
  }
  CtxRelease(ctx, CtxReleaseDestroy);
  const double ratio = eval > 0 ? changed / eval : 0;
  state.counters["controls"] = bound;
  state.counters["greyed"] = greyed;
  if (!kvdlbench::Check(state, bound > 0, "no document-sheet control has a node")) return;
  kvdlbench::AtMost(state, "changed/eval", ratio, 2.0, "UiLockStateChanged vs UiEvalLockState, time");
}
BENCHMARK(BM_LockStateChangedAgainstVerdict)->Iterations(200)->Unit(benchmark::kMicrosecond);

}  // namespace
