// Host reduction of large pictures: a 24-bit 4000 x 3000 source drawn at
// 1000 x 750 through GrOutputStretchImage, shrunk on the host, against the
// same picture sent whole for the printer to scale, in the same run (the
// reduction must be at least twice as fast). Reports the bytes each road
// writes to the output.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <memory>

#include "bench_check.h"
#include "code64/gr64/gr_image.h"
#include "code64/gr64/gr_pdev.h"
#include "platform/gdi/engine.h"

namespace {

constexpr LONG kSourceWidth = 4000, kSourceHeight = 3000;
constexpr LONG kDestWidth = 1000, kDestHeight = 750;

std::uint64_t written = 0;

BOOL CountingWrite(ULONG_PTR, LPVOID, DWORD count, LPDWORD done) {
  written += count;
  *done = count;
  return TRUE;
}

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// One picture through the stretch road with reduction on or off: the bytes
// it wrote once the page buffer was flushed, 0 on failure.
std::uint64_t SendOnce(GrPdev* pdev, SURFOBJ* source, bool reduce) {
  pdev->reduceImages = reduce ? 1 : 0;
  GrInvalidateGraphicsState(pdev);
  if (!GrSetRop(pdev, 0xCC)) return 0;
  const RECTL dest{100, 100, 100 + kDestWidth, 100 + kDestHeight};
  const RECTL src{0, 0, kSourceWidth, kSourceHeight};
  const std::uint64_t before = written;
  if (GrOutputStretchImage(pdev, nullptr, source, nullptr, nullptr, dest, src, nullptr, nullptr, 0xCCCC) != 1 ||
      !CmdFlushPageBuffer(&pdev->stream))
    return 0;
  CmdFreePageBlocks(&pdev->stream);
  CmdResetPageBuffer(&pdev->stream);
  return written - before;
}

void BM_PictureHostReduction(benchmark::State& state) {
  GrPool* pool = GrPoolCreate();
  auto* pdev = pool ? static_cast<GrPdev*>(GrPoolAlloc(pool, sizeof(GrPdev))) : nullptr;
  if (!kvdlbench::Check(state, pdev != nullptr, "no record")) {
    GrPoolDestroy(pool);
    return;
  }
  std::memset(static_cast<void*>(pdev), 0, sizeof(GrPdev));
  pdev->pool = pool;
  pdev->headMagic = pdev->tailMagic = kGrPdevMagic;
  // A colour job: the 24-bit rows go as they are.
  pdev->colorMachine = 1;
  pdev->dmColor = 2;
  GrOutputStream* s = &pdev->stream;
  s->owner = pdev;
  s->outputModule = reinterpret_cast<HMODULE>(1);
  s->writeFunction = &CountingWrite;
  CmdResetPageBuffer(s);
  DRVENABLEDATA data{};
  GrFillDriverEnableData(DDI_DRIVER_VERSION_NT5_01, sizeof data, &data);
  auto engine = std::make_unique<plat::EngineDevice>(pdev, data);
  pdev->engineDevice = engine->Handle();

  auto handle = reinterpret_cast<HSURF>(
      EngCreateBitmap(SIZEL{kSourceWidth, kSourceHeight}, 0, BMF_24BPP, BMF_TOPDOWN, nullptr));
  SURFOBJ* source = handle ? EngLockSurface(handle) : nullptr;
  if (kvdlbench::Check(state, source != nullptr, "no source bitmap")) {
    auto* bits = static_cast<std::uint8_t*>(source->pvBits);
    for (ULONG i = 0; i < source->cjBits; ++i) bits[i] = static_cast<std::uint8_t>(i * 7 + i / 4001);
    double reducedSeconds = 0, wholeSeconds = 0;
    std::uint64_t reducedBytes = 0, wholeBytes = 0;
    for (auto _ : state) {
      auto start = std::chrono::steady_clock::now();
      reducedBytes = SendOnce(pdev, source, true);
      reducedSeconds += Seconds(start);
      start = std::chrono::steady_clock::now();
      wholeBytes = SendOnce(pdev, source, false);
      wholeSeconds += Seconds(start);
      // The reduced record holds the destination's pixels, the whole one the source's.
      const std::uint64_t reducedRows = std::uint64_t{kDestHeight} * ((kDestWidth * 3 + 3) & ~3);
      const std::uint64_t wholeRows = std::uint64_t{kSourceHeight} * ((kSourceWidth * 3 + 3) & ~3);
      auto near = [](std::uint64_t bytes, std::uint64_t rows) { return bytes > rows && bytes < rows + rows / 100 + 4096; };
      if (!kvdlbench::Check(state, near(reducedBytes, reducedRows) && near(wholeBytes, wholeRows),
                            "a picture was not sent at its size"))
        break;
    }
    const double ratio = wholeSeconds / reducedSeconds;
    state.counters["reduced_bytes"] = static_cast<double>(reducedBytes);
    state.counters["whole_bytes"] = static_cast<double>(wholeBytes);
    state.counters["speedup"] = ratio;
    if (ratio < 2) state.SkipWithError("host reduction less than twice as fast as sending the whole picture");
  }
  if (source) EngUnlockSurface(source);
  if (handle) EngDeleteSurface(handle);
  engine.reset();
  GrPoolDestroy(pool);
}
BENCHMARK(BM_PictureHostReduction)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

}  // namespace
