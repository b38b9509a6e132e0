// Status 9 (copies) set through its shipped handler, the plain-rows table
// with its value test and dmFields bit, against the same transaction with a
// handler that only answers 1, in one run, as a ratio of thread CPU time:
// the handler is to add at most a fifth to the transaction.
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
#include "code64/settings/context/item_ids.h"
#include "code64/settings/context/settings_items.h"
#include "platform/win32.h"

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

std::int32_t AnswerOne(SettingsContext*, std::uint32_t, void*, void*, std::int32_t) { return 1; }

void BM_CopiesHandlerAgainstEmptyHandler(benchmark::State& state) {
  ApiBench b;
  if (!b.Ready(state)) return;
  const KvdlApiHandle h = KVDLDrvEnable("P");
  if (!kvdlbench::Check(state, h != 0, "KVDLDrvEnable failed")) return;
  ApiSetRequestedLevel(kApiMaxLevel);
  ApiBuildSupportedBitmaps(kApiMaxLevel);
  ApiSetCurrentLevel(kApiMaxLevel);
  SettingsContext* ctx = ApiFindHandle(h)->context;
  // The shipped tables, and a copy whose status 9 answers 1 without a write.
  const ApiTables* shipped = ApiShippedTables();
  std::vector<StatusItemRow> low(shipped->statusLow, shipped->statusLow + shipped->statusLowCount);
  for (StatusItemRow& r : low)
    if (r.id == kCopiesStatus) r.set = AnswerOne;
  ApiTables empty = *shipped;
  empty.statusLow = low.data();
  std::array<BYTE, 64> record{};
  record[0] = 1;
  ChangedItemsBitmap bits{};
  std::uint32_t copies = 2;
  auto viaHandler = [&] {
    ApiSetTables(nullptr);
    copies = copies == 2 ? 3 : 2;
    std::memcpy(record.data() + 4, &copies, sizeof copies);
    const DEVMODEW* dm = reinterpret_cast<const DEVMODEW*>(ctx->block);
    return KVDLDrvSetStatus(h, kCopiesStatus, record.data(), bits.bits, 0) == 0 &&
           CtxGetItemValue(ctx, item::dmCopies) == copies && (dm->dmFields & DM_COPIES) != 0;
  };
  auto viaEmpty = [&] {
    ApiSetTables(&empty);
    const std::uint64_t before = CtxGetItemValue(ctx, item::dmCopies);
    const bool ok = KVDLDrvSetStatus(h, kCopiesStatus, record.data(), bits.bits, 0) == 0 &&
                    CtxGetItemValue(ctx, item::dmCopies) == before;
    ApiSetTables(nullptr);
    return ok;
  };
  // Both warm.
  bool ok = viaHandler() && viaEmpty();
  double handler = 0, bare = 0;
  for (auto _ : state) {
    double start = kvdlbench::ThreadCpuSeconds();
    ok = ok && viaHandler();
    handler += kvdlbench::ThreadCpuSeconds() - start;
    start = kvdlbench::ThreadCpuSeconds();
    ok = ok && viaEmpty();
    bare += kvdlbench::ThreadCpuSeconds() - start;
  }
  KVDLDrvDisable(h);
  const double ratio = bare > 0 ? handler / bare : 0;
  if (!kvdlbench::Check(state, ok, "a set failed or wrote the wrong copies")) return;
  kvdlbench::AtMost(state, "handler/empty", ratio, 1.2, "copies set with its handler vs an empty handler, thread CPU");
}
BENCHMARK(BM_CopiesHandlerAgainstEmptyHandler)->Iterations(40)->Unit(benchmark::kMillisecond);

}  // namespace
