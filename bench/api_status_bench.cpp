// Reading every supported status item once at level 16 (each read reopens
// the printer) against a bare OpenPrinterW and ClosePrinter pair on the same
// printer, in one run: a read may take at most 3 times the pair's time.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench_check.h"
#include "bench_printer.h"
#include "code64/exclude/api_handles.h"
#include "code64/exclude/api_levels.h"
#include "code64/exclude/kvdlexc.h"

extern "C" BOOL DllMain(HINSTANCE, DWORD reason, LPVOID);

namespace {

struct ApiBench : kvdlbench::SampleModelPrinter {
  ApiBench() { DllMain(nullptr, DLL_PROCESS_ATTACH, nullptr); }
  ~ApiBench() { DllMain(nullptr, DLL_PROCESS_DETACH, nullptr); }
};

constexpr double kMaxReadToPairRatio = 3;
// The largest status record.
constexpr std::size_t kRecordBytes = 1024;

void BM_StatusReadsAgainstPrinterOpen(benchmark::State& state) {
  ApiBench b;
  if (!b.Ready(state)) return;
  const KvdlApiHandle h = KVDLDrvEnable("P");
  if (h == 0) return state.SkipWithError("no settings API handle on P");
  ApiSetRequestedLevel(16);
  ApiBuildSupportedBitmaps(16);
  ApiSetCurrentLevel(16);
  // The items that read at the sample's settings.
  std::vector<std::uint32_t> ids;
  std::vector<std::uint8_t> record(kRecordBytes, 0);
  for (std::uint32_t id = 1; id <= 269; ++id) {
    if (id == 80) id = 257;
    if (ApiIsItemSupported(ApiItemKind::Status, id) != 0 && KVDLDrvGetStatus(h, id, record.data(), 0) > 0)
      ids.push_back(id);
  }
  std::u16string name = u"P";
  double readTime = 0, pairTime = 0;
  bool ok = !ids.empty();
  for (auto _ : state) {
    double start = kvdlbench::ThreadCpuSeconds();
    for (const std::uint32_t id : ids) ok = ok && KVDLDrvGetStatus(h, id, record.data(), 0) > 0;
    readTime += kvdlbench::ThreadCpuSeconds() - start;
    start = kvdlbench::ThreadCpuSeconds();
    for (std::size_t i = 0; i < ids.size(); ++i) {
      HANDLE p = nullptr;
      ok = ok && OpenPrinterW(name.data(), &p, nullptr) && ClosePrinter(p);
    }
    pairTime += kvdlbench::ThreadCpuSeconds() - start;
    if (!ok) break;
  }
  KVDLDrvDisable(h);
  ApiResetProcessState();
  const double ratio = pairTime > 0 ? readTime / pairTime : 0;
  state.counters["items"] = static_cast<double>(ids.size());
  if (!ok) return state.SkipWithError("a status item that read once did not read again, or the printer did not open");
  kvdlbench::AtMost(state, "ratio", ratio, kMaxReadToPairRatio, "status read at level 16 vs OpenPrinterW+ClosePrinter, time");
}
BENCHMARK(BM_StatusReadsAgainstPrinterOpen)->Iterations(20)->Unit(benchmark::kMillisecond);

}  // namespace
