// Binding every control of the property sheets' pages in a fresh context,
// as page initialisation does (symbol to item to model node), against that
// context's creation in the same run: binding is to cost at most a quarter
// of a creation.
#include <benchmark/benchmark.h>

#include "bench_check.h"
#include "bench_printer.h"
#include "code64/settings/context/derived_items.h"
#include "code64/settings/context/settings_context.h"
#include "code64/settings/context/settings_lookup.h"
#include "platform/win32.h"

namespace {

constexpr std::uint16_t kFull = CtxFlagNoMutex | kBuildTypeFull;

// Binds every control of the context's pages; the number of controls bound
// to an item with a model node, or -1 when a control's symbol has no row or
// a bound item is missing from the context.
int BindAll(SettingsContext* ctx) {
  int bound = 0;
  for (int i = 0; i < ctx->pages->count; ++i) {
    PageDescriptor& page = ctx->pages->rows[i];
    for (int k = 0; k < page.controlCount; ++k) {
      ControlEntry& c = page.controls[k];
      const SymbolRow* symbol = CtxFindSymbol(c.symbol);
      if (symbol == nullptr) return -1;
      c.item = symbol->itemId != 0 ? CtxFindItemBySymbol(ctx, c.symbol) : nullptr;
      if (symbol->itemId != 0 && c.item == nullptr) return -1;
      c.node = c.item != nullptr ? CtxGetItemNode(ctx, symbol->itemId) : nullptr;
      if (c.node != nullptr) ++bound;
    }
  }
  return bound;
}

void BM_BindEveryControl(benchmark::State& state) {
  kvdlbench::SamplePrinter p;
  if (!p.Ready(state)) return;
  double create = 0, bind = 0;
  int bound = 0;
  for (auto _ : state) {
    double start = kvdlbench::ThreadCpuSeconds();
    SettingsContext* ctx = CtxCreate(p.printer, p.printer, nullptr, kFull, CallerKindUi, 0, nullptr);
    create += kvdlbench::ThreadCpuSeconds() - start;
    if (!kvdlbench::Check(state, ctx != nullptr && ctx->pages != CtxGetTemplatePages(), "context creation failed"))
      break;
    start = kvdlbench::ThreadCpuSeconds();
    bound = BindAll(ctx);
    bind += kvdlbench::ThreadCpuSeconds() - start;
    CtxRelease(ctx, CtxReleaseDestroy);
    if (!kvdlbench::Check(state, bound > 0, "a control's symbol or item is missing, or none bound")) break;
  }
  const double ratio = create > 0 ? bind / create : 0;
  state.counters["bound"] = bound;
  kvdlbench::AtMost(state, "bind/create", ratio, 0.25, "binding every control vs context creation, thread CPU");
}
BENCHMARK(BM_BindEveryControl)->Iterations(20)->Unit(benchmark::kMillisecond);

}  // namespace
