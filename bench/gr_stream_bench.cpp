// Page-buffer speed: ten million rectangle records built in place and
// flushed to a write function that only counts, against memcpy of the same
// byte count in the same run (the records must reach a quarter of it).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <vector>

#include "bench_check.h"
#include "code64/gr64/gr_records.h"

namespace {

constexpr int kRects = 10'000'000;

std::uint64_t written = 0;
BOOL CountingWrite(ULONG_PTR, LPVOID, DWORD count, LPDWORD done) {
  written += count;
  *done = count;
  return TRUE;
}

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

void BM_RectRecords(benchmark::State& state) {
  GrPool* pool = GrPoolCreate();
  auto* pdev = static_cast<GrPdev*>(GrPoolAlloc(pool, sizeof(GrPdev)));
  if (!pdev) {
    state.SkipWithError("no record");
    return;
  }
  std::memset(static_cast<void*>(pdev), 0, sizeof(GrPdev));
  pdev->pool = pool;
  GrOutputStream* s = &pdev->stream;
  s->owner = pdev;
  s->outputModule = reinterpret_cast<HMODULE>(1);
  s->writeFunction = &CountingWrite;
  const std::uint64_t recordBytes = std::uint64_t{kRects} * 40;
  // memcpy of the same byte count, in copies of 64 MiB (too large for the
  // caches, as one copy of 400 MB would be, without holding 800 MB).
  std::vector<std::uint8_t> from(64 << 20, 0x5A), to(64 << 20, 0);
  double rectSeconds = 0, copySeconds = 0;
  for (auto _ : state) {
    written = 0;
    CmdResetPageBuffer(s);
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kRects; ++i) {
      RECTL r{i & 1023, i >> 10, (i & 1023) + 8, (i >> 10) + 8};
      if (!CmdAddRect(s, kGrRectFill, r, &r)) {
        state.SkipWithError("reservation failed");
        break;
      }
    }
    if (!CmdFlushPageBuffer(s)) state.SkipWithError("flush failed");
    rectSeconds += Seconds(start);
    start = std::chrono::steady_clock::now();
    for (std::uint64_t done = 0; done < recordBytes; done += from.size()) {
      std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(from.size(), recordBytes - done));
      std::memcpy(to.data(), from.data(), n);
      benchmark::DoNotOptimize(to.data());
      benchmark::ClobberMemory();
    }
    copySeconds += Seconds(start);
    // Every record and one header per block reached the output.
    if (written < recordBytes || written > recordBytes + recordBytes / 1000) state.SkipWithError("bytes written");
  }
  GrPoolDestroy(pool);
  double ratio = copySeconds / rectSeconds;
  state.counters["records_bytes_per_second"] = static_cast<double>(recordBytes) * state.iterations() / rectSeconds;
  state.counters["memcpy_bytes_per_second"] = static_cast<double>(recordBytes) * state.iterations() / copySeconds;
  kvdlbench::AtLeast(state, "ratio_to_memcpy", ratio, 0.25, "rectangle records vs memcpy of the bytes, byte rate");
}
BENCHMARK(BM_RectRecords)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace
