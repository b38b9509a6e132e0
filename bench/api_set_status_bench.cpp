// KVDLDrvSetStatus on one handle of the sample printer, with a status row
// whose set handler writes one DEVMODE setting (the copies), against one
// merge of the context's own DEVMODE (DmMergePrivate), in one run, as a
// ratio of thread CPU time: the whole transaction (printer reopened, copies,
// reload, snapshots, consequences, re-validation and change scan) is to
// cost at most six merges.
#include <benchmark/benchmark.h>

#include <array>
#include <cstring>
#include <vector>

#include "bench_check.h"
#include "bench_printer.h"
#include "code64/exclude/api_handles.h"
#include "code64/exclude/api_levels.h"
#include "code64/exclude/api_tables.h"
#include "code64/exclude/kvdlexc.h"
#include "code64/exclude/api_devmode.h"
#include "code64/settings/context/item_ids.h"
#include "code64/settings/context/settings_block.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/jobsettings/devmode_merge.h"

extern "C" BOOL DllMain(HINSTANCE, DWORD reason, LPVOID);

namespace {

constexpr std::uint32_t kCopiesStatus = 9;

struct ApiBench : kvdlbench::SampleModelPrinter {
  ApiBench() { DllMain(nullptr, DLL_PROCESS_ATTACH, nullptr); }
  ~ApiBench() {
    ApiSetTables(nullptr);
    DllMain(nullptr, DLL_PROCESS_DETACH, nullptr);
  }
};

std::int32_t SetCopies(SettingsContext* ctx, std::uint32_t, void* record, void*, std::int32_t) {
  std::uint32_t copies = 0;
  std::memcpy(&copies, static_cast<const BYTE*>(record) + 4, sizeof copies);
  CtxSetItemValue(ctx, item::dmCopies, copies);
  return 1;
}

void BM_SetStatusAgainstMerge(benchmark::State& state) {
  ApiBench b;
  if (!b.Ready(state)) return;
  // The shipped tables with status 9's row given the copies handler.
  const ApiTables* shipped = ApiShippedTables();
  std::vector<StatusItemRow> low(shipped->statusLow, shipped->statusLow + shipped->statusLowCount);
  for (StatusItemRow& r : low)
    if (r.id == kCopiesStatus) r.set = SetCopies;
  ApiTables tables = *shipped;
  tables.statusLow = low.data();
  ApiSetTables(&tables);
  const KvdlApiHandle h = KVDLDrvEnable("P");
  if (!kvdlbench::Check(state, h != 0, "KVDLDrvEnable failed")) return;
  ApiSetRequestedLevel(kApiMaxLevel);
  ApiBuildSupportedBitmaps(kApiMaxLevel);
  ApiSetCurrentLevel(kApiMaxLevel);
  SettingsContext* ctx = ApiFindHandle(h)->context;
  std::array<BYTE, 64> record{};
  record[0] = 1;
  ChangedItemsBitmap bits{};
  std::vector<BYTE> own(kDmTotalSize);
  std::uint32_t copies = 2;
  auto set = [&] {
    copies = copies == 2 ? 3 : 2;
    std::memcpy(record.data() + 4, &copies, sizeof copies);
    return KVDLDrvSetStatus(h, kCopiesStatus, record.data(), bits.bits, 0) == 0 &&
           CtxGetItemValue(ctx, item::dmCopies) == copies;
  };
  auto merge = [&] {
    std::memcpy(own.data(), ctx->block, kDmTotalSize);
    return DmMergePrivate(ctx, reinterpret_cast<const DEVMODEW*>(own.data()), kApiMergeOwn) != 0 &&
           std::memcmp(own.data(), ctx->block, kDmPublicSize) == 0;
  };
  // Both warm.
  bool ok = set() && merge();
  double transaction = 0, merged = 0;
  for (auto _ : state) {
    double start = kvdlbench::ThreadCpuSeconds();
    ok = ok && set();
    transaction += kvdlbench::ThreadCpuSeconds() - start;
    start = kvdlbench::ThreadCpuSeconds();
    ok = ok && merge();
    merged += kvdlbench::ThreadCpuSeconds() - start;
  }
  KVDLDrvDisable(h);
  const double ratio = merged > 0 ? transaction / merged : 0;
  if (!kvdlbench::Check(state, ok, "a set or a merge failed")) return;
  kvdlbench::AtMost(state, "set/merge", ratio, 6.0, "KVDLDrvSetStatus (copies) vs DmMergePrivate, thread CPU");
}
BENCHMARK(BM_SetStatusAgainstMerge)->Iterations(20)->Unit(benchmark::kMillisecond);

}  // namespace
