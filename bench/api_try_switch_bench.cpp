// The trial of a switched function (ApiTrySwitchOn: the settings block
// copied, the switch and the value set, the switch's consequences applied,
// the settings merged again and the block put back) against one merge and
// recompute of the context's own settings (ApiMergeAndRecompute), on one
// handle of the sample printer in one run, as a ratio of thread CPU time:
// a trial is to cost at most 2.5 merges.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "bench_check.h"
#include "bench_printer.h"
#include "code64/exclude/api_devmode.h"
#include "code64/exclude/api_handles.h"
#include "code64/exclude/api_levels.h"
#include "code64/exclude/api_set_layout.h"
#include "code64/exclude/kvdlexc.h"
#include "code64/settings/context/settings_block.h"
#include "code64/settings/context/settings_items.h"

extern "C" BOOL DllMain(HINSTANCE, DWORD reason, LPVOID);

namespace {

constexpr std::uint16_t kFuncSelectStaple = 63, kStapleType = 121;
constexpr std::uint32_t kStapleStatus = 20;
constexpr std::uint32_t kStapleTopRight = 34;

struct ApiBench : kvdlbench::SampleModelPrinter {
  ApiBench() { DllMain(nullptr, DLL_PROCESS_ATTACH, nullptr); }
  ~ApiBench() { DllMain(nullptr, DLL_PROCESS_DETACH, nullptr); }
};

void BM_TrySwitchOnAgainstMerge(benchmark::State& state) {
  ApiBench b;
  if (!b.Ready(state)) return;
  const KvdlApiHandle h = KVDLDrvEnable("P");
  if (!kvdlbench::Check(state, h != 0, "KVDLDrvEnable failed")) return;
  ApiSetRequestedLevel(kApiMaxLevel);
  ApiBuildSupportedBitmaps(kApiMaxLevel);
  ApiSetCurrentLevel(kApiMaxLevel);
  SettingsContext* ctx = ApiFindHandle(h)->context;
  // Stapling off, so that every trial switches it on and back.
  CtxSetItemValue(ctx, kFuncSelectStaple, 0);
  std::vector<BYTE> block(ctx->block, ctx->block + kSettingsBlockSize);
  auto trial = [&] {
    return ApiTrySwitchOn(ctx, kStapleStatus, kFuncSelectStaple, kStapleType, kStapleTopRight) == 1 &&
           std::memcmp(block.data(), ctx->block, kSettingsBlockSize) == 0;
  };
  auto merge = [&] {
    return ApiMergeAndRecompute(ctx, nullptr) != 0 && CtxGetItemValue(ctx, kFuncSelectStaple) == 0;
  };
  // Both warm.
  bool ok = trial() && merge();
  double trials = 0, merges = 0;
  for (auto _ : state) {
    double start = kvdlbench::ThreadCpuSeconds();
    ok = ok && trial();
    trials += kvdlbench::ThreadCpuSeconds() - start;
    start = kvdlbench::ThreadCpuSeconds();
    ok = ok && merge();
    merges += kvdlbench::ThreadCpuSeconds() - start;
    // The merge may settle the block; the next trial compares with it.
    if (ok) std::memcpy(block.data(), ctx->block, kSettingsBlockSize);
  }
  KVDLDrvDisable(h);
  const double ratio = merges > 0 ? trials / merges : 0;
  if (!kvdlbench::Check(state, ok, "a trial or a merge failed")) return;
  kvdlbench::AtMost(state, "trial/merge", ratio, 2.5, "ApiTrySwitchOn vs ApiMergeAndRecompute, thread CPU");
}
BENCHMARK(BM_TrySwitchOnAgainstMerge)->Iterations(50)->Unit(benchmark::kMillisecond);

}  // namespace
