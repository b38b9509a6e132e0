// Value texts: every value id of the value-name table loaded from the English
// language resource DLL through the settings library (ResLoadString with its
// decoration) and, in the same iterations, straight with LoadStringW on the
// same module. The library must keep at least half the plain rate.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench_check.h"
#include "bench_context.h"
#include "bench_machine.h"
#include "code64/settings/context/item_ids.h"
#include "code64/settings/context/name_tables.h"
#include "code64/settings/context/res_strings.h"
#include "code64/settings/context/settings_items.h"

namespace {

// The value ids that have a display string, once each.
std::vector<UINT> ValueIds() {
  std::vector<bool> seen(0x10000, false);
  std::vector<UINT> ids;
  const ValueNameTable* t = TblGetValueNames();
  for (std::uint64_t i = 0; i < t->count; ++i) {
    const ValueNameRow& r = t->rows[i];
    if (r.itemId == 0 || r.isValue != 1 || r.valueId == 0 || seen[r.valueId]) continue;
    seen[r.valueId] = true;
    ids.push_back(r.valueId);
  }
  return ids;
}

void BM_ValueTextsAgainstLoadString(benchmark::State& state) {
  kvdlbench::TempMachine machine;
  kvdlbench::BenchContext bench;
  SettingsContext* ctx = &bench.ctx;
  ctx->resDll = LoadLibraryW(u"QX36L7us.dll");
  if (!kvdlbench::Check(state, ctx->resDll != nullptr, "the English language DLL does not load")) return;
  CtxSetItemValue(ctx, item::kdmLanguageID, 1);  // us
  const std::vector<UINT> ids = ValueIds();
  WCHAR buf[256];
  // One untimed pass each, so neither side pays the first touch of the texts.
  for (UINT id : ids) {
    ResLoadString(ctx, id, buf, 256, 1);
    LoadStringW(ctx->resDll, id, buf, 256);
  }
  double librarySeconds = 0, plainSeconds = 0;
  bool empty = false;
  for (auto _ : state) {
    double t0 = kvdlbench::ThreadCpuSeconds();
    for (UINT id : ids) {
      ResLoadString(ctx, id, buf, 256, 1);
      empty = empty || buf[0] == 0;
    }
    double t1 = kvdlbench::ThreadCpuSeconds();
    for (UINT id : ids) {
      LoadStringW(ctx->resDll, id, buf, 256);
      empty = empty || buf[0] == 0;
    }
    double t2 = kvdlbench::ThreadCpuSeconds();
    librarySeconds += t1 - t0;
    plainSeconds += t2 - t1;
    if (empty) break;
  }
  ResFreeResourceDll(ctx);
  if (!kvdlbench::Check(state, !empty, "a value id has no text")) return;
  const double texts = static_cast<double>(ids.size()) * static_cast<double>(state.iterations());
  const double libraryRate = texts / librarySeconds, plainRate = texts / plainSeconds;
  state.counters["library_texts_per_s"] = libraryRate;
  state.counters["loadstring_texts_per_s"] = plainRate;
  state.SetItemsProcessed(static_cast<std::int64_t>(texts));
  kvdlbench::AtLeast(state, "ratio", libraryRate / plainRate, 0.5, "ResLoadString vs LoadStringW, rate");
}
BENCHMARK(BM_ValueTextsAgainstLoadString)->Iterations(20);

}  // namespace
