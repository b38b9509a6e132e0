// The settings API's offered test: ApiIsItemOffered over the main setting of
// every status item against the bare disabled test (RuleIsDisabled) on the
// same nodes, in one run, as a ratio of rates: the offered test is to keep
// at least 0.3 times the bare test's rate (the median of the iterations'
// ratios).
#include <benchmark/benchmark.h>

#include <vector>

#include "bench_check.h"
#include "bench_printer.h"
#include "code64/exclude/api_handles.h"
#include "code64/exclude/api_rules.h"
#include "code64/exclude/api_tables.h"
#include "code64/exclude/kvdlexc.h"
#include "code64/settings/model/rule_evaluator.h"

extern "C" BOOL DllMain(HINSTANCE, DWORD reason, LPVOID);

namespace {

struct ApiBench : kvdlbench::SampleModelPrinter {
  ApiBench() { DllMain(nullptr, DLL_PROCESS_ATTACH, nullptr); }
  ~ApiBench() { DllMain(nullptr, DLL_PROCESS_DETACH, nullptr); }
};

// The main settings of the status table's rows, once each row.
std::vector<std::uint16_t> MainSettings() {
  std::vector<std::uint16_t> out;
  const ApiTables* t = ApiTablesInUse();
  const auto take = [&](const StatusItemRow* rows, int count) {
    for (int i = 0; i < count; ++i)
      if (rows[i].mainSetting != 0) out.push_back(static_cast<std::uint16_t>(rows[i].mainSetting));
  };
  take(t->statusLow, t->statusLowCount);
  take(t->statusHigh, t->statusHighCount);
  return out;
}

void BM_OfferedAgainstRuleTest(benchmark::State& state) {
  ApiBench b;
  if (!b.Ready(state)) return;
  const KvdlApiHandle h = KVDLDrvEnable("P");
  ApiHandleRecord* record = h != 0 ? ApiFindHandle(h) : nullptr;
  if (record == nullptr) return state.SkipWithError("no settings API handle on P");
  SettingsContext* ctx = record->context;
  const std::vector<std::uint16_t> settings = MainSettings();
  std::vector<const ItemNode*> nodes;
  for (std::uint16_t s : settings)
    if (const ItemNode* n = ApiGetEffectiveNode(s, ctx); n != nullptr) nodes.push_back(n);
  if (nodes.empty()) {
    KVDLDrvDisable(h);
    return state.SkipWithError("no main setting has a node");
  }
  // Each iteration times both side by side; the ratio is the median of the
  // iterations' ratios, so a pause of the machine moves single iterations.
  std::vector<double> ratios;
  int offered = 0, enabled = 0;
  for (auto _ : state) {
    double start = kvdlbench::ThreadCpuSeconds();
    offered = 0;
    for (std::uint16_t s : settings) offered += ApiIsItemOffered(ctx, s, 0, kApiTestDisabled);
    const double offeredTime = kvdlbench::ThreadCpuSeconds() - start;
    start = kvdlbench::ThreadCpuSeconds();
    enabled = 0;
    for (const ItemNode* n : nodes) enabled += RuleIsDisabled(n, 0, ctx) == 0 ? 1 : 0;
    const double bareTime = kvdlbench::ThreadCpuSeconds() - start;
    benchmark::DoNotOptimize(offered);
    benchmark::DoNotOptimize(enabled);
    // Rates per setting: the offered test walks settings.size(), the bare test nodes.size().
    if (offeredTime > 0 && bareTime > 0)
      ratios.push_back((static_cast<double>(settings.size()) / offeredTime) / (static_cast<double>(nodes.size()) / bareTime));
  }
  KVDLDrvDisable(h);
  const double ratio = kvdlbench::Median(ratios);
  state.counters["settings"] = static_cast<double>(settings.size());
  if (offered == 0 || offered > enabled) return state.SkipWithError("the offered test disagrees with the rules");
  kvdlbench::AtLeast(state, "ratio", ratio, 0.3, "ApiIsItemOffered vs RuleIsDisabled on the same nodes, rate");
}
BENCHMARK(BM_OfferedAgainstRuleTest)->Iterations(200)->Unit(benchmark::kMicrosecond);

}  // namespace
