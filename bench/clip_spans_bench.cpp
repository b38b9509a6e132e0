// Span lists of an oversized clip: GrEnumClipRects over a region of 4000
// rectangles (one span each), in rectangles per second, against the
// engine's CLIPOBJ_bEnum enumerating the same region alone in the same run
// (the span lists must keep at least 0.3 of its rate).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "bench_check.h"
#include "code64/gr64/gr_draw.h"
#include "platform/gdi/engine.h"

namespace {

constexpr int kRects = 4000;
constexpr int kRounds = 200;

BOOL CountingWrite(ULONG_PTR, LPVOID, DWORD count, LPDWORD done) {
  *done = count;
  return TRUE;
}

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

void BM_ClipSpans(benchmark::State& state) {
  GrPool* pool = GrPoolCreate();
  auto* pdev = pool ? static_cast<GrPdev*>(GrPoolAlloc(pool, sizeof(GrPdev))) : nullptr;
  if (!kvdlbench::Check(state, pdev != nullptr, "no record")) {
    GrPoolDestroy(pool);
    return;
  }
  std::memset(static_cast<void*>(pdev), 0, sizeof(GrPdev));
  pdev->pool = pool;
  GrOutputStream* s = &pdev->stream;
  s->owner = pdev;
  s->outputModule = reinterpret_cast<HMODULE>(1);
  s->writeFunction = &CountingWrite;
  CmdResetPageBuffer(s);
  // Rows that alternate between two columns, so no two merge into a band.
  std::vector<RECTL> rows;
  for (LONG y = 0; y < kRects; ++y) rows.push_back(RECTL{y % 2 ? 0 : 20, y, y % 2 ? 10 : 30, y + 1});
  plat::ClipObject clip(rows);
  const RECTL target{0, 0, 40, kRects};
  double spanSeconds = 0, enumSeconds = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    for (int round = 0; round < kRounds; ++round) {
      std::uint8_t* last = nullptr;
      bool ok = GrEnumClipRects(s, &clip, target, &last) && last && last[2] == 0x0C;
      CmdFreePageBlocks(s);
      CmdResetPageBuffer(s);
      if (!kvdlbench::Check(state, ok, "span lists not appended")) break;
    }
    spanSeconds += Seconds(start);
    start = std::chrono::steady_clock::now();
    std::uint64_t seen = 0;
    for (int round = 0; round < kRounds; ++round) {
      CLIPOBJ_cEnumStart(&clip, FALSE, CT_RECTANGLES, CD_ANY, 0);
      BOOL more;
      do {
        ENUMRECTS e{};
        more = CLIPOBJ_bEnum(&clip, sizeof e, reinterpret_cast<ULONG*>(&e));
        seen += e.c;
        benchmark::DoNotOptimize(e);
      } while (more);
    }
    enumSeconds += Seconds(start);
    kvdlbench::Check(state, seen == std::uint64_t{kRects} * kRounds, "enumeration lost rectangles");
  }
  GrPoolDestroy(pool);
  const double rects = static_cast<double>(kRects) * kRounds * static_cast<double>(state.iterations());
  const double ratio = enumSeconds / spanSeconds;
  state.counters["span_rects_per_second"] = rects / spanSeconds;
  state.counters["enum_rects_per_second"] = rects / enumSeconds;
  kvdlbench::AtLeast(state, "ratio_to_enum", ratio, 0.3, "GrEnumClipRects spans vs CLIPOBJ_bEnum alone, rate");
}
BENCHMARK(BM_ClipSpans)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace
