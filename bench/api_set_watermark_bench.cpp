// Status 16 (the working watermark, a text watermark) set through
// KVDLDrvSetStatus against reading status 16 on the same handle, in one run,
// as a ratio of thread CPU time: storing watermark 256 with the settings
// put back is to cost at most four reads.
#include <benchmark/benchmark.h>

#include <array>
#include <cstring>
#include <string>

#include "bench_check.h"
#include "bench_printer.h"
#include "code64/exclude/api_handles.h"
#include "code64/exclude/api_levels.h"
#include "code64/exclude/api_tables.h"
#include "code64/exclude/kvdlexc.h"
#include "platform/win32.h"

extern "C" BOOL DllMain(HINSTANCE, DWORD reason, LPVOID);

namespace {

constexpr std::uint32_t kWatermarkStatus = 16;

struct ApiBench : kvdlbench::SampleModelPrinter {
  ApiBench() { DllMain(nullptr, DLL_PROCESS_ATTACH, nullptr); }
  ~ApiBench() {
    ApiSetTables(nullptr);
    DllMain(nullptr, DLL_PROCESS_DETACH, nullptr);
  }
};

void Put(std::array<BYTE, 512>& r, std::size_t offset, std::uint32_t v) { std::memcpy(r.data() + offset, &v, sizeof v); }

void BM_SetWorkingWatermarkAgainstRead(benchmark::State& state) {
  ApiBench b;
  if (!b.Ready(state)) return;
  // Watermark 256 goes to the settings ini, whose folder installation makes.
  CreateDirectoryW(u"C:\\_kvdl", nullptr);
  const KvdlApiHandle h = KVDLDrvEnable("P");
  if (!kvdlbench::Check(state, h != 0, "KVDLDrvEnable failed")) return;
  ApiSetRequestedLevel(kApiMaxLevel);
  ApiBuildSupportedBitmaps(kApiMaxLevel);
  ApiSetCurrentLevel(kApiMaxLevel);
  // A text watermark in the middle of the page, turned by 45 degrees.
  std::array<BYTE, 512> record{};
  Put(record, 0, 1);
  Put(record, 4, 1);
  Put(record, 28, 1);
  Put(record, 32, 50);
  Put(record, 36, 72);
  Put(record, 40, 45);
  std::memcpy(record.data() + 44, "CONFIDENTIAL", 13);
  std::memcpy(record.data() + 77, "Arial", 6);
  std::array<BYTE, 512> read{};
  ChangedItemsBitmap bits{};
  auto set = [&] { return KVDLDrvSetStatus(h, kWatermarkStatus, record.data(), bits.bits, 0) == 0; };
  auto get = [&] {
    read.fill(0);
    read[0] = 1;
    return KVDLDrvGetStatus(h, kWatermarkStatus, read.data(), 1) > 0;
  };
  // Both warm.
  bool ok = set() && get();
  double setting = 0, reading = 0;
  for (auto _ : state) {
    double start = kvdlbench::ThreadCpuSeconds();
    ok = ok && set();
    setting += kvdlbench::ThreadCpuSeconds() - start;
    start = kvdlbench::ThreadCpuSeconds();
    ok = ok && get();
    reading += kvdlbench::ThreadCpuSeconds() - start;
  }
  const std::int32_t code = KVDLDrvGetLastError(h);
  KVDLDrvDisable(h);
  const double ratio = reading > 0 ? setting / reading : 0;
  if (!kvdlbench::Check(state, ok, ("a set or read of status 16 failed (last error " + std::to_string(code) + ")").c_str()))
    return;
  kvdlbench::AtMost(state, "set/read", ratio, 4.0, "set status 16 vs read status 16, thread CPU");
}
BENCHMARK(BM_SetWorkingWatermarkAgainstRead)->Iterations(40)->Unit(benchmark::kMillisecond);

}  // namespace
