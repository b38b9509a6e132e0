// The PJL layer on hot paths: the sort test runs in every DEVMODE merge, a
// command base can be long, and paper names are listed for every request of
// an application's paper list.
#include <benchmark/benchmark.h>

#include <string>

#include "bench_check.h"
#include "code64/settings/context/derived_items.h"
#include "code64/settings/context/item_ids.h"
#include "code64/settings/context/item_tables.h"
#include "code64/settings/context/mem_helpers.h"
#include "code64/settings/context/settings_block.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/pjl/pjl_options.h"

namespace {

// A context with items and a zeroed settings block: a storage option and a
// finisher installed.
struct Context {
  SettingsContext ctx{};
  SettingsWorkArea work{};
  Context() {
    ctx.items = CtxCopyItemTable(CtxGetItemDefs());
    ctx.work = &work;
    ctx.block = static_cast<BYTE*>(MemAllocZero(kSettingsBlockSize));
    DmInitSectionOffsets(ctx.block);
    CtxSetItemValue(&ctx, item::kdmOutputOptionTypeHDD, 1);
    CtxSetItemValue(&ctx, item::kdmOutputOption2TypeFIN4EU, 1);
    PjlInstallSeams();
  }
  ~Context() {
    MemFree(ctx.block);
    CtxFreeItemTable(ctx.items);
  }
};

void BM_IsSortAvailable(benchmark::State& state) {
  Context c;
  const int expected = CtxIsSortAvailable(&c.ctx);
  for (auto _ : state) {
    if (!kvdlbench::Check(state, CtxIsSortAvailable(&c.ctx) == expected, "sort judged differently")) break;
  }
}
BENCHMARK(BM_IsSortAvailable);

void BM_ParseBase10000Lines(benchmark::State& state) {
  std::string base;
  for (int i = 0; i < 10000; ++i) base += "@PJL SET OPTION" + std::to_string(i) + " = VALUE" + std::to_string(i) + " \r\n";
  char key[kPjlFieldSize], value[kPjlFieldSize];
  for (auto _ : state) {
    std::size_t offset = 0;
    int lines = 0;
    for (int n; (n = PjlParseSetLine(base.c_str() + offset, key, value)) > 0; offset += static_cast<std::size_t>(n)) {
      ++lines;
    }
    if (!kvdlbench::Check(state, lines == 10000, "lines misread")) break;
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(base.size()));
}
BENCHMARK(BM_ParseBase10000Lines);

void BM_ListAllowedNamesPaper(benchmark::State& state) {
  Context c;
  char buffer[1024];
  std::size_t needed = 0;
  for (auto _ : state) {
    if (!kvdlbench::Check(
            state,
            PjlListAllowedNames(&c.ctx, item::kdmOutPaperSize, sizeof buffer, buffer, &needed) == 0 && needed > 1,
            "no paper names")) {
      break;
    }
  }
}
BENCHMARK(BM_ListAllowedNamesPaper);

}  // namespace
