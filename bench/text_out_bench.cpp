// Text by the printer-font road: a page of 200 lines of 80 characters sent
// through DrvTextOut as font and glyph-string records, against the engine
// drawing the same lines into an A4 600 dpi 1-bit bitmap in the same run
// (the road must be 5 times faster).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench_check.h"
#include "code64/gr64/gr_draw.h"
#include "code64/gr64/gr_text.h"
#include "platform/gdi/engine.h"
#include "platform/gdi/fonts.h"

namespace {

using kvdlbench::Check;

constexpr int kLines = 200, kColumns = 80;
constexpr LONG kA4Width = 4961, kA4Height = 7016, kEm = 33, kLineStep = 34;

std::uint64_t written = 0;
BOOL CountingWrite(ULONG_PTR, LPVOID, DWORD count, LPDWORD done) {
  written += count;
  *done = count;
  return TRUE;
}

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

void BM_PrinterFontAgainstEngine(benchmark::State& state) {
  // A vector device record on its own pool writing to a counter.
  GrPool* pool = GrPoolCreate();
  auto* pdev = static_cast<GrPdev*>(GrPoolAlloc(pool, sizeof(GrPdev)));
  if (!Check(state, pdev != nullptr, "no record")) return;
  std::memset(static_cast<void*>(pdev), 0, sizeof(GrPdev));
  pdev->pool = pool;
  pdev->headMagic = pdev->tailMagic = kGrPdevMagic;
  pdev->osVersion.dwMajorVersion = 6;
  pdev->clipCache = GrClipCacheCreate(pdev);
  GrOutputStream* s = &pdev->stream;
  s->owner = pdev;
  s->outputModule = reinterpret_cast<HMODULE>(1);
  s->writeFunction = &CountingWrite;
  SURFOBJ device{};
  device.dhpdev = pdev;
  device.iType = STYPE_DEVICE;

  HSURF handle = reinterpret_cast<HSURF>(EngCreateBitmap(SIZEL{kA4Width, kA4Height}, 0, BMF_1BPP, BMF_TOPDOWN, nullptr));
  SURFOBJ* bitmap = handle ? EngLockSurface(handle) : nullptr;
  if (!Check(state, pdev->clipCache && bitmap, "no clip cache or bitmap")) {
    if (handle) EngDeleteSurface(handle);
    GrPoolDestroy(pool);
    return;
  }

  plat::FontObject font(0, kEm, 1);
  plat::BrushObject ink(0);
  std::vector<std::u16string> lines;
  const std::u16string words = u"The quick brown fox jumps over the lazy dog. Pack my box with five dozen jugs. ";
  for (int i = 0; i < kLines; ++i) lines.push_back((words + words).substr(i % 7, kColumns));
  auto drawAll = [&](SURFOBJ* target, bool hook) {
    for (int i = 0; i < kLines; ++i) {
      plat::StringObject text(font, lines[i], POINTL{100, 60 + i * kLineStep});
      BOOL ok = hook ? DrvTextOut(target, &text, &font, nullptr, nullptr, nullptr, &ink, nullptr, nullptr, R2_COPYPEN)
                     : EngTextOut(target, &text, &font, nullptr, nullptr, nullptr, &ink, nullptr, nullptr, R2_COPYPEN);
      if (!ok) return false;
    }
    return true;
  };

  double roadSeconds = 0, engineSeconds = 0;
  for (auto _ : state) {
    written = 0;
    CmdResetPageBuffer(s);
    GrInvalidateGraphicsState(pdev);
    auto start = std::chrono::steady_clock::now();
    bool sent = drawAll(&device, true) && CmdFlushPageBuffer(s);
    roadSeconds += Seconds(start);
    start = std::chrono::steady_clock::now();
    bool drawn = drawAll(bitmap, false);
    engineSeconds += Seconds(start);
    // One glyph-string record a line: 36 bytes and 4 a glyph at least.
    if (!Check(state, sent && drawn && written >= kLines * (36 + 4 * kColumns), "text not sent or drawn")) break;
  }
  EngUnlockSurface(bitmap);
  EngDeleteSurface(handle);
  GrPoolDestroy(pool);
  double ratio = engineSeconds / roadSeconds;
  state.counters["road_pages_per_second"] = state.iterations() / roadSeconds;
  state.counters["engine_pages_per_second"] = state.iterations() / engineSeconds;
  state.counters["ratio_to_engine"] = ratio;
  if (ratio < 5) state.SkipWithError("printer-font road not 5 times faster than the engine's drawing");
}
BENCHMARK(BM_PrinterFontAgainstEngine)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

}  // namespace
