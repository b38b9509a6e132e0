// Graphics engine: a SRCCOPY of an A4 page at 600 dpi, 1 bit per pixel,
// against memcpy of the same bytes (the counter "vs_memcpy" of the blit run
// is its time over memcpy's), and enumerating a 4,000-rectangle clip region.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "bench_check.h"
#include "platform/win32.h"

namespace {

// Times whole-page blits, plain copies of the same bytes, and walks over a clip region. The two
// page benchmarks work on pairs of locked engine bitmaps and reach their bits directly through the
// surface objects. The blit run also times a memcpy in each iteration, so its ratio compares
// copies made side by side.
constexpr LONG kPageWidth = 4960;   // 210 mm at 600 dpi
constexpr LONG kPageHeight = 7016;  // 297 mm at 600 dpi

struct Page {
  HSURF handle;
  SURFOBJ* so;
  Page() {
    // A stride of 0 and null bits leave the row size and the pixel memory to the engine.
    handle = reinterpret_cast<HSURF>(EngCreateBitmap(SIZEL{kPageWidth, kPageHeight}, 0, BMF_1BPP, BMF_TOPDOWN, nullptr));
    so = EngLockSurface(handle);
  }
  ~Page() {
    EngUnlockSurface(so);
    EngDeleteSurface(handle);
  }
};

double MemcpySeconds(const Page& a, Page& b) {
  auto start = std::chrono::steady_clock::now();
  std::memcpy(b.so->pvBits, a.so->pvBits, a.so->cjBits);
  // Keeps the compiler from dropping a copy whose result is otherwise unread.
  benchmark::DoNotOptimize(b.so->pvBits);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_BitBltSrcCopyA4(benchmark::State& state) {
  Page src, dst;
  if (!kvdlbench::Check(state, src.so != nullptr && dst.so != nullptr, "no page surfaces")) return;
  std::memset(src.so->pvBits, 0x5A, src.so->cjBits);
  RECTL r{0, 0, kPageWidth, kPageHeight};
  POINTL zero{0, 0};
  double blit = 0, copy = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    // With no clip, mask or colour translation this is a plain copy; the rop4 holds SRCCOPY in
    // both halves.
    const BOOL blitted = EngBitBlt(dst.so, src.so, nullptr, nullptr, nullptr, &r, &zero, nullptr, nullptr, nullptr,
                                   MakeRop4(ROP3_SRCCOPY, ROP3_SRCCOPY));
    blit += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // The comparison and the memcpy stay out of the reported blit time.
    state.PauseTiming();
    // Rows of 4960 bits are exactly 155 DWORDs (620 bytes), so there are no padding bits to upset
    // a whole-buffer compare.
    const bool copied = blitted && std::memcmp(dst.so->pvBits, src.so->pvBits, src.so->cjBits) == 0;
    copy += MemcpySeconds(src, dst);
    state.ResumeTiming();
    if (!kvdlbench::Check(state, copied, "page not copied")) break;
  }
  state.counters["vs_memcpy"] = copy > 0 ? blit / copy : 0;
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * src.so->cjBits);
}
BENCHMARK(BM_BitBltSrcCopyA4)->Unit(benchmark::kMillisecond);

void BM_MemcpyA4(benchmark::State& state) {
  Page src, dst;
  if (!kvdlbench::Check(state, src.so != nullptr && dst.so != nullptr, "no page surfaces")) return;
  for (auto _ : state) MemcpySeconds(src, dst);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * src.so->cjBits);
}
BENCHMARK(BM_MemcpyA4)->Unit(benchmark::kMillisecond);

void BM_ClipEnum4000(benchmark::State& state) {
  // 4,000 separate rectangles: 40 bands of 100.
  std::vector<RECTL> rects;
  for (LONG y = 0; y < 40; ++y) {
    // Squares of 5 on a pitch of 10 never touch, so neighbours cannot merge into fewer rectangles.
    for (LONG x = 0; x < 100; ++x) rects.push_back(RECTL{x * 10, y * 10, x * 10 + 5, y * 10 + 5});
  }
  plat::ClipObject clip(rects);
  // Laid out as an ENUMRECTS: one count, then four values for each of up to 64 rectangles, so 4000
  // need at least 63 calls.
  std::vector<ULONG> buffer(1 + 4 * 64);
  for (auto _ : state) {
    ULONG seen = 0;
    CLIPOBJ_cEnumStart(&clip, TRUE, CT_RECTANGLES, CD_RIGHTDOWN, 0);
    BOOL more;
    do {
      more = CLIPOBJ_bEnum(&clip, static_cast<ULONG>(buffer.size() * sizeof(ULONG)), buffer.data());
      // Added before the loop test, because the call that returns FALSE can still deliver the last
      // batch.
      seen += buffer[0];
    } while (more);
    if (!kvdlbench::Check(state, seen == 4000, "clip rectangles missed")) break;
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 4000);
}
BENCHMARK(BM_ClipEnum4000);

}  // namespace
